/*
 * Parses the service's two date layouts into a UTC QDateTime without using the locale.
 * createTwitterDate splits the text on spaces and maps the six fields onto one Fields record,
 * choosing the order by whether the first word ends in a comma. fromFields then validates each
 * field through small parsers: day and month names matched case-insensitively, fixed-width digit
 * runs, an hh:mm:ss time and a ±hhmm offset. It builds the moment in UTC. Any field that fails
 * yields an invalid QDateTime.
 */
#include "MXTwitterDate.h"

#include <QStringView>

#include <optional>

namespace MXTwitterDate {

namespace {

constexpr int kSecondsPerMinute = 60;
constexpr int kSecondsPerHour = 3600;

// Matched without regard to case, so "wed" and "WED" both pass.
const char *const kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

struct Fields
{
    QStringView day;
    QStringView month;
    QStringView dayOfMonth;
    QStringView time;
    QStringView offset;
    QStringView year;
};

bool isDayName(QStringView text)
{
    for (const char *day : kDays) {
        if (text.compare(QLatin1String(day), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

int monthNumber(QStringView text)
{
    // A month's number is its index plus one; 0 means no match.
    for (int i = 0; i < 12; ++i) {
        if (text.compare(QLatin1String(kMonths[i]), Qt::CaseInsensitive) == 0)
            return i + 1;
    }
    return 0;
}

// A run of one or more ASCII digits, no sign.
std::optional<int> digits(QStringView text, qsizetype minLength, qsizetype maxLength)
{
    // The length bounds come first. Counts of at most four digits cannot overflow an int.
    if (text.size() < minLength || text.size() > maxLength)
        return std::nullopt;
    int value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

std::optional<QTime> timeOfDay(QStringView text)
{
    // Only the exact form hh:mm:ss, with colons at positions 2 and 5, is read.
    if (text.size() != 8 || text.at(2) != QLatin1Char(':') || text.at(5) != QLatin1Char(':'))
        return std::nullopt;
    const auto h = digits(text.mid(0, 2), 2, 2);
    const auto m = digits(text.mid(3, 2), 2, 2);
    const auto s = digits(text.mid(6, 2), 2, 2);
    if (!h || !m || !s)
        return std::nullopt;
    // QTime rejects hours above 23 and minutes or seconds above 59.
    const QTime time(*h, *m, *s);
    return time.isValid() ? std::optional<QTime>(time) : std::nullopt;
}

// "+hhmm" or "-hhmm", in seconds east of UTC.
std::optional<int> offsetSeconds(QStringView text)
{
    if (text.size() != 5 || (text.at(0) != QLatin1Char('+') && text.at(0) != QLatin1Char('-')))
        return std::nullopt;
    const auto hours = digits(text.mid(1, 2), 2, 2);
    const auto minutes = digits(text.mid(3, 2), 2, 2);
    // Hours above 23 or minutes above 59 make the offset unreadable.
    if (!hours || !minutes || *hours > 23 || *minutes > 59)
        return std::nullopt;
    // For example, "-0130" gives 1 × 3600 + 30 × 60 = 5400, returned as −5400.
    const int seconds = *hours * kSecondsPerHour + *minutes * kSecondsPerMinute;
    return text.at(0) == QLatin1Char('-') ? -seconds : seconds;
}

QDateTime fromFields(const Fields &f)
{
    const int month = monthNumber(f.month);
    const auto day = digits(f.dayOfMonth, 1, 2);
    const auto year = digits(f.year, 4, 4);
    const auto time = timeOfDay(f.time);
    const auto offset = offsetSeconds(f.offset);
    // The day name must be one of the seven, but it is not checked against the date.
    if (!isDayName(f.day) || month == 0 || !day || !year || !time || !offset)
        return QDateTime();
    // QDate rejects impossible dates such as 30 Feb.
    const QDate date(*year, month, *day);
    if (!date.isValid())
        return QDateTime();
    // The wall time less its offset is the same moment in UTC.
    return QDateTime(date, *time, Qt::UTC).addSecs(-*offset);
}

} // namespace

QDateTime createTwitterDate(const QString &text)
{
    // Skipping empty parts lets runs of spaces pass. Either layout has exactly six words, so any
    // other count is rejected.
    const QList<QStringView> parts = QStringView(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 6)
        return QDateTime();
    // Statuses: "EEE MMM dd HH:mm:ss Z yyyy".
    if (!parts.at(0).endsWith(QLatin1Char(',')))
        return fromFields({parts.at(0), parts.at(1), parts.at(2), parts.at(3), parts.at(4), parts.at(5)});
    // Search hits: "EEE, dd MMM yyyy HH:mm:ss Z".
    return fromFields({parts.at(0).chopped(1), parts.at(2), parts.at(1), parts.at(4), parts.at(5), parts.at(3)});
}

} // namespace MXTwitterDate
