// Times what a refresh costs once its answer has arrived: decoding a page of
// 200 statuses and building their items, beside decoding the same bytes
// alone; and appending a batch of 40 items to a full list, measuring
// included. Run it on a quiet machine: bench_timeline [rounds] [page|batch]
#include "BenchHome.h"
#include "core/MXMurmex.h"
#include "platform/MXUserDefaults.h"
#include "timelines/MXListController.h"
#include "timelines/MXListObjectController.h"
#include "timelines/MXSharedListController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// The page of 200 is what benchPage decodes and builds. The batch size of 40 is both the batch
// that benchBatch appends and the size of the list it joins, so benchBatch builds a page of 80 and
// splits it into two halves.
constexpr int kPageSize = 200;
constexpr int kBatchSize = 40;

// A user dictionary as the service sends it: far more than the item reads.
QJsonObject user(int n)
{
    // The n % 37 makes screen names, names, addresses and avatars repeat every 37 users, so a
    // 200-status page holds only 37 different users. The id is distinct for each n, and
    // "following" alternates between even and odd n.
    return QJsonObject{
        {QStringLiteral("id"), qint64(100000000000) + n},
        {QStringLiteral("screen_name"), QStringLiteral("user_%1").arg(n % 37)},
        {QStringLiteral("name"), QStringLiteral("User Number %1").arg(n % 37)},
        {QStringLiteral("location"), QStringLiteral("Zürich, Schweiz")},
        {QStringLiteral("description"), QStringLiteral("Writes about Qt, C++ and the occasional café. Opinions my own.")},
        {QStringLiteral("url"), QStringLiteral("http://example.com/~user%1").arg(n % 37)},
        {QStringLiteral("profile_image_url"), QStringLiteral("http://a0.example.com/profile_images/%1/avatar_normal.png").arg(n % 37)},
        {QStringLiteral("protected"), false},
        {QStringLiteral("followers_count"), 1234 + n},
        {QStringLiteral("friends_count"), 321},
        {QStringLiteral("created_at"), QStringLiteral("Sat Jan 10 08:00:00 +0000 2009")},
        {QStringLiteral("favourites_count"), 12},
        {QStringLiteral("utc_offset"), 3600},
        {QStringLiteral("time_zone"), QStringLiteral("Bern")},
        {QStringLiteral("profile_background_color"), QStringLiteral("C0DEED")},
        {QStringLiteral("profile_text_color"), QStringLiteral("333333")},
        {QStringLiteral("profile_link_color"), QStringLiteral("0084B4")},
        {QStringLiteral("statuses_count"), 5678},
        {QStringLiteral("following"), n % 2 == 0},
        {QStringLiteral("verified"), false},
    };
}

QJsonObject status(int n)
{
    // Status n takes texts[n % 4] with %1 replaced by n; for example, n = 6 picks the third text,
    // which carries its two mentions and a link.
    static const QStringList texts = {
        QStringLiteral("Reading http://example.com/articles/%1?ref=home, thanks @user_3! #qt #cpp"),
        QStringLiteral("Plain words only, no links at all in status number %1 of the page today."),
        QStringLiteral("@user_5 @user_7: see (http://short.example/x%1). Worth it? #reading."),
        QStringLiteral("Grüße aus Zürich 😀 — café au lait #%1 with friends, photos at http://pics.example/%1/"),
    };
    // The minutes of created_at come from n % 60, padded to two digits; for example, n = 7 gives
    // 10:07:30. Every fifth status (n % 5 == 0) is a reply to user_9.
    QJsonObject s{
        {QStringLiteral("id"), qint64(1234567890123456000) + n},
        {QStringLiteral("text"), texts.at(n % texts.size()).arg(n)},
        {QStringLiteral("source"), QStringLiteral("<a href=\"http://client.example.com/\" rel=\"nofollow\">Example Client</a>")},
        {QStringLiteral("created_at"), QStringLiteral("Tue Mar 02 10:%1:30 +0000 2021").arg(n % 60, 2, 10, QLatin1Char('0'))},
        {QStringLiteral("favorited"), false},
        {QStringLiteral("truncated"), false},
        {QStringLiteral("in_reply_to_status_id"), n % 5 == 0 ? QJsonValue(qint64(1234567890123455000) + n) : QJsonValue()},
        {QStringLiteral("in_reply_to_user_id"), QJsonValue()},
        {QStringLiteral("in_reply_to_screen_name"), n % 5 == 0 ? QJsonValue(QStringLiteral("user_9")) : QJsonValue()},
        {QStringLiteral("geo"), QJsonValue()},
        {QStringLiteral("contributors"), QJsonValue()},
        {QStringLiteral("user"), user(n)},
    };
    // The retweeted status is built from n + 1000. Since 1000 % 7 is 6, (n + 1000) % 7 is 2
    // whenever n % 7 is 3, so the nesting stops after one level.
    if (n % 7 == 3)
        s.insert(QStringLiteral("retweeted_status"), status(n + 1000));
    return s;
}

QByteArray page(int size)
{
    QJsonArray statuses;
    // Statuses are appended from the highest n down, so array index i holds status size - 1 - i,
    // and the oldest, lowest ids sit at the end.
    for (int n = size - 1; n >= 0; --n)
        statuses.append(status(n));
    // Compact output keeps the byte count close to an answer without indentation.
    return QJsonDocument(statuses).toJson(QJsonDocument::Compact);
}

struct Timing
{
    double best = 0.0;     // microseconds
    double median = 0.0;
};

// The best and the median of the rounds: the best is what the code costs,
// the median what a busy machine adds to it.
Timing timeRounds(int rounds, const std::function<void()> &work)
{
    // The times are sorted, so the median is element size / 2; with 50 rounds that is the 26th
    // smallest.
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer clock;
        clock.start();
        work();
        times.push_back(double(clock.nsecsElapsed()) / 1000.0);
    }
    std::sort(times.begin(), times.end());
    return {times.front(), times[times.size() / 2]};
}

// Items of statuses [from, to), oldest (last) first, as a tab builds them.
QList<MXListObjectController *> buildItems(MXListController &list, const QJsonArray &statuses, qsizetype from,
                                           qsizetype to)
{
    // The items are allocated with new and belong to the caller. benchPage frees them with
    // qDeleteAll, and benchBatch hands them to addViews.
    QList<MXListObjectController *> items;
    items.reserve(to - from);
    // The loop counts down from to - 1, so the oldest status of the range goes first; for example,
    // from 40 to 80 appends index 79 first and index 40 last.
    for (qsizetype i = to - 1; i >= from; --i)
        items.append(new MXListObjectController(&list, statuses.at(i).toObject()));
    return items;
}

// The vector is taken by value, so sorting leaves the caller's samples in round order.
Timing summary(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return {times.front(), times[times.size() / 2]};
}

// Parsing and building alternate within each round so that both see the
// same load of the machine.
void benchPage(int rounds)
{
    // The bytes are generated once, outside the loop, so building the JSON is never timed.
    const QByteArray bytes = page(kPageSize);
    std::vector<double> parses;
    std::vector<double> builds;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer clock;
        clock.start();
        const QJsonArray statuses = QJsonDocument::fromJson(bytes).array();
        parses.push_back(double(clock.nsecsElapsed()) / 1000.0);
        // The list is built between the two timed spans, so its construction counts in neither.
        MXListController list(nullptr);
        clock.restart();
        const QList<MXListObjectController *> items = buildItems(list, statuses, 0, statuses.size());
        builds.push_back(double(clock.nsecsElapsed()) / 1000.0);
        // Deleting the items is not timed, and it keeps each round from starting with the previous
        // round's 200 items still allocated.
        qDeleteAll(items);
    }
    const Timing parse = summary(parses);
    const Timing build = summary(builds);
    std::printf("page of %d statuses, %lld bytes (best / median of %d rounds)\n", kPageSize,
                static_cast<long long>(bytes.size()), rounds);
    std::printf("  QJsonDocument::fromJson alone     %9.1f / %9.1f us\n", parse.best, parse.median);
    // The per-item cost divides the median by 200, not the best.
    std::printf("  building the %d items             %9.1f / %9.1f us, %.2f us per item\n", kPageSize, build.best,
                build.median, build.median / kPageSize);
    std::printf("  decoding and building together    %9.1f / %9.1f us\n", parse.best + build.best,
                parse.median + build.median);
    std::printf("  building / parsing                %9.2f / %9.2f\n", build.best / parse.best,
                build.median / parse.median);
}

void benchBatch(int rounds)
{
    // The 80 statuses are decoded once. Indexes 40 to 79 are the older half that fills the list,
    // and 0 to 39 are the newer batch that is appended.
    const QJsonArray statuses = QJsonDocument::fromJson(page(kBatchSize * 2)).array();
    std::vector<double> appends;
    timeRounds(rounds, [&] {
        MXListController list(nullptr);
        list.view();   // a shown list measures every batch
        list.addViews(buildItems(list, statuses, kBatchSize, 2 * kBatchSize));
        list.positionViews();
        // The batch is built before the clock starts, so only addViews and the stacking after it
        // are timed.
        const QList<MXListObjectController *> batch = buildItems(list, statuses, 0, kBatchSize);
        QElapsedTimer clock;
        clock.start();
        list.addViews(batch);     // trims 40, places, measures every row
        list.positionViews();     // the stacking that follows
        appends.push_back(double(clock.nsecsElapsed()) / 1000.0);
        // prepRelease runs at the end of each round, before the list leaves scope.
        list.prepRelease();
    });
    std::sort(appends.begin(), appends.end());
    const double best = appends.front();
    const double median = appends[appends.size() / 2];
    // The list being appended to holds the older 40 items, which is why kBatchSize fills in both
    // numbers.
    std::printf("appending %d items to a full list of %d: trim, measure, stack (best / median)\n", kBatchSize,
                kBatchSize);
    // The per-row cost here comes from the best time, whereas benchPage divides the median.
    std::printf("  addViews + stacking               %9.1f / %9.1f us, %.1f us per row\n", best, median,
                best / kBatchSize);
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    BenchHome::prepareEnvironment(home);
    QApplication app(argc, argv);
    const int rounds = BenchHome::rounds(argc, argv, 50);
    auto *hub = BenchHome::makeQuietHub();
    // This is called once before either benchmark, so no timed round includes it.
    hub->sharedListController()->noteSizeChanged();
    // argv[1] is the round count that BenchHome::rounds reads, and argv[2] picks a part. With no
    // second argument both parts run, and any word other than page or batch runs neither.
    const QByteArray only = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    if (only.isEmpty() || only == "page")
        benchPage(rounds);
    if (only.isEmpty() || only == "batch")
        benchBatch(rounds);
    delete hub;
    return 0;
}
