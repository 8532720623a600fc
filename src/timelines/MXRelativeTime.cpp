#include "MXRelativeTime.h"

namespace MXRelativeTime {

namespace {

constexpr qint64 kMinute = 60;
constexpr qint64 kHour = 3600;
constexpr qint64 kDay = 86400;
constexpr qint64 kWeek = 604800;
constexpr qint64 kMonth = 2419200;   // 28 days

struct Tier
{
    qint64 from;   // first age of the tier, in seconds
    qint64 unit;
    const char *format;
};

// Highest first: the first tier whose start the age reaches is taken.
constexpr Tier kTiers[] = {
    {2 * kMonth, kMonth, "%1 months ago"},
    {kMonth, kMonth, "%1 month ago"},
    {2 * kWeek, kWeek, "%1 weeks ago"},
    {kWeek, kWeek, "%1 week ago"},
    {2 * kDay, kDay, "%1 days ago"},
    {kDay, kDay, "%1 day ago"},
    {2 * kHour, kHour, "%1 hours ago"},
    {kHour, kHour, "%1 hour ago"},
    {2 * kMinute, kMinute, "%1 minutes ago"},
    {kMinute, kMinute, "%1 minute ago"},
};

} // namespace

QString textForAge(qint64 seconds)
{
    for (const Tier &tier : kTiers) {
        if (seconds >= tier.from)
            return QString::fromLatin1(tier.format).arg(seconds / tier.unit);
    }
    return QStringLiteral("%1 seconds ago").arg(seconds);
}

QString fancyDate(const QDateTime &date, const QDateTime &now)
{
    // Integer division truncates toward zero, as reading the age back from
    // its decimal text does.
    return textForAge(date.msecsTo(now) / 1000);
}

QString fancyDate(const QDateTime &date)
{
    return fancyDate(date, QDateTime::currentDateTimeUtc());
}

} // namespace MXRelativeTime
