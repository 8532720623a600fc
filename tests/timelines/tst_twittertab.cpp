/*
 * Drives MXTwitterTab against a FakeWebService inside a TestHub and checks what the tab sends,
 * what its lists hold, what its header and notice bar show and what it writes to the log. Before
 * each test, init builds a fresh hub with canned answers for the home timeline, messages,
 * mentions, user timeline, favourites, search, lists and saved searches; each test opens its tab
 * into m_tab, and cleanup lets the tab go and then the hub. Most tests open a tab, call signIn so
 * it has a user to ask for, then poll recorded requests, lists or the notice with TestWait. The
 * helpers in the anonymous namespace build answers (feed, withHeaders, httpDate) and read results
 * (ids).
 */
#include "core/MXCollectionController.h"
#include "core/MXGrowlController.h"
#include "core/MXLogController.h"
#include "core/MXMurmex.h"
#include "core/MXNetworkController.h"
#include "net/MXAccountRefusal.h"
#include "net/MXEndpoints.h"
#include "net/MXTwitterEngine.h"
#include "net/MXTwitterRequest.h"
#include "platform/MXNotificationCenter.h"
#include "platform/MXPlainText.h"
#include "platform/MXTimelineDelays.h"
#include "platform/MXURLRequest.h"
#include "platform/MXUserDefaults.h"
#include "support/FakeNotificationServer.h"
#include "support/FakeWebService.h"
#include "support/TestFixtures.h"
#include "support/TestHub.h"
#include "support/TestWait.h"
#include "controls/MXInsetTextField.h"
#include "controls/MXNoticeBar.h"
#include "timelines/MXListController.h"
#include "timelines/MXListObjectController.h"
#include "timelines/MXTabContentView.h"
#include "timelines/MXTwitterTab.h"
#include "window/DataMinerNode.h"
#include "window/MXMinerController.h"
#include "window/MXWindowController.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QLoggingCategory>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

// Lets FakeResponse be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(FakeResponse)

namespace {

// Paths the fake service answers on; tests count and inspect recorded requests by these same
// strings.
const QString kHome = QStringLiteral("/1/statuses/home_timeline.json");
const QString kUserTimeline = QStringLiteral("/1/statuses/user_timeline.json");
// An address that redirects to itself.
const QString kLoop = QStringLiteral("/loop");
const QString kMessages = QStringLiteral("/1/direct_messages.json");
const QString kMentions = QStringLiteral("/1/statuses/mentions.json");
const QString kFavorites = QStringLiteral("/1/favorites.json");
const QString kSearch = QStringLiteral("/search.json");

// Like the service: statuses newer than since_id only, here none.
FakeWebService::Handler feed(const QByteArray &statuses)
{
    // The lambda keeps its own copy of statuses, so the handler stays usable after the caller's
    // array goes. Any request carrying since_id, whatever its value, gets an empty array; one
    // without it gets every status.
    return [statuses](const RecordedRequest &request) {
        if (request.query().hasQueryItem(QStringLiteral("since_id")))
            return FakeResponse::json("[]");
        return FakeResponse::json(statuses);
    };
}

// Takes the response by value and appends to that copy, so a shared constant such as a refusal can
// gain headers for one row without changing the constant.
FakeResponse withHeaders(FakeResponse response, const QList<QPair<QByteArray, QByteArray>> &headers)
{
    response.headers.append(headers);
    return response;
}

// An HTTP date as servers write it, for the moment given.
QByteArray httpDate(const QDateTime &moment)
{
    // QLocale::c keeps weekday and month names in English whatever the user's locale, and the
    // conversion to UTC makes the literal GMT true; a moment 600 s from now comes out in the
    // weekday, day, month, year, time and GMT form that Retry-After carries.
    return QLocale::c().toString(moment.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'")).toLatin1();
}

// Parses ISO text such as one ending in Z into a QDateTime; text that does not parse gives an
// invalid one.
QDateTime utc(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// Lists each item's objectID in the list's own order, which these tests expect oldest first. A
// null list gives an empty result, so waits can poll before the tab has built a list.
QStringList ids(const MXListController *list)
{
    QStringList out;
    if (list) {
        for (const MXListObjectController *item : list->controllerArray())
            out.append(item->objectID());
    }
    return out;
}

} // namespace

// Each test starts from a new hub, service and tab, built in init and let go in cleanup.
class TestTwitterTab : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void mainTabFirstRefreshComesAfterItsDelay();
    void nextRefreshAsksSinceTheNewestIdExactly();
    void overlappingFetchesAddEachPostOnce();
    void signInFetchesEveryFeedOfTheMainTab();
    void fiftyThousandMessagesMakeOnePage();
    void failures_data();
    void failures();
    void closedTabDoesNotRetry();
    void refusedAccountIsToldInTheTab_data();
    void refusedAccountIsToldInTheTab();
    void refusals_data();
    void refusals();
    void closedUserIsNamedAndCanBeFollowed_data();
    void closedUserIsNamedAndCanBeFollowed();
    void closedListOrSearchIsNamed_data();
    void closedListOrSearchIsNamed();
    void noticesCutHugeNames_data();
    void noticesCutHugeNames();
    void rebuildKeepsListsUntilTheGoodAnswer_data();
    void rebuildKeepsListsUntilTheGoodAnswer();
    void tooManyRequestsWaitUntilTheServiceSays_data();
    void tooManyRequestsWaitUntilTheServiceSays();
    void askedAgainOnceTheWaitIsOver();
    void noticeWithoutAFeedGoes_data();
    void noticeWithoutAFeedGoes();
    void waitNoticeNamesTheLocalTime_data();
    void waitNoticeNamesTheLocalTime();
    void unreadableDateIsKeptAsReadAndCountsReachTheHub();
    void refreshWithoutUserSendsNothing();
    void listsAreRebuiltByRefreshRate_data();
    void listsAreRebuiltByRefreshRate();
    void timersRunAtTheirIntervals_data();
    void timersRunAtTheirIntervals();
    void listTabSplitsItsQuery();
    void listTabWithoutOwnerSendsNothing();
    void favouritesBookmarkFetchesProfileFirst();
    void searchTabShowsHeaderAndHits();
    void segmentChangeRebuildsAndSwitchesFeed();
    void lateAnswerOfTheSegmentLeftIsDropped();
    void lateAnswerOfThePageLeftIsDropped();
    void lateHomeAnswerAfterReloadAllIsDropped();
    void failedMentionsKeepTheListAndAreAskedAgain();
    void actionNotices_data();
    void actionNotices();
    void batchReachesTheMinerAndTheNotices();

private:
    // Replaces m_tab, which owns the tab; the raw pointer returned stays valid only until the next
    // openTab or cleanup.
    MXTwitterTab *openTab(const QString &query, qint32 code);
    void signIn();
    // Every line the hub's log controller holds, for matching notices and error lines.
    QStringList logLines() const;

    // Owns the hub and the fake service; m_service and m_hub point into it and are cleared in
    // cleanup before it is reset.
    std::unique_ptr<TestHub> m_world;
    FakeWebService *m_service = nullptr;
    MXMurmex *m_hub = nullptr;
    // The tab under test, reset in cleanup before m_world.
    std::unique_ptr<MXTwitterTab> m_tab;
};

void TestTwitterTab::initTestCase()
{
    // Keeps the keychain category's warnings out of the test output.
    QLoggingCategory::setFilterRules(QStringLiteral("murmex.keychain.warning=false"));
}

void TestTwitterTab::init()
{
    // The tabs under test are the only ones: the window opens no main tabs.
    m_world = std::make_unique<TestHub>();
    m_service = &m_world->service();
    m_hub = m_world->hub();
    // Home and messages go through feed, so a refresh carrying since_id gets nothing new; the
    // other paths answer the same body every time.
    m_service->setHandler("GET", kHome, feed(TestFixtures::read(QStringLiteral("home_timeline.json"))));
    m_service->setHandler("GET", kMessages, feed(TestFixtures::read(QStringLiteral("direct_messages.json"))));
    m_service->setResponse("GET", kMentions, FakeResponse::json("[]"));
    m_service->setResponse("GET", kUserTimeline, FakeResponse::json(TestFixtures::read(QStringLiteral("home_timeline.json"))));
    // Favourites answer with the bad-date fixture, which holds a status whose date does not parse,
    // so favourites are told apart from the user timeline by their ids.
    m_service->setResponse("GET", kFavorites, FakeResponse::json(TestFixtures::read(QStringLiteral("home_timeline_bad_date.json"))));
    m_service->setResponse("GET", kSearch, FakeResponse::json(TestFixtures::read(QStringLiteral("search.json"))));
    // The account's lists and saved searches answer empty; the main tab asks for them at sign-in.
    m_service->setResponse("GET", QStringLiteral("/1/alice/lists/subscriptions.json"), FakeResponse::json("{\"lists\":[]}"));
    m_service->setResponse("GET", QStringLiteral("/1/alice/lists.json"), FakeResponse::json("{\"lists\":[]}"));
    m_service->setResponse("GET", QStringLiteral("/1/saved_searches.json"), FakeResponse::json("[]"));
    // A user tab whose answer holds no post of the user names them and asks
    // whether the account follows them.
    m_service->setResponse("GET", QStringLiteral("/1/friendships/exists.json"), FakeResponse::json("false"));
    QVERIFY(m_hub->mainController()->tabArray().isEmpty());
}

void TestTwitterTab::cleanup()
{
    // The tab goes first, the reverse of the order the two were made in.
    m_tab.reset();
    m_hub = nullptr;
    m_service = nullptr;
    m_world.reset();
}

MXTwitterTab *TestTwitterTab::openTab(const QString &query, qint32 code)
{
    // Replacing m_tab destroys any tab opened earlier in the same test.
    m_tab = std::make_unique<MXTwitterTab>(query, code);
    return m_tab.get();
}

// What the network controller does when it has signed alice in. Until then
// the tab's first refresh finds no user and sends nothing.
void TestTwitterTab::signIn()
{
    TestWait::settle(20);   // past the first refresh (2.7 ms here)
    // The engine's username and the collection's screen name are set together, then the
    // notification makes the tab fetch.
    m_hub->networkController()->twitterEngine()->setUsername(QStringLiteral("alice"));
    m_hub->collectionController()->setTWSN(QStringLiteral("alice"));
    // Posted on the default notification center; signInFetchesEveryFeedOfTheMainTab shows this
    // makes the main tab build its three lists and ask for each feed.
    MXNotificationCenter::defaultCenter()->post(QStringLiteral("Twitter user changed"));
}

QStringList TestTwitterTab::logLines() const
{
    return m_hub->logController()->lines();
}

void TestTwitterTab::mainTabFirstRefreshComesAfterItsDelay()
{
    // Real delays, not the shortened ones the other tests run with, so the wait before the first
    // timeline request can be measured.
    MXTimelineDelays::setScale(1.0);
    m_hub->collectionController()->setTWSN(QStringLiteral("alice"));
    QElapsedTimer clock;
    clock.start();
    openTab(QString(), MXTwitterTab::kMainTabCode);
    // Recording starts before any fetch, so the first change of isProcessing, to true, is caught.
    QSignalSpy busy(m_tab.get(), &MXTab::isProcessingChanged);
    // The trends go out at once; the timeline waits for its delay.
    qint64 firstTimeline = -1;
    // Trend requests go out at once, so only the first request outside /trends/ marks when the
    // timeline was asked.
    connect(m_service, &FakeWebService::requestReceived, this, [&](const RecordedRequest &r) {
        if (firstTimeline < 0 && !r.path.startsWith(QLatin1String("/trends/")))
            firstTimeline = clock.elapsed();
    });
    QVERIFY(TestWait::waitFor([&] { return firstTimeline >= 0; }, 2000));
    // At least 250 ms after the tab was opened; the message prints the time measured.
    QVERIFY2(firstTimeline >= 250, qPrintable(QString::number(firstTimeline)));
    const RecordedRequest first = m_service->requestsTo("GET", kHome).value(0);
    QCOMPARE(first.path, kHome);
    // The first fetch asks for 40 statuses of page 1 and no since_id, since the list is still
    // empty.
    QCOMPARE(first.queryValue(QStringLiteral("count")), QStringLiteral("40"));
    QCOMPARE(first.queryValue(QStringLiteral("page")), QStringLiteral("1"));
    QVERIFY(!first.query().hasQueryItem(QStringLiteral("since_id")));
    QVERIFY(!busy.isEmpty());
    // The first signal seen carries true: the tab was marked busy when it sent.
    QCOMPARE(busy.first().first().toBool(), true);
    // The send is logged with the feed's label and the account.
    QVERIFY(logLines().join(QLatin1Char('\n')).contains(QLatin1String("Sent: [Twitter Timeline (alice)]")));
}

void TestTwitterTab::nextRefreshAsksSinceTheNewestIdExactly()
{
    openTab(QString(), MXTwitterTab::kMainTabCode);
    signIn();
    // Three ids: the home fixture's statuses.
    QVERIFY(TestWait::waitFor([&] { return ids(m_tab->mainTimeline()).size() == 3; }));
    // Oldest first; ids past 2^53 keep every digit.
    QCOMPARE(ids(m_tab->mainTimeline()),
             (QStringList{"9007199254740993", "1234567890123456788", "1234567890123456789"}));
    // All answers are in, so the tab is no longer busy.
    QVERIFY(!m_tab->isProcessing());
    // The timeline timer (two minutes, shortened) asks again. On a loaded
    // machine the first refresh may still have gone out after the sign-in,
    // without a since_id; the timer's request is the one that has it.
    const auto sinceRequest = [&] {
        for (const RecordedRequest &r : m_service->requestsTo("GET", kHome)) {
            if (r.query().hasQueryItem(QStringLiteral("since_id")))
                return r;
        }
        return RecordedRequest();
    };
    // Up to 5 s for the shortened timeline timer to fire.
    QVERIFY(TestWait::waitFor([&] { return !sinceRequest().method.isEmpty(); }, 5000));
    const RecordedRequest next = sinceRequest();
    // since_id is the newest id written out in full, 1234567890123456789, not a value rounded
    // through a double.
    QCOMPARE(next.queryValue(QStringLiteral("since_id")), QStringLiteral("1234567890123456789"));
    // The follow-up fetch keeps the count of 40.
    QCOMPARE(next.queryValue(QStringLiteral("count")), QStringLiteral("40"));
}

void TestTwitterTab::overlappingFetchesAddEachPostOnce()
{
    openTab(QString(), MXTwitterTab::kMainTabCode);
    FakeResponse slow = FakeResponse::json(TestFixtures::read(QStringLiteral("home_timeline.json")));
    // Each of the two queued answers stalls 150 ms, so the second fetch goes out before the first
    // is answered.
    slow.stallMs = 150;
    m_service->enqueueResponse("GET", kHome, slow);
    m_service->enqueueResponse("GET", kHome, slow);
    signIn();
    // A second fetch while the first is still out: both go without since_id
    // and both answers hold the same posts.
    m_tab->updateTimeline();
    // Both fetches were sent while the list was still empty.
    QVERIFY(TestWait::waitFor([&] { return m_service->requestsTo("GET", kHome).size() >= 2; }));
    for (const RecordedRequest &r : m_service->requestsTo("GET", kHome))
        QVERIFY(!r.query().hasQueryItem(QStringLiteral("since_id")));
    QVERIFY(TestWait::waitFor([&] { return ids(m_tab->mainTimeline()).size() == 3; }));
    // Long enough for both stalled answers to be handled; the list must still hold three ids, so
    // the second answer added no post twice.
    TestWait::settle(400);
    QCOMPARE(ids(m_tab->mainTimeline()),
             (QStringList{"9007199254740993", "1234567890123456788", "1234567890123456789"}));
}

void TestTwitterTab::signInFetchesEveryFeedOfTheMainTab()
{
    openTab(QString(), MXTwitterTab::kMainTabCode);
    // Before sign-in the main tab has built no list.
    QVERIFY(!m_tab->mainTimeline());
    signIn();
    // Sign-in builds all three lists: home, messages and the other list, which the mentions fill
    // (see failedMentionsKeepTheListAndAreAskedAgain).
    QVERIFY(m_tab->mainTimeline() && m_tab->messageTimeline() && m_tab->otherTimeline());
    // Until a segment is picked, the home list is the one shown.
    QCOMPARE(m_tab->listController(), m_tab->mainTimeline());
    QVERIFY(TestWait::waitFor([&] { return ids(m_tab->messageTimeline()).size() == 2; }));
    // Sign-in asks every feed the main tab shows, plus the account's lists and saved searches; the
    // path printed is the one never asked.
    for (const QString &path : {kHome, kMessages, kMentions, QStringLiteral("/1/alice/lists/subscriptions.json"),
                                QStringLiteral("/1/alice/lists.json"), QStringLiteral("/1/saved_searches.json")})
        QVERIFY2(!m_service->requestsTo("GET", path).isEmpty(), qPrintable(path));
    QCOMPARE(ids(m_tab->messageTimeline()), (QStringList{"4000000000000000001", "4000000000000000002"}));
    // setActiveArray picks which list listController returns: 1 the messages, 2 the other list.
    m_tab->setActiveArray(1);
    QCOMPARE(m_tab->listController(), m_tab->messageTimeline());
    m_tab->setActiveArray(2);
    QCOMPARE(m_tab->listController(), m_tab->otherTimeline());
}

// The service sends at most 200 messages a page: an answer of 50,000
// makes the newest 200 items, and one line tells of the rest.
void TestTwitterTab::fiftyThousandMessagesMakeOnePage()
{
    QJsonArray messages;
    const QJsonObject sender{{QStringLiteral("screen_name"), QStringLiteral("heidi")}};
    // Ids count down from 4000000000000050000, so n = 0 is the newest message and n = 49999 the
    // oldest.
    for (int n = 0; n < 50000; ++n)
        messages.append(QJsonObject{{QStringLiteral("id"), qint64(4000000000000050000) - n},
                                    {QStringLiteral("text"), QStringLiteral("message %1").arg(n)},
                                    {QStringLiteral("created_at"), QStringLiteral("Thu Mar 04 09:30:00 +0000 2021")},
                                    {QStringLiteral("sender"), sender}});
    // Through feed, so a later refresh with since_id gets nothing and the first answer alone fills
    // the list.
    m_service->setHandler("GET", kMessages, feed(QJsonDocument(messages).toJson(QJsonDocument::Compact)));
    openTab(QString(), MXTwitterTab::kMainTabCode);
    signIn();
    QVERIFY(TestWait::waitFor([&] { return !ids(m_tab->messageTimeline()).isEmpty(); }));
    // Lets the rest of the answer's handling finish before counting.
    TestWait::settle(100);
    const QStringList shown = ids(m_tab->messageTimeline());
    QCOMPARE(shown.size(), 200);
    // Oldest first: the newest 200 of the answer.
    QCOMPARE(shown.first(), QStringLiteral("4000000000000049801"));
    // The newest 200 are n = 0 to 199, ids 4000000000000050000 down to 4000000000000049801, shown
    // oldest first.
    QCOMPARE(shown.last(), QStringLiteral("4000000000000050000"));
    // 50000 - 200 = 49800 entries dropped, told in exactly one error line.
    QCOMPARE(logLines().filter(QStringLiteral("**Error: An answer held 49800 more entries than the 200")).size(), 1);
}

void TestTwitterTab::failures_data()
{
    QTest::addColumn<FakeResponse>("failure");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("retried");
    // A 503 is logged as a time-out and tried again.
    QTest::newRow("503") << FakeResponse::json("{}", 503) << "Connection timed out. Retrying.." << true;
    // Answers after 1500 ms, well past the 200 ms request time-out failures sets, so the request
    // times out.
    QTest::newRow("time-out") << FakeResponse{.status = 200, .headers = {}, .body = "[]", .gzip = false, .stallMs = 1500}
                              << "Connection timed out. Retrying.." << true;
    // A 400 is logged as the hourly limit and not tried again.
    QTest::newRow("400") << FakeResponse::json("{}", 400) << "**Error: Twitter hourly request limit reached." << false;
    QTest::newRow("404") << FakeResponse::json("{}", 404)
                         << "**Error: The operation couldn’t be completed. (HTTP error 404.) " << false;
    // Its header announces the body past the bound; nothing more is read.
    FakeResponse tooLarge = FakeResponse::json("[]");
    // One byte over the bound in Content-Length alone; the body sent is only [], so the drop can
    // come only from the header's length.
    tooLarge.headers.append({QByteArray("Content-Length"), QByteArray::number(MXURLRequest::kMaxBodyBytes + 1)});
    QTest::newRow("too large") << tooLarge << "**Error: The answer is larger than 16 MB. It is dropped." << false;
    // Into a loop of redirects, which ends like a time-out but is not tried
    // again: it would only loop again.
    FakeResponse intoLoop = FakeResponse::text(QByteArray(), 302);
    intoLoop.headers.append({QByteArray("Location"), kLoop.toUtf8()});
    QTest::newRow("redirect loop")
        << intoLoop
        << "**Error: Too many redirects: the answer redirects more than 10 times, or in a loop; it is not followed. "
        << false;
}

void TestTwitterTab::failures()
{
    QFETCH(FakeResponse, failure);
    QFETCH(QString, line);
    QFETCH(bool, retried);
    // 200 ms, so the time-out row, stalled 1500 ms, fails well within the wait below.
    m_hub->networkController()->twitterEngine()->setRequestTimeout(200);
    FakeResponse loop = FakeResponse::text(QByteArray(), 302);
    loop.headers.append({QByteArray("Location"), kLoop.toUtf8()});
    // kLoop answers every request with a redirect to itself, so the redirect-loop row never
    // reaches a body.
    m_service->setResponse("GET", kLoop, loop);
    // Queued for the first request only; any request after it gets the user timeline fixture set
    // in init.
    m_service->enqueueResponse("GET", kUserTimeline, failure);
    // Only lines written after this count toward the one-error check.
    const qsizetype earlierLines = logLines().size();
    openTab(QStringLiteral("bob"), MXTwitterEngine::UserTimeline);
    // Up to 5 s: the time-out row needs its 200 ms time-out to pass first.
    QVERIFY(TestWait::waitFor([&] { return logLines().join(QLatin1Char('\n')).contains(line); }, 5000));
    QElapsedTimer sinceFailure;
    sinceFailure.start();
    // The failure has ended the fetch: the tab is not busy while it waits to retry.
    QVERIFY(!m_tab->isProcessing());
    if (!retried) {
        // 200 ms is four times the shortened 50 ms retry delay, so a retry would have been
        // recorded by now.
        TestWait::settle(200);   // four retry delays
        QCOMPARE(m_service->requestsTo("GET", kUserTimeline).size(), 1);
        // One failure, one line.
        QCOMPARE(logLines().mid(earlierLines).filter(QStringLiteral("**Error")).size(), 1);
        return;
    }
    // The same request again 5 s later (50 ms here), answered this time.
    QVERIFY(TestWait::waitFor([&] { return m_service->requestsTo("GET", kUserTimeline).size() == 2; }, 5000));
    // 40 ms, leaving timer slack under the shortened 50 ms delay.
    QVERIFY(sinceFailure.elapsed() >= 40);
    const QList<RecordedRequest> sent = m_service->requestsTo("GET", kUserTimeline);
    // The retry sends the same query text, page and all.
    QCOMPARE(sent.at(1).rawQuery, sent.at(0).rawQuery);
    // The retry gets the fixture, so the list fills with three posts.
    QVERIFY(TestWait::waitFor([&] { return m_tab->mainTimeline()->count() == 3; }));
}

void TestTwitterTab::closedTabDoesNotRetry()
{
    // Queued for the first request only, and a 503 is retried.
    m_service->enqueueResponse("GET", kUserTimeline, FakeResponse::json("{}", 503));
    openTab(QStringLiteral("bob"), MXTwitterEngine::UserTimeline);
    QVERIFY(TestWait::waitFor([&] { return logLines().join(QLatin1Char('\n')).contains(QLatin1String("Retrying")); }));
    // Closed while the retry is still waiting.
    m_tab->close();
    // Longer than the shortened retry delay: a retry would have been recorded by now.
    TestWait::settle(200);
    QCOMPARE(m_service->requestsTo("GET", kUserTimeline).size(), 1);
    // A closed tab has let its list go and stopped its timeline timer.
    QVERIFY(!m_tab->mainTimeline());
    QVERIFY(!m_tab->timelineTimer().isActive());
}

void TestTwitterTab::refusedAccountIsToldInTheTab_data()
{
    QTest::addColumn<qint32>("code");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("path");
    // The main tab's feed is the home timeline; a user tab's is bob's user timeline.
    QTest::newRow("main tab") << MXTwitterTab::kMainTabCode << QString() << kHome;
    QTest::newRow("user tab") << qint32(MXTwitterEngine::UserTimeline) << QStringLiteral("bob") << kUserTimeline;
}

// A revoked or expired sign-in: the service answers 401 to everything. The
// tab says so where the posts would be, not only in the log.
void TestTwitterTab::refusedAccountIsToldInTheTab()
{
    QFETCH(qint32, code);
    QFETCH(QString, query);
    QFETCH(QString, path);
    // A 401 whose error says the credentials failed, read by the tab as a refusal of the account
    // itself.
    const FakeResponse refused = FakeResponse::json(R"({"request":"/1/x.json","error":"Could not authenticate you."})", 401);
    // Inside this loop path names each feed in turn; after it, path is again the fetched column.
    for (const QString &path : {kHome, kMessages, kMentions, kUserTimeline}) {
        m_service->removeResponse("GET", path);
        m_service->setResponse("GET", path, refused);
    }
    m_hub->networkController()->twitterEngine()->setUsername(QStringLiteral("alice"));
    openTab(query, code);
    signIn();
    // The notice shows where the posts would be, in the content view's notice bar.
    QVERIFY(TestWait::waitFor([&] { return !m_tab->contentView()->notice().isEmpty(); }));
    const QString notice = m_tab->contentView()->notice();
    QCOMPARE(notice, QStringLiteral("Twitter refused the account alice: its sign-in has expired or was revoked. Sign in "
                                    "again in Preferences ▸ Accounts."));
    QVERIFY(!m_tab->contentView()->noticeBar()->isHidden());
    // Shown as plain text, so an account name holding markup appears as written.
    QCOMPARE(m_tab->contentView()->noticeBar()->textFormat(), Qt::PlainText);
    // Once, though every feed of the tab was refused.
    TestWait::settle(100);
    // One log line with the notice, though home, messages and mentions were each refused.
    QCOMPARE(logLines().filter(QStringLiteral("**Error: ") + notice).size(), 1);
    // The refusals ended the fetches: the tab is not busy.
    QVERIFY(!m_tab->isProcessing());

    // Signed in again: the next answers of the feeds refused take the
    // notice away.
    m_service->setResponse("GET", kMentions, FakeResponse::json("[]"));
    m_service->setResponse("GET", kMessages, FakeResponse::json("[]"));
    m_service->setResponse("GET", path, FakeResponse::json(TestFixtures::read(QStringLiteral("home_timeline.json"))));
    m_tab->updateTimeline();
    // A main tab's messages and mentions were refused too, so they are asked again beside the
    // timeline.
    if (m_tab->mainTab()) {
        m_tab->updateMessages();
        m_tab->updateMentions();
    }
    // The fixture's three posts fill the list again.
    QVERIFY(TestWait::waitFor([&] { return m_tab->mainTimeline()->count() == 3; }));
    QVERIFY(TestWait::waitFor([&] { return m_tab->contentView()->notice().isEmpty(); }));
    QCOMPARE(m_tab->contentView()->notice(), QString());
    // The bar hides once the notice is empty.
    QVERIFY(m_tab->contentView()->noticeBar()->isHidden());
}

void TestTwitterTab::refusals_data()
{
    QTest::addColumn<qint32>("code");
    QTest::addColumn<QString>("user");             // whose feed a user tab shows
    QTest::addColumn<bool>("goodNeighbours");      // the main tab's messages and mentions answer well
    QTest::addColumn<FakeResponse>("answer");
    QTest::addColumn<QString>("notice");           // "wait": the wait notice of the tab's own time

    const FakeResponse credentials =
        FakeResponse::json(R"({"error":"Could not authenticate you.","request":"/1/statuses/home_timeline.json"})", 401);
    const FakeResponse notAuthorized =
        FakeResponse::json(R"({"request":"/1/statuses/user_timeline.json","error":"Not authorized"})", 401);
    // A 401 with no body: no error text tells failed credentials from a protected feed.
    const FakeResponse empty = FakeResponse::json("", 401);
    // A 429 asking for a 600 s wait; its notice names the tab's own end of wait, so the row gives
    // "wait" and the test builds the text.
    const FakeResponse wait = withHeaders(FakeResponse::json(R"({"error":"Rate limit exceeded"})", 429),
                                          {{"Retry-After", "600"}});
    const QString refused = QStringLiteral("Twitter refused the account alice: its sign-in has expired or was revoked. "
                                           "Sign in again in Preferences ▸ Accounts.");
    const QString bobsPosts = QStringLiteral("Twitter does not show @bob's posts to the account alice: @bob protects "
                                             "them, and only followers @bob has approved can see them.");
    const QString bobsFavorites = QStringLiteral("Twitter does not show @bob's favorites to the account alice: @bob "
                                                 "protects them, and only followers @bob has approved can see them.");
    const qint32 main = MXTwitterTab::kMainTabCode;
    const qint32 timeline = MXTwitterEngine::UserTimeline;
    const qint32 favorites = MXTwitterEngine::UserFavorites;

    // The account's own feeds: any 401 is a refusal of the account.
    for (const bool neighbours : {false, true}) {
        // Each main-tab row runs twice: once with messages and mentions refused as well, once with
        // them answering well.
        const QString tab = neighbours ? QStringLiteral("main tab, good neighbours") : QStringLiteral("main tab");
        QTest::addRow("%s, could not authenticate", qPrintable(tab)) << main << "" << neighbours << credentials << refused;
        QTest::addRow("%s, not authorized", qPrintable(tab)) << main << "" << neighbours << notAuthorized << refused;
        QTest::addRow("%s, empty 401", qPrintable(tab)) << main << "" << neighbours << empty << refused;
        QTest::addRow("%s, 429", qPrintable(tab)) << main << "" << neighbours << wait << "wait";
    }
    // Another user's feed: only failed credentials are the account's.
    QTest::newRow("user tab, could not authenticate") << timeline << "bob" << false << credentials << refused;
    // Not authorized on another user's feed means bob protects his posts, not that alice's sign-in
    // failed.
    QTest::newRow("user tab, not authorized") << timeline << "bob" << false << notAuthorized << bobsPosts;
    // An empty 401 on another user's feed is read as protected, like Not authorized.
    QTest::newRow("user tab, empty 401") << timeline << "bob" << false << empty << bobsPosts;
    QTest::newRow("user tab, 429") << timeline << "bob" << false << wait << "wait";
    QTest::newRow("favorites tab, could not authenticate") << favorites << "bob" << false << credentials << refused;
    QTest::newRow("favorites tab, not authorized") << favorites << "bob" << false << notAuthorized << bobsFavorites;
    QTest::newRow("favorites tab, empty 401") << favorites << "bob" << false << empty << bobsFavorites;
    // The account's own timeline in a user tab is its own feed.
    QTest::newRow("own user tab, not authorized") << timeline << "Alice" << false << notAuthorized << refused;
}

// Reload All while the service refuses a feed: the tab says why in its own
// words, keeps what it showed, and the feeds that answer well beside it do
// not take the notice away.
void TestTwitterTab::refusals()
{
    QFETCH(qint32, code);
    QFETCH(QString, user);
    QFETCH(bool, goodNeighbours);
    QFETCH(FakeResponse, answer);
    QFETCH(QString, notice);
    const bool main = code == MXTwitterTab::kMainTabCode;
    openTab(user, code);
    signIn();
    // Waits until the shown list holds the three fixture posts, so the refusal has something to
    // keep.
    QVERIFY(TestWait::waitFor([&] { return ids(m_tab->listController()).size() == 3; }));
    if (main)
        QVERIFY(TestWait::waitFor([&] { return ids(m_tab->messageTimeline()).size() == 2; }));
    const MXListController *shown = m_tab->listController();
    const QStringList shownIds = ids(shown);
    // A user tab has no message list, so nothing to compare there.
    const QStringList messageIds = main ? ids(m_tab->messageTimeline()) : QStringList();

    // The refused path: home for the main tab, favourites for a favourites tab, the user timeline
    // otherwise.
    const QString path = main ? kHome : code == MXTwitterEngine::UserFavorites ? kFavorites : kUserTimeline;
    QStringList refusedPaths{path};
    // With good neighbours only home is refused; messages and mentions keep their good answers.
    if (main && !goodNeighbours)
        refusedPaths << kMessages << kMentions;
    for (const QString &refusedPath : refusedPaths) {
        m_service->removeResponse("GET", refusedPath);
        m_service->setResponse("GET", refusedPath, answer);
    }
    // Counts taken before Reload All, so the waits below know the log lines and requests that came
    // after it.
    const qsizetype earlierLines = logLines().size();
    const qsizetype earlierMessages = m_service->requestsTo("GET", kMessages).size();
    const qsizetype earlierMentions = m_service->requestsTo("GET", kMentions).size();
    // forceReload is Reload All.
    m_tab->forceReload();
    QVERIFY(TestWait::waitFor([&] { return !m_tab->contentView()->notice().isEmpty(); }));
    // Every feed asked has answered, the neighbours too.
    if (main) {
        QVERIFY(TestWait::waitFor([&] {
            return m_service->requestsTo("GET", kMessages).size() > earlierMessages
                   && m_service->requestsTo("GET", kMentions).size() > earlierMentions;
        }));
    }
    // Time for any late answer to change the notice or the lists before they are checked.
    TestWait::settle(150);

    // For a wait row the expected text is built from the tab's own waitUntil and the present
    // moment, so its clock time matches the tab's.
    const QString expected =
        notice == QLatin1String("wait") ? MXTwitterTab::waitNotice(m_tab->waitUntil(), QDateTime::currentDateTime()) : notice;
    QCOMPARE(m_tab->contentView()->notice(), expected);
    QVERIFY(!m_tab->contentView()->noticeBar()->isHidden());
    // Exactly one error line with the notice since Reload All.
    QCOMPARE(logLines().mid(earlierLines).filter(QStringLiteral("**Error: ") + expected).size(), 1);
    // What was shown stays.
    // Compared as addresses: a list let go of must not be read.
    QVERIFY(m_tab->listController() == shown);
    // The same items, not only the same list.
    QCOMPARE(ids(m_tab->listController()), shownIds);
    if (main)
        QCOMPARE(ids(m_tab->messageTimeline()), messageIds);
    // The refused fetch ended: the tab is not busy.
    QVERIFY(!m_tab->isProcessing());
}

// A protected user's feed never brings a post of theirs, which is where the
// header takes their name from: it names them by the screen name instead of
// "Loading" for good, and asks whether the account follows them, so that
// Follow can ask to.
void TestTwitterTab::closedUserIsNamedAndCanBeFollowed_data()
{
    QTest::addColumn<qint32>("code");
    QTest::addColumn<QString>("path");
    QTest::newRow("timeline") << qint32(MXTwitterEngine::UserTimeline) << kUserTimeline;
    QTest::newRow("favorites") << qint32(MXTwitterEngine::UserFavorites) << kFavorites;
}

void TestTwitterTab::closedUserIsNamedAndCanBeFollowed()
{
    QFETCH(qint32, code);
    QFETCH(QString, path);
    m_service->setResponse(
        "GET", path, FakeResponse::json(R"({"request":"/1/statuses/user_timeline.json","error":"Not authorized"})", 401));
    // The friendship check answers false, so the toggle offers Follow.
    m_service->setResponse("GET", QStringLiteral("/1/friendships/exists.json"), FakeResponse::json("false"));
    openTab(QStringLiteral("bob"), code);
    signIn();
    MXTabContentView *content = m_tab->contentView();
    // The notice shows once the refused answer has been handled.
    QVERIFY(TestWait::waitFor([&] { return !content->notice().isEmpty(); }));
    // The screen name with @ instead of Loading.
    QCOMPARE(content->nameField()->text(), QStringLiteral("@bob"));
    // The toggle's enabling is waited for, not checked at once: it follows the friendship answer.
    QVERIFY(TestWait::waitFor([&] { return content->followToggle()->isEnabled(); }));
    QCOMPARE(content->followToggle()->text(), QStringLiteral("Follow"));
    const QList<RecordedRequest> asked = m_service->requestsTo("GET", QStringLiteral("/1/friendships/exists.json"));
    // Asked once, about bob.
    QCOMPARE(asked.size(), 1);
    QVERIFY(asked.first().rawQuery.contains("bob"));
}

void TestTwitterTab::closedListOrSearchIsNamed_data()
{
    QTest::addColumn<qint32>("code");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("notice");
    // A list tab's query is the list id and the owner, comma-separated; the title set after
    // opening is what the notice quotes.
    QTest::newRow("list") << qint32(MXTwitterEngine::ListStatuses) << "1234,bob" << "Sailing friends"
                          << "/1/bob/lists/1234/statuses.json"
                          << "Twitter does not show the posts of the list “Sailing friends” to the account alice.";
    // A search tab's title is its query.
    QTest::newRow("search") << qint32(MXTwitterEngine::Search) << "#regatta from:bob" << "#regatta from:bob"
                            << kSearch
                            << "Twitter does not show the results of the search for “#regatta from:bob” to the "
                               "account alice.";
}

// A list or a search the service keeps from the account: the notice names
// which, as the tab's header does, not "this tab".
void TestTwitterTab::closedListOrSearchIsNamed()
{
    QFETCH(qint32, code);
    QFETCH(QString, query);
    QFETCH(QString, title);
    QFETCH(QString, path);
    QFETCH(QString, notice);
    m_service->setResponse("GET", path, FakeResponse::json(R"({"error":"Not authorized"})", 401));
    // No signIn here: with the engine's username set these tabs fetch, and the notice names alice.
    m_hub->networkController()->twitterEngine()->setUsername(QStringLiteral("alice"));
    openTab(query, code);
    // Set right after opening, while the fetch is still out, so the notice can quote it.
    m_tab->setTitle(title);
    QVERIFY(TestWait::waitFor([&] { return !m_tab->contentView()->notice().isEmpty(); }));
    QCOMPARE(m_tab->contentView()->notice(), notice);
    // One log line with the same text.
    QCOMPARE(logLines().filter(QStringLiteral("**Error: ") + notice).size(), 1);
}

// A screen name from a link, or an account's, may be a megabyte long: the
// notice names it as every other place does, cut.
void TestTwitterTab::noticesCutHugeNames_data()
{
    QTest::addColumn<QString>("notice");
    // A name of 1,000,004 characters, starting with ann_ so the kept start can be found.
    const QString huge = QStringLiteral("ann_") + QString(1000000, QLatin1Char('s'));
    // The rows put the huge text in each argument of closedFeedNotice and MXAccountRefusal::notice
    // that takes a name.
    QTest::newRow("protected user") << MXTwitterTab::closedFeedNotice(MXTwitterEngine::UserTimeline, huge,
                                                                      QStringLiteral("ada"));
    QTest::newRow("list refused") << MXTwitterTab::closedFeedNotice(MXTwitterEngine::ListStatuses, QString(), huge);
    QTest::newRow("list named") << MXTwitterTab::closedFeedNotice(MXTwitterEngine::ListStatuses, huge,
                                                                  QStringLiteral("ada"));
    QTest::newRow("search named") << MXTwitterTab::closedFeedNotice(MXTwitterEngine::Search, huge,
                                                                    QStringLiteral("ada"));
    QTest::newRow("account refused") << MXAccountRefusal::notice(QStringLiteral("Twitter"), huge);
}

void TestTwitterTab::noticesCutHugeNames()
{
    QFETCH(QString, notice);
    // Far under a million characters: the notice must stay below 4 × MXPlainText::kLongestName +
    // 200.
    QVERIFY2(notice.size() < 4 * MXPlainText::kLongestName + 200, qPrintable(QString::number(notice.size())));
    // The name's start is kept.
    QVERIFY(notice.contains(QStringLiteral("ann_sss")));
    // U+2026, the ellipsis, marks the cut.
    QVERIFY(notice.contains(QChar(0x2026)));
}

void TestTwitterTab::rebuildKeepsListsUntilTheGoodAnswer_data()
{
    QTest::addColumn<bool>("reloadAll");   // else the rebuild after so many refreshes
    QTest::addColumn<FakeResponse>("answer");
    const FakeResponse refused = FakeResponse::json(R"({"error":"Could not authenticate you."})", 401);
    // Retry-After 1, so the wait is over within a second and the test can go on to the good
    // answer.
    const FakeResponse wait = withHeaders(FakeResponse::json("{}", 429), {{"Retry-After", "1"}});
    QTest::newRow("Reload All, 401") << true << refused;
    QTest::newRow("Reload All, 429") << true << wait;
    QTest::newRow("periodic rebuild, 401") << false << refused;
    QTest::newRow("periodic rebuild, 429") << false << wait;
}

// The home timeline and the messages are rebuilt empty and asked for
// afresh; until an answer comes, the lists shown stay, however long the
// service keeps the account waiting, and the answer then takes their place.
void TestTwitterTab::rebuildKeepsListsUntilTheGoodAnswer()
{
    QFETCH(bool, reloadAll);
    QFETCH(FakeResponse, answer);
    // As listsAreRebuiltByRefreshRate shows, the rate sets how many refreshes come before a
    // rebuild.
    MXUserDefaults::standard()->setObject(QStringLiteral("refreshRate"), 1);
    openTab(QString(), MXTwitterTab::kMainTabCode);
    signIn();
    QVERIFY(TestWait::waitFor([&] {
        return ids(m_tab->mainTimeline()).size() == 3 && ids(m_tab->messageTimeline()).size() == 2;
    }));
    // The messages are shown, so the test can see the shown list stay through the failed rebuild
    // and then follow its replacement.
    m_tab->setActiveArray(1);
    const MXListController *home = m_tab->mainTimeline();
    const MXListController *messages = m_tab->messageTimeline();
    const QStringList homeIds = ids(home);
    const QStringList messageIds = ids(messages);
    // From here both feeds answer with the row's failure.
    for (const QString &path : {kHome, kMessages}) {
        m_service->removeResponse("GET", path);
        m_service->setResponse("GET", path, answer);
    }
    const qsizetype earlierMessages = m_service->requestsTo("GET", kMessages).size();
    if (reloadAll) {
        m_tab->forceReload();
    } else {
        // The pass count is put where the next refresh rebuilds, as after that many refreshes.
        m_tab->setPasses(MXTwitterTab::kRebuildPasses);
        m_tab->updateTimeline();
        m_tab->updateMessages();   // as its timer does
    }
    QVERIFY(TestWait::waitFor([&] { return !m_tab->contentView()->notice().isEmpty(); }));
    // The messages were asked again too, not only home.
    QVERIFY(TestWait::waitFor([&] { return m_service->requestsTo("GET", kMessages).size() > earlierMessages; }));
    TestWait::settle(100);
    // Compared as addresses: a list let go of must not be read.
    QVERIFY(m_tab->mainTimeline() == home);
    QVERIFY(m_tab->messageTimeline() == messages);
    QCOMPARE(ids(home), homeIds);
    QCOMPARE(ids(messages), messageIds);
    // Still the messages list: the failure did not change what is shown.
    QVERIFY(m_tab->listController() == messages);

    // The service answers again, once the wait is over.
    m_service->removeResponse("GET", kHome);
    m_service->removeResponse("GET", kMessages);
    m_service->setHandler("GET", kHome, feed(TestFixtures::read(QStringLiteral("home_timeline_bad_date.json"))));
    m_service->setHandler("GET", kMessages, feed(TestFixtures::read(QStringLiteral("direct_messages.json"))));
    // For the 429 rows this waits out the one second asked for.
    QVERIFY(TestWait::waitFor([&] { return QDateTime::currentDateTimeUtc() >= m_tab->waitUntil(); }, 3000));
    m_tab->updateTimeline();
    m_tab->updateMessages();
    // New lists, not the old ones refilled: the rebuilt lists take the place of those shown once
    // their answers come.
    QVERIFY(TestWait::waitFor([&] { return m_tab->mainTimeline() != home && m_tab->messageTimeline() != messages; }));
    // Home now holds the bad-date fixture's posts, so the new list is told from the old.
    QCOMPARE(ids(m_tab->mainTimeline()), (QStringList{"5000000000000000001", "5000000000000000002", "5000000000000000003"}));
    // The messages come from the same fixture, so their ids match the old list's.
    QCOMPARE(ids(m_tab->messageTimeline()), messageIds);
    // The view stays on the messages, now the new list.
    QCOMPARE(m_tab->listController(), m_tab->messageTimeline());
    QVERIFY(TestWait::waitFor([&] { return m_tab->contentView()->notice().isEmpty(); }));
}

void TestTwitterTab::tooManyRequestsWaitUntilTheServiceSays_data()
{
    // Times are counted from the answer: "+120" is 120 seconds on, as a
    // number of seconds, "date+600" as an HTTP date.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("retryAfter");
    QTest::addColumn<QString>("reset");
    QTest::addColumn<qint64>("waitSecs");
    // Retry-After 120 beside a reset 900 s on gives a 120 s wait: Retry-After is taken over the
    // reset time.
    QTest::newRow("seconds") << 429 << "+120" << "+900" << qint64(120);
    QTest::newRow("date") << 429 << "date+600" << "" << qint64(600);
    // Without Retry-After the reset time gives the wait.
    QTest::newRow("reset time only") << 429 << "" << "+900" << qint64(900);
    // A 420, as search answers, counts like a 429.
    QTest::newRow("search's 420") << 420 << "+300" << "" << qint64(300);
}

// A 429 says until when the service asks to wait, in local time, and the
// tab asks nothing before then: no refresh, no forced reload.
void TestTwitterTab::tooManyRequestsWaitUntilTheServiceSays()
{
    QFETCH(int, status);
    QFETCH(QString, retryAfter);
    QFETCH(QString, reset);
    QFETCH(qint64, waitSecs);
    // Every offset is counted from now, and the expected wait is measured from it.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Reads the seconds after the plus sign: "+120" gives 120, "date+600" gives 600.
    const auto seconds = [](const QString &text) { return text.mid(text.indexOf(QLatin1Char('+')) + 1).toLongLong(); };
    FakeResponse answer = FakeResponse::json(R"({"error":"Rate limit exceeded"})", status);
    // Rows starting with "date" send Retry-After as an HTTP date, the others as a number of
    // seconds.
    if (retryAfter.startsWith(QLatin1String("date")))
        answer.headers.append({"Retry-After", httpDate(now.addSecs(seconds(retryAfter)))});
    else if (!retryAfter.isEmpty())
        answer.headers.append({"Retry-After", QByteArray::number(seconds(retryAfter))});
    if (!reset.isEmpty())
        answer.headers.append({"X-RateLimit-Reset", QByteArray::number(now.addSecs(seconds(reset)).toSecsSinceEpoch())});
    m_service->setResponse("GET", kUserTimeline, answer);
    openTab(QStringLiteral("bob"), MXTwitterEngine::UserTimeline);
    QVERIFY(TestWait::waitFor([&] { return !m_tab->contentView()->notice().isEmpty(); }));
    // Within 2 s of the expected wait, allowing for the time between now and the answer and for an
    // HTTP date's whole seconds.
    QVERIFY2(qAbs(now.secsTo(m_tab->waitUntil()) - waitSecs) <= 2, qPrintable(m_tab->waitUntil().toString(Qt::ISODate)));
    // The local clock time, in hours and minutes, that the notice is expected to name.
    const QString clock = QLocale::c().toString(m_tab->waitUntil().toLocalTime().time(), QStringLiteral("HH:mm"));
    const QString notice = m_tab->contentView()->notice();
    QVERIFY2(notice.startsWith(QStringLiteral("Twitter has had too many requests from this account and asks to wait "
                                              "until %1")
                                   .arg(clock)),
             qPrintable(notice));
    QVERIFY(notice.endsWith(QStringLiteral("This tab asks nothing more until then.")));
    QVERIFY(!m_tab->contentView()->noticeBar()->isHidden());
    QVERIFY(logLines().join(QLatin1Char('\n')).contains(QStringLiteral("**Error: ") + notice));
    // Logged in the tab's words, not as a bare HTTP error.
    QVERIFY(!logLines().join(QLatin1Char('\n')).contains(QStringLiteral("HTTP error")));

    // A good answer set now, which anything asked during the wait would get.
    m_service->setResponse("GET", kUserTimeline, FakeResponse::json(TestFixtures::read(QStringLiteral("home_timeline.json"))));
    m_tab->updateTimeline();
    m_tab->forceReload();
    TestWait::settle(1500);   // past the timeline timer's interval here
    // Still one request: neither the refresh, the reload nor the timer asked during the wait.
    QCOMPARE(m_service->requestsTo("GET", kUserTimeline).size(), 1);
    QVERIFY(!m_tab->isProcessing());
    // The notice stays for the whole wait.
    QCOMPARE(m_tab->contentView()->notice(), notice);
}

void TestTwitterTab::askedAgainOnceTheWaitIsOver()
{
    // Queued once: the 429 asks for a one-second wait, and every request after it gets the
    // fixture.
    m_service->enqueueResponse("GET", kUserTimeline,
                               withHeaders(FakeResponse::json("{}", 429), {{"Retry-After", "1"}}));
    m_service->setResponse("GET", kUserTimeline, FakeResponse::json(TestFixtures::read(QStringLiteral("home_timeline.json"))));
    openTab(QStringLiteral("bob"), MXTwitterEngine::UserTimeline);
    QVERIFY(TestWait::waitFor([&] { return !m_tab->contentView()->notice().isEmpty(); }));
    m_tab->updateTimeline();
    TestWait::settle(50);
    // updateTimeline during the wait sent nothing.
    QCOMPARE(m_service->requestsTo("GET", kUserTimeline).size(), 1);
    // Waits until the second is past.
    QVERIFY(TestWait::waitFor([&] { return QDateTime::currentDateTimeUtc() >= m_tab->waitUntil(); }, 3000));
    m_tab->updateTimeline();
    // The refresh after the wait goes out and fills the list.
    QVERIFY(TestWait::waitFor([&] { return m_tab->mainTimeline()->count() == 3; }));
    // The refresh timer may have asked as well by now.
    QVERIFY(m_service->requestsTo("GET", kUserTimeline).size() >= 2);
    // The good answer took the notice away.
    QCOMPARE(m_tab->contentView()->notice(), QString());
}

void TestTwitterTab::noticeWithoutAFeedGoes_data()
{
    QTest::addColumn<FakeResponse>("answer");
    QTest::addColumn<bool>("waitEnds");   // else the next good answer takes the notice away
    // Retry-After 1: the notice goes by itself a second on.
    QTest::newRow("429, its wait ends") << withHeaders(FakeResponse::json("{}", 429), {{"Retry-After", "1"}}) << true;
    // No Retry-After and no reset: the wait has no end time, so only a good answer clears it.
    QTest::newRow("429 naming no time, a good answer") << FakeResponse::json("{}", 429) << false;
    QTest::newRow("401, a good answer")
        << FakeResponse::json(R"({"error":"Could not authenticate you."})", 401) << false;
}

// Saving a search fills no feed, so no feed's answer is its own: its notice
// goes when the wait it names is over, or at the next good answer of any
// request, which says that the service takes the account's requests again.
void TestTwitterTab::noticeWithoutAFeedGoes()
{
    QFETCH(FakeResponse, answer);
    QFETCH(bool, waitEnds);
    // The refreshes at their own intervals, minutes away: only what the
    // test asks is answered.
    MXTimelineDelays::setScale(1.0);
    openTab(QString(), MXTwitterTab::kMainTabCode);
    signIn();
    QVERIFY(TestWait::waitFor([&] { return ids(m_tab->mainTimeline()).size() == 3; }));
    // The first refresh, past its delay, has been answered too.
    QVERIFY(TestWait::waitFor([&] { return m_service->requestsTo("GET", kHome).size() >= 2; }));
    TestWait::settle(100);
    // Only the saved-search POST gets the row's failing answer; the feeds keep their good ones.
    m_service->setResponse("POST", QStringLiteral("/1/saved_searches/create.json"), answer);
    auto save = std::make_shared<MXTwitterRequest>();
    // The tab is the request's delegate, so the failure comes back to it.
    save->setDelegate(m_tab.get());
    save->setUserID(QStringLiteral("alice"));
    save->setType(MXTwitterEngine::SaveSearch);
    save->setQuery(QStringLiteral("#regatta"));
    m_tab->newMXTRequest(save);
    MXTabContentView *content = m_tab->contentView();
    QVERIFY(TestWait::waitFor([&] { return !content->notice().isEmpty(); }));
    // Home requests so far; the end of the wait must not ask home again.
    const qsizetype homeAsked = m_service->requestsTo("GET", kHome).size();
    if (waitEnds) {
        QVERIFY(TestWait::waitFor([&] { return content->notice().isEmpty(); }, 3000));
        QVERIFY(QDateTime::currentDateTimeUtc() >= m_tab->waitUntil());
        QCOMPARE(m_service->requestsTo("GET", kHome).size(), homeAsked);
        QVERIFY(content->noticeBar()->isHidden());
        return;
    }
    // The notice stays, as nothing has answered well since.
    TestWait::settle(200);
    QVERIFY(!content->notice().isEmpty());
    // A home refresh that answers well clears it.
    m_tab->updateTimeline();
    QVERIFY(TestWait::waitFor([&] { return m_service->requestsTo("GET", kHome).size() > homeAsked; }));
    QVERIFY(TestWait::waitFor([&] { return content->notice().isEmpty(); }));
    QVERIFY(content->noticeBar()->isHidden());
}

void TestTwitterTab::waitNoticeNamesTheLocalTime_data()
{
    // A fixed now keeps the expected text independent of when the test runs; now and until are
    // local time.
    const QDateTime now(QDate(2026, 3, 14), QTime(13, 50));
    QTest::addColumn<QDateTime>("until");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("expected");
    // 14:05:30 shows as 14:05: the seconds are dropped.
    QTest::newRow("later today") << QDateTime(QDate(2026, 3, 14), QTime(14, 5, 30)) << now
                                 << "Twitter has had too many requests from this account and asks to wait until 14:05. "
                                    "This tab asks nothing more until then.";
    // A time on the next day adds the day and the month.
    QTest::newRow("tomorrow") << QDateTime(QDate(2026, 3, 15), QTime(0, 20)) << now
                              << "Twitter has had too many requests from this account and asks to wait until 00:20 on "
                                 "15 Mar. This tab asks nothing more until then.";
    // A null time: no end is named, and the tab asks again at its next refresh.
    QTest::newRow("no time named") << QDateTime() << now
                                   << "Twitter has had too many requests from this account and asks to wait. This tab "
                                      "asks again at its next refresh.";
}

void TestTwitterTab::waitNoticeNamesTheLocalTime()
{
    QFETCH(QDateTime, until);
    QFETCH(QDateTime, now);
    QFETCH(QString, expected);
    // until goes in as UTC, the form waitUntil has; the expected text is in the local time both
    // were built in.
    QCOMPARE(MXTwitterTab::waitNotice(until.toUTC(), now), expected);
}

void TestTwitterTab::unreadableDateIsKeptAsReadAndCountsReachTheHub()
{
    // Home answers with the fixture whose second status has a date that does not parse.
    m_service->setHandler("GET", kHome, feed(TestFixtures::read(QStringLiteral("home_timeline_bad_date.json"))));
    m_hub->setReadDate(utc("2021-03-05T09:00:00Z"));
    // No messages read date, as on first use.
    m_hub->setDMReadDate(QDateTime());
    openTab(QString(), MXTwitterTab::kMainTabCode);
    // Set up before sign-in, so the count change is caught.
    QSignalSpy counted(m_tab.get(), &MXTab::objectCountChanged);
    signIn();
    QVERIFY(TestWait::waitFor([&] {
        return ids(m_tab->mainTimeline()).size() == 3 && ids(m_tab->messageTimeline()).size() == 2;
    }));
    const MXListObjectController *unreadable = m_tab->mainTimeline()->itemAt(1);
    QCOMPARE(unreadable->objectID(), QStringLiteral("5000000000000000002"));
    QVERIFY(!unreadable->hasDate());
    QVERIFY(unreadable->date().isEmpty());
    // An item whose date does not parse counts as read, not as new.
    QVERIFY(unreadable->read());
    // Only the 10:00 status is newer than the 09:00 read date; the messages
    // present on first use count as read.
    QCOMPARE(m_hub->twCount(), 1);
    QCOMPARE(m_hub->dmCount(), 0);
    // The tab's count agrees with the hub's.
    QCOMPARE(m_tab->objectCount(), 1);
    QVERIFY(!counted.isEmpty());
    QCOMPARE(m_hub->DMReadDate(), utc("2021-03-04T09:30:00Z"));
    // The hub's recount saved the read dates.
    QCOMPARE(MXUserDefaults::standard()->dateForKey(QStringLiteral("lastReadDM")), utc("2021-03-04T09:30:00Z"));
    // Marking read moves nothing by itself, a later read date does.
    m_hub->setReadDate(utc("2021-03-06T00:00:00Z"));
    // With the later read date set first, markRead leaves nothing unread in the tab or the hub.
    m_tab->markRead();
    QCOMPARE(m_tab->objectCount(), 0);
    QCOMPARE(m_hub->twCount(), 0);
}

void TestTwitterTab::refreshWithoutUserSendsNothing()
{
    openTab(QString(), MXTwitterTab::kMainTabCode);
    TestWait::settle(50);   // past the first refresh
    m_tab->updateTimeline();
    // No user: the pass counter does not move.
    QCOMPARE(m_tab->passes(), 0);
    // Only trend requests, which go out without a user.
    for (const RecordedRequest &r : m_service->requests())
        QVERIFY2(r.path.startsWith(QLatin1String("/trends/")), qPrintable(r.path));
    QVERIFY(!m_tab->isProcessing());
}

void TestTwitterTab::listsAreRebuiltByRefreshRate_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("rebuildAt");
    // The rows fit 31 divided by the rate, rounded up: rate 2 gives 15.5, so the 16th refresh;
    // rate 3 gives 10.3, so the 11th.
    QTest::newRow("rate 1") << 1 << 31;
    QTest::newRow("rate 2") << 2 << 16;
    QTest::newRow("rate 3") << 3 << 11;
    QTest::newRow("rate 31") << 31 << 1;
    // Rate 0 rebuilds at the same refresh as rate 1.
    QTest::newRow("rate 0 is taken as 1") << 0 << 31;
}

void TestTwitterTab::listsAreRebuiltByRefreshRate()
{
    QFETCH(int, rate);
    QFETCH(int, rebuildAt);
    MXUserDefaults::standard()->setObject(QStringLiteral("refreshRate"), rate);
    MXTimelineDelays::setScale(1.0);   // keep the timers out of the count
    openTab(QStringLiteral("bob"), MXTwitterEngine::UserTimeline);
    // Counting starts from zero passes, whatever the first fetch left.
    m_tab->setPasses(0);
    const MXListController *shown = m_tab->mainTimeline();
    // The rebuild asks for a new list; the one shown stays until it comes.
    for (int refresh = 1; refresh <= rebuildAt; ++refresh) {
        m_tab->updateTimeline();
        // Only the rebuilding refresh starts a fresh list; the shown one stays through every
        // refresh.
        QCOMPARE(m_tab->freshTimeline() != nullptr, refresh == rebuildAt);
        QCOMPARE(m_tab->mainTimeline(), shown);
    }
    // The rebuild puts the pass count back to zero.
    QCOMPARE(m_tab->passes(), 0);
    // The fresh list takes the shown one's place when its answer comes, and freshTimeline is empty
    // again.
    QVERIFY(TestWait::waitFor([&] { return m_tab->mainTimeline() != shown; }));
    QVERIFY(!m_tab->freshTimeline());
    QCOMPARE(m_tab->listController(), m_tab->mainTimeline());
}

// Each feed refreshes every so many seconds times the refresh setting; the
// trends keep their twenty minutes whatever it says.
void TestTwitterTab::timersRunAtTheirIntervals_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("timeline");   // seconds
    QTest::addColumn<int>("messages");   // seconds; 0: no timer
    QTest::addColumn<int>("trends");     // seconds; 0: no timer
    const int main = MXTwitterTab::kMainTabCode;
    // Rate 1: timeline 120 s, messages 180 s, trends 1200 s.
    QTest::newRow("main tab") << 1 << main << 120 << 180 << 1200;
    // Rate 3 triples timeline and messages to 360 and 540 s; the trends stay at 1200 s.
    QTest::newRow("main tab, rate 3") << 3 << main << 360 << 540 << 1200;
    QTest::newRow("main tab, rate 0 taken as 1") << 0 << main << 120 << 180 << 1200;
    // A user tab has only the timeline timer: 120 × 2 = 240 s.
    QTest::newRow("user tab, rate 2") << 2 << int(MXTwitterEngine::UserTimeline) << 240 << 0 << 0;
    QTest::newRow("search tab") << 1 << int(MXTwitterEngine::Search) << 120 << 0 << 0;
    // The account's own favourites refresh every 210 s per step of the rate: 210 × 4 = 840 s.
    QTest::newRow("own favourites") << 1 << int(MXTwitterEngine::Favorites) << 210 << 0 << 0;
    QTest::newRow("own favourites, rate 4") << 4 << int(MXTwitterEngine::Favorites) << 840 << 0 << 0;
}

void TestTwitterTab::timersRunAtTheirIntervals()
{
    QFETCH(int, rate);
    QFETCH(int, code);
    QFETCH(int, timeline);
    QFETCH(int, messages);
    QFETCH(int, trends);
    MXUserDefaults::standard()->setObject(QStringLiteral("refreshRate"), rate);
    // Unscaled, so each interval is checked in full seconds.
    MXTimelineDelays::setScale(1.0);
    openTab(code == MXTwitterTab::kMainTabCode ? QString() : QStringLiteral("bob"), code);
    QVERIFY(m_tab->timelineTimer().isActive());
    QCOMPARE(m_tab->timelineTimer().interval(), timeline * 1000);
    // A messages value of 0 means that timer must not be running.
    QCOMPARE(m_tab->messagesTimer().isActive(), messages != 0);
    if (messages)
        QCOMPARE(m_tab->messagesTimer().interval(), messages * 1000);
    QCOMPARE(m_tab->trendsTimer().isActive(), trends != 0);
    if (trends)
        QCOMPARE(m_tab->trendsTimer().interval(), trends * 1000);
}

void TestTwitterTab::listTabSplitsItsQuery()
{
    const QString path = QStringLiteral("/1/alice/lists/1234/statuses.json");
    m_service->setResponse("GET", path, FakeResponse::json(TestFixtures::read(QStringLiteral("home_timeline.json"))));
    // The query "1234,alice" makes list 1234 of owner alice, the path set above.
    openTab(QStringLiteral("1234,alice"), MXTwitterEngine::ListStatuses);
    m_tab->setTitle(QStringLiteral("friends"));
    // The header names the list by its title.
    QCOMPARE(m_tab->contentView()->string(), QStringLiteral("Displaying List (friends)"));
    QVERIFY(TestWait::waitFor([&] { return m_tab->mainTimeline()->count() == 3; }));
    // A list fetch asks per_page 40, not count.
    QCOMPARE(m_service->requestsTo("GET", path).first().queryValue(QStringLiteral("per_page")), QStringLiteral("40"));
    QCOMPARE(m_tab->contentView()->layoutName(), QStringLiteral("MXTextTab"));
}

void TestTwitterTab::listTabWithoutOwnerSendsNothing()
{
    m_hub->collectionController()->setTWSN(QStringLiteral("alice"));
    // No comma, so no owner: the tab logs an error instead of sending.
    openTab(QStringLiteral("1234"), MXTwitterEngine::ListStatuses);
    QVERIFY(TestWait::waitFor([&] { return logLines().join(QLatin1Char('\n')).contains(QLatin1String("**Error: ")); }));
    TestWait::settle(50);
    // Nothing at all was sent, trends included.
    QCOMPARE(m_service->requestCount(), 0);
    QVERIFY(!m_tab->isProcessing());
}

void TestTwitterTab::favouritesBookmarkFetchesProfileFirst()
{
    // The user timeline of the fixture is alice's own statuses first.
    openTab(QStringLiteral("Alice"), MXTwitterEngine::UserFavorites);
    // Opened as a bookmarked favourites tab, on list 2.
    QVERIFY(m_tab->bookmarkedTab());
    QCOMPARE(m_tab->activeArray(), 2);
    QVERIFY(TestWait::waitFor([&] { return m_tab->mainTimeline()->count() == 3; }));
    // The header's friendship check goes beside the feed.
    QList<RecordedRequest> sent = m_service->requests();
    // The friendship check may go out at any point, so it is taken out before the order is
    // checked.
    sent.removeIf([](const RecordedRequest &r) { return r.path == QLatin1String("/1/friendships/exists.json"); });
    // The user timeline, for the header's profile, goes out before the favourites.
    QCOMPARE(sent.at(0).path, kUserTimeline);
    QCOMPARE(sent.at(0).queryValue(QStringLiteral("id")), QStringLiteral("Alice"));
    QCOMPARE(sent.at(1).path, kFavorites);
    // The bookmark flag is cleared once the profile has come.
    QVERIFY(!m_tab->bookmarkedTab());
    // The header shows the user (matched whatever the case); the list holds
    // the favourites, not the timeline fetched for the header.
    QCOMPARE(m_tab->contentView()->information().value(QLatin1String("screen_name")).toString(), QStringLiteral("alice"));
    QVERIFY(m_tab->userInformationLoaded());
    QCOMPARE(ids(m_tab->mainTimeline()), (QStringList{"5000000000000000001", "5000000000000000002", "5000000000000000003"}));
}

void TestTwitterTab::searchTabShowsHeaderAndHits()
{
    openTab(QStringLiteral("qt"), MXTwitterEngine::Search);
    // The header text is empty until the search answers.
    QVERIFY(m_tab->contentView()->string().isEmpty());
    QVERIFY(TestWait::waitFor([&] { return m_tab->mainTimeline()->count() == 2; }));
    QCOMPARE(m_tab->contentView()->string(), QStringLiteral("Displaying search results for qt"));
    QCOMPARE(m_service->requestsTo("GET", kSearch).first().queryValue(QStringLiteral("q")), QStringLiteral("qt"));
    // Ids at the top of qint64, 9223372036854775807 being its largest value, keep every digit.
    QCOMPARE(ids(m_tab->mainTimeline()), (QStringList{"9223372036854775806", "9223372036854775807"}));
    // A search hit's author may differ from the tab's query: no profile.
    QVERIFY(!m_tab->userInformationLoaded());
}

void TestTwitterTab::segmentChangeRebuildsAndSwitchesFeed()
{
    openTab(QStringLiteral("bob"), MXTwitterEngine::UserTimeline);
    QVERIFY(TestWait::waitFor([&] { return m_tab->mainTimeline()->count() == 3; }));
    const MXListController *before = m_tab->mainTimeline();
    // Segment 1 of a user tab is the mentions search.
    m_tab->setActiveArray(1);
    QCOMPARE(m_tab->request(), qint32(MXTwitterEngine::UserMentionsSearch));
    QCOMPARE(m_tab->passes(), MXTab::kPassesSegmentChanged);
    m_service->clearRequests();
    // The next refresh rebuilds: a new, empty list.
    m_tab->updateTimeline();
    QVERIFY(m_tab->mainTimeline() != before);
    QCOMPARE(m_tab->mainTimeline()->count(), 0);
    QVERIFY(TestWait::waitFor([&] { return !m_service->requestsTo("GET", kSearch).isEmpty(); }));
    const RecordedRequest search = m_service->requestsTo("GET", kSearch).first();
    // The mentions search asks q=@bob from scratch, without since_id.
    QCOMPARE(search.queryValue(QStringLiteral("q")), QStringLiteral("@bob"));
    QVERIFY(!search.query().hasQueryItem(QStringLiteral("since_id")));
}

void TestTwitterTab::lateAnswerOfTheSegmentLeftIsDropped()
{
    FakeResponse slow = FakeResponse::json(TestFixtures::read(QStringLiteral("home_timeline.json")));
    // The first timeline answer stalls 400 ms, so the segment change comes before it.
    slow.stallMs = 400;
    m_service->enqueueResponse("GET", kUserTimeline, slow);
    openTab(QStringLiteral("bob"), MXTwitterEngine::UserTimeline);
    QVERIFY(TestWait::waitFor([&] { return !m_service->requestsTo("GET", kUserTimeline).isEmpty(); }));
    // The user picks "Mentions" while the timeline is still coming.
    m_tab->contentView()->setActive(1);
    QVERIFY(TestWait::waitFor([&] { return m_tab->mainTimeline()->count() == 2; }));
    // 600 ms, past the stalled timeline answer: it came and was dropped.
    TestWait::settle(600);
    QCOMPARE(ids(m_tab->mainTimeline()), (QStringList{"9223372036854775806", "9223372036854775807"}));
    QCOMPARE(m_tab->listController(), m_tab->mainTimeline());
    // Its newest id is still the newest mention's.
    m_service->clearRequests();
    m_tab->updateTimeline();
    QVERIFY(TestWait::waitFor([&] { return !m_service->requestsTo("GET", kSearch).isEmpty(); }));
    // since_id is the newest mention's id, so the dropped timeline answer left no id of its own.
    QCOMPARE(m_service->requestsTo("GET", kSearch).first().queryValue(QStringLiteral("since_id")),
             QStringLiteral("9223372036854775807"));
}

void TestTwitterTab::lateAnswerOfThePageLeftIsDropped()
{
    // Page 1 answers slowly; page 2 holds other posts.
    FakeResponse slow = FakeResponse::json(TestFixtures::read(QStringLiteral("home_timeline.json")));
    slow.stallMs = 400;
    m_service->enqueueResponse("GET", kUserTimeline, slow);
    m_service->setResponse("GET", kUserTimeline,
                           FakeResponse::json(TestFixtures::read(QStringLiteral("home_timeline_bad_date.json"))));
    openTab(QStringLiteral("bob"), MXTwitterEngine::UserTimeline);
    QVERIFY(TestWait::waitFor([&] { return !m_service->requestsTo("GET", kUserTimeline).isEmpty(); }));
    // Page 2 is asked while page 1 still stalls.
    m_tab->contentView()->paginate(2);
    QVERIFY(TestWait::waitFor([&] { return m_service->requestsTo("GET", kUserTimeline).size() == 2; }));
    QCOMPARE(m_service->requestsTo("GET", kUserTimeline).last().queryValue(QStringLiteral("page")), QStringLiteral("2"));
    QVERIFY(TestWait::waitFor([&] { return m_tab->mainTimeline()->count() == 3; }));
    TestWait::settle(600);
    // Only page 2's posts: page 1's late answer was dropped.
    QCOMPARE(ids(m_tab->mainTimeline()), (QStringList{"5000000000000000001", "5000000000000000002", "5000000000000000003"}));
}

void TestTwitterTab::lateHomeAnswerAfterReloadAllIsDropped()
{
    // Every answer asked for before Reload All comes late, whether the
    // first refresh or the sign-in asked first; those asked after it are
    // the ones to show.
    bool reloaded = false;
    FakeResponse slow = FakeResponse::json(TestFixtures::read(QStringLiteral("home_timeline.json")));
    slow.stallMs = 400;
    const FakeResponse fresh = FakeResponse::json(TestFixtures::read(QStringLiteral("home_timeline_bad_date.json")));
    // Every home request made before Reload All stalls 400 ms with the home fixture; after it, the
    // bad-date fixture answers at once.
    m_service->setHandler("GET", kHome, [&](const RecordedRequest &) { return reloaded ? fresh : slow; });
    openTab(QString(), MXTwitterTab::kMainTabCode);
    signIn();
    QVERIFY(TestWait::waitFor([&] { return m_service->requestsTo("GET", kHome).size() >= 1; }));
    // Reload All, as the menu item does it to every tab.
    reloaded = true;
    m_tab->forceReload();
    QVERIFY(TestWait::waitFor([&] { return m_tab->mainTimeline()->count() == 3; }));
    TestWait::settle(600);
    // Only the bad-date fixture's posts: the stalled answers were dropped.
    QCOMPARE(ids(m_tab->mainTimeline()), (QStringList{"5000000000000000001", "5000000000000000002", "5000000000000000003"}));
    QVERIFY(!m_tab->isProcessing());
}

void TestTwitterTab::failedMentionsKeepTheListAndAreAskedAgain()
{
    // Mentions answer with the home fixture, so the other list holds three posts.
    m_service->setResponse("GET", kMentions, FakeResponse::json(TestFixtures::read(QStringLiteral("home_timeline.json"))));
    openTab(QString(), MXTwitterTab::kMainTabCode);
    signIn();
    QVERIFY(TestWait::waitFor([&] { return ids(m_tab->otherTimeline()).size() == 3; }));
    m_tab->setActiveArray(2);
    const QStringList shown = ids(m_tab->otherTimeline());

    // Reload All empties the lists and asks for everything again; the
    // mentions fail, and not with a time-out that is tried again.
    m_service->setResponse("GET", kMentions, FakeResponse::json("{}", 500));
    m_tab->forceReload();
    // The second mentions request, from Reload All.
    QVERIFY(TestWait::waitFor([&] { return m_service->requestsTo("GET", kMentions).size() == 2; }));
    QVERIFY(TestWait::waitFor([&] {
        return logLines().join(QLatin1Char('\n')).contains(QLatin1String("HTTP error 500"));
    }));
    TestWait::settle(50);
    // The list shown before stays, and stays shown.
    QCOMPARE(ids(m_tab->otherTimeline()), shown);
    QCOMPARE(m_tab->listController(), m_tab->otherTimeline());

    // The next home refresh asks for them again, and the answer takes the
    // old list's place.
    m_service->setResponse("GET", kMentions,
                           FakeResponse::json(TestFixtures::read(QStringLiteral("home_timeline_bad_date.json"))));
    const MXListController *old = m_tab->otherTimeline();
    // A home refresh, not a mentions one, asks the mentions again.
    m_tab->updateTimeline();
    QVERIFY(TestWait::waitFor([&] { return m_service->requestsTo("GET", kMentions).size() == 3; }));
    // Asked from scratch, without since_id.
    QVERIFY(!m_service->requestsTo("GET", kMentions).last().query().hasQueryItem(QStringLiteral("since_id")));
    QVERIFY(TestWait::waitFor([&] { return m_tab->otherTimeline() != old; }));
    QCOMPARE(ids(m_tab->otherTimeline()), (QStringList{"5000000000000000001", "5000000000000000002", "5000000000000000003"}));
    QCOMPARE(m_tab->listController(), m_tab->otherTimeline());
    // Asked once: the refresh after does not ask again.
    m_tab->updateTimeline();
    TestWait::settle(100);
    // Still three: once the mentions answered well, the next home refresh left them alone.
    QCOMPARE(m_service->requestsTo("GET", kMentions).size(), 3);
}

void TestTwitterTab::actionNotices_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("notice");
    // Each row pairs a request type with the text logged, and shown on the desktop, when that
    // request succeeds; carol is the target and qt the query.
    QTest::newRow("follow") << 102 << "Now receiving updates for carol.";
    QTest::newRow("unfollow") << 103 << "No longer receiving updates for carol.";
    QTest::newRow("favourite") << 104 << "Tweet favorited.";
    QTest::newRow("delete") << 106 << "Tweet deleted.";
    QTest::newRow("saved search") << 110 << "Saved Search: qt.";
    QTest::newRow("repost") << 111 << "Retweeted: qt.";
}

void TestTwitterTab::actionNotices()
{
    QFETCH(int, type);
    QFETCH(QString, notice);
    m_hub->collectionController()->setTWSN(QStringLiteral("alice"));
    openTab(QStringLiteral("bob"), MXTwitterEngine::UserTimeline);
    QVERIFY(TestWait::waitFor([&] { return m_tab->mainTimeline()->count() == 3; }));
    // The growlAlerts setting turned on, so successes also go to the desktop.
    MXUserDefaults::standard()->setObject(QStringLiteral("growlAlerts"), 1);
    // The fake server records the notices the tab sends.
    FakeNotificationServer notifications;
    QVERIFY(notifications.isRegistered());
    // Busy first, so the test sees success clear it.
    m_tab->setIsProcessing(true);
    auto request = std::make_shared<MXTwitterRequest>();
    request->setType(type);
    request->setTargetID(QStringLiteral("carol"));
    request->setQuery(QStringLiteral("qt"));
    // Cleared, so the re-fetch after a delete is seen.
    m_service->clearRequests();
    m_tab->requestSucceeded(request);
    QVERIFY(!m_tab->isProcessing());
    const QString last = logLines().isEmpty() ? QString() : logLines().last();
    QVERIFY2(logLines().join(QLatin1Char('\n')).contains(notice), qPrintable(last));
    QVERIFY(!logLines().join(QLatin1Char('\n')).contains(QLatin1String("**Error")));
    if (type == MXTwitterTab::kDeleteRequest) {
        // The list is rebuilt and fetched again at once.
        QCOMPARE(m_tab->passes(), 0);
        QCOMPARE(m_tab->mainTimeline()->count(), 0);
        QVERIFY(TestWait::waitFor([&] { return !m_service->requestsTo("GET", kUserTimeline).isEmpty(); }));
    }
    // The saved-search row fetches the saved searches again.
    if (type == 110)
        QVERIFY(TestWait::waitFor([&] { return !m_service->requestsTo("GET", QStringLiteral("/1/saved_searches.json")).isEmpty(); }));
    // The same notice on the desktop.
    QVERIFY(TestWait::waitFor([&] { return !notifications.notices().isEmpty(); }));
    // The desktop notice's summary is the application's name; its body is the logged text.
    QCOMPARE(notifications.notices().first().summary, QStringLiteral("Murmex"));
    QCOMPARE(notifications.notices().first().body, notice);
}

void TestTwitterTab::batchReachesTheMinerAndTheNotices()
{
    MXUserDefaults::standard()->setObject(QStringLiteral("growlAlerts"), 1);
    FakeNotificationServer notifications;
    QVERIFY(notifications.isRegistered());
    m_hub->collectionController()->setTWSN(QStringLiteral("alice"));
    openTab(QStringLiteral("bob"), MXTwitterEngine::UserTimeline);
    // An alert waiting for the tab's next batch.
    m_hub->growlController()->newTweet(QStringLiteral("Queued before the batch"), QImage(), QStringLiteral("zed"));
    QVERIFY(TestWait::waitFor([&] { return m_tab->mainTimeline()->count() == 3; }));
    // The items fed the miner, oldest first; a second after the batch it
    // sorted them by poster.
    MXMinerController *miner = m_hub->minerController();
    // Each mentions row as name|data, in the node's order.
    const auto mentions = [miner] {
        QStringList rows;
        for (qsizetype i = 0; i < miner->mentionsNode()->count(); ++i) {
            const DataMinerEntry *entry = miner->mentionsNode()->objectAtIndex(i);
            rows << entry->objectForKey(QStringLiteral("name")).toString() + QLatin1Char('|')
                    + entry->objectForKey(QStringLiteral("data")).toString();
        }
        return rows;
    };
    // Sorted by poster: these two rows, in this order.
    QVERIFY(TestWait::waitFor([&] { return mentions() == QStringList{"Alice Liddell|@bob_smith", "Erin|@alice"}; }));
    QCOMPARE(miner->tagsNode()->objectAtIndex(0)->objectForKey(QStringLiteral("data")).toString(),
             QStringLiteral("#qt6"));
    QCOMPARE(miner->linksNode()->objectAtIndex(0)->objectForKey(QStringLiteral("data")).toUrl(),
             QUrl(QStringLiteral("http://example.com/a?b=")));
    // Five seconds after the batch the waiting alert goes out.
    QVERIFY(TestWait::waitFor([&] { return !notifications.notices().isEmpty(); }));
    QCOMPARE(notifications.notices().first().summary, QStringLiteral("zed"));
    QCOMPARE(notifications.notices().first().body, QStringLiteral("Queued before the batch"));
    // The queue is empty once the alert has gone out.
    QCOMPARE(m_hub->growlController()->queuedCount(), 0);
}

// QTEST_MAIN, not the appless one: the tabs build widgets and run on the event loop.
QTEST_MAIN(TestTwitterTab)
#include "tst_twittertab.moc"
