/*
 * Process-wide delay scaling: one stored factor multiplies each millisecond delay, rounded to
 * whole milliseconds.
 */
#include "MXTimelineDelays.h"

#include <QtGlobal>

#include <cmath>
#include <limits>

namespace MXTimelineDelays {

namespace {
double g_scale = 1.0;
}

void setScale(double scale)
{
    g_scale = scale > 0.0 ? scale : 1.0;
}

double scale()
{
    return g_scale;
}

int scaled(int milliseconds)
{
    if (milliseconds <= 0)
        return 0;
    const double shortened = std::round(double(milliseconds) * g_scale);
    // Example: 3 ms at 0.01 rounds to 0 and is raised to 1.
    return int(qBound(1.0, shortened, double(std::numeric_limits<int>::max())));
}

} // namespace MXTimelineDelays
