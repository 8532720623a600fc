#pragma once

// The one place where the timelines' delays and timer intervals can be
// shortened. Every delay stays a named constant in the class that owns it and
// passes through scaled() when it is scheduled; the program never changes the
// scale, tests set it so that minutes of timers run in milliseconds.
namespace MXTimelineDelays {

// Multiplies every delay scheduled from now on; 1.0 is real time.
void setScale(double scale);
double scale();

// The delay to schedule for a constant in milliseconds; at least 1 ms when
// the constant is not zero, so shortened timers never spin.
int scaled(int milliseconds);

} // namespace MXTimelineDelays
