#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <vector>

// What the row and window benchmarks share: made-up posts of a few kinds
// (links, mentions, tags, accents and emoji, text long enough to wrap) and
// the summary of a set of timings.
namespace BenchPosts {

// Post n; its author's picture address is the pattern with n put in.
inline QJsonObject status(int n, const QString &avatarPattern)
{
    static const QStringList texts = {
        QStringLiteral("Reading http://example.com/articles/%1?ref=home, thanks @user_3! #qt #cpp"),
        QStringLiteral("Plain words only, no links at all in status number %1 of the page today."),
        QStringLiteral("@user_5 @user_7: see (http://short.example/x%1). Worth it? #reading."),
        QStringLiteral("Grüße aus Zürich 😀 — café au lait #%1 with friends, photos at http://pics.example/%1/"),
        QStringLiteral("A longer post, number %1, that runs over two or three lines at the usual width of the "
                       "window, so that wrapping has some work to do: http://example.org/a/long/path/%1"),
    };
    const QJsonObject user{{QStringLiteral("screen_name"), QStringLiteral("user_%1").arg(n % 13)},
                           {QStringLiteral("name"), QStringLiteral("User Number %1").arg(n % 13)},
                           {QStringLiteral("profile_image_url"), avatarPattern.arg(n)}};
    return QJsonObject{
        {QStringLiteral("id"), qint64(1234567890123456000) + n},
        {QStringLiteral("text"), texts.at(n % texts.size()).arg(n)},
        {QStringLiteral("source"), QStringLiteral("web")},
        {QStringLiteral("created_at"), QStringLiteral("Tue Mar 02 10:%1:30 +0000 2021").arg(n % 60, 2, 10, QLatin1Char('0'))},
        {QStringLiteral("user"), user},
    };
}

struct Timing
{
    double best = 0.0;   // microseconds
    double median = 0.0;
};

inline Timing summary(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return {times.front(), times[times.size() / 2]};
}

} // namespace BenchPosts
