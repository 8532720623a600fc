#pragma once

#include <QByteArray>
#include <QDateTime>

// When a service that answered "too many requests" may be asked again: its
// "Retry-After" header (seconds to wait, or an HTTP date), else the moment
// its request allowance is renewed ("X-Ratelimit-Reset", seconds since
// 1970). Outside input: anything unreadable, already past or further away
// than kLongestWaitSecs counts as no time (a farther one as that far).
namespace MXRetryAfter {

// Longer waits than a day are taken as a day: a broken header must not
// silence a tab for good.
constexpr qint64 kLongestWaitSecs = 24 * 3600;

// The moment in UTC, or an invalid date when the headers name none.
QDateTime until(const QByteArray &retryAfter, const QByteArray &rateLimitReset, const QDateTime &now);

} // namespace MXRetryAfter
