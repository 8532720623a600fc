/*
 * Drives the miner controller with posts and reads back what the user sees. Posts reach it through
 * addDigs, newDig, otherDig or rows built from post JSON, and showing() then reads the outline of
 * one data segment. Short links on the shortener hosts are queued and expanded by a fake web
 * service that answers batch and single-link requests. The tests check what was sent, what bigSize
 * returns, what is logged on failure or timeout, and how trends, the context view, opening an
 * entry and the hourly clear behave. init points every endpoint at test hosts or the fake service
 * before the hub is made, and cleanup tears the three fixtures down in reverse order.
 */
#include "core/MXLogController.h"
#include "core/MXMurmex.h"
#include "net/MXEndpoints.h"
#include "platform/MXPlainText.h"
#include "platform/MXTimelineDelays.h"
#include "platform/MXUserDefaults.h"
#include "support/FakeWebService.h"
#include "support/SettingsHub.h"
#include "support/TestWait.h"
#include "support/UrlCatcher.h"
#include "timelines/MXListObjectController.h"
#include "timelines/MXListPreviewController.h"
#include "timelines/MXTab.h"
#include "window/DataMinerNode.h"
#include "window/MXMinerController.h"
#include "window/MXWindowController.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLoggingCategory>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTest>
#include <QTextBrowser>
#include <QTreeView>

namespace {

// Paths the fake service answers: batch expansion takes several shortUrl values in one request,
// single expansion takes one.
const QString kBatchExpand = QStringLiteral("/v3/expand");
const QString kSingleExpand = QStringLiteral("/expand");
// Credentials handed to the endpoints; the tests find them in the query sent and require that no
// log line ever contains either.
const QString kLogin = QStringLiteral("miner01");
const QString kApiKey = QStringLiteral("R_0123456789abcdef0123456789abcdef");

// Builds a QUrl from a Latin-1 literal, so test addresses can be written as plain C strings.
QUrl link(const char *text)
{
    return QUrl(QString::fromLatin1(text));
}

// The outline as the user sees it: a group in brackets, its leaves indented.
QStringList shown(const QTreeView *table)
{
    const QAbstractItemModel *model = table->model();
    QStringList lines;
    auto cells = [](const QModelIndex &first) {
        return first.data().toString() + QLatin1Char('|') + first.siblingAtColumn(1).data().toString();
    };
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex first = model->index(row, 0);
        if (!model->hasChildren(first)) {
            lines << cells(first);
            continue;
        }
        lines << QLatin1Char('[') + cells(first) + QLatin1Char(']');
        for (int child = 0; child < model->rowCount(first); ++child)
            lines << QStringLiteral("  ") + cells(model->index(child, 0, first));
    }
    return lines;
}

// A post as the service sends it, with the poster as both screen name and display name and a fixed
// creation time.
QJsonObject status(const QString &id, const QString &poster, const QString &text)
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("text"), text},
                       {QStringLiteral("created_at"), QStringLiteral("Mon Mar 02 10:00:00 +0000 2026")},
                       {QStringLiteral("user"), QJsonObject{{QStringLiteral("screen_name"), poster},
                                                            {QStringLiteral("name"), poster}}}};
}

// A successful batch answer with one expand entry per short/long pair. An empty list gives an
// answer that expands nothing, which init uses as the default so a stray request never fails.
FakeResponse expansion(const QList<QPair<QString, QString>> &pairs)
{
    QJsonArray expand;
    for (const auto &pair : pairs)
        expand.append(QJsonObject{{QStringLiteral("short_url"), pair.first}, {QStringLiteral("long_url"), pair.second}});
    const QJsonObject answer{{QStringLiteral("status_code"), 200},
                             {QStringLiteral("status_txt"), QStringLiteral("OK")},
                             {QStringLiteral("data"), QJsonObject{{QStringLiteral("expand"), expand}}}};
    return FakeResponse::json(QJsonDocument(answer).toJson());
}

} // namespace

// Each test gets a fresh fake service, URL catcher and settings hub from init, so no queue, log or
// outline carries over between tests.
class TestMinerController : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void linksAreFiledByWhatTheyPointAt_data();
    void linksAreFiledByWhatTheyPointAt();
    void expandedLinksLoseDirectionControls_data();
    void expandedLinksLoseDirectionControls();
    void postsAreGroupedCountedAndSorted();
    void fiveShortLinksGoAtOnceEscaped();
    void oneShortLinkWaitsForMore();
    void expansionShowsTheLongLink();
    void expansionFailuresAreLogged_data();
    void expansionFailuresAreLogged();
    void timedOutExpansionIsSentAgain();
    void aBatchOfFailedExpansionsIsToldOnce();
    void eachBatchIsToldWhenItEnds_data();
    void eachBatchIsToldWhenItEnds();
    void singleLinkExpansion();
    void recordedLinksAreFiledOnceAndLate();
    void otherDigsGoToMentionsAndTags();
    void sampleRowReportsWhatItLinks();
    void httpsLinksOfPostsAreFiledAndExpanded();
    void trendsGroupByTimeSlot();
    void openingEntriesFollowsTheirLinks();
    void contextFollowsTheSelectedLeaf();
    void contextOfAHugePostShowsWhatARowShows();
    void hugeLinksShowCutAndOpenWhole();
    void hourlyClearKeepsTheTrends();

private:
    MXMinerController *miner() const { return (*m_hub)->minerController(); }
    // Switches the data bar to a segment, redisplays, and returns that segment's outline lines.
    QStringList showing(int segment) const;
    QStringList logLines() const { return (*m_hub)->logController()->lines(); }
    bool logged(const QString &text) const { return m_hub->logged(text); }
    void select(QTreeView *table, const QModelIndex &index);

    // The hub is made last and released first, so it never outlives the service and catcher it was
    // made alongside.
    std::unique_ptr<FakeWebService> m_service;
    std::unique_ptr<UrlCatcher> m_catcher;
    std::unique_ptr<SettingsHub> m_hub;
};

void TestMinerController::initTestCase()
{
    // Keeps keychain warnings out of the test output.
    QLoggingCategory::setFilterRules(QStringLiteral("murmex.keychain.warning=false"));
}

void TestMinerController::init()
{
    m_service = std::make_unique<FakeWebService>();
    // Clears endpoints left by an earlier test before this test's hosts are set.
    MXEndpoints::reset();
    // Three short-link hosts whose links are queued for expansion; the other hosts decide whether
    // a link is filed under videos, pictures or links.
    MXEndpoints::setUrl(MXEndpoints::Shortener1, QStringLiteral("http://s1.test"));
    MXEndpoints::setUrl(MXEndpoints::Shortener1Second, QStringLiteral("http://s1b.test"));
    MXEndpoints::setUrl(MXEndpoints::NewsShort, QStringLiteral("http://nws.test"));
    MXEndpoints::setUrl(MXEndpoints::Video, QStringLiteral("http://vid.test"));
    MXEndpoints::setUrl(MXEndpoints::Image1, QStringLiteral("http://img1.test"));
    // The second image host is https, so filing must match the https scheme as well.
    MXEndpoints::setUrl(MXEndpoints::Image2, QStringLiteral("https://img2.test"));
    MXEndpoints::setUrl(MXEndpoints::Web, QStringLiteral("http://web.test"));
    // Expansion and search requests go to the fake service, where the tests read them back.
    MXEndpoints::setUrl(MXEndpoints::Shortener1Api, m_service->baseUrl());
    MXEndpoints::setUrl(MXEndpoints::Search, m_service->baseUrl());
    MXEndpoints::setCredential(MXEndpoints::ShortenerLogin, kLogin);
    MXEndpoints::setCredential(MXEndpoints::ShortenerApiKey, kApiKey);
    // Tests that need a particular expansion override this default with their own setResponse.
    m_service->setResponse("GET", kBatchExpand, expansion({}));
    m_catcher = std::make_unique<UrlCatcher>();
    m_hub = std::make_unique<SettingsHub>();
}

void TestMinerController::cleanup()
{
    m_hub.reset();
    m_catcher.reset();
    m_service.reset();
}

QStringList TestMinerController::showing(int segment) const
{
    // The bar index is set before display(), so the table read afterwards is the one built for
    // that segment.
    miner()->dataBar()->setCurrentIndex(segment);
    miner()->display();
    return shown(miner()->dataTable());
}

void TestMinerController::select(QTreeView *table, const QModelIndex &index)
{
    // ClearAndSelect with Rows replaces any earlier selection with the whole row; the tests read
    // the context view straight after selecting.
    table->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TestMinerController::linksAreFiledByWhatTheyPointAt_data()
{
    // Each row gives an address, the segment it must land in, and whether it must wait in the
    // expansion queue.
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("segment");
    QTest::addColumn<bool>("queued");
    QTest::newRow("plain link") << "http://example.com/a" << int(MXMinerController::LinksSegment) << false;
    QTest::newRow("video page") << "http://vid.test/watch?v=abc" << int(MXMinerController::VideosSegment) << false;
    QTest::newRow("old video page") << "http://vid.test/v/abc" << int(MXMinerController::VideosSegment) << false;
    QTest::newRow("video site, no video") << "http://vid.test/user/abc" << int(MXMinerController::LinksSegment) << false;
    QTest::newRow("first image host") << "http://img1.test/abc" << int(MXMinerController::PicturesSegment) << false;
    QTest::newRow("second image host") << "https://img2.test/x.jpg" << int(MXMinerController::PicturesSegment) << false;
    QTest::newRow("short link") << "http://s1.test/abc" << int(MXMinerController::LinksSegment) << true;
    QTest::newRow("second short domain") << "http://s1b.test/abc" << int(MXMinerController::LinksSegment) << true;
    QTest::newRow("news short link") << "http://nws.test/abc" << int(MXMinerController::LinksSegment) << true;
    // The host decides the filing: a short link whose path names the video host still goes under
    // Links and is queued.
    QTest::newRow("short link to a video stays a link") << "http://s1.test/vid.test/watch?v=1"
                                                        << int(MXMinerController::LinksSegment) << true;
}

void TestMinerController::linksAreFiledByWhatTheyPointAt()
{
    QFETCH(QString, address);
    QFETCH(int, segment);
    QFETCH(bool, queued);
    // addDigs takes the poster and the post's context first, then the entries found in it.
    miner()->addDigs({QStringLiteral("ann"), QStringLiteral("a post"), QUrl(address)});
    QCOMPARE(miner()->expansionQueue().size(), queued ? 1 : 0);
    // Walks every segment from Links through Tags, assuming those enum values are contiguous;
    // exactly one of them shows the link and all the others stay empty.
    for (int other = MXMinerController::LinksSegment; other <= MXMinerController::TagsSegment; ++other)
        QCOMPARE(showing(other), other == segment ? QStringList{QStringLiteral("ann|") + address} : QStringList{});
}

// An expanded address that would turn its end around ("...\u202Egpj.exe"
// showing "...exe.jpg") is listed in its own order.
void TestMinerController::expandedLinksLoseDirectionControls_data()
{
    // Either raw UTF-8 carrying U+202E, or the JSON escape for it; both must arrive without the
    // control.
    QTest::addColumn<QByteArray>("longUrl");   // as the answer carries it
    QTest::newRow("as itself") << QStringLiteral("http://long.test/photo\u202Egpj.exe").toUtf8();
    QTest::newRow("escaped") << QByteArray("http://long.test/photo\\u202Egpj.exe");
}

void TestMinerController::expandedLinksLoseDirectionControls()
{
    QFETCH(QByteArray, longUrl);
    // The long URL goes in as a placeholder and is swapped for raw bytes afterwards. Set through
    // QJsonObject, the escaped row's backslash would itself be escaped and the answer would no
    // longer carry U+202E.
    QByteArray answer = QJsonDocument(QJsonObject{
        {QStringLiteral("status_code"), 200},
        {QStringLiteral("data"), QJsonObject{{QStringLiteral("expand"),
                                              QJsonArray{QJsonObject{{QStringLiteral("short_url"), QStringLiteral("http://s1.test/x1")},
                                                                     {QStringLiteral("long_url"), QStringLiteral("@@")}}}}}}})
                            .toJson();
    m_service->setResponse("GET", kBatchExpand, FakeResponse::json(answer.replace("@@", longUrl)));
    // Making the row is what gives its text to the miner; the row only has to live until the
    // answer is handled.
    MXListObjectController item(nullptr, status("1", "ann", "See http://s1.test/x1"));
    miner()->sortContents();
    // Requiring at least one request stops the wait from passing before the expansion is even
    // sent.
    QVERIFY(TestWait::waitFor([&] { return miner()->runningExpansions() == 0 && !m_service->requests().isEmpty(); }));
    // Waits past the links node's delayed sort, so the outline read is the sorted one.
    TestWait::settle(60);
    // Only the control is removed, so the path keeps its own order, "photogpj.exe".
    QCOMPARE(showing(MXMinerController::LinksSegment), (QStringList{"ann|http://long.test/photogpj.exe"}));
}

// From the items' texts through the linkifier into the outline, sorted.
void TestMinerController::postsAreGroupedCountedAndSorted()
{
    // Only x1 has an expansion, so every other link keeps its own address.
    m_service->setResponse("GET", kBatchExpand,
                           expansion({{QStringLiteral("http://s1.test/x1"), QStringLiteral("http://long.test/story")}}));
    // The last post has nothing to file, and dan's single link makes a row without a group.
    const QList<QJsonObject> posts = {
        status("1", "ann", "Read http://example.com/a and http://s1.test/x1 with @bob #qt"),
        status("2", "bob", "Pics http://img1.test/p1 #qt #cpp"),
        status("3", "ann", "More http://example.com/b @cat @bob"),
        status("4", "cat", "Video http://vid.test/watch?v=1 #qt, then nothing."),
        status("5", "dan", "http://example.com/c"),
        status("6", "eve", "Lunch."),
    };
    std::vector<std::unique_ptr<MXListObjectController>> items;
    for (const QJsonObject &post : posts)
        items.push_back(std::make_unique<MXListObjectController>(nullptr, post));
    miner()->sortContents();
    QVERIFY(TestWait::waitFor([&] { return miner()->runningExpansions() == 0 && !m_service->requests().isEmpty(); }));
    TestWait::settle(60);   // past the links node's sort (30 ms here)

    // Ann's three links form one group and the short link is shown as its long form; dan's single
    // link stays a plain row.
    QCOMPARE(showing(MXMinerController::LinksSegment),
             (QStringList{"[ann|3 links]", "  ann|http://long.test/story", "  ann|http://example.com/a",
                          "  ann|http://example.com/b", "dan|http://example.com/c"}));
    // The label follows whichever segment was displayed last.
    QCOMPARE(miner()->selectedText()->text(), QStringLiteral("Displaying Links"));
    QCOMPARE(showing(MXMinerController::PicturesSegment), (QStringList{"bob|http://img1.test/p1"}));
    QCOMPARE(showing(MXMinerController::VideosSegment), (QStringList{"cat|http://vid.test/watch?v=1"}));
    // Ann mentions bob in two posts but he is listed once, so the group counts 2 distinct users:
    // cat and bob.
    QCOMPARE(showing(MXMinerController::MentionsSegment),
             (QStringList{"[ann|2 users mentioned]", "  ann|@cat", "  ann|@bob"}));
    // Tags group by tag instead of poster: #qt from ann, bob and cat gives "3 taggers", while
    // #cpp, used only by bob, stays a single row.
    QCOMPARE(showing(MXMinerController::TagsSegment),
             (QStringList{"[3 taggers|#qt]", "  ann|#qt", "  bob|#qt", "  cat|#qt", "bob|#cpp"}));
    QCOMPARE(miner()->selectedText()->text(), QStringLiteral("Displaying Tags"));
}

void TestMinerController::fiveShortLinksGoAtOnceEscaped()
{
    // Counts requests as they reach the fake service, so the test can wait for the batch.
    QSignalSpy arrived(m_service.get(), &FakeWebService::requestReceived);
    miner()->addDigs({QStringLiteral("ann"), QStringLiteral("five links"), link("http://s1.test/1"),
                      link("http://s1.test/a&b=c"), link("http://nws.test/p+q"), link("http://s1b.test/x#frag"),
                      link("http://s1.test/x%2Fy?z=1")});
    // Five short links in one post are sent at once: the queue is empty right away and one
    // expansion is running.
    QVERIFY(miner()->expansionQueue().isEmpty());
    QCOMPARE(miner()->runningExpansions(), 1);
    QVERIFY(arrived.wait(2000));
    const RecordedRequest sent = m_service->lastRequest();
    QCOMPARE(sent.path, kBatchExpand);
    // Each shortUrl value has &, =, +, # and ? escaped and a literal % turned into %25, while :
    // and / stay. So "x%2Fy?z=1" becomes "x%252Fy%3Fz%3D1". The parameters go in the order format,
    // the five links, login, apiKey.
    QCOMPARE(sent.rawQuery,
             QByteArray("format=json&shortUrl=http://s1.test/1&shortUrl=http://s1.test/a%26b%3Dc"
                        "&shortUrl=http://nws.test/p%2Bq&shortUrl=http://s1b.test/x%23frag"
                        "&shortUrl=http://s1.test/x%252Fy%3Fz%3D1&login=miner01&apiKey=") + kApiKey.toLatin1());
    // Counts the shortUrl values in the query as parsed, which must be all five.
    QCOMPARE(sent.query().allQueryItemValues(QStringLiteral("shortUrl")).size(), 5);
    // Every short link is listed at once, before any answer.
    QCOMPARE(showing(MXMinerController::LinksSegment).first(), QStringLiteral("[ann|5 links]"));
    QVERIFY(TestWait::waitFor([&] { return miner()->runningExpansions() == 0; }));
    // The credentials travel only in the request and never reach a log line.
    for (const QString &line : logLines())
        QVERIFY2(!line.contains(kApiKey) && !line.contains(kLogin), qPrintable(line));
}

void TestMinerController::oneShortLinkWaitsForMore()
{
    // A second of waiting becomes 100 ms.
    MXTimelineDelays::setScale(TestWait::kSlowdown * 0.1);
    QSignalSpy arrived(m_service.get(), &FakeWebService::requestReceived);
    // One short link alone is not sent at once; it waits for more.
    miner()->addDigs({QStringLiteral("ann"), QStringLiteral("one"), link("http://s1.test/1")});
    // Time passes with no events handled, so the wait cannot end meanwhile.
    QTest::qSleep(60);
    // The clock starts at the second post. The wait restarts there, so the request must come at
    // least 90 ms later, not the roughly 40 ms left of the first post's 100 ms.
    QElapsedTimer sinceSecond;
    sinceSecond.start();
    miner()->addDigs({QStringLiteral("bob"), QStringLiteral("two"), link("http://s1.test/2"), link("http://s1.test/3")});
    // All three links wait together until the delay ends.
    QCOMPARE(miner()->expansionQueue().size(), 3);
    QVERIFY(arrived.wait(2000));
    // The wait began again with the second post.
    QVERIFY2(sinceSecond.elapsed() >= 90, qPrintable(QString::number(sinceSecond.elapsed())));
    // A single request carries all three, in the order they were added.
    QCOMPARE(m_service->requestsTo("GET", kBatchExpand).size(), 1);
    QCOMPARE(m_service->lastRequest().query().allQueryItemValues(QStringLiteral("shortUrl")),
             (QStringList{"http://s1.test/1", "http://s1.test/2", "http://s1.test/3"}));
    QVERIFY(miner()->expansionQueue().isEmpty());
    // A link seen again is asked for again.
    miner()->addDigs({QStringLiteral("cat"), QStringLiteral("three"), link("http://s1.test/1")});
    // The same short link in a later post causes a second request instead of being skipped.
    QVERIFY(TestWait::waitFor([&] { return m_service->requestsTo("GET", kBatchExpand).size() == 2; }));
}

void TestMinerController::expansionShowsTheLongLink()
{
    // The second pair has an empty long URL, so that short link must stay as it is.
    m_service->setResponse("GET", kBatchExpand,
                           expansion({{QStringLiteral("http://s1.test/1"), QStringLiteral("http://long.test/a b")},
                                      {QStringLiteral("http://s1.test/2"), QString()}}));
    const QUrl shortLink = link("http://s1.test/1");
    // Before any answer, bigSize gives back the link it was asked about.
    QCOMPARE(miner()->bigSize(shortLink), shortLink);
    miner()->addDigs({QStringLiteral("ann"), QStringLiteral("post"), shortLink, link("http://s1.test/2")});
    // Both links are listed at once under ann, still in their short form.
    QCOMPARE(showing(MXMinerController::LinksSegment),
             (QStringList{"[ann|2 links]", "  ann|http://s1.test/2", "  ann|http://s1.test/1"}));
    QVERIFY(TestWait::waitFor([&] { return miner()->bigSize(shortLink) != shortLink; }));
    // The space in the long link comes back percent-encoded.
    QCOMPARE(miner()->bigSize(shortLink), link("http://long.test/a%20b"));
    QCOMPARE(miner()->bigSize(link("http://s1.test/2")), link("http://s1.test/2"));
    // Read without calling display() again, so the answer arriving is enough to change the row.
    QCOMPARE(shown(miner()->dataTable()),
             (QStringList{"[ann|2 links]", "  ann|http://s1.test/2", "  ann|http://long.test/a%20b"}));
}

void TestMinerController::expansionFailuresAreLogged_data()
{
    // Each row gives a refused or broken answer and the text its log line must contain. The
    // message may sit in status_message, status_txt, error, error.message, error_msg, message or
    // the first entry of errors.
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("line");
    QTest::newRow("refused") << QByteArray(R"({"status_code":500,"status_txt":"x","status_message":"INVALID_URI"})")
                             << "500 : INVALID_URI";
    // A status code given as a string is logged like a number.
    QTest::newRow("code as text") << QByteArray(R"({"status_code":"403","status_message":"RATE_LIMIT"})")
                                  << "403 : RATE_LIMIT";
    // Whatever the field of the message is called, it comes after the
    // colon; with none there is no colon.
    QTest::newRow("status_txt") << QByteArray(R"({"status_code":500,"status_txt":"RATE_LIMIT_EXCEEDED"})")
                                << "1 short link: 500 : RATE_LIMIT_EXCEEDED";
    QTest::newRow("error text") << QByteArray(R"({"status_code":503,"error":"Service Unavailable"})")
                                << "1 short link: 503 : Service Unavailable";
    QTest::newRow("error object") << QByteArray(R"({"status_code":400,"error":{"message":"bad hash","code":7}})")
                                  << "1 short link: 400 : bad hash";
    QTest::newRow("error_msg") << QByteArray(R"({"status_code":"500","error_code":1,"error_msg":"Unknown error"})")
                               << "1 short link: 500 : Unknown error";
    QTest::newRow("message") << QByteArray(R"({"status_code":429,"message":"Slow down"})")
                             << "1 short link: 429 : Slow down";
    QTest::newRow("errors list") << QByteArray(R"({"status_code":401,"errors":[{"message":"Bad login","code":32}]})")
                                 << "1 short link: 401 : Bad login";
    // With no status code, the message follows the count directly.
    QTest::newRow("message without status") << QByteArray(R"({"error":"Not found"})") << "1 short link: Not found";
    QTest::newRow("no message") << QByteArray(R"({"status_code":500,"status_txt":""})") << "1 short link: 500";
    // An answer with neither status nor message is still told, in words.
    QTest::newRow("nothing at all") << QByteArray(R"({})") << "1 short link: the answer gives no status";
    QTest::newRow("not JSON") << QByteArray("<html>busy</html>") << "1 short link: the answer is not JSON";
}

void TestMinerController::expansionFailuresAreLogged()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, line);
    m_service->setResponse("GET", kBatchExpand, FakeResponse::json(reply));
    miner()->addDigs({QStringLiteral("ann"), QStringLiteral("post"), link("http://s1.test/1")});
    // Sends the queued link now instead of waiting out the queue's delay.
    miner()->runQueue();
    QVERIFY(TestWait::waitFor([&] { return miner()->runningExpansions() == 0; }));
    QVERIFY(TestWait::waitFor([&] { return logged(line); }));
    // A failed expansion leaves the short link as its own long form.
    QCOMPARE(miner()->bigSize(link("http://s1.test/1")), link("http://s1.test/1"));
}

void TestMinerController::timedOutExpansionIsSentAgain()
{
    // The first answer stalls 1.5 s past the batch timeout and is queued for one use; setResponse
    // gives every later request the long.test answer.
    FakeResponse slow = expansion({{QStringLiteral("http://s1.test/1"), QStringLiteral("http://late.test/")}});
    slow.stallMs = MXMinerController::kBatchExpandTimeoutMs + 1500;
    m_service->enqueueResponse("GET", kBatchExpand, slow);
    m_service->setResponse("GET", kBatchExpand,
                           expansion({{QStringLiteral("http://s1.test/1"), QStringLiteral("http://long.test/")}}));
    miner()->addDigs({QStringLiteral("ann"), QStringLiteral("post"), link("http://s1.test/1")});
    miner()->runQueue();
    // A long limit, because the retry comes only after the timeout and a further delay.
    QVERIFY(TestWait::waitFor([&] { return miner()->bigSize(link("http://s1.test/1")) == link("http://long.test/"); },
                              15000));
    // Two requests in all: the one that timed out and the retry. The link ends as long.test, never
    // as the stalled answer's late.test.
    QCOMPARE(m_service->requestsTo("GET", kBatchExpand).size(), 2);
    // Told once, with what failed and what happens next.
    QVERIFY(logged(QStringLiteral("s1.test connection error. Could not expand 1 short link: The request timed out. "
                                  "Asking again every 15 seconds.")));
    // Exactly one log line names the host, with nothing repeated on the retry.
    QCOMPARE(logLines().filter(QStringLiteral("s1.test")).size(), 1);
    QCOMPARE(miner()->runningExpansions(), 0);
}

void TestMinerController::aBatchOfFailedExpansionsIsToldOnce()
{
    MXTimelineDelays::setScale(TestWait::kSlowdown * 0.1);
    // The shortener refuses, echoing the request and saying a megabyte.
    const QByteArray message = "RATE_LIMIT for login=" + kLogin.toLatin1() + "&apiKey=" + kApiKey.toLatin1() + " "
        + QByteArray(1'000'000, 'm');
    m_service->setResponse("GET", kBatchExpand,
                           FakeResponse::json(R"({"status_code":500,"status_message":")" + message + R"("})"));
    // Twelve short links in three posts: two requests at once, the third a
    // moment later.
    QVariantList first{QStringLiteral("ann"), QStringLiteral("one")};
    QVariantList second{QStringLiteral("bob"), QStringLiteral("two")};
    // Five links for each of the first two posts, two for the third: 12 short links across three
    // requests.
    for (int n = 0; n < 5; ++n) {
        first << QUrl(QStringLiteral("http://s1.test/a%1").arg(n));
        second << QUrl(QStringLiteral("http://s1.test/b%1").arg(n));
    }
    miner()->addDigs(first);
    miner()->addDigs(second);
    miner()->addDigs({QStringLiteral("cat"), QStringLiteral("three"), link("http://s1.test/c0"), link("http://s1.test/c1")});
    QVERIFY(TestWait::waitFor([&] {
        return m_service->requestsTo("GET", kBatchExpand).size() == 3 && miner()->runningExpansions() == 0;
    }));
    QVERIFY(TestWait::waitFor([&] { return !logLines().filter(QStringLiteral("could not expand")).isEmpty(); }));
    // Gives any further failure line time to arrive, so a second one would be counted.
    QTest::qWait(200);
    const QStringList told = logLines().filter(QStringLiteral("s1.test"));
    QCOMPARE(told.size(), 1);
    const QString line = told.first();
    // All three refused requests are told together, in one line counting all 12 links.
    QVERIFY2(line.contains(QStringLiteral("s1.test could not expand 12 short links: 500 : RATE_LIMIT for login=")),
             qPrintable(line));
    QVERIFY2(!line.contains(kApiKey) && !line.contains(kLogin), qPrintable(line));
    // The megabyte is cut to a short line ending in "…".
    QVERIFY2(line.size() < 200 && line.endsWith(QChar(0x2026)), qPrintable(line));
}

void TestMinerController::eachBatchIsToldWhenItEnds_data()
{
    QTest::addColumn<QString>("slowPath");   // what an earlier page still waits for
    QTest::newRow("an earlier batch of links") << kBatchExpand;
    QTest::newRow("an earlier single link") << kSingleExpand;
}

void TestMinerController::eachBatchIsToldWhenItEnds()
{
    QFETCH(QString, slowPath);
    // An earlier expansion gets no answer for longer than it waits.
    FakeResponse slow = expansion({{QStringLiteral("http://s1.test/slow"), QStringLiteral("http://long.test/slow")}});
    // The earlier request stalls 5 s past the single-link timeout, so it is still pending while
    // the next page is answered.
    slow.stallMs = MXMinerController::kSingleExpandTimeoutMs + 5000;
    m_service->enqueueResponse("GET", slowPath, slow);
    // Five links go as a batch at once; the single-link case goes through newURL instead.
    if (slowPath == kBatchExpand) {
        QVariantList post{QStringLiteral("ann"), QStringLiteral("slow")};
        for (int n = 0; n < 5; ++n)
            post << QUrl(QStringLiteral("http://s1.test/slow%1").arg(n));
        miner()->addDigs(post);
    } else {
        miner()->newURL(link("http://s1.test/slow"));
    }
    // The slow request must be sent before the next page's links are added.
    QVERIFY(TestWait::waitFor([&] { return m_service->requestsTo("GET", slowPath).size() == 1; }));

    // The next page's links are refused at once.
    m_service->setResponse("GET", kBatchExpand,
                           FakeResponse::json(R"({"status_code":500,"status_message":"RATE_LIMIT"})"));
    QVariantList post{QStringLiteral("bob"), QStringLiteral("next page")};
    for (int n = 0; n < 5; ++n)
        post << QUrl(QStringLiteral("http://s1.test/next%1").arg(n));
    // Five links again, sent at once and refused at once.
    miner()->addDigs(post);

    // Told when its own answer came, while the earlier one still waits.
    const QString line = QStringLiteral("s1.test could not expand 5 short links: 500 : RATE_LIMIT");
    // Waits at most 2 s past the single-link timeout for the refusal to be told.
    QVERIFY(TestWait::waitFor([&] { return logged(line); }, MXMinerController::kSingleExpandTimeoutMs + 2000));
    // No "timed out" line yet, so the refusal was told without waiting for the earlier request to
    // end.
    QVERIFY2(logLines().filter(QStringLiteral("timed out")).isEmpty(), qPrintable(logLines().join(QLatin1Char('\n'))));
    // The stalled answer never arrives, so the slow link stays unexpanded.
    QCOMPARE(miner()->bigSize(link("http://s1.test/slow")), link("http://s1.test/slow"));
}

void TestMinerController::singleLinkExpansion()
{
    m_service->setResponse("GET", kSingleExpand,
                           expansion({{QStringLiteral("http://s1.test/q"), QStringLiteral("http://long.test/q")}}));
    miner()->newURL(link("http://s1.test/q&x=1"));
    QVERIFY(TestWait::waitFor([&] { return !m_service->requestsTo("GET", kSingleExpand).isEmpty(); }));
    // The single-link query goes in the order version, shortUrl, login, apiKey, format, with & and
    // = escaped inside the link.
    QCOMPARE(m_service->lastRequest().rawQuery,
             QByteArray("version=2.0.1&shortUrl=http://s1.test/q%26x%3D1&login=miner01&apiKey=") + kApiKey.toLatin1()
                 + "&format=json");
    QVERIFY(TestWait::waitFor([&] { return miner()->bigSize(link("http://s1.test/q")) == link("http://long.test/q"); }));
    QCOMPARE(miner()->runningExpansions(), 0);
}

void TestMinerController::recordedLinksAreFiledOnceAndLate()
{
    // The same context is shared by every recorded link.
    const MXAttributedText context(QStringLiteral("sample post"));
    miner()->newDig(link("http://example.com/r"), QStringLiteral("ann"), context);
    // Bob records the same link after ann; only ann's row appears, so the second record is
    // dropped.
    miner()->newDig(link("http://example.com/r"), QStringLiteral("bob"), context);
    // The escaped slash is filed unescaped, and this short link is never queued.
    miner()->newDig(link("http://s1.test/a%2Fb"), QStringLiteral("ann"), context);
    miner()->newDig(link("http://img1.test/pic"), QStringLiteral("cat"), context);
    // Recording files nothing at once; the rows appear only after the links node fills.
    QCOMPARE(showing(MXMinerController::LinksSegment), QStringList());
    QVERIFY(TestWait::waitFor([&] { return miner()->linksNode()->count() > 0; }));
    TestWait::settle(20);
    // The recorded short link is filed unescaped and never queued.
    QCOMPARE(shown(miner()->dataTable()), (QStringList{"[ann|2 links]", "  ann|http://s1.test/a/b",
                                                        "  ann|http://example.com/r"}));
    QVERIFY(miner()->expansionQueue().isEmpty());
    QCOMPARE(showing(MXMinerController::PicturesSegment), (QStringList{"cat|http://img1.test/pic"}));
    // The hourly clear forgets what was recorded: the link counts again.
    miner()->clear();
    miner()->newDig(link("http://example.com/r"), QStringLiteral("dan"), context);
    // After the clear, the link recorded earlier is accepted again, now for dan.
    QVERIFY(TestWait::waitFor([&] { return miner()->linksNode()->count() == 1; }));
    QCOMPARE(showing(MXMinerController::LinksSegment), (QStringList{"dan|http://example.com/r"}));
}

void TestMinerController::otherDigsGoToMentionsAndTags()
{
    const MXAttributedText context(QStringLiteral("Sample\nhello @you #tag"));
    // Digs starting with @ go to mentions and # to tags; the plain word and the empty string are
    // dropped, so the three nodes hold 2 in all.
    miner()->otherDig(QStringLiteral("@you"), QStringLiteral("Sample"), context);
    miner()->otherDig(QStringLiteral("#tag"), QStringLiteral("Sample"), context);
    miner()->otherDig(QStringLiteral("plain"), QStringLiteral("Sample"), context);
    miner()->otherDig(QString(), QStringLiteral("Sample"), context);
    QCOMPARE(miner()->mentionsNode()->count() + miner()->tagsNode()->count() + miner()->linksNode()->count(), 2);
    QCOMPARE(showing(MXMinerController::MentionsSegment), QStringList{"Sample|@you"});
    QCOMPARE(showing(MXMinerController::TagsSegment), QStringList{"Sample|#tag"});
}

// The preferences' sample row tells the miner its mention, tag and links as
// it links them: the mention and tag at once, each link recorded to be filed
// a little later, and a short link of the first shortener sent to be
// expanded. Each reload tells it again.
void TestMinerController::sampleRowReportsWhatItLinks()
{
    // The single-link answer expands nothing, so the short link keeps its address in the outline.
    m_service->setResponse("GET", kSingleExpand, expansion({}));
    const QString text = QStringLiteral("Read http://example.com/x and http://s1.test/abc, @replies and #tags.");
    MXListPreviewController row(
        nullptr, QJsonObject{{QStringLiteral("user"), QJsonObject{{QStringLiteral("name"), QStringLiteral("Test User")}}},
                             {QStringLiteral("text"), text},
                             {QStringLiteral("created_at"), QStringLiteral("Tue May 11 23:16:47 +0000 2010")}});
    // Loading the sample row tells the miner its mention and tag at once.
    row.loadView();
    QCOMPARE(showing(MXMinerController::MentionsSegment), QStringList{"Test User|@replies"});
    QCOMPARE(showing(MXMinerController::TagsSegment), QStringList{"Test User|#tags"});
    // The mention carries the author and the post as its context.
    select(miner()->dataTable(), miner()->dataTable()->model()->index(0, 0));
    QCOMPARE(miner()->contextView()->toPlainText(), QStringLiteral("Test User\n") + text);
    QVERIFY(TestWait::waitFor([&] { return !m_service->requestsTo("GET", kSingleExpand).isEmpty(); }));
    // Only the short link on the first shortener is sent, once, as a single-link request;
    // example.com/x is not sent.
    QCOMPARE(m_service->requestsTo("GET", kSingleExpand).size(), 1);
    // The "&" right after abc shows the comma after the link in the text was not taken into it.
    QVERIFY(m_service->requestsTo("GET", kSingleExpand).first().rawQuery.contains("shortUrl=http://s1.test/abc&"));
    // The links are recorded, so they appear only once the links node fills.
    QVERIFY(TestWait::waitFor([&] { return miner()->linksNode()->count() > 0; }));
    TestWait::settle(20);
    QCOMPARE(showing(MXMinerController::LinksSegment),
             (QStringList{"[Test User|2 links]", "  Test User|http://s1.test/abc", "  Test User|http://example.com/x"}));
    // After the hourly clear a reload of the sample tells the miner again.
    miner()->clear();
    // Reloading the row after the clear reports the mention and tag again.
    row.awakeFromNib();
    QCOMPARE(showing(MXMinerController::MentionsSegment), QStringList{"Test User|@replies"});
    QCOMPARE(showing(MXMinerController::TagsSegment), QStringList{"Test User|#tags"});
}

// "https://" links of posts reach the miner as "http://" ones do: filed by
// what they point at, short ones expanded.
void TestMinerController::httpsLinksOfPostsAreFiledAndExpanded()
{
    const QUrl shortLink = link("https://s1.test/x1");
    m_service->setResponse("GET", kBatchExpand, expansion({{shortLink.toString(), QStringLiteral("https://long.test/story")}}));
    std::vector<std::unique_ptr<MXListObjectController>> items;
    items.push_back(std::make_unique<MXListObjectController>(
        nullptr, status("1", "ann", "Read https://example.com/a and https://s1.test/x1.")));
    items.push_back(std::make_unique<MXListObjectController>(
        nullptr, status("2", "bob", "Pics https://img1.test/p1 and (https://vid.test/watch?v=1)")));
    QVERIFY(TestWait::waitFor([&] { return miner()->bigSize(shortLink) != shortLink; }));
    // The link is sent with its https scheme kept.
    QVERIFY(m_service->requestsTo("GET", kBatchExpand).first().rawQuery.contains("shortUrl=https://s1.test/x1&"));
    QCOMPARE(miner()->bigSize(shortLink), link("https://long.test/story"));
    QCOMPARE(showing(MXMinerController::LinksSegment),
             (QStringList{"[ann|2 links]", "  ann|https://long.test/story", "  ann|https://example.com/a"}));
    QCOMPARE(showing(MXMinerController::PicturesSegment), QStringList{"bob|https://img1.test/p1"});
    QCOMPARE(showing(MXMinerController::VideosSegment), QStringList{"bob|https://vid.test/watch?v=1"});
}

void TestMinerController::trendsGroupByTimeSlot()
{
    // Daily trends are grouped under the time-slot label they come with.
    miner()->addDaily({"alpha", "beta", "gamma"}, QStringLiteral("Mon - 03 PM"));
    miner()->addDaily({"delta", "alpha"}, QStringLiteral("Mon - 04 PM"));
    // Current trends are numbered from 1 in the order given.
    miner()->addCurrent({"one", "two", "three"});
    QCOMPARE(shown(miner()->trendTable()), (QStringList{"1|one", "2|two", "3|three"}));
    miner()->trendBar()->setCurrentIndex(MXMinerController::DailySegment);
    // Each slot becomes a group counting its trends; alpha appears in both slots, once in each.
    QCOMPARE(shown(miner()->trendTable()),
             (QStringList{"[Mon - 04 PM|2 trends]", "  Mon - 04 PM|alpha", "  Mon - 04 PM|delta",
                          "[Mon - 03 PM|3 trends]", "  Mon - 03 PM|beta", "  Mon - 03 PM|alpha",
                          "  Mon - 03 PM|gamma"}));
    // New trends replace the old ones, shown at the next reload.
    miner()->clearTrends();
    // Clearing trends leaves the table as it was, all 7 lines, until the next reload.
    QCOMPARE(shown(miner()->trendTable()).size(), 7);
    // The next batch of current trends reloads the tables, and the cleared daily ones are gone.
    miner()->addCurrent({});
    QCOMPARE(shown(miner()->trendTable()), QStringList());
    miner()->trendBar()->setCurrentIndex(MXMinerController::CurrentSegment);
    QCOMPARE(shown(miner()->trendTable()), QStringList());
}

void TestMinerController::openingEntriesFollowsTheirLinks()
{
    // Entries can be plain strings, such as a mention or tag, as well as QUrl links.
    miner()->addDigs({QStringLiteral("ann"), QStringLiteral("post"), QStringLiteral("@bob"), QStringLiteral("#qt"),
                      link("http://example.com/page")});
    miner()->addCurrent({QStringLiteral("new year")});
    MXWindowController *window = (*m_hub)->mainController();
    // Mentions and tags open their tabs through the window's links; other
    // links go to the browser.
    struct Case { int segment; QString tabQuery; int tabRequest; QString opened; };
    // A mention opens a tab for the user with request 4, a tag opens a tab with request 50, and a
    // plain link goes to the browser, caught by the URL catcher.
    for (const Case &c : {Case{MXMinerController::MentionsSegment, QStringLiteral("bob"), 4, QString()},
                          Case{MXMinerController::TagsSegment, QStringLiteral("#qt"), 50, QString()},
                          Case{MXMinerController::LinksSegment, QString(), 0, QStringLiteral("http://example.com/page")}}) {
        showing(c.segment);
        QTreeView *table = miner()->dataTable();
        select(table, table->model()->index(0, 0));
        m_catcher->opened.clear();
        // Counts tabs before opening, so exactly one new tab can be told apart.
        const qsizetype tabs = window->tabArray().size();
        miner()->openLink();
        if (c.opened.isEmpty()) {
            QCOMPARE(window->tabArray().size(), tabs + 1);
            QCOMPARE(window->tabArray().last()->query(), c.tabQuery);
            QCOMPARE(window->tabArray().last()->request(), c.tabRequest);
            QVERIFY(m_catcher->opened.isEmpty());
        } else {
            QCOMPARE(m_catcher->opened.size(), 1);
            // The browser gets the link fully encoded.
            QCOMPARE(m_catcher->opened.first().toString(QUrl::FullyEncoded), c.opened);
        }
    }
    select(miner()->trendTable(), miner()->trendTable()->model()->index(0, 0));
    // A trend opens a tab with request 50, as a tag does.
    miner()->openTrend();
    QCOMPARE(window->tabArray().last()->query(), QStringLiteral("new year"));
    QCOMPARE(window->tabArray().last()->request(), 50);

    // A group row opens in the outline; nothing is followed.
    miner()->addDigs({QStringLiteral("ann"), QStringLiteral("post"), link("http://example.com/other")});
    showing(MXMinerController::LinksSegment);
    QTreeView *table = miner()->dataTable();
    select(table, table->model()->index(0, 0));
    m_catcher->opened.clear();
    miner()->openLink();
    // Opening a group row expands it in the outline.
    QVERIFY(table->isExpanded(table->model()->index(0, 0)));
    QVERIFY(m_catcher->opened.isEmpty());
    // No selection, nothing happens.
    table->clearSelection();
    // With nothing selected, openLink opens nothing.
    miner()->openLink();
    QVERIFY(m_catcher->opened.isEmpty());
}

void TestMinerController::contextFollowsTheSelectedLeaf()
{
    MXAttributedText post(QStringLiteral("see http://example.com/1 now"));
    // The context may be an attributed text in a QVariant or a plain string.
    miner()->addDigs({QStringLiteral("ann"), QVariant::fromValue(post), link("http://example.com/1")});
    miner()->addDigs({QStringLiteral("bob"), QStringLiteral("first"), link("http://example.com/2")});
    miner()->addDigs({QStringLiteral("bob"), QStringLiteral("second"), link("http://example.com/3")});
    QCOMPARE(showing(MXMinerController::LinksSegment),
             (QStringList{"[bob|2 links]", "  bob|http://example.com/3", "  bob|http://example.com/2",
                          "ann|http://example.com/1"}));
    QTreeView *table = miner()->dataTable();
    QTextBrowser *context = miner()->contextView();
    // Row 1 is ann's single leaf, which shows her post.
    select(table, table->model()->index(1, 0));
    QCOMPARE(context->toPlainText(), QStringLiteral("see http://example.com/1 now"));
    // Selecting the group row leaves the context as it was.
    select(table, table->model()->index(0, 0));
    QCOMPARE(context->toPlainText(), QStringLiteral("see http://example.com/1 now"));
    table->expand(table->model()->index(0, 0));
    // The second leaf of bob's group is example.com/2, whose post is "first".
    select(table, table->model()->index(1, 0, table->model()->index(0, 0)));
    QCOMPARE(context->toPlainText(), QStringLiteral("first"));
    // A reload keeps the open group and the selected row.
    miner()->display();
    QVERIFY(table->isExpanded(table->model()->index(0, 0)));
    QCOMPARE(table->selectionModel()->selectedRows(1).value(0).data().toString(), QStringLiteral("http://example.com/2"));
    table->clearSelection();
    // With nothing selected, the context is a single space.
    QCOMPARE(context->toPlainText(), QStringLiteral(" "));
}

void TestMinerController::contextOfAHugePostShowsWhatARowShows()
{
    // A megabyte-long post laid out whole would stop the window for seconds.
    const QString text = QStringLiteral("http://example.com/1 ") + QString(1'000'000, QLatin1Char('w'));
    miner()->addDigs({QStringLiteral("ann"), QVariant::fromValue(MXAttributedText(text)), link("http://example.com/1")});
    QCOMPARE(showing(MXMinerController::LinksSegment), QStringList{"ann|http://example.com/1"});
    QTreeView *table = miner()->dataTable();
    select(table, table->model()->index(0, 0));
    const QString shown = miner()->contextView()->toPlainText();
    // The context shows the same part a row shows: under 10,000 characters and ending in "…".
    QCOMPARE(shown, MXAttributedText(text).shownPart().string());
    QVERIFY(shown.size() < 10'000);
    QVERIFY(shown.endsWith(QStringLiteral("…")));
}

void TestMinerController::hugeLinksShowCutAndOpenWhole()
{
    // Laid out whole, a megabyte in a cell takes seconds at every paint.
    const QString poster = QStringLiteral("ann") + QString(1'000'000, QLatin1Char('n'));
    const QUrl huge(QStringLiteral("http://example.com/") + QString(1'000'000, QLatin1Char('p')));
    miner()->addDigs({poster, QStringLiteral("post"), huge});
    miner()->addCurrent({QStringLiteral("trend") + QString(1'000'000, QLatin1Char('t'))});
    const QStringList lines = showing(MXMinerController::LinksSegment);
    QCOMPARE(lines.size(), 1);
    // The line is split at the first '|' only; whatever follows is the data column.
    const QString name = lines.first().section(QLatin1Char('|'), 0, 0);
    const QString data = lines.first().section(QLatin1Char('|'), 1);
    // Names are cut to kLongestName, and links to kLongestField of their fully encoded form.
    QCOMPARE(name, MXPlainText::cut(poster, MXPlainText::kLongestName));
    QCOMPARE(data, MXPlainText::cut(huge.toString(QUrl::FullyEncoded), MXPlainText::kLongestField));
    QVERIFY(data.endsWith(QChar(0x2026)));
    const QString trend = shown(miner()->trendTable()).value(0).section(QLatin1Char('|'), 1);
    // A cut trend is kLongestField characters plus the "…".
    QVERIFY2(trend.size() == MXPlainText::kLongestField + 1 && trend.endsWith(QChar(0x2026)), qPrintable(trend.left(40)));
    // The whole link is what opens.
    QTreeView *table = miner()->dataTable();
    select(table, table->model()->index(0, 0));
    miner()->openLink();
    QCOMPARE(m_catcher->opened.size(), 1);
    // Opening the row gives the browser the whole link, not the cut one shown.
    QCOMPARE(m_catcher->opened.first(), huge);
}

void TestMinerController::hourlyClearKeepsTheTrends()
{
    m_service->setResponse("GET", kBatchExpand,
                           expansion({{QStringLiteral("http://s1.test/1"), QStringLiteral("http://long.test/")}}));
    // One post feeding every segment: a short link, a mention, a tag, a picture and a video.
    miner()->addDigs({QStringLiteral("ann"), QStringLiteral("post"), link("http://s1.test/1"), QStringLiteral("@bob"),
                      QStringLiteral("#qt"), link("http://img1.test/p"), link("http://vid.test/v/1")});
    miner()->addCurrent({QStringLiteral("one")});
    // Waits until the expansion is in, so the clear has something to forget.
    QVERIFY(TestWait::waitFor([&] { return miner()->bigSize(link("http://s1.test/1")) == link("http://long.test/"); }));
    miner()->clear();
    // The clear empties every data segment.
    for (int segment = MXMinerController::LinksSegment; segment <= MXMinerController::TagsSegment; ++segment)
        QCOMPARE(showing(segment), QStringList());
    // Expansions are forgotten too, so bigSize gives the short link back.
    QCOMPARE(miner()->bigSize(link("http://s1.test/1")), link("http://s1.test/1"));
    // The trends survive the clear.
    QCOMPARE(shown(miner()->trendTable()), QStringList{"1|one"});
    // After the clear, the tags node is reversed and the mentions node is not.
    QCOMPARE(miner()->tagsNode()->reverse(), true);
    QCOMPARE(miner()->mentionsNode()->reverse(), false);
}

QTEST_MAIN(TestMinerController)
#include "tst_minercontroller.moc"
