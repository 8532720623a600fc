// The exchange between two users against the fake service: both users'
// latest statuses fetched in turn, the replies to each other merged oldest
// first, and what happens when an answer is empty or fails.
#include "core/MXCollectionController.h"
#include "core/MXLogController.h"
#include "core/MXMurmex.h"
#include "core/MXNetworkController.h"
#include "net/MXEndpoints.h"
#include "net/MXTwitterEngine.h"
#include "platform/MXTimelineDelays.h"
#include "platform/MXUserDefaults.h"
#include "support/FakeWebService.h"
#include "support/TestHub.h"
#include "support/TestWait.h"
#include "timelines/MXListController.h"
#include "timelines/MXListObjectController.h"
#include "timelines/MXTabContentView.h"
#include "timelines/MXTwitterConversationTab.h"
#include "window/MXTabBarControl.h"
#include "window/MXWindowController.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QTest>

// Registers FakeResponse with the meta-type system so answersThatLeaveNothing_data can carry it as
// a QFETCH column.
Q_DECLARE_METATYPE(FakeResponse)

namespace {

// Both users' fetches go to this one path and differ only in their "id" query value, which byUser
// dispatches on.
const QString kStatuses = QStringLiteral("/1/statuses/user_timeline.json");

// Builds one status as the service sends it. status(16, "alice", "40", "bob") has text "alice at
// 40" and is created at 10:40:00 on the fixed day. in_reply_to_status_id is 1 in every status, so
// only the replied-to name and the time set each one apart.
QJsonObject status(qint64 id, const QString &author, const QString &minute, const QJsonValue &repliedTo)
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("text"), QStringLiteral("%1 at %2").arg(author, minute)},
        {QStringLiteral("created_at"), QStringLiteral("Tue Mar 02 10:%1:00 +0000 2021").arg(minute)},
        {QStringLiteral("in_reply_to_status_id"), 1},
        {QStringLiteral("in_reply_to_screen_name"), repliedTo},
        {QStringLiteral("user"), QJsonObject{{QStringLiteral("screen_name"), author}, {QStringLiteral("name"), author}}},
    };
}

// Serializes a list of statuses into a response body.
QByteArray json(const QJsonArray &array)
{
    return QJsonDocument(array).toJson();
}

// Answers by the "id" the request names.
FakeWebService::Handler byUser(const QHash<QString, FakeResponse> &answers)
{
    // The map is captured by value. An id not in it gets "[]", an empty list of statuses, so a
    // test names only the users who have statuses.
    return [answers](const RecordedRequest &request) {
        return answers.value(request.queryValue(QStringLiteral("id")), FakeResponse::json("[]"));
    };
}

// Plain text of each row in list order, so a whole timeline can be compared as one QStringList.
QStringList texts(const MXListController *list)
{
    QStringList out;
    for (const MXListObjectController *item : list->controllerArray())
        out.append(item->textContent().string());
    return out;
}

} // namespace

class TestConversationTab : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void repliesToEachOtherMergeOldestFirst();
    void answersThatLeaveNothing_data();
    void answersThatLeaveNothing();
    void timeOutIsTriedAgain();
    void otherFailureIsLoggedAndEndsTheWait();
    void queryWithoutSecondUserFetchesNothing();
    void reloadFetchesNothing();
    void conversationLinkOpensTheTab();

private:
    // Replaces m_tab with a tab for the given query and returns it. m_tab keeps ownership.
    MXTwitterConversationTab *open(const QString &query);

    // A fresh TestHub per test: the fake service, its recorded requests and the hub's log start
    // empty.
    std::unique_ptr<TestHub> m_world;
    FakeWebService *m_service = nullptr;
    MXMurmex *m_hub = nullptr;
    std::unique_ptr<MXTwitterConversationTab> m_tab;
};

void TestConversationTab::initTestCase()
{
    // Silences keychain and image warnings once for the run.
    QLoggingCategory::setFilterRules(QStringLiteral("murmex.keychain.warning=false\nmurmex.images.warning=false"));
}

void TestConversationTab::init()
{
    m_world = std::make_unique<TestHub>();
    m_service = &m_world->service();
    m_hub = m_world->hub();
    // The signed-in name is zed, on both the engine and the collection controller, a user outside
    // every conversation tested.
    m_hub->networkController()->twitterEngine()->setUsername(QStringLiteral("zed"));
    m_hub->collectionController()->setTWSN(QStringLiteral("zed"));
}

void TestConversationTab::cleanup()
{
    // The tab is destroyed first, while the hub it ran against still exists.
    m_tab.reset();
    m_world.reset();
    m_hub = nullptr;
    m_service = nullptr;
}

MXTwitterConversationTab *TestConversationTab::open(const QString &query)
{
    m_tab = std::make_unique<MXTwitterConversationTab>(query, 54);
    return m_tab.get();
}

void TestConversationTab::repliesToEachOtherMergeOldestFirst()
{
    // Alice's replies to bob are ids 16, 14 and 12. Id 15 (to carol) and id 13 (to no one) stay
    // out. Bob's replies to alice are 26 and 23. Id 25 names "Alice", so the match is
    // case-sensitive. By time: 10:10 twice (12, then 23), then 10:20, 10:30 and 10:40.
    m_service->setHandler(
        "GET", kStatuses,
        byUser({{QStringLiteral("alice"),
                 FakeResponse::json(json({status(16, "alice", "40", "bob"), status(15, "alice", "35", "carol"),
                                          status(14, "alice", "20", "bob"), status(13, "alice", "15", QJsonValue::Null),
                                          status(12, "alice", "10", "bob")}))},
                {QStringLiteral("bob"),
                 FakeResponse::json(json({status(26, "bob", "30", "alice"), status(25, "bob", "25", "Alice"),
                                          status(23, "bob", "10", "alice")}))}}));
    // The query is split at "/" into the first and second user.
    MXTwitterConversationTab *tab = open(QStringLiteral("alice/bob"));
    QCOMPARE(tab->firstUser(), QStringLiteral("alice"));
    QCOMPARE(tab->secondUser(), QStringLiteral("bob"));
    // It fetches at once and is busy until the merge.
    QVERIFY(tab->isProcessing());
    QTRY_VERIFY(!tab->isProcessing());
    const QList<RecordedRequest> sent = m_service->requestsTo("GET", kStatuses);
    // Two requests, the first user's before the second's, each asking for 200 statuses.
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.at(0).queryValue(QStringLiteral("id")), QStringLiteral("alice"));
    QCOMPARE(sent.at(1).queryValue(QStringLiteral("id")), QStringLiteral("bob"));
    QCOMPARE(sent.at(0).queryValue(QStringLiteral("count")), QStringLiteral("200"));
    // Oldest first; two replies of one second both stay, by id; a reply to
    // carol, one to "Alice" and one to nobody stay out.
    QTRY_COMPARE(texts(tab->mainTimeline()), (QStringList{"alice at 10", "bob at 10", "alice at 20", "bob at 30",
                                                          "alice at 40"}));
    // The tab's list controller is its main timeline.
    QCOMPARE(tab->listController(), tab->mainTimeline());
    QTRY_COMPARE(tab->contentView()->string(), QStringLiteral("Recent interaction between alice & bob"));
    // Fetched once: not logged as sent, no timer.
    TestWait::settle(60);
    // After the settle the count is still two: no further fetch happened.
    QCOMPARE(m_service->requestsTo("GET", kStatuses).size(), 2);
    QVERIFY(!m_hub->logController()->lines().join(QLatin1Char('\n')).contains(QLatin1String("Sent:")));
}

void TestConversationTab::answersThatLeaveNothing_data()
{
    QTest::addColumn<FakeResponse>("first");
    QTest::addColumn<FakeResponse>("second");
    QTest::newRow("nobody answered the other")
        << FakeResponse::json(json({status(1, "alice", "10", "carol")}))
        << FakeResponse::json(json({status(2, "bob", "11", QJsonValue::Null)}));
    QTest::newRow("the first user has no statuses") << FakeResponse::json("[]")
                                                    << FakeResponse::json(json({status(2, "bob", "11", "alice")}));
    QTest::newRow("an answer that is no list") << FakeResponse::json("{\"error\":\"Not authorized\"}")
                                               << FakeResponse::json("[]");
}

void TestConversationTab::answersThatLeaveNothing()
{
    QFETCH(FakeResponse, first);
    QFETCH(FakeResponse, second);
    // Alice and bob get the row's two answers.
    m_service->setHandler("GET", kStatuses, byUser({{QStringLiteral("alice"), first}, {QStringLiteral("bob"), second}}));
    MXTwitterConversationTab *tab = open(QStringLiteral("alice/bob"));
    QTRY_VERIFY(!tab->isProcessing());
    // The second user is asked all the same.
    QCOMPARE(m_service->requestsTo("GET", kStatuses).size(), 2);
    // Only the second row has bob reply to alice, so only it leaves one row, even though alice has
    // no statuses. The first row has no reply to the other user. The third gives alice an object
    // instead of a list.
    const bool bobAnswered = QTest::currentDataTag() == QByteArray("the first user has no statuses");
    QCOMPARE(tab->mainTimeline()->count(), bobAnswered ? 1 : 0);
}

void TestConversationTab::timeOutIsTriedAgain()
{
    // The queued 503 answers the first request, alice's, before the handler takes over. The tab
    // logs it as a time-out and retries.
    m_service->enqueueResponse("GET", kStatuses, FakeResponse::json("{}", 503));
    m_service->setHandler("GET", kStatuses,
                          byUser({{QStringLiteral("bob"), FakeResponse::json(json({status(2, "bob", "11", "alice")}))}}));
    MXTwitterConversationTab *tab = open(QStringLiteral("alice/bob"));
    QTRY_VERIFY(m_hub->logController()->lines().join(QLatin1Char('\n')).contains(QLatin1String("Connection timed out. Retrying..")));
    // The tab is still busy after the time-out line: the retry keeps it waiting.
    QVERIFY(tab->isProcessing());
    QTRY_VERIFY(!tab->isProcessing());
    const QList<RecordedRequest> sent = m_service->requestsTo("GET", kStatuses);
    // Three requests: alice's failed one, alice again, then bob. Alice's retry gets "[]", and
    // bob's one reply to alice gives the single row.
    QCOMPARE(sent.size(), 3);
    QCOMPARE(sent.at(1).queryValue(QStringLiteral("id")), QStringLiteral("alice"));
    QCOMPARE(tab->mainTimeline()->count(), 1);
}

void TestConversationTab::otherFailureIsLoggedAndEndsTheWait()
{
    // Every statuses call gets a 404.
    m_service->setResponse("GET", kStatuses, FakeResponse::json("{}", 404));
    MXTwitterConversationTab *tab = open(QStringLiteral("alice/bob"));
    QTRY_VERIFY(!tab->isProcessing());
    QVERIFY(m_hub->logController()->lines().last().contains(QLatin1String("**Error: ")));
    TestWait::settle(80);
    // A single request: bob is never asked and no retry follows.
    QCOMPARE(m_service->requestsTo("GET", kStatuses).size(), 1);
}

void TestConversationTab::queryWithoutSecondUserFetchesNothing()
{
    MXTwitterConversationTab *tab = open(QStringLiteral("alice"));
    // Busy is false straight after construction: a query without a second user starts no fetch.
    QVERIFY(!tab->isProcessing());
    TestWait::settle(50);
    // requestCount counts every path, so nothing at all was sent.
    QCOMPARE(m_service->requestCount(), 0);
    QVERIFY(m_hub->logController()->lines().join(QLatin1Char('\n')).contains(QLatin1String("**Error: ")));
}

void TestConversationTab::reloadFetchesNothing()
{
    m_service->setResponse("GET", kStatuses, FakeResponse::json("[]"));
    MXTwitterConversationTab *tab = open(QStringLiteral("alice/bob"));
    QTRY_VERIFY(!tab->isProcessing());
    tab->forceReload();
    TestWait::settle(50);
    // Still two requests after forceReload: reloading sends nothing.
    QCOMPARE(m_service->requestsTo("GET", kStatuses).size(), 2);
}

void TestConversationTab::conversationLinkOpensTheTab()
{
    // Only erin has an answer. Alice gets "[]", so the one row is erin's reply to alice.
    m_service->setHandler("GET", kStatuses,
                          byUser({{QStringLiteral("erin"), FakeResponse::json(json({status(2, "erin", "11", "alice")}))}}));
    MXWindowController *window = m_hub->mainController();
    // What a reply's line links to.
    window->linkClicked(QUrl(MXEndpoints::url(MXEndpoints::Web) + QStringLiteral("/convo/alice/erin")));
    // The link opens the new tab as the window's last.
    auto *tab = qobject_cast<MXTwitterConversationTab *>(window->tabArray().last());
    QVERIFY(tab);
    QCOMPARE(window->tabBar()->tabText(window->tabBar()->count() - 1), QStringLiteral("Interactions"));
    QVERIFY(!tab->icon().isNull());
    QTRY_COMPARE(tab->mainTimeline()->count(), 1);
    // Once shown in the window, the row gets its view made.
    QTRY_VERIFY(tab->mainTimeline()->itemAt(0)->view());
}

QTEST_MAIN(TestConversationTab)
#include "tst_conversationtab.moc"
