/*
 * Turns rate-limit headers into a moment to wait for. askedFor() tries Retry-After as whole
 * seconds, then as an HTTP date, then X-Ratelimit-Reset as seconds since 1970. until() then turns
 * an unreadable or already-past moment into no time, and caps a later one at a day from now.
 */
#include "MXRetryAfter.h"

#include <QLocale>

#include <algorithm>

#include <optional>

namespace {

std::optional<qint64> digits(const QByteArray &value)
{
    const QByteArray text = value.trimmed();
    // At most 18 digits always fits in a qint64, so toLongLong cannot overflow.
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    return text.toLongLong();
}

// The one form of date HTTP senders write: "Wed, 21 Oct 2015 07:28:00 GMT".
// Date and time are read apart, so that no local clock change stands in
// the way of a moment in UTC.
QDateTime httpDate(const QByteArray &value)
{
    const QString text = QString::fromLatin1(value.trimmed());
    // "Wed, 21 Oct 2015 07:28:00 GMT" has the date at 5..15 and the time at 17..24.
    if (text.size() != 29 || text.mid(3, 2) != QLatin1String(", ") || !text.endsWith(QLatin1String(" GMT")))
        return QDateTime();
    const QLocale c = QLocale::c();
    const QDate date = c.toDate(text.mid(5, 11), QStringLiteral("dd MMM yyyy"));
    const QTime time = QTime::fromString(text.mid(17, 8), QStringLiteral("HH:mm:ss"));
    if (!date.isValid() || !time.isValid() || c.dayName(date.dayOfWeek(), QLocale::ShortFormat) != text.left(3))
        return QDateTime();
    return QDateTime(date, time, Qt::UTC);
}

QDateTime askedFor(const QByteArray &retryAfter, const QByteArray &rateLimitReset, const QDateTime &now)
{
    if (const std::optional<qint64> seconds = digits(retryAfter))
        return now.addSecs(std::min(*seconds, MXRetryAfter::kLongestWaitSecs + 1));
    if (const QDateTime date = httpDate(retryAfter); date.isValid())
        return date;
    if (const std::optional<qint64> reset = digits(rateLimitReset))
        return QDateTime::fromSecsSinceEpoch(*reset, Qt::UTC);
    return QDateTime();
}

} // namespace

QDateTime MXRetryAfter::until(const QByteArray &retryAfter, const QByteArray &rateLimitReset, const QDateTime &now)
{
    const QDateTime when = askedFor(retryAfter, rateLimitReset, now).toUTC();
    if (!when.isValid() || when <= now)
        return QDateTime();
    const QDateTime farthest = now.addSecs(kLongestWaitSecs).toUTC();
    return when > farthest ? farthest : when;
}
