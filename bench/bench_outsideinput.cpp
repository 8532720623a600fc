// What outside input that is valid but large does to the running program:
// the whole hub and main window, with a user tab fed by a fake service that
// runs in a process of its own (so that what it holds is not counted here).
// For each case: the peak and final resident memory of the program, the
// longest time the window's event loop went without answering, and what the
// tab shows. A stall that lasts to the end of the watch is reported as such.
//   bench_outsideinput                 every case, each in a process of its own
//   bench_outsideinput <case> [secs]   one case, watched for secs (default 60)
// Cases: statuses-61mb, statuses-compact, post-1mb, avatars-300mb,
// avatars-5600, settings-100mb; word-200kb (one post of a 200 KB word),
// post-16mb (one post of 16 MB of words), posts-200x80kb (a page of 200
// posts of 80 KB each), photos-10000 (a wall post naming 10,000 pictures),
// album-10000 (an album of 10,000 photos in the album viewer, jumped to its
// end), album-10000-scrolled (the same album scrolled through from its first
// tile to its last, half a page at a time), messages-50000 (one answer of
// 50,000 direct messages to the main tab), trends-100000 (trends answers of
// 100,000 topics each, in the search menu and the tray: "menu" counts the
// trend items of both); names-1mb (a user whose name is 1 MB, and one whose
// name and screen name are, whose tab is then opened from their row),
// expand-error-1mb (40 short links whose expansion is refused with a message
// of 1 MB) and miner-link-1mb (a post linking a 1 MB address). The last
// three keep the log console and the miner's view open, as someone reading
// them would, and repaint them every second.
#include "BenchHome.h"
#include "ChildRun.h"
#include "core/MXCollectionController.h"
#include "core/MXLogController.h"
#include "core/MXMurmex.h"
#include "core/MXNetworkController.h"
#include "core/MXPreferencesController.h"
#include "net/MXEndpoints.h"
#include "net/MXTwitterEngine.h"
#include "platform/MXNotificationCenter.h"
#include "platform/MXUserDefaults.h"
#include "support/FakeWebService.h"
#include "window/MXStatusBarController.h"
#include "timelines/MXListController.h"
#include "timelines/MXListObjectController.h"
#include "net/MXFacebookEngine.h"
#include "platform/MXMemoryKeychainStore.h"
#include "platform/MXNetworkAccess.h"
#include "timelines/MXImagesView.h"
#include "timelines/MXTab.h"
#include "window/MXAlbumViewer.h"
#include "window/MXFBAlbumItem.h"
#include "window/MXFBImageItem.h"
#include "window/MXMinerController.h"
#include "window/MXWindowController.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QMenu>
#include <QMainWindow>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// The cases in the order a run of every case goes through them, and the only names the command
// line accepts; any other name ends the program with code 2 and lists these.
const QStringList kCases = {QStringLiteral("statuses-61mb"), QStringLiteral("statuses-compact"),
                            QStringLiteral("post-1mb"),      QStringLiteral("avatars-300mb"),
                            QStringLiteral("avatars-5600"),  QStringLiteral("settings-100mb"),
                            QStringLiteral("word-200kb"),    QStringLiteral("post-16mb"),
                            QStringLiteral("posts-200x80kb"), QStringLiteral("photos-10000"),
                            QStringLiteral("album-10000"),    QStringLiteral("album-10000-scrolled"),
                            QStringLiteral("messages-50000"), QStringLiteral("trends-100000"),
                            QStringLiteral("names-1mb"),      QStringLiteral("expand-error-1mb"),
                            QStringLiteral("miner-link-1mb")};
// The access token the picture cases store as a keychain item and hand to the engine, so that the
// wall tab and the album viewer have a signed-in account to ask with.
const QString kToken = QStringLiteral("123456789012345%7C2.AbCdEf-4242%7Cs3cr3t");
constexpr int kManyPictures = 10000;
constexpr int kManyMessages = 50000;
constexpr int kManyTrends = 100000;
const QString kTimeline = QStringLiteral("/1/statuses/user_timeline.json");
// The only path the expand-error case answers with its refusal; no other case sets it.
const QString kExpand = QStringLiteral("/v3/expand");
// The short-link domain of the expansion case: its links are expanded by
// the fake service.
const QString kShortLinks = QStringLiteral("http://s1.test");
// A decimal megabyte: one million characters, not 1,048,576.
constexpr qsizetype kMegabyte = 1000000;
// Also sets the ids: each status gets a fixed base plus kStatuses minus its index, so index 0 has
// the largest id and the list runs newest first.
constexpr int kStatuses = 100000;
// The beat's period; a gap between beats counts as a stall only for the part beyond these 50 ms.
constexpr int kBeatMs = 50;

// ---- The fake service, in its own process ----

QJsonObject fullStatus(int n, const QString &avatar)
{
    // Authors repeat every 50 statuses (ids 1000 to 1049, names user_0 to user_49), so the program
    // sees 50 distinct users however many statuses there are.
    const QJsonObject user{
        {QStringLiteral("id"), 1000 + n % 50},
        {QStringLiteral("screen_name"), QStringLiteral("user_%1").arg(n % 50)},
        {QStringLiteral("name"), QStringLiteral("User Number %1").arg(n % 50)},
        {QStringLiteral("profile_image_url"), avatar},
        {QStringLiteral("location"), QStringLiteral("Somewhere")},
        {QStringLiteral("followers_count"), 1234},
        {QStringLiteral("friends_count"), 321},
        {QStringLiteral("following"), false},
    };
    return QJsonObject{
        {QStringLiteral("id"), qint64(1234567890123456000) + kStatuses - n},
        {QStringLiteral("text"), QStringLiteral("Status %1 of a very long answer, with a link http://example.com/%1 "
                                                "for @user_%2 and a #tag%1, long enough to fill a row of text.")
                                     .arg(n)
                                     .arg(n % 50)},
        {QStringLiteral("source"), QStringLiteral("<a href=\"http://example.com/app\" rel=\"nofollow\">Some App</a>")},
        {QStringLiteral("created_at"), QStringLiteral("Tue Mar 02 10:15:30 +0000 2021")},
        {QStringLiteral("favorited"), false},
        {QStringLiteral("in_reply_to_status_id"), QJsonValue()},
        {QStringLiteral("in_reply_to_screen_name"), QJsonValue()},
        {QStringLiteral("user"), user},
    };
}

// With full set, each status carries the whole user and text of fullStatus; with it clear, only an
// id, a short text such as "p42" and a two-field user. The same count of statuses at a much
// smaller size separates the cost of the count from the cost of the bytes.
QByteArray statuses(bool full, const QString &base)
{
    QJsonArray list;
    for (int n = 0; n < kStatuses; ++n) {
        if (full) {
            list.append(fullStatus(n, base + QStringLiteral("/a/%1.png").arg(n % 50)));
        } else {
            list.append(QJsonObject{{QStringLiteral("id"), qint64(1234567890123456000) + kStatuses - n},
                                    {QStringLiteral("text"), QStringLiteral("p%1").arg(n)},
                                    {QStringLiteral("user"), QJsonObject{{QStringLiteral("screen_name"), QStringLiteral("u")},
                                                                         {QStringLiteral("name"), QStringLiteral("U")}}}});
        }
    }
    // Compact output leaves out indentation and spaces, which would add to the answer's size.
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

// One post of about 1 MB: links, mentions and tags, 73,200 of them.
QByteArray longPost(const QString &base)
{
    QString text;
    // Each step adds one token, cycling link, mention, tag, until the text reaches a million
    // characters; n % 1000 makes each kind repeat the same 1,000 targets.
    for (int n = 0; text.size() < 1000000; ++n)
        text += n % 3 == 0 ? QStringLiteral("http://l.test/%1 ").arg(n % 1000)
            : n % 3 == 1   ? QStringLiteral("@n%1 ").arg(n % 1000)
                           : QStringLiteral("#t%1 ").arg(n % 1000);
    // The status keeps fullStatus's user and avatar; only its text is replaced.
    QJsonObject status = fullStatus(0, base + QStringLiteral("/a/0.png"));
    status.insert(QStringLiteral("text"), text);
    return QJsonDocument(QJsonArray{status}).toJson(QJsonDocument::Compact);
}

// Words of ordinary text, without links, mentions or tags.
QString words(qsizetype size)
{
    const QString sentence = QStringLiteral("Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod. ");
    // Repeats the sentence once more than fits, then cuts to the exact size: the sentence is 73
    // characters, so words(80000) repeats it 1,096 times (80,008 characters) and truncates to
    // 80,000.
    QString text = sentence.repeated(size / sentence.size() + 1);
    text.truncate(size);
    return text;
}

// Statuses of the given texts, newest first.
QByteArray postsOf(const QStringList &texts, const QString &base)
{
    QJsonArray list;
    for (qsizetype n = 0; n < texts.size(); ++n) {
        // Index n gives each text its own descending id and one of the 50 small avatars.
        QJsonObject status = fullStatus(int(n), base + QStringLiteral("/a/%1.png").arg(n % 50));
        status.insert(QStringLiteral("text"), texts.at(n));
        list.append(status);
    }
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

// A wall post that names many pictures, as a stream multiquery answers it.
QByteArray wallWithManyPictures(const QString &base)
{
    // Every entry names a different picture, /p/0.png to /p/9999.png, all answered by the picture
    // rule of the fallback handler.
    QJsonArray media;
    for (int n = 0; n < kManyPictures; ++n)
        media.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("photo")},
                                 {QStringLiteral("src"), base + QStringLiteral("/p/%1.png").arg(n)}});
    const QJsonObject post{{QStringLiteral("post_id"), QStringLiteral("4242_1")},
                           {QStringLiteral("actor_id"), 4242},
                           {QStringLiteral("message"), QStringLiteral("Ten thousand pictures")},
                           {QStringLiteral("created_time"), 2200000000LL},
                           {QStringLiteral("attachment"), QJsonObject{{QStringLiteral("media"), media}}}};
    const QJsonObject person{{QStringLiteral("id"), 4242}, {QStringLiteral("name"), QStringLiteral("Wall Owner")}};
    // The answer is an array of named result sets: user_stream holds the post and actor_info the
    // person it names as actor.
    return QJsonDocument(QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("user_stream")},
                                                {QStringLiteral("fql_result_set"), QJsonArray{post}}},
                                    QJsonObject{{QStringLiteral("name"), QStringLiteral("actor_info")},
                                                {QStringLiteral("fql_result_set"), QJsonArray{person}}}})
        .toJson(QJsonDocument::Compact);
}

QByteArray albumOfManyPhotos(const QString &base)
{
    // Each photo has an id from 500000 up, a thumbnail under /t/ and a full picture under /big/;
    // all of them end in .png, so the fallback handler answers every one.
    QJsonArray data;
    for (int n = 0; n < kManyPictures; ++n)
        data.append(QJsonObject{{QStringLiteral("id"), QString::number(500000 + n)},
                                {QStringLiteral("name"), QStringLiteral("Photo %1").arg(n)},
                                {QStringLiteral("picture"), base + QStringLiteral("/t/%1.png").arg(n)},
                                {QStringLiteral("source"), base + QStringLiteral("/big/%1.png").arg(n)}});
    return QJsonDocument(QJsonObject{{QStringLiteral("data"), data}}).toJson(QJsonDocument::Compact);
}

// Direct messages as the service sends them, newest first: each names its
// sender and recipient, and the answer stays within the 16 MB bound.
QByteArray manyMessages(const QString &base)
{
    QJsonArray list;
    for (int n = 0; n < kManyMessages; ++n) {
        const QJsonObject sender{{QStringLiteral("id"), 1000 + n % 50},
                                 {QStringLiteral("screen_name"), QStringLiteral("user_%1").arg(n % 50)},
                                 {QStringLiteral("name"), QStringLiteral("User %1").arg(n % 50)},
                                 {QStringLiteral("profile_image_url"), base + QStringLiteral("/a/%1.png").arg(n % 50)},
                                 {QStringLiteral("following"), true}};
        list.append(QJsonObject{{QStringLiteral("id"), qint64(4000000000000000000) + kManyMessages - n},
                                {QStringLiteral("sender_id"), 1000 + n % 50},
                                {QStringLiteral("sender_screen_name"), QStringLiteral("user_%1").arg(n % 50)},
                                {QStringLiteral("recipient_screen_name"), QStringLiteral("bench")},
                                {QStringLiteral("text"), QStringLiteral("Message %1, a few words long.").arg(n)},
                                {QStringLiteral("created_at"), QStringLiteral("Thu Mar 04 09:30:00 +0000 2021")},
                                {QStringLiteral("sender"), sender}});
    }
    const QByteArray body = QJsonDocument(list).toJson(QJsonDocument::Compact);
    // Printed to the error channel, which the watched program forwards, so the run shows how large
    // the answer was.
    std::fprintf(stderr, "%d direct messages in %lld KB\n", kManyMessages, qlonglong(body.size() / 1024));
    return body;
}

// One key of the trends answer, holding that many topics.
QByteArray manyTrends(const QString &key)
{
    QJsonArray list;
    for (int n = 0; n < kManyTrends; ++n)
        list.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("topic %1").arg(n)},
                                {QStringLiteral("query"), QStringLiteral("topic %1").arg(n)}});
    // The topic list sits under the key the caller passes, one per trends path.
    const QJsonObject answer{{QStringLiteral("trends"), QJsonObject{{key, list}}}};
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

// The tab's own user, whose name is a megabyte, and another user whose
// name and screen name are, two posts each (the answer stays below the
// bound of answers).
QByteArray timelineWithHugeNames(const QString &base)
{
    // Starts from the user of status 0 and gives it the screen name someone, the name the watched
    // program opens a tab for, and a name of 1,000,005 characters.
    QJsonObject self = fullStatus(0, base + QStringLiteral("/a/0.png")).value(QStringLiteral("user")).toObject();
    self.insert(QStringLiteral("screen_name"), QStringLiteral("someone"));
    self.insert(QStringLiteral("name"), QStringLiteral("Some ") + QString(kMegabyte, QLatin1Char('n')));
    // The other user shares the huge name and everything else of self, and adds a screen name of
    // 1,000,006 characters.
    QJsonObject other = self;
    other.insert(QStringLiteral("screen_name"), QStringLiteral("other_") + QString(kMegabyte, QLatin1Char('s')));
    QJsonArray list;
    // Four posts alternate between the two users: indices 0 and 2 are self's, 1 and 3 the other's.
    for (int n = 0; n < 4; ++n) {
        QJsonObject status = fullStatus(n, base + QStringLiteral("/a/0.png"));
        status.insert(QStringLiteral("user"), n % 2 == 0 ? self : other);
        list.append(status);
    }
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

QByteArray postsWithShortLinks(const QString &base)
{
    QStringList texts;
    // Forty posts, each linking a different path (x0 to x39) of the short-link domain that watch
    // points the shortener at.
    for (int n = 0; n < 40; ++n)
        texts << QStringLiteral("Read %1/x%2 now").arg(kShortLinks).arg(n);
    return postsOf(texts, base);
}

QByteArray refusedExpansion()
{
    // A refusal with status code 500 whose message alone is a million characters.
    return QJsonDocument(QJsonObject{{QStringLiteral("status_code"), 500},
                                     {QStringLiteral("status_txt"), QStringLiteral("RATE_LIMIT_EXCEEDED")},
                                     {QStringLiteral("status_message"), QString(kMegabyte, QLatin1Char('m'))}})
        .toJson(QJsonDocument::Compact);
}

// Encodes the image as PNG in memory and returns the bytes.
QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Each status gets its own avatar path, /big/0.png up to count minus one, so the cases that answer
// those paths decide what each avatar weighs.
QByteArray timelineWithAvatars(const QString &base, int count)
{
    QJsonArray list;
    for (int n = 0; n < count; ++n)
        list.append(fullStatus(n, base + QStringLiteral("/big/%1.png").arg(n)));
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

// Runs in the child process: it builds every answer of the case before it prints its port, so the
// parent cannot start before the answers exist.
int serve(const QString &which)
{
    // Has the kernel kill this process when its parent dies, so the service does not stay behind
    // when the watched program ends.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    FakeWebService service;
    service.setRecordingRequests(false);
    const QString base = service.baseUrl();
    // The 50 small avatars that fullStatus's authors name, /a/0.png to /a/49.png, are set up in
    // every case.
    const QByteArray small = png(QImage(48, 48, QImage::Format_RGB32));
    for (int a = 0; a < 50; ++a)
        service.setResponse("GET", QStringLiteral("/a/%1.png").arg(a), FakeResponse::withBody("image/png", small));
    if (which == QLatin1String("statuses-61mb")) {
        service.setResponse("GET", kTimeline, FakeResponse::json(statuses(true, base)));
    } else if (which == QLatin1String("statuses-compact")) {
        service.setResponse("GET", kTimeline, FakeResponse::json(statuses(false, base)));
    } else if (which == QLatin1String("post-1mb")) {
        service.setResponse("GET", kTimeline, FakeResponse::json(longPost(base)));
    } else if (which == QLatin1String("avatars-300mb")) {
        // A picture's header, then 300 MB that no picture needs.
        QByteArray body = small;
        // The body is the 48 by 48 PNG followed by 314,572,800 zero bytes.
        body.append(QByteArray(300 * 1024 * 1024, '\0'));
        // Five avatars, matching the five statuses asked of timelineWithAvatars below.
        for (int n = 0; n < 5; ++n)
            service.setResponse("GET", QStringLiteral("/big/%1.png").arg(n), FakeResponse::withBody("image/png", body));
        service.setResponse("GET", kTimeline, FakeResponse::json(timelineWithAvatars(base, 5)));
    } else if (which == QLatin1String("avatars-5600")) {
        // Decoded at 4 bytes a pixel, this picture takes 125,440,000 bytes, while its PNG of one
        // colour is far smaller; the line printed below shows the PNG's size.
        QImage huge(5600, 5600, QImage::Format_RGB32);
        huge.fill(QColor(0x2a, 0x6f, 0xb8));
        const QByteArray body = png(huge);
        std::fprintf(stderr, "a 5600 x 5600 picture of %lld KB\n", qlonglong(body.size() / 1024));
        for (int n = 0; n < 3; ++n)
            service.setResponse("GET", QStringLiteral("/big/%1.png").arg(n), FakeResponse::withBody("image/png", body));
        service.setResponse("GET", kTimeline, FakeResponse::json(timelineWithAvatars(base, 3)));
    } else if (which == QLatin1String("word-200kb")) {
        // One word of 200,000 characters with no space to break it.
        service.setResponse("GET", kTimeline, FakeResponse::json(postsOf({QString(200000, QLatin1Char('w'))}, base)));
    } else if (which == QLatin1String("post-16mb")) {
        service.setResponse("GET", kTimeline, FakeResponse::json(postsOf({words(16000000)}, base)));
    } else if (which == QLatin1String("posts-200x80kb")) {
        // Two hundred texts of 80,000 characters each, newest first.
        service.setResponse("GET", kTimeline, FakeResponse::json(postsOf(QStringList(200, words(80000)), base)));
    } else if (which == QLatin1String("names-1mb")) {
        service.setResponse("GET", kTimeline, FakeResponse::json(timelineWithHugeNames(base)));
    } else if (which == QLatin1String("expand-error-1mb")) {
        service.setResponse("GET", kTimeline, FakeResponse::json(postsWithShortLinks(base)));
        service.setResponse("GET", kExpand, FakeResponse::json(refusedExpansion()));
    } else if (which == QLatin1String("miner-link-1mb")) {
        // The address is 1,000,019 characters long.
        const QString link = QStringLiteral("http://example.com/") + QString(kMegabyte, QLatin1Char('p'));
        service.setResponse("GET", kTimeline, FakeResponse::json(postsOf({QStringLiteral("See ") + link}, base)));
    } else if (which == QLatin1String("photos-10000") || which.startsWith(QLatin1String("album-10000"))) {
        QImage picture(130, 98, QImage::Format_RGB32);
        picture.fill(QColor(0x2a, 0x6f, 0xb8));
        const QByteArray pictureBody = png(picture);
        const QByteArray wall = wallWithManyPictures(base);
        const QByteArray album = albumOfManyPhotos(base);
        const QByteArray albums = QJsonDocument(QJsonObject{
            {QStringLiteral("data"), QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("7001")},
                                                            {QStringLiteral("name"), QStringLiteral("Many")},
                                                            {QStringLiteral("count"), kManyPictures}}}}})
                                      .toJson(QJsonDocument::Compact);
        // Answers every path not set above, rule by rule in order: any .png or /picture path gets
        // the 130 by 98 picture, a multiquery naming user_stream gets the wall, /albums the one
        // album of 10,000 photos, /photos those photos, and anything else an empty array.
        service.setFallbackHandler([=](const RecordedRequest &request) {
            if (request.path.endsWith(QLatin1String(".png")) || request.path.endsWith(QLatin1String("/picture")))
                return FakeResponse::withBody("image/png", pictureBody);
            if (request.path.endsWith(QLatin1String("FQL.multiQuery")) && request.rawQuery.contains("user_stream"))
                return FakeResponse::json(wall);
            if (request.path.endsWith(QLatin1String("/albums")))
                return FakeResponse::json(albums);
            if (request.path.endsWith(QLatin1String("/photos")))
                return FakeResponse::json(album);
            return FakeResponse::json("[]");
        });
    } else if (which == QLatin1String("messages-50000")) {
        service.setResponse("GET", QStringLiteral("/1/direct_messages.json"), FakeResponse::json(manyMessages(base)));
        // Every other request of the main tab gets an empty array.
        service.setFallbackHandler([](const RecordedRequest &) { return FakeResponse::json("[]"); });
    } else if (which == QLatin1String("trends-100000")) {
        // Three trends paths, each with 100,000 topics under its own key.
        service.setResponse("GET", QStringLiteral("/trends/weekly.json"), FakeResponse::json(manyTrends("2026-03-02")));
        service.setResponse("GET", QStringLiteral("/trends/daily.json"),
                            FakeResponse::json(manyTrends("2026-03-02 15:00")));
        service.setResponse("GET", QStringLiteral("/trends/current.json"),
                            FakeResponse::json(manyTrends("2026-03-02 16:20:00")));
        service.setFallbackHandler([](const RecordedRequest &) { return FakeResponse::json("[]"); });
    } else {
        // The case that reaches here from kCases is settings-100mb: a timeline of three statuses.
        service.setResponse("GET", kTimeline, FakeResponse::json(timelineWithAvatars(base, 3)));
    }
    // The parent reads this one line, such as "port 40123", to learn where to send its requests.
    std::printf("port %d\n", int(service.port()));
    // The output goes to a pipe and is buffered; without the flush the parent would wait for the
    // line until its timeout.
    std::fflush(stdout);
    // Serves until killed, by the parent's watchdog or by the death signal set above.
    return QCoreApplication::exec();
}

// ---- The program, watched ----

struct Watch
{
    // Shared between the window's thread, which writes the beat and counts, and the watchdog
    // thread, which reads them once at the deadline; hence atomics.
    std::atomic<qint64> lastBeatMs{0};
    std::atomic<qint64> longestStallMs{0};
    // The processor time the window's thread spent in the longest stall: on
    // a busy machine a stall lasts longer than the work in it.
    std::atomic<qint64> lastBeatCpuMs{0};
    std::atomic<qint64> longestStallCpuMs{0};
    // Replaced in watch by the window thread's own clock, so the watchdog reads that thread's
    // processor time and not its own.
    clockid_t windowThreadClock = CLOCK_THREAD_CPUTIME_ID;
    // Stays at -1 if no list or album was ever counted.
    std::atomic<int> rows{-1};
    std::atomic<int> avatars{0};
    // Pictures made (a strip's, or an album's thumbnails) and answers the
    // program has had.
    std::atomic<int> pictures{0};
    // The highest count of pictures seen at any tick; a scrolled album can show fewer at the end
    // than on the way.
    std::atomic<int> mostPictures{0};
    std::atomic<int> replies{0};
    // Trend items in the search menu and the tray's menu together.
    std::atomic<int> menuItems{0};
    std::atomic<bool> hubMade{false};
    // Milliseconds from the start of the watch until the hub and window exist; -1 until then.
    std::atomic<qint64> hubMadeAtMs{-1};
    // How long one save of the settings took, in the large-settings case only; -1 otherwise.
    std::atomic<qint64> saveMs{-1};
    QElapsedTimer clock;
};

// Reads the given clock and turns it into whole milliseconds.
qint64 cpuMs(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Reads the value of one field from the process's status file: for the line "VmRSS:    123456 kB"
// and field "VmRSS:" it returns 123456. Returns -1 when the file cannot be opened or has no such
// line.
qint64 statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Must run before the hub is made, so that the hub reads this file as it starts.
void writeLargeSettings()
{
    // 1,000 keys of 100 KB each: a valid settings file of about 100 MB.
    QFile file(MXUserDefaults::standardFilePath());
    QDir().mkpath(QFileInfo(file).absolutePath());
    file.open(QIODevice::WriteOnly);
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
               "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<dict>\n");
    // 1,000 values of 102,400 bytes each: 102,400,000 bytes of values.
    const QByteArray value(100 * 1024, 'x');
    for (int k = 0; k < 1000; ++k)
        file.write("\t<key>key" + QByteArray::number(k) + "</key>\n\t<string>" + value + "</string>\n");
    file.write("\t<key>twitterTab</key>\n\t<integer>0</integer>\n\t<key>facebookTab</key>\n\t<integer>0</integer>\n"
               "</dict>\n</plist>\n");
}

// Runs one case in this process and watches it until the deadline, when the watchdog prints the
// result and ends the process.
int watch(const QString &which, int seconds)
{
    QTemporaryDir home;
    BenchHome::prepareEnvironment(home);
    // Static because QApplication keeps the references to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "bench_outsideinput";
    static char *argv[] = {name, nullptr};
    QApplication app(argc, argv);
    Watch state;

    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The service is this same program started with --serve and the case's name.
    server.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--serve"), which});
    // Up to ten minutes, since the service builds all its answers, up to tens of megabytes of JSON
    // or a 5600 by 5600 PNG, before it prints its port.
    if (!server.waitForReadyRead(600000)) {
        std::fprintf(stderr, "the fake service did not start\n");
        return 1;
    }
    // Takes the last word of "port 40123".
    const QByteArray port = server.readLine().trimmed().split(' ').last();
    // Every host the program talks to is the fake service; the shortener is given the domain the
    // expansion case's posts link to.
    MXEndpoints::setAllHosts(QStringLiteral("http://127.0.0.1:") + QString::fromLatin1(port));
    MXEndpoints::setUrl(MXEndpoints::Shortener1, kShortLinks);
    const bool settings = which == QLatin1String("settings-100mb");
    const bool wall = which == QLatin1String("photos-10000");
    const bool scrolled = which == QLatin1String("album-10000-scrolled");
    const bool album = which == QLatin1String("album-10000") || scrolled;
    const bool pictures = wall || album;
    const bool messages = which == QLatin1String("messages-50000");
    const bool trends = which == QLatin1String("trends-100000");
    // The cases that keep the log console and the miner's view open.
    const bool consoles = which == QLatin1String("names-1mb") || which == QLatin1String("expand-error-1mb")
        || which == QLatin1String("miner-link-1mb");
    if (settings)
        writeLargeSettings();
    // Resident memory before the hub exists, so the report can set peak and end against it.
    const qint64 baseKb = statusKb("VmRSS:");
    // The clock id of this thread, which runs the window's loop, for the watchdog to read from its
    // own thread.
    pthread_getcpuclockid(pthread_self(), &state.windowThreadClock);
    state.clock.start();

    // The watchdog sees what the window's loop cannot report while it is
    // stuck, and ends the process at the deadline whatever the loop does.
    std::thread watchdog([&] {
        // A fixed deadline, whatever state the window's loop is in.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const qint64 now = state.clock.elapsed();
        // The time since the last beat: if the loop is stuck at the deadline, this gap is a stall
        // the beat never got to record.
        const qint64 open = now - state.lastBeatMs.load();
        const qint64 longest = std::max(state.longestStallMs.load(), open);
        // When that open gap is the longest, its processor time is read live from the window
        // thread's clock; otherwise the recorded stall's is used. For a last beat at 58,000 ms and
        // a deadline at 60,000 ms, the open gap of 2,000 ms outweighs a recorded 300 ms.
        const qint64 longestCpu = open > state.longestStallMs.load()
            ? cpuMs(state.windowThreadClock) - state.lastBeatCpuMs.load()
            : state.longestStallCpuMs.load();
        // One line per case: base, peak (VmHWM) and final (VmRSS) memory in MB, the longest stall
        // with its busy time, and what the tab showed.
        std::printf("%-16s base %6lld MB  peak %6lld MB  end %6lld MB  longest stall %6lld ms (%lld ms busy)%s  %s  "
                    "rows %d  avatars %d",
                    qPrintable(which), qlonglong(baseKb / 1024), qlonglong(statusKb("VmHWM:") / 1024),
                    qlonglong(statusKb("VmRSS:") / 1024), qlonglong(longest), qlonglong(longestCpu),
                    open > 1000 ? " (still stalled at the end)" : "",
                    longest < 1000 ? "answers within 1 s throughout" : "STOPS ANSWERING", state.rows.load(),
                    state.avatars.load());
        if (pictures)
            std::printf("  pictures %d (at most %d)  answers %d", state.pictures.load(), state.mostPictures.load(),
                        state.replies.load());
        if (trends)
            std::printf("  menu %d", state.menuItems.load());
        if (settings)
            std::printf("  window after %lld ms, one save %lld ms", qlonglong(state.hubMadeAtMs.load()),
                        qlonglong(state.saveMs.load()));
        std::printf("\n");
        std::fflush(stdout);
        ::kill(pid_t(server.processId()), SIGKILL);
        _exit(0);
    });

    QTimer beat;
    // Set before the first beat, so the first gap is measured from here.
    state.lastBeatMs = state.clock.elapsed();
    state.lastBeatCpuMs = cpuMs(CLOCK_THREAD_CPUTIME_ID);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = state.clock.elapsed();
        const qint64 cpu = cpuMs(CLOCK_THREAD_CPUTIME_ID);
        // A beat due 50 ms after the last but run at 1,350 ms after one at 1,000 ms gives a stall
        // of 300 ms.
        const qint64 stall = now - state.lastBeatMs.load() - kBeatMs;
        if (stall > state.longestStallMs.load()) {
            state.longestStallMs = stall;
            // The window thread's processor time over the same gap, kept with the stall it belongs
            // to.
            state.longestStallCpuMs = cpu - state.lastBeatCpuMs.load();
        }
        state.lastBeatMs = now;
        state.lastBeatCpuMs = cpu;
    });
    beat.start(kBeatMs);

    MXMurmex *hub = nullptr;
    MXTab *tab = nullptr;
    MXAlbumViewer *viewer = nullptr;
    // Counts each finished reply of the shared network manager, as the answers of the picture
    // cases.
    QObject::connect(MXNetworkAccess::manager(), &QNetworkAccessManager::finished, [&] { ++state.replies; });
    // Runs once the loop is going, so the beat already ticks and building the hub and window is
    // measured as a stall like any other.
    QTimer::singleShot(0, [&] {
        hub = BenchHome::makeQuietHub();
        hub->mainController()->window()->resize(600, 720);
        hub->mainController()->window()->show();
        state.hubMadeAtMs = state.clock.elapsed();
        if (settings) {
            // Times one write and synchronize of the settings, which by now hold the 100 MB file's
            // keys.
            QElapsedTimer save;
            save.start();
            MXUserDefaults::standard()->setObject(QStringLiteral("benchKey"), 1);
            MXUserDefaults::standard()->synchronize();
            state.saveMs = save.elapsed();
        }
        if (pictures) {
            MXUserDefaults::standard()->setObject(QStringLiteral("displayFBImages"), true);
            // A wall tab asks for nothing without a signed-in account.
            hub->preferencesController()->setKeychainStore(std::make_shared<MXMemoryKeychainStore>());
            hub->preferencesController()->addKeychainItem(QStringLiteral("bench"), kToken, QStringLiteral("Facebook"));
            hub->networkController()->facebookEngine()->setAccessToken(kToken);
        }
        if (wall) {
            tab = hub->mainController()->addNewTab(MXWindowController::WallTab, QStringLiteral("4242"));
        } else if (album) {
            // The album viewer has no parent and its own window.
            viewer = new MXAlbumViewer(hub->networkController()->facebookEngine());
            viewer->setUserID(QStringLiteral("4242"));
            viewer->loadWindow();
            viewer->window()->show();
        } else if (messages || trends) {
            // The main tab fetches the trends at once, the messages once
            // its account is signed in.
            hub->networkController()->twitterEngine()->setUsername(QStringLiteral("bench"));
            hub->collectionController()->setTWSN(QStringLiteral("bench"));
            // The main tab exists before the notification is posted, so that it sees the change of
            // user.
            tab = hub->mainController()->addNewTab(MXWindowController::TwitterMainTab, QString());
            MXNotificationCenter::defaultCenter()->post(QStringLiteral("Twitter user changed"));
            tab->setActiveArray(messages ? 1 : 0);
        } else {
            hub->networkController()->twitterEngine()->setUsername(QStringLiteral("bench"));
            hub->collectionController()->setTWSN(QStringLiteral("bench"));
            // The screen name someone is the one timelineWithHugeNames gives the tab's own user.
            tab = hub->mainController()->addNewTab(MXWindowController::UserTab, QStringLiteral("someone"));
        }
        if (consoles) {
            for (QWidget *view : {hub->logView(), hub->minerController()->mineView()}) {
                // Taken out of any parent so that each view shows as a window of its own.
                view->setParent(nullptr);
                view->resize(420, 300);
                view->show();
            }
        }
    });
    // The open consoles are drawn again every second, as they are while
    // someone reads them and lines come in.
    QTimer repaint;
    // repaint draws at once on the window's thread, so time spent drawing the consoles shows up in
    // the stall measurement.
    QObject::connect(&repaint, &QTimer::timeout, [&] {
        if (!hub)
            return;
        for (QWidget *view : {hub->logView(), hub->minerController()->mineView()})
            view->repaint();
    });
    if (consoles)
        repaint.start(1000);
    // Someone opens the tab of the user whose name and screen name are huge
    // from one of their rows.
    bool openedTheirs = false;
    // Opens at most one tab, and only in the names-1mb case: it picks the first row whose userID
    // is longer than a megabyte, and in this case only the other user's screen name is.
    auto openTheirTab = [&](MXListController *list) {
        if (openedTheirs || which != QLatin1String("names-1mb"))
            return;
        for (MXListObjectController *item : list->controllerArray()) {
            if (item->userID().size() > kMegabyte) {
                openedTheirs = true;
                hub->mainController()->addNewTab(MXWindowController::UserTab, item->userID());
                return;
            }
        }
    };
    QTimer counts;
    // Every 250 ms, the counts are read on the window's thread and stored for the watchdog's
    // report.
    QObject::connect(&counts, &QTimer::timeout, [&] {
        if (viewer && !viewer->albums().isEmpty()) {
            // An empty optional means the album's photos have not come yet: the rows are 0 then.
            const auto photos = viewer->albums().first()->items();
            state.rows = photos ? int(photos->size()) : 0;
            int shown = 0;
            for (const MXFBImageItem *photo : photos.value_or(QList<MXFBImageItem *>()))
                shown += photo->image().isNull() ? 0 : 1;
            state.pictures = shown;
            state.mostPictures = std::max(state.mostPictures.load(), shown);
            // Jumped to the end; or, scrolled, looked through on the way.
            if (photos && !scrolled)
                viewer->imageCollection()->scrollToBottom();
        }
        if (trends && hub) {
            // Counts only actions that carry data, taken here as the trend items, across the
            // search menu and the tray's menu if there is one.
            QList<QAction *> shown = hub->mainController()->searchCellMenu()->actions();
            if (hub->barController() && hub->barController()->menu())
                shown += hub->barController()->menu()->actions();
            int items = 0;
            for (const QAction *item : std::as_const(shown))
                items += item->data().isValid() ? 1 : 0;
            state.menuItems = items;
        }
        // No tab or no list yet (the album case has none) leaves the remaining counts as they
        // were.
        MXListController *list = tab ? tab->listController() : nullptr;
        if (!list)
            return;
        state.rows = int(list->count());
        int shown = 0;
        int strips = 0;
        for (MXListObjectController *item : list->controllerArray()) {
            shown += item->avatarImage().isNull() ? 0 : 1;
            // Pictures shown in the rows' image strips, reported only for the wall case.
            strips += item->imagesView() ? int(item->imagesView()->images().size()) : 0;
        }
        state.avatars = shown;
        if (wall)
            state.pictures = strips;
        openTheirTab(list);
    });
    counts.start(250);
    // Half a page every 20 ms: the whole album in well under a minute.
    QTimer scrolling;
    QObject::connect(&scrolling, &QTimer::timeout, [&] {
        // Does nothing until the album's photos have come.
        const auto photos = viewer && !viewer->albums().isEmpty() ? viewer->albums().first()->items() : std::nullopt;
        if (!photos)
            return;
        QListView *grid = viewer->imageCollection();
        QScrollBar *bar = grid->verticalScrollBar();
        // Moves down half the visible height; at the end the scroll bar stays at its maximum.
        bar->setValue(bar->value() + grid->viewport()->height() / 2);
    });
    if (scrolled)
        scrolling.start(20);
    // The loop never ends on its own here: the watchdog's exit ends the process at the deadline.
    app.exec();
    watchdog.join();
    return 0;
}

} // namespace

// Three modes: --serve with a case runs the fake service, one case name runs that case, and no
// argument runs every case, each in a process of its own.
int main(int argc, char **argv)
{
    if (argc > 2 && QByteArray(argv[1]) == "--serve") {
        QCoreApplication app(argc, argv);
        return serve(QString::fromLocal8Bit(argv[2]));
    }
    if (argc > 1) {
        const QString which = QString::fromLocal8Bit(argv[1]);
        if (!kCases.contains(which)) {
            std::fprintf(stderr, "unknown case %s (known: %s)\n", argv[1], qPrintable(kCases.join(QLatin1Char(' '))));
            return 2;
        }
        // The watch lasts at least 5 seconds: a second argument of "2" or one that is not a
        // number, which toInt reads as 0, gives 5.
        return watch(which, argc > 2 ? qMax(5, QByteArray(argv[2]).toInt()) : 60);
    }
    QCoreApplication app(argc, argv);
    for (const QString &which : kCases) {
        // Each case runs as a child of this program with a limit of 900,000 ms, and its output
        // words are printed back as one line.
        ChildRun::run(QCoreApplication::applicationFilePath(), {which}, 900000,
                      [](const QList<QByteArray> &words, double) { std::printf("%s\n", words.join(' ').constData()); });
        std::fflush(stdout);
    }
    return 0;
}
