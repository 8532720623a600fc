#pragma once

#include <QDateTime>
#include <QString>

// How long ago something happened, as the rows, comments and notifications
// show it: "%d seconds ago" up to "%d months ago", with a 28-day month and no
// years. Each whole minute, hour, day, week and month starts the next tier.
namespace MXRelativeTime {

// The text for an age in whole seconds; ages of a minute or less, the
// negative ages of dates in the future included, are counted in seconds.
QString textForAge(qint64 seconds);

// The age of the date at the given moment, truncated toward zero to whole
// seconds, as text.
QString fancyDate(const QDateTime &date, const QDateTime &now);
// The same against the current time.
QString fancyDate(const QDateTime &date);

} // namespace MXRelativeTime
