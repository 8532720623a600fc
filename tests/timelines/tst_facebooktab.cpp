/*
 * Tests the Facebook tab against FakeWebService: the FQL multiqueries it sends, how it turns
 * answers into rows with comments and pictures, and how it pages, refreshes, retries and reports
 * refused accounts, plus the comments tab. init builds a fresh TestHub, stores the news-feed
 * fixture in m_feed and installs serveFeed's handler. That handler answers any multiquery naming
 * "user_stream" with the feed and every other multiquery with "[]". streamRequests applies the
 * same test to recorded requests. sentQueries and wire let a test compare queries in their
 * percent-encoded wire form. Most tests open a tab with signInMainTab or openWall, wait for its
 * three rows, then swap the handler to bring about a failure.
 */
#include "controls/MXInsetTextField.h"
#include "core/MXCollectionController.h"
#include "core/MXImageController.h"
#include "core/MXLogController.h"
#include "core/MXMurmex.h"
#include "core/MXNetworkController.h"
#include "core/MXPreferencesController.h"
#include "net/MXEndpoints.h"
#include "net/MXFacebookEngine.h"
#include "net/MXURLEscaping.h"
#include "platform/MXMemoryKeychainStore.h"
#include "platform/MXNotificationCenter.h"
#include "platform/MXTimelineDelays.h"
#include "platform/MXURLRequest.h"
#include "platform/MXUserDefaults.h"
#include "support/FakeWebService.h"
#include "support/TestAnswers.h"
#include "support/TestFixtures.h"
#include "support/TestHub.h"
#include "support/TestWait.h"
#include "controls/MXNoticeBar.h"
#include "timelines/MXFacebookExpandItemTab.h"
#include "timelines/MXFacebookTab.h"
#include "timelines/MXImagesView.h"
#include "timelines/MXListChildController.h"
#include "timelines/MXListController.h"
#include "timelines/MXListExtraObjectController.h"
#include "timelines/MXListObjectController.h"
#include "timelines/MXTabContentView.h"
#include "window/MXNotificationsController.h"
#include "window/MXWindowController.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTest>

// Registers FakeResponse with the meta-type system so the data functions can carry it as a QFETCH
// column.
Q_DECLARE_METATYPE(FakeResponse)

namespace {

// Both the feed and the notification panel use this path, so handlers tell the two apart by the
// "queries" value (see serveFeed).
const QString kMultiQuery = QStringLiteral("/method/FQL.multiQuery");
const QString kComments = QStringLiteral("/method/stream.getComments");
const QString kEvents = QStringLiteral("/method/events.get");
// The user id stands between the token's first "-" and the next "%7C".
const QString kToken = QStringLiteral("123456789012345%7C2.AbCdEf-12345%7Cs3cr3t");
// Shared opening of every stream query. An expected query is built as {"user_stream":" + kColumns
// + the condition + LIMIT 30" + a tail.
const QString kColumns =
    QStringLiteral("SELECT post_id, actor_id, target_id, message, likes, attachment, created_time, comments FROM stream WHERE ");
// Tail of the main tab's multiquery. Its recipient_id 12345 is the user id that kToken holds.
const QString kMainTail = QStringLiteral(
    ", \"actor_info\":\"SELECT id, name, pic_square FROM profile WHERE id IN (SELECT actor_id, target_id FROM "
    "%23user_stream) OR id IN (SELECT fromid FROM comment WHERE post_id IN (SELECT post_id FROM %23user_stream))\", "
    "\"notifications\":\"SELECT notification_id, app_id, sender_id, href, title_text, body_text, created_time, is_unread "
    "FROM notification WHERE recipient_id=12345\", \"apps\":\" SELECT icon_url, app_id FROM application WHERE app_id IN "
    "(SELECT app_id FROM %23notifications)\"}");
// Tail of a wall tab's multiquery. 4242 is the owner id every openWall call in these tests uses.
const QString kWallTail = QStringLiteral(
    ", \"actor_info\":\"SELECT id, name, pic_square FROM profile WHERE id IN (SELECT actor_id, target_id FROM "
    "%23user_stream)\", \"self\":\"SELECT name, id FROM profile WHERE id=4242\", \"notes\":\"SELECT content, title, "
    "created_time, note_id FROM note WHERE note_id IN (SELECT note_id FROM note WHERE uid=4242 LIMIT 30)\"}");

// Object ids in list order. A null list gives an empty list, so waits can poll before the tab has
// made a list.
QStringList ids(const MXListController *list)
{
    QStringList out;
    if (list) {
        for (const MXListObjectController *item : list->controllerArray())
            out.append(item->objectID());
    }
    return out;
}

// The multiquery as the engine sent it: the "queries" value as written on
// the wire.
QByteArray sentQueries(const RecordedRequest &request)
{
    // The value stays percent-encoded, because it is cut from rawQuery. mid(8) skips the eight
    // characters of "queries=". A request without that pair gives an empty array.
    for (const QByteArray &pair : request.rawQuery.split('&')) {
        if (pair.startsWith("queries="))
            return pair.mid(8);
    }
    return QByteArray();
}

// Puts an expected query into the same encoded form the engine sends, so it can be compared byte
// for byte with sentQueries.
QByteArray wire(const QString &queries)
{
    return encodeURLLegally(queries).toLatin1();
}

} // namespace

// Data-driven tests take rows from their _data slot. The private helpers share m_world, m_service
// and m_hub, which init sets and cleanup clears.
class TestFacebookTab : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void memberValuesAreJsonEscaped();
    void userIDOfToken_data();
    void userIDOfToken();
    void birthdaysOfTodayAndMonth();
    void queriesSentExactly_data();
    void queriesSentExactly();
    void wallIdThatIsNotDigitsSendsNothing();
    void troubleAnswers_data();
    void troubleAnswers();
    void newsFeedBecomesRowsWithCommentsAndPictures();
    void badAnswersLeaveTheRows_data();
    void badAnswersLeaveTheRows();
    void oddMembersOfAPostLoadWithoutThem();
    void linksOfAPostsOwnText();
    void pictureStripOfAListNeverShown();
    void oneAnswerGivesAtMostAPage();
    void moreCommentsOpensTheCommentsTab();
    void commentsTabKeepsThePostOnAnErrorAnswer();
    void closedTabDoesNotRetry();
    void refusedAccountIsToldInTheTab_data();
    void refusedAccountIsToldInTheTab();
    void refusals_data();
    void refusals();
    void refusedAccountLogsOnlyItsNotice_data();
    void refusedAccountLogsOnlyItsNotice();
    void rebuildKeepsTheListUntilTheGoodAnswer_data();
    void rebuildKeepsTheListUntilTheGoodAnswer();
    void pageThatDoesNotComeLeavesTheHeaderOnTheShownPage_data();
    void pageThatDoesNotComeLeavesTheHeaderOnTheShownPage();
    void passingTroubleIsLoggedOncePerOutage();
    void mainTabRebuildsByRefreshRate_data();
    void mainTabRebuildsByRefreshRate();
    void refreshRunsEvery190SecondsTimesTheRate_data();
    void refreshRunsEvery190SecondsTimesTheRate();
    void lateAnswerOfTheFilterLeftIsDropped();
    void windowMakesTheSocialTabs();

private:
    MXFacebookTab *signInMainTab();
    MXFacebookTab *openWall(const QString &owner);
    QList<RecordedRequest> streamRequests() const;
    QStringList logLines() const { return m_hub->logController()->lines(); }
    // Replaces the multiquery handler. Later answers come from the new handler; requests already
    // recorded stay.
    void serveFeed(const QByteArray &answer);

    std::unique_ptr<TestHub> m_world;
    FakeWebService *m_service = nullptr;
    MXMurmex *m_hub = nullptr;
    std::unique_ptr<MXFacebookTab> m_tab;
    // The fixture feed with its picture addresses pointing at the fake service. Tests put it back
    // with serveFeed(m_feed) to end a failure.
    QByteArray m_feed;
};

void TestFacebookTab::initTestCase()
{
    // Silences keychain warnings once for the whole run.
    QLoggingCategory::setFilterRules(QStringLiteral("murmex.keychain.warning=false"));
}

void TestFacebookTab::init()
{
    // The tabs under test are the only ones: the window opens no main tabs.
    m_world = std::make_unique<TestHub>();
    // Each test gets a fresh TestHub, so handlers, recorded requests and log lines never carry
    // over.
    m_service = &m_world->service();
    m_hub = m_world->hub();
    // Turned on so posts fetch their pictures, which newsFeedBecomesRowsWithCommentsAndPictures
    // and pictureStripOfAListNeverShown wait for.
    MXUserDefaults::standard()->setObject(QStringLiteral("displayFBImages"), true);
    // The fixture writes addresses with the placeholder BASE. Replacing it makes every picture and
    // icon address go to the fake service.
    m_feed = TestFixtures::read(QStringLiteral("news_feed.json")).replace("BASE", m_service->baseUrl().toUtf8());
    serveFeed(m_feed);
    m_service->setResponse("GET", kEvents, FakeResponse::json("[]"));
    // Names starting with "l" (lake1, lake2) get blue 120x60 pictures. carol and erin get dark
    // green 48x48 ones.
    for (const char *name : {"lake1", "lake2", "carol", "erin"})
        m_service->setResponse("GET", QStringLiteral("/pictures/%1.png").arg(QLatin1String(name)),
                               FakeResponse::withBody("image/png", TestAnswers::png(name[0] == 'l' ? Qt::blue : Qt::darkGreen,
                                                                                       name[0] == 'l' ? QSize(120, 60) : QSize(48, 48))));
    m_service->setResponse("GET", QStringLiteral("/icons/photos.png"), FakeResponse::withBody("image/png", TestAnswers::png(Qt::red, QSize(16, 16))));
    // An in-memory keychain holding carol's token gives the preferences controller one Facebook
    // user, which the QVERIFY below requires.
    auto keyring = std::make_shared<MXMemoryKeychainStore>();
    m_hub->preferencesController()->setKeychainStore(keyring);
    m_hub->preferencesController()->addKeychainItem(QStringLiteral("carol"), kToken, QStringLiteral("Facebook"));
    m_hub->networkController()->facebookEngine()->setAccessToken(kToken);
    QVERIFY(!m_hub->preferencesController()->facebookUsers().isEmpty());
}

void TestFacebookTab::cleanup()
{
    // The tab is destroyed before m_world, while the hub it ran against still exists.
    m_tab.reset();
    m_hub = nullptr;
    m_service = nullptr;
    m_world.reset();
}

// Like the service: the feed for every stream query, the panel's answers for
// the others.
void TestFacebookTab::serveFeed(const QByteArray &answer)
{
    // The answer is captured by value, so the caller's buffer may go away.
    m_service->setHandler("GET", kMultiQuery, [answer](const RecordedRequest &request) {
        const QByteArray queries = sentQueries(request);
        if (queries.contains("user_stream"))
            return FakeResponse::json(answer);
        return FakeResponse::json("[]");
    });
}

MXFacebookTab *TestFacebookTab::signInMainTab()
{
    // Posting the user-changed notification after construction is what the main-tab tests rely on.
    // Afterwards selfID reads 12345, the id held in kToken.
    m_tab = std::make_unique<MXFacebookTab>(QString(), MXFacebookTab::kMainTabCode);
    MXNotificationCenter::defaultCenter()->post(QStringLiteral("Facebook user changed"));
    return m_tab.get();
}

MXFacebookTab *TestFacebookTab::openWall(const QString &owner)
{
    // Code 0 with the owner id as the query makes a wall tab. Any earlier tab held in m_tab is
    // destroyed.
    m_tab = std::make_unique<MXFacebookTab>(owner, 0);
    return m_tab.get();
}

// Only feed requests, filtered as serveFeed filters them. The panel's own multiqueries are left
// out of every count.
QList<RecordedRequest> TestFacebookTab::streamRequests() const
{
    QList<RecordedRequest> out;
    for (const RecordedRequest &r : m_service->requestsTo("GET", kMultiQuery)) {
        if (sentQueries(r).contains("user_stream"))
            out.append(r);
    }
    return out;
}

void TestFacebookTab::memberValuesAreJsonEscaped()
{
    // Both key and value are written as JSON strings. Quotes, backslashes and the newline are
    // escaped, so a"b becomes "a\"b".
    QCOMPARE(MXFacebookTab::member(QStringLiteral("a\"b"), QStringLiteral("x \"y\" \\ z\n")),
             QStringLiteral("\"a\\\"b\":\"x \\\"y\\\" \\\\ z\\n\""));
}

void TestFacebookTab::userIDOfToken_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("found");
    // Worked on kToken: the text after the first "-" is "12345%7Cs3cr3t", and cutting at "%7C"
    // leaves 12345.
    QTest::newRow("usual") << kToken << "12345" << true;
    // Only the first dash starts the id. In "x-678-9%7Cy" the id runs to the "%7C" and keeps the
    // inner dash: 678-9.
    QTest::newRow("later dashes stay") << "1%7C2.x-678-9%7Cy" << "678-9" << true;
    QTest::newRow("no dash") << "1%7C2.x%7Cy" << "" << false;
    QTest::newRow("no bar after the dash") << "1%7C2.x-678" << "" << false;
}

void TestFacebookTab::userIDOfToken()
{
    QFETCH(QString, token);
    QFETCH(QString, user);
    QFETCH(bool, found);
    const std::optional<QString> id = MXFacebookTab::userIDFromToken(token);
    QCOMPARE(id.has_value(), found);
    if (found)
        QCOMPARE(*id, user);
}

void TestFacebookTab::birthdaysOfTodayAndMonth()
{
    const QJsonArray rows = QJsonDocument::fromJson(R"([
        {"uid": 1, "birthday_date": "03/14/1980"}, {"uid": 2, "birthday_date": "03/02"},
        {"uid": 3, "birthday_date": null}, {"uid": 4, "birthday_date": "0"}, {"uid": 5, "birthday_date": "04/14"}])")
                                .array();
    // On 14 March 2011 only uid 1 (03/14/1980) is today. The month holds uids 1 and 2, in input
    // order. The null, "0" and April dates are left out.
    const MXFacebookTab::Birthdays found = MXFacebookTab::birthdays(rows, QDate(2011, 3, 14));
    QCOMPARE(found.today.size(), 1);
    QCOMPARE(found.today.at(0).toObject().value("uid").toInt(), 1);
    QCOMPARE(found.month.size(), 2);
    QCOMPARE(found.month.at(1).toObject().value("uid").toInt(), 2);
}

void TestFacebookTab::queriesSentExactly_data()
{
    QTest::addColumn<bool>("wall");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("expected");
    QTest::newRow("main tab, first page")
        << false << 0
        << "{\"user_stream\":\"" + kColumns
               + "source_id IN (SELECT target_id FROM connection WHERE source_id=12345) LIMIT 30\"" + kMainTail;
    QTest::newRow("wall tab, first page") << true << 0
                                          << "{\"user_stream\":\"" + kColumns + "source_id=4242 LIMIT 30\"" + kWallTail;
    // Forward from a page whose oldest post is 1299990000.
    QTest::newRow("main tab, later page")
        << false << 1
        << "{\"user_stream\":\"" + kColumns
               + "source_id IN (SELECT target_id FROM connection WHERE source_id=12345) AND created_time < 1299990000 "
                 "LIMIT 30\""
               + kMainTail;
    QTest::newRow("wall tab, later page")
        << true << 1 << "{\"user_stream\":\"" + kColumns + "source_id=4242 AND created_time < 1299990000 LIMIT 30\"" + kWallTail;
}

void TestFacebookTab::queriesSentExactly()
{
    QFETCH(bool, wall);
    QFETCH(int, pages);
    QFETCH(QString, expected);
    MXFacebookTab *tab = wall ? openWall(QStringLiteral("4242")) : signInMainTab();
    // The stream request is read only after the rows arrive, so the first page's answer has come
    // and its oldest post is known.
    QVERIFY(TestWait::waitFor([&] { return ids(tab->list()).size() == 3; }));
    if (pages > 0) {
        m_service->clearRequests();
        // Moving to page 2 asks for posts older than the oldest shown one, created_time <
        // 1299990000 in the expected rows.
        tab->contentView()->paginate(2);
        QCOMPARE(tab->contentView()->page(), 2);
        QVERIFY(TestWait::waitFor([&] { return !streamRequests().isEmpty(); }));
        QCOMPARE(QString::fromLatin1(sentQueries(streamRequests().first())), QString::fromLatin1(wire(expected)));
        return;
    }
    const RecordedRequest first = streamRequests().value(0);
    QCOMPARE(QString::fromLatin1(sentQueries(first)), QString::fromLatin1(wire(expected)));
    // The token goes as access_token and, once the query is decoded, equals kToken with its %7C
    // turned into "|".
    QCOMPARE(first.queryValue(QStringLiteral("access_token")), QUrl::fromPercentEncoding(kToken.toLatin1()));
    QCOMPARE(first.queryValue(QStringLiteral("format")), QStringLiteral("json"));
    // A list that holds posts asks only for newer ones, from its newest.
    m_service->clearRequests();
    tab->updateStream();
    QVERIFY(TestWait::waitFor([&] { return !streamRequests().isEmpty(); }));
    const QString since = QString::fromLatin1(sentQueries(streamRequests().first()));
    QVERIFY2(since.startsWith(QString::fromLatin1(wire(QStringLiteral("{\"user_stream\":\"") + kColumns))), qPrintable(since));
    // 2200000100 is the album's date, the newest post in the fixture. updateStream asks only past
    // it.
    QVERIFY2(since.contains(QString::fromLatin1(wire(QStringLiteral(" AND created_time > 2200000100 LIMIT 30\"")))),
             qPrintable(since));
}

void TestFacebookTab::wallIdThatIsNotDigitsSendsNothing()
{
    // The owner id holds characters other than digits. The tab must send no multiquery, stop
    // processing and log one line.
    MXFacebookTab *tab = openWall(QStringLiteral("42) OR 1=1 OR (uid=1"));
    TestWait::settle(100);
    QVERIFY(m_service->requestsTo("GET", kMultiQuery).isEmpty());
    QVERIFY(!tab->isProcessing());
    QCOMPARE(logLines().filter(QStringLiteral("is not a Facebook user id")).size(), 1);
}

void TestFacebookTab::troubleAnswers_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("retried");
    QTest::addColumn<QString>("line");
    // An expired token (190) is a refusal of the account instead.
    QTest::newRow("OAuth 2.0") << QByteArray(R"({"error_code":1,"error_msg":"OAuth 2.0 service briefly unavailable"})")
                               << true << "**Facebook server error - will retry request momentarily.";
    QTest::newRow("timed out") << QByteArray(R"({"error_code":2,"error_msg":"The request timed out"})") << true
                               << "**Facebook server error - will retry request momentarily.";
    QTest::newRow("other error") << QByteArray(R"({"error_code":606,"error_msg":"Not allowed"})") << false
                                 << "**Unknown Facebook error.";
}

void TestFacebookTab::troubleAnswers()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, retried);
    QFETCH(QString, line);
    serveFeed(answer);
    MXFacebookTab *tab = openWall(QStringLiteral("4242"));
    QVERIFY(TestWait::waitFor([&] { return streamRequests().size() == 1; }));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(TestWait::waitFor([&] { return logLines().filter(line).size() == 1; }));
    // The good feed is restored before the retry, so a retried request brings the three rows.
    serveFeed(m_feed);
    if (!retried) {
        TestWait::settle(300);
        QCOMPARE(streamRequests().size(), 1);
        // With no retry the tab stays processing and empty: nothing ends the wait.
        QVERIFY(tab->isProcessing());
        QVERIFY(ids(tab->list()).isEmpty());
        return;
    }
    // 15 s later (shortened a hundredfold), the very same request.
    QVERIFY(TestWait::waitFor([&] { return streamRequests().size() == 2; }));
    // The delay is shortened to 150 ms. The check asks for at least 120 ms.
    QVERIFY2(clock.elapsed() >= 120, qPrintable(QString::number(clock.elapsed())));
    // rawQuery is compared whole, so the retry repeats the original request, token and all.
    QCOMPARE(streamRequests().at(1).rawQuery, streamRequests().at(0).rawQuery);
    QVERIFY(TestWait::waitFor([&] { return ids(tab->list()).size() == 3; }));
    QVERIFY(!tab->isProcessing());
}

void TestFacebookTab::newsFeedBecomesRowsWithCommentsAndPictures()
{
    MXFacebookTab *tab = signInMainTab();
    // selfID and the collection controller's FBUID both come from kToken's 12345 once the
    // user-changed notification is posted.
    QCOMPARE(tab->selfID(), QStringLiteral("12345"));
    QCOMPARE(m_hub->collectionController()->FBUID(), QStringLiteral("12345"));
    QVERIFY(TestWait::waitFor([&] { return ids(tab->list()).size() == 3; }));
    // Oldest first; ids past 2^53 keep every digit.
    QCOMPARE(ids(tab->list()), (QStringList{"1002_10", "1001_20", "9007199254740993_30"}));
    const QList<MXListObjectController *> items = tab->list()->controllerArray();
    MXListObjectController *read = items.at(0);
    MXListObjectController *wallPost = items.at(1);
    MXListObjectController *album = items.at(2);
    QCOMPARE(read->name(), QStringLiteral("1002"));   // an author not met is named by id
    QCOMPARE(read->textContent().string(), QStringLiteral("A long read\nexample.org\nEverything about lakes"));
    QCOMPARE(wallPost->name(), QStringLiteral("Erin Stone (to Carol Lake)"));
    QCOMPARE(album->name(), QStringLiteral("Carol Lake"));
    QCOMPARE(album->userID(), QStringLiteral("9007199254740993"));
    QCOMPARE(album->textContent().string(), QStringLiteral("Pictures from the lake"));
    // A date past 2038 is read in full.
    QCOMPARE(album->itemDate().toSecsSinceEpoch(), qint64(2200000100));
    // The comments, the last one lowest, and the rest offered.
    const QList<MXListChildController *> comments = album->children();
    QCOMPARE(comments.size(), 2);
    QCOMPARE(comments.at(0)->name(), QStringLiteral("Erin Stone"));
    QCOMPARE(comments.at(1)->name(), QStringLiteral("Dan River"));
    QCOMPARE(comments.at(1)->userID(), QStringLiteral("9007199254740995"));
    QCOMPARE(comments.at(1)->date().toSecsSinceEpoch(), qint64(2200000200));
    // Until the list shows them, comment rows are data; their height is the
    // same before and after their widgets are made.
    QVERIFY(!comments.at(0)->view());
    // The height is taken from the data first, then again after loadView, and the two must match.
    // A row therefore keeps its height when its widgets are made.
    comments.at(0)->rowHeightForWidth(30.0f);
    const float dataHeight = comments.at(0)->rowHeight();
    comments.at(0)->loadView();
    QVERIFY(comments.at(0)->view());
    comments.at(0)->rowHeightForWidth(30.0f);
    QCOMPARE(comments.at(0)->rowHeight(), dataHeight);
    QVERIFY(album->extra());
    // "3" is the comments the post counts beyond the two it listed. The button words it as "Show 3
    // more comment(s)".
    QCOMPARE(album->extra()->myString(), QStringLiteral("3"));
    album->extra()->loadView();
    QCOMPARE(album->extra()->showButton()->text(), QStringLiteral("Show 3 more comment(s)"));
    QCOMPARE(wallPost->children().size(), 1);
    QVERIFY(!wallPost->extra());
    QVERIFY(!read->extra());
    // Both pictures arrive in the strip; the application's icon shows.
    QVERIFY(album->imagesView());
    QVERIFY(!read->imagesView());
    QVERIFY(TestWait::waitFor([&] { return album->imagesView()->images().size() == 2; }));
    // hideSpecial turns false once the application's icon has loaded, and indicatorImage then
    // holds it.
    QVERIFY(TestWait::waitFor([&] { return !album->hideSpecial(); }));
    QVERIFY(!album->indicatorImage().isNull());
    // Profiles for the items, rows for the panel.
    QCOMPARE(m_hub->collectionController()->profiles().value("9007199254740995").value("name").toString(),
             QStringLiteral("Dan River"));
    QVERIFY(TestWait::waitFor([&] { return m_hub->notificationsController()->notificationsArray().size() == 1; }));
    // iconStorage maps the application id to its icon address on the fake service.
    QCOMPARE(m_hub->notificationsController()->iconStorage().value("2309869772"),
             m_service->baseUrl() + QStringLiteral("/icons/photos.png"));
    // The panel's own queries go out with the panel as their reader.
    QVERIFY(TestWait::waitFor([&] {
        for (const RecordedRequest &r : m_service->requestsTo("GET", kMultiQuery)) {
            if (sentQueries(r).contains("mailbox"))
                return true;
        }
        return false;
    }));
    QVERIFY(TestWait::waitFor([&] { return !m_service->requestsTo("GET", kEvents).isEmpty(); }));
    // One unread for each of the three rows.
    QCOMPARE(tab->unreadCount(), 3);
}

void TestFacebookTab::badAnswersLeaveTheRows_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("line");
    QTest::newRow("error object") << QByteArray(R"({"error_code":100,"error_msg":"Invalid query"})")
                                  << "**Unknown Facebook error.";
    // The feed is cut off inside a string, so the JSON cannot be parsed at all.
    QTest::newRow("truncated") << QByteArray(R"([{"name":"user_stream","fql_result_set":[{"post_id":"9_)")
                               << "could not be read";
    QTest::newRow("not a list") << QByteArray(R"({"name":"user_stream"})") << "was not a list of result sets";
    QTest::newRow("set of the wrong type") << QByteArray(R"([{"name":"user_stream","fql_result_set":{"a":1}}])")
                                           << "result set(s) of a Facebook answer could not be read";
    // Each entry that is not an object counts as one unreadable post: three here.
    QTest::newRow("rows that are not posts") << QByteArray(R"([{"name":"user_stream","fql_result_set":[1,"x",null]}])")
                                             << "3 Facebook post(s) could not be read";
}

void TestFacebookTab::badAnswersLeaveTheRows()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, line);
    MXFacebookTab *tab = openWall(QStringLiteral("4242"));
    QVERIFY(TestWait::waitFor([&] { return ids(tab->list()).size() == 3; }));
    const QStringList before = ids(tab->list());
    const qsizetype commentsBefore = tab->list()->controllerArray().last()->children().size();
    // Counting log lines before the bad answer lets the test check that the answer adds exactly
    // one line.
    const qsizetype linesBefore = logLines().size();
    serveFeed(answer);
    m_service->clearRequests();
    tab->updateStream();
    QVERIFY(TestWait::waitFor([&] { return !streamRequests().isEmpty(); }));
    QVERIFY(TestWait::waitFor([&] { return logLines().size() > linesBefore; }));
    // The settle lets a possible second log line arrive before the count of one is checked.
    TestWait::settle(50);
    const QStringList added = logLines().mid(linesBefore);
    QCOMPARE(added.size(), 1);
    QVERIFY2(added.first().contains(line), qPrintable(added.first()));
    // Neither rows nor comments change, so a bad answer never clears what the tab shows.
    QCOMPARE(ids(tab->list()), before);
    QCOMPARE(tab->list()->controllerArray().last()->children().size(), commentsBefore);
}

void TestFacebookTab::oddMembersOfAPostLoadWithoutThem()
{
    // Post 1_1 has nulls and wrong types in most members. Post 1_2 has a string time, a numeric
    // name, a media member that is a string and a script href. Its comment list mixes one object
    // with a bare 5.
    serveFeed(R"J([{"name":"user_stream","fql_result_set":[
        {"post_id":"1_1","actor_id":"x","target_id":null,"message":null,"created_time":null,"attachment":null,
         "comments":{"count":"many","comment_list":{"a":1}}},
        {"post_id":"1_2","actor_id":12,"message":["a"],"created_time":"1300000000","attachment":{"name":7,
         "media":"nope","href":"javascript:alert(1)"},
         "comments":{"count":3,"comment_list":[{"fromid":null,"text":null,"time":"late"},5]}}]}])J");
    MXFacebookTab *tab = openWall(QStringLiteral("4242"));
    QVERIFY(TestWait::waitFor([&] { return ids(tab->list()).size() == 2; }));
    const QList<MXListObjectController *> items = tab->list()->controllerArray();
    // 1_2 lands first in the list and 1_1 second.
    MXListObjectController *second = items.at(0);
    MXListObjectController *first = items.at(1);
    QCOMPARE(first->objectID(), QStringLiteral("1_1"));
    QVERIFY(first->textContent().string().isEmpty());
    QVERIFY(first->children().isEmpty());
    QVERIFY(!first->extra());
    QCOMPARE(second->itemDate().toSecsSinceEpoch(), qint64(1300000000));
    // A name that is a number is shown as one; the script address is no link.
    QCOMPARE(second->textContent().string(), QStringLiteral("7"));
    for (const MXAttributedText::Run &run : second->textContent().runs())
        QVERIFY(run.anchorHref.isEmpty());
    QCOMPARE(second->children().size(), 1);
    QVERIFY(second->children().first()->name().isEmpty());
    QVERIFY(second->extra());
    // "1" is the count of 3 less the two listed entries. The bare 5 counts as listed even though
    // it gives no row.
    QCOMPARE(second->extra()->myString(), QStringLiteral("1"));
}

// Besides the attachment's link, every address written in the text is a
// link, "https://" as "http://"; mentions and tags are not.
void TestFacebookTab::linksOfAPostsOwnText()
{
    serveFeed(R"J([{"name":"user_stream","fql_result_set":[
        {"post_id":"1_1","actor_id":12,"created_time":"1300000000",
         "message":"Old http://a.example/x, new (https://b.example/y). @carl #lake"}]}])J");
    MXFacebookTab *tab = openWall(QStringLiteral("4242"));
    QVERIFY(TestWait::waitFor([&] { return ids(tab->list()).size() == 1; }));
    const MXAttributedText &text = tab->list()->controllerArray().first()->textContent();
    const QString plain = text.string();
    QCOMPARE(text.anchorAt(plain.indexOf(QLatin1String("a.example"))), QStringLiteral("http://a.example/x"));
    QCOMPARE(text.anchorAt(plain.indexOf(QLatin1String("b.example"))), QStringLiteral("https://b.example/y"));
    QVERIFY(text.anchorAt(plain.indexOf(QLatin1String(")."))).isEmpty());
    QVERIFY(text.anchorAt(plain.indexOf(QLatin1String("carl"))).isEmpty());
    QVERIFY(text.anchorAt(plain.indexOf(QLatin1String("lake"))).isEmpty());
}

// The tab is not in a window, so its list is never shown and the post has
// no row: its strip has not been framed and scales against its starting
// height of 75, whatever size a widget has by default.
void TestFacebookTab::pictureStripOfAListNeverShown()
{
    for (const char *name : {"lake1", "lake2"})
        m_service->setResponse("GET", QStringLiteral("/pictures/%1.png").arg(QLatin1String(name)),
                               FakeResponse::withBody("image/png", TestAnswers::png(Qt::blue, QSize(400, 300))));
    MXFacebookTab *tab = openWall(QStringLiteral("4242"));
    QVERIFY(TestWait::waitFor([&] { return ids(tab->list()).size() == 3; }));
    MXListObjectController *album = tab->list()->controllerArray().last();
    QVERIFY(!tab->list()->listView());
    QVERIFY(!album->view());
    MXImagesView *strip = album->imagesView();
    QVERIFY(strip);
    QVERIFY(TestWait::waitFor([&] { return strip->layout().size() == 2; }));
    for (const MXImagesView::Placed &placed : strip->layout())
        QCOMPARE(placed.image.size(), QSize(100, 75));
    // Each 400x300 picture is scaled to height 75, so 100 wide. The second one is keyed "1" and
    // starts at x 106: the first's 100 plus a gap of 6.
    QCOMPARE(strip->layout().value(QStringLiteral("1")).point, QPointF(106, 0));
    QCOMPARE(strip->maxHeight(), 75.0f);
    // The row made later holds the strip at that height.
    album->prepareView();
    album->setPositioning();
    // prepareView and setPositioning build the row afterwards. It must keep the strip at the 75 it
    // was laid out at.
    QCOMPARE(strip->height(), 75);
}

// However many rows an answer holds, a feed shows the newest page of them
// and a post the newest page of its comments; one line says how many more
// there were.
void TestFacebookTab::oneAnswerGivesAtMostAPage()
{
    QJsonArray posts;
    // Post n has id 1_(1000-n) and time 2200000000-n, so n = 0 is the newest, 1_1000. Only post 0
    // has comments, 260 of them, with times rising with c.
    for (int n = 0; n < 250; ++n) {
        QJsonArray comments;
        for (int c = 0; c < (n == 0 ? 260 : 0); ++c)
            comments.append(QJsonObject{{QStringLiteral("fromid"), 1001},
                                        {QStringLiteral("text"), QStringLiteral("c%1").arg(c)},
                                        {QStringLiteral("time"), qint64(2200000000) + c}});
        posts.append(QJsonObject{{QStringLiteral("post_id"), QStringLiteral("1_%1").arg(1000 - n)},
                                 {QStringLiteral("actor_id"), 1001},
                                 {QStringLiteral("message"), QStringLiteral("post %1").arg(n)},
                                 {QStringLiteral("created_time"), qint64(2200000000) - n},
                                 {QStringLiteral("comments"), QJsonObject{{QStringLiteral("count"), comments.size()},
                                                                          {QStringLiteral("comment_list"), comments}}}});
    }
    const QJsonArray sets{QJsonObject{{QStringLiteral("name"), QStringLiteral("user_stream")},
                                      {QStringLiteral("fql_result_set"), posts}}};
    serveFeed(QJsonDocument(sets).toJson(QJsonDocument::Compact));
    const qsizetype linesBefore = logLines().size();
    MXFacebookTab *tab = openWall(QStringLiteral("4242"));
    QVERIFY(TestWait::waitFor([&] { return ids(tab->list()).size() == 200; }));
    TestWait::settle(50);
    QCOMPARE(ids(tab->list()).size(), 200);
    // The newest 200, newest on top.
    QCOMPARE(ids(tab->list()).last(), QStringLiteral("1_1000"));
    // The newest 200 are n = 0 to 199, ids 1_1000 down to 1_801. The list is oldest first, so
    // 1_801 opens it.
    QCOMPARE(ids(tab->list()).first(), QStringLiteral("1_801"));
    MXListObjectController *newest = tab->list()->controllerArray().last();
    QCOMPARE(newest->children().size(), 200);
    // The last comment is the newest, and is kept.
    QCOMPARE(newest->children().first()->textContent().string(), QStringLiteral("c259"));
    const QStringList added = logLines().mid(linesBefore).filter(QStringLiteral("they are dropped"));
    // One line for the feed (250 less 200 = 50) and one for post 0's comments (260 less 200 = 60).
    QCOMPARE(added.size(), 2);
    QVERIFY2(added.at(0).contains(QLatin1String(" 50 more entries than the 200")), qPrintable(added.at(0)));
    QVERIFY2(added.at(1).contains(QLatin1String(" 60 more entries than the 200")), qPrintable(added.at(1)));
}

void TestFacebookTab::moreCommentsOpensTheCommentsTab()
{
    // Five comments with rising times. The first, "one", is by the author the fixture names Dan
    // River.
    const QByteArray nine = R"([
        {"fromid":9007199254740995,"text":"one","time":2200000201},{"fromid":1001,"text":"two","time":2200000202},
        {"fromid":1001,"text":"three","time":2200000203},{"fromid":1001,"text":"four","time":2200000204},
        {"fromid":1001,"text":"five","time":2200000205}])";
    m_service->setResponse("GET", kComments, FakeResponse::json(nine));
    MXFacebookTab *tab = openWall(QStringLiteral("4242"));
    QVERIFY(TestWait::waitFor([&] { return ids(tab->list()).size() == 3; }));
    MXListObjectController *album = tab->list()->controllerArray().last();
    QVERIFY(album->extra());
    album->extra()->loadView();
    const qsizetype tabsBefore = m_hub->mainController()->tabArray().size();
    // Clicking the extra row's button adds a MXFacebookExpandItemTab as the window's last tab. Its
    // query is the post id.
    QTest::mouseClick(album->extra()->showButton(), Qt::LeftButton);
    QCOMPARE(m_hub->mainController()->tabArray().size(), tabsBefore + 1);
    auto *comments = qobject_cast<MXFacebookExpandItemTab *>(m_hub->mainController()->tabArray().last());
    QVERIFY(comments);
    QCOMPARE(comments->query(), QStringLiteral("9007199254740993_30"));
    QCOMPARE(ids(comments->list()), QStringList{"9007199254740993_30"});
    MXListObjectController *post = comments->list()->itemAt(0);
    // Made again for the comments tab: it waits for all the comments.
    QVERIFY(post->children().isEmpty());
    QVERIFY(!post->extra());
    QVERIFY(TestWait::waitFor([&] { return post->children().size() == 5; }));
    const RecordedRequest asked = m_service->requestsTo("GET", kComments).value(0);
    QCOMPARE(asked.queryValue(QStringLiteral("post_id")), QStringLiteral("9007199254740993_30"));
    // In this tab the newest comment, "five", comes first and the oldest, Dan River's "one", last.
    QCOMPARE(post->children().first()->textContent().string(), QStringLiteral("five"));
    QCOMPARE(post->children().last()->name(), QStringLiteral("Dan River"));
    QVERIFY(!post->extra());
    QVERIFY(TestWait::waitFor([&] { return comments->contentView()->infoString() && comments->contentView()->infoString()->text() == QStringLiteral("Comments on 9007199254740993_30"); }));
    // The feed's own post keeps its two comments.
    QCOMPARE(album->children().size(), 2);
}

void TestFacebookTab::commentsTabKeepsThePostOnAnErrorAnswer()
{
    // The comments call answers with an error object. The tab logs it as an unknown error.
    m_service->setResponse("GET", kComments, FakeResponse::json(R"({"error_code":100,"error_msg":"bad post"})"));
    MXFacebookTab *tab = openWall(QStringLiteral("4242"));
    QVERIFY(TestWait::waitFor([&] { return ids(tab->list()).size() == 3; }));
    // Made on the stack and given the album post directly, so no window or button is involved.
    MXFacebookExpandItemTab comments(QStringLiteral("9007199254740993_30"), 0);
    comments.setExpandedItem(tab->list()->controllerArray().last());
    QVERIFY(TestWait::waitFor([&] { return logLines().filter(QStringLiteral("**Unknown Facebook error.")).size() == 1; }));
    // The post stays as the tab's only row, with no comments.
    QCOMPARE(ids(comments.list()), QStringList{"9007199254740993_30"});
    QVERIFY(comments.list()->itemAt(0)->children().isEmpty());
}

void TestFacebookTab::closedTabDoesNotRetry()
{
    serveFeed(R"({"error_code":190,"error_msg":"OAuth 2.0 token expired"})");
    MXFacebookTab *tab = openWall(QStringLiteral("4242"));
    QVERIFY(TestWait::waitFor([&] { return streamRequests().size() == 1; }));
    // The notice shows the refusal has been handled before the tab is closed.
    QVERIFY(TestWait::waitFor([&] { return !tab->contentView()->notice().isEmpty(); }));
    tab->close();
    // No further stream request is sent in the wait after close.
    TestWait::settle(400);
    QCOMPARE(streamRequests().size(), 1);
}

void TestFacebookTab::refusedAccountIsToldInTheTab_data()
{
    QTest::addColumn<FakeResponse>("answer");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<bool>("retried");
    // "refused" means the tab shows the notice. "retried" means the tab asks again by itself, 15 s
    // later, shortened. Only the method API's 190 with status 401 is both.
    QTest::newRow("401, method API")
        << FakeResponse::json(R"({"error_code":190,"error_msg":"Invalid OAuth 2.0 Access Token","request_args":[]})", 401)
        << true << true;
    QTest::newRow("401, Graph API")
        << FakeResponse::json(R"({"error":{"message":"Error validating access token: Session has expired.",)"
                              R"("type":"OAuthException","code":190}})",
                              401)
        << true << false;
    QTest::newRow("session no longer valid")
        << FakeResponse::json(R"({"error_code":102,"error_msg":"Session key invalid or no longer valid"})") << true
        << false;
    // Code 606 is no refusal: it gives the unknown-error line and an empty notice.
    QTest::newRow("other error") << FakeResponse::json(R"({"error_code":606,"error_msg":"Not allowed"})") << false
                                 << false;
}

// An expired or revoked token: the tab says so where the posts would be,
// and keeps asking as it always has.
void TestFacebookTab::refusedAccountIsToldInTheTab()
{
    QFETCH(FakeResponse, answer);
    QFETCH(bool, refused);
    QFETCH(bool, retried);
    m_service->setHandler("GET", kMultiQuery, [answer](const RecordedRequest &) { return answer; });
    // The notice names the account by the engine's username, carol here.
    m_hub->networkController()->facebookEngine()->setUsername(QStringLiteral("carol"));
    MXFacebookTab *tab = openWall(QStringLiteral("4242"));
    QVERIFY(TestWait::waitFor([&] { return streamRequests().size() == 1; }));
    const QString expected = QStringLiteral("Facebook refused the account carol: its sign-in has expired or was "
                                            "revoked. Sign in again in Preferences ▸ Accounts.");
    if (!refused) {
        QVERIFY(TestWait::waitFor([&] { return !logLines().filter(QStringLiteral("**Unknown Facebook error.")).isEmpty(); }));
        QCOMPARE(tab->contentView()->notice(), QString());
        return;
    }
    QVERIFY(TestWait::waitFor([&] { return tab->contentView()->notice() == expected; }));
    QVERIFY(!tab->contentView()->noticeBar()->isHidden());
    // The notice is logged once, after "**Error: ".
    QCOMPARE(logLines().filter(QStringLiteral("**Error: ") + expected).size(), 1);
    serveFeed(m_feed);
    if (retried) {
        // Asked again 15 s later (shortened), as ever.
        QVERIFY(TestWait::waitFor([&] { return streamRequests().size() >= 2; }));
    } else {
        // Without the tab's own retry, the test calls updateTimeline to fetch again.
        tab->updateTimeline();
    }
    QVERIFY(TestWait::waitFor([&] { return ids(tab->list()).size() == 3; }));
    // A good answer clears the notice and hides the bar.
    QCOMPARE(tab->contentView()->notice(), QString());
    QVERIFY(tab->contentView()->noticeBar()->isHidden());
}

namespace {

const QString kRefused = QStringLiteral("Facebook refused the account carol: its sign-in has expired or was revoked. "
                                        "Sign in again in Preferences ▸ Accounts.");
// A 401 with an empty body, which a refusal must still be told from.
const FakeResponse kEmpty401 = FakeResponse::json("", 401);
// The method API's expired token, asked again every 15 s.
const FakeResponse kExpired =
    FakeResponse::json(R"({"error_code":190,"error_msg":"Invalid OAuth 2.0 Access Token","request_args":[]})", 401);
const FakeResponse kGraphExpired = FakeResponse::json(
    R"({"error":{"message":"Error validating access token: Session has expired.","type":"OAuthException","code":190}})",
    401);

} // namespace

void TestFacebookTab::refusals_data()
{
    QTest::addColumn<bool>("wall");
    QTest::addColumn<bool>("goodNeighbours");   // the birthdays and the panel answer well
    QTest::addColumn<FakeResponse>("answer");
    // Three settings, each with the three refusals. The "good neighbours" rows let only the feed
    // fail, so the birthdays, messages and events answer normally.
    for (const char *tab : {"main tab", "wall tab", "main tab, good neighbours"}) {
        const bool wall = QByteArray(tab) == "wall tab";
        const bool neighbours = QByteArray(tab).contains("neighbours");
        QTest::addRow("%s, empty 401", tab) << wall << neighbours << kEmpty401;
        QTest::addRow("%s, 190", tab) << wall << neighbours << kExpired;
        QTest::addRow("%s, Graph 190", tab) << wall << neighbours << kGraphExpired;
    }
}

// Reload All while the service refuses the account's token: the tab says
// so in its own words once, keeps the posts it showed, stops its spinner and
// logs nothing that says otherwise; answers beside the feed leave the
// notice alone.
void TestFacebookTab::refusals()
{
    QFETCH(bool, wall);
    QFETCH(bool, goodNeighbours);
    QFETCH(FakeResponse, answer);
    m_hub->networkController()->facebookEngine()->setUsername(QStringLiteral("carol"));
    MXFacebookTab *tab = wall ? openWall(QStringLiteral("4242")) : signInMainTab();
    QVERIFY(TestWait::waitFor([&] { return ids(tab->list()).size() == 3; }));
    const MXListController *shown = tab->list();
    const QStringList shownIds = ids(shown);

    // Without good neighbours every multiquery is refused, panel ones included.
    m_service->setHandler("GET", kMultiQuery, [answer, goodNeighbours](const RecordedRequest &request) {
        if (sentQueries(request).contains("user_stream") || !goodNeighbours)
            return answer;
        // Birthdays and messages, after the feed's answer.
        return TestAnswers::stalled(FakeResponse::json(R"([{"name":"birthdays","fql_result_set":[]}])"), 100);
    });
    // Events answer normally or are refused alongside the feed.
    m_service->setResponse("GET", kEvents, goodNeighbours ? FakeResponse::json("[]") : answer);
    const qsizetype earlierLines = logLines().size();
    const qsizetype earlierRequests = m_service->requestCount();
    tab->forceReload();
    QVERIFY(TestWait::waitFor([&] { return tab->contentView()->notice() == kRefused; }));
    // Asked again and again where the service is asked again; the
    // neighbours have answered.
    QVERIFY(TestWait::waitFor([&] { return m_service->requestCount() >= earlierRequests + 3; }));
    TestWait::settle(500);

    QCOMPARE(tab->contentView()->notice(), kRefused);
    QVERIFY(!tab->contentView()->noticeBar()->isHidden());
    const QStringList lines = logLines().mid(earlierLines);
    QCOMPARE(lines.filter(QStringLiteral("**Error: ") + kRefused).size(), 1);
    // None of these words may appear: a refusal is no passing trouble and no unknown error.
    QVERIFY2(lines.filter(QStringLiteral("will retry")).isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
    QVERIFY2(lines.filter(QStringLiteral("experiencing problems")).isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
    QVERIFY2(lines.filter(QStringLiteral("**Unknown")).isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
    // Compared as addresses: a list let go of must not be read.
    QVERIFY(tab->list() == shown);
    QVERIFY(tab->listController() == shown);
    QCOMPARE(ids(shown), shownIds);
    // The refusal ends processing, so no spinner stays on.
    QVERIFY(!tab->isProcessing());
}

void TestFacebookTab::refusedAccountLogsOnlyItsNotice_data()
{
    QTest::addColumn<FakeResponse>("answer");
    QTest::newRow("empty 401") << kEmpty401;
    QTest::newRow("190") << kExpired;
    QTest::newRow("Graph 190") << kGraphExpired;
}

// Every call of a refused account is refused: the feed, the panel's messages
// and events. Refresh after refresh, the log holds the notice once and no
// line that says an answer could not be read.
void TestFacebookTab::refusedAccountLogsOnlyItsNotice()
{
    QFETCH(FakeResponse, answer);
    m_hub->networkController()->facebookEngine()->setUsername(QStringLiteral("carol"));
    m_service->setHandler("GET", kMultiQuery, [answer](const RecordedRequest &) { return answer; });
    // Events are refused too, so every call the account makes gets the same answer.
    m_service->setResponse("GET", kEvents, answer);
    MXFacebookTab *tab = signInMainTab();
    QVERIFY(TestWait::waitFor([&] { return tab->contentView()->notice() == kRefused; }));
    for (int refresh = 0; refresh < 3; ++refresh) {
        const qsizetype asked = m_service->requestsTo("GET", kMultiQuery).size();
        tab->forceReload();
        // The feed, the birthdays and, a little later, the messages.
        QVERIFY(TestWait::waitFor([&] { return m_service->requestsTo("GET", kMultiQuery).size() >= asked + 3; }));
    }
    // At least four events requests, matching the first load and the three reloads.
    QVERIFY(TestWait::waitFor([&] { return m_service->requestsTo("GET", kEvents).size() >= 4; }));
    TestWait::settle(300);

    const QStringList lines = logLines();
    // Over three reloads of refused answers the notice is logged once, and no refused body is
    // reported as unreadable.
    QCOMPARE(lines.filter(QStringLiteral("**Error: ") + kRefused).size(), 1);
    QVERIFY2(lines.filter(QStringLiteral("could not be read")).isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
    QCOMPARE(tab->contentView()->notice(), kRefused);
    QVERIFY(!tab->isProcessing());
}

void TestFacebookTab::rebuildKeepsTheListUntilTheGoodAnswer_data()
{
    QTest::addColumn<bool>("wall");
    QTest::addColumn<bool>("reloadAll");   // else the main tab's rebuild after so many refreshes
    QTest::addColumn<FakeResponse>("answer");
    QTest::newRow("Reload All, empty 401") << false << true << kEmpty401;
    QTest::newRow("Reload All, 190") << false << true << kExpired;
    QTest::newRow("periodic rebuild, empty 401") << false << false << kEmpty401;
    QTest::newRow("periodic rebuild, 190") << false << false << kExpired;
    QTest::newRow("wall, Reload All, empty 401") << true << true << kEmpty401;
    QTest::newRow("wall, Reload All, 190") << true << true << kExpired;
}

// A rebuilt list is asked for afresh; the posts shown stay until an answer
// takes their place.
void TestFacebookTab::rebuildKeepsTheListUntilTheGoodAnswer()
{
    QFETCH(bool, wall);
    QFETCH(bool, reloadAll);
    QFETCH(FakeResponse, answer);
    // Rate 1 makes kRebuildPasses the pass count at which the main tab rebuilds.
    MXUserDefaults::standard()->setObject(QStringLiteral("refreshRate"), 1);
    MXFacebookTab *tab = wall ? openWall(QStringLiteral("4242")) : signInMainTab();
    QVERIFY(TestWait::waitFor([&] { return ids(tab->list()).size() == 3; }));
    const MXListController *shown = tab->list();
    const QStringList shownIds = ids(shown);
    m_service->setHandler("GET", kMultiQuery, [answer](const RecordedRequest &) { return answer; });
    const qsizetype earlierStreams = streamRequests().size();
    if (reloadAll) {
        tab->forceReload();
    } else {
        // Setting the pass count to kRebuildPasses makes the next updateTimeline rebuild, without
        // running that many refreshes.
        tab->setPasses(MXFacebookTab::kRebuildPasses);
        tab->updateTimeline();
    }
    QVERIFY(TestWait::waitFor([&] { return !tab->contentView()->notice().isEmpty(); }));
    TestWait::settle(300);
    // The rebuild did send a fresh stream request, yet the refused answer left the old list in
    // place.
    QVERIFY(streamRequests().size() > earlierStreams);
    // Compared as addresses: a list let go of must not be read.
    QVERIFY(tab->list() == shown);
    QCOMPARE(ids(shown), shownIds);

    // Signed in again: the answer takes the old posts' place.
    const QByteArray one =
        R"([{"name":"user_stream","fql_result_set":[{"post_id":"1001_77","actor_id":1001,"target_id":null,)"
        R"("message":"only a status","created_time":1300000500,"likes":null,"attachment":null,"comments":null}]}])";
    serveFeed(one);
    // The next update gets the one-post answer. The tab then swaps in a new list holding only
    // 1001_77 and clears the notice.
    tab->updateTimeline();
    QVERIFY(TestWait::waitFor([&] { return tab->list() != shown; }));
    QCOMPARE(ids(tab->list()), QStringList{QStringLiteral("1001_77")});
    QCOMPARE(tab->listController(), tab->list());
    QCOMPARE(tab->contentView()->notice(), QString());
}

void TestFacebookTab::pageThatDoesNotComeLeavesTheHeaderOnTheShownPage_data()
{
    QTest::addColumn<bool>("wall");
    QTest::addColumn<FakeResponse>("answer");
    FakeResponse tooLarge = FakeResponse::json("[]");
    // The header claims one byte past MXURLRequest::kMaxBodyBytes, so the answer is dropped even
    // though its body is "[]".
    tooLarge.headers.append({QByteArray("Content-Length"), QByteArray::number(MXURLRequest::kMaxBodyBytes + 1)});
    for (const char *tab : {"main tab", "wall"}) {
        const bool wall = QByteArray(tab) == "wall";
        QTest::addRow("%s, empty 401", tab) << wall << kEmpty401;
        QTest::addRow("%s, 190", tab) << wall << kExpired;
        QTest::addRow("%s, Graph 190", tab) << wall << kGraphExpired;
        QTest::addRow("%s, dropped over the size bound", tab) << wall << tooLarge;
        // An HTML page where JSON is expected, which cannot be read.
        QTest::addRow("%s, unreadable", tab) << wall << FakeResponse::withBody("text/html", "<html>Bad gateway</html>");
    }
}

// The user pages forward while the service refuses the account or its
// answer is lost: the posts of the first page stay, and the header says
// so instead of "Page 2"; the next refresh asks for the first page.
void TestFacebookTab::pageThatDoesNotComeLeavesTheHeaderOnTheShownPage()
{
    QFETCH(bool, wall);
    QFETCH(FakeResponse, answer);
    MXFacebookTab *tab = wall ? openWall(QStringLiteral("4242")) : signInMainTab();
    QVERIFY(TestWait::waitFor([&] { return ids(tab->list()).size() == 3; }));
    const MXListController *shown = tab->list();
    const QStringList shownIds = ids(shown);
    m_service->setHandler("GET", kMultiQuery, [answer](const RecordedRequest &) { return answer; });
    const qsizetype asked = streamRequests().size();

    tab->contentView()->paginate(2);
    // The header changes to "Page 2" as soon as paging starts, before any answer.
    QCOMPARE(tab->contentView()->infoString()->text(), QStringLiteral("Page 2"));
    QVERIFY(TestWait::waitFor([&] { return streamRequests().size() > asked && !tab->isProcessing(); }));
    TestWait::settle(200);
    // Once the page fails, the view returns to page 1 and the header to "First Page", over the
    // posts still shown.
    QCOMPARE(tab->contentView()->page(), 1);
    QCOMPARE(tab->contentView()->infoString()->text(), QStringLiteral("First Page"));
    QVERIFY(tab->list() == shown);
    QCOMPARE(ids(tab->list()), shownIds);
    QVERIFY(!tab->isProcessing());

    // The account is let in again: the next refresh asks for the first page.
    serveFeed(m_feed);
    const qsizetype before = streamRequests().size();
    tab->updateTimeline();
    QVERIFY(TestWait::waitFor([&] { return streamRequests().size() > before && !tab->isProcessing(); }));
    // "created_time%20%3C" is the encoded " created_time <" of a later page's bound. Its absence
    // means page one is asked for.
    QVERIFY2(!sentQueries(streamRequests().last()).contains("created_time%20%3C"),
             sentQueries(streamRequests().last()).constData());
    QCOMPARE(tab->contentView()->infoString()->text(), QStringLiteral("First Page"));
}

// The service times out again and again: one line for the whole of it,
// and one more when it happens again after a good answer.
void TestFacebookTab::passingTroubleIsLoggedOncePerOutage()
{
    const QString line = QStringLiteral("**Facebook server error - will retry request momentarily.");
    serveFeed(R"({"error_code":2,"error_msg":"The request timed out"})");
    MXFacebookTab *tab = openWall(QStringLiteral("4242"));
    // Four or more timed-out requests, retried one after another, still give only one log line.
    QVERIFY(TestWait::waitFor([&] { return streamRequests().size() >= 4; }));
    QCOMPARE(logLines().filter(line).size(), 1);
    serveFeed(m_feed);
    // A good answer ends the outage, so the next timeout is logged again.
    QVERIFY(TestWait::waitFor([&] { return ids(tab->list()).size() == 3; }));
    serveFeed(R"({"error_code":2,"error_msg":"The request timed out"})");
    const qsizetype asked = streamRequests().size();
    tab->updateTimeline();
    QVERIFY(TestWait::waitFor([&] { return streamRequests().size() >= asked + 3; }));
    QCOMPARE(logLines().filter(line).size(), 2);
}

void TestFacebookTab::mainTabRebuildsByRefreshRate_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("rebuildAt");
    // With rate 1 the 21st update rebuilds. With rate 2 the 11th does. A rate of 0 behaves like 1.
    QTest::newRow("rate 1") << 1 << 21;
    QTest::newRow("rate 2") << 2 << 11;
    QTest::newRow("below 1 counts as 1") << 0 << 21;
}

void TestFacebookTab::mainTabRebuildsByRefreshRate()
{
    QFETCH(int, rate);
    QFETCH(int, rebuildAt);
    MXUserDefaults::standard()->setObject(QStringLiteral("refreshRate"), rate);
    MXFacebookTab *tab = signInMainTab();
    QVERIFY(TestWait::waitFor([&] { return ids(tab->list()).size() == 3; }));
    const MXListController *first = tab->list();
    for (int refresh = 1; refresh < rebuildAt; ++refresh) {
        tab->updateTimeline();
        // Each update before the rebuild raises passes by one and keeps the same list.
        QCOMPARE(tab->passes(), refresh);
        QCOMPARE(tab->list(), first);
    }
    m_service->clearRequests();
    tab->updateTimeline();
    // The rebuilding update resets passes to 0.
    QCOMPARE(tab->passes(), 0);
    // A fresh list asks for the first page again; the one shown stays until
    // its answer comes, and the panel is fed.
    QVERIFY(tab->freshList());
    QCOMPARE(tab->list(), first);
    QVERIFY(tab->freshList()->count() == 0);
    // The fresh list's query has no created_time bound, so it asks for the first page.
    QVERIFY(tab->streamQuery().endsWith(QStringLiteral("source_id=12345) LIMIT 30\"")));
    // The shown list stays until the fresh one's answer arrives, then the tab swaps it in.
    QVERIFY(TestWait::waitFor([&] { return tab->list() != first; }));
    QCOMPARE(ids(tab->list()).size(), 3);
    QCOMPARE(tab->listController(), tab->list());
    QVERIFY(TestWait::waitFor([&] { return !m_service->requestsTo("GET", kEvents).isEmpty(); }));
}

void TestFacebookTab::refreshRunsEvery190SecondsTimesTheRate_data()
{
    QTest::addColumn<bool>("wall");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("seconds");
    QTest::newRow("main tab") << false << 1 << 190;
    QTest::newRow("main tab, rate 3") << false << 3 << 570;
    QTest::newRow("main tab, rate 0 taken as 1") << false << 0 << 190;
    QTest::newRow("wall, rate 2") << true << 2 << 380;
}

void TestFacebookTab::refreshRunsEvery190SecondsTimesTheRate()
{
    QFETCH(bool, wall);
    QFETCH(int, rate);
    QFETCH(int, seconds);
    MXUserDefaults::standard()->setObject(QStringLiteral("refreshRate"), rate);
    // Scale 1.0 leaves the delays unshortened, so the interval can be compared in real seconds:
    // 190 times the rate, e.g. 3 gives 570 s.
    MXTimelineDelays::setScale(1.0);
    MXFacebookTab *tab = wall ? openWall(QStringLiteral("4242")) : signInMainTab();
    QVERIFY(tab->reloadTimer());
    QVERIFY(tab->reloadTimer()->isActive());
    QCOMPARE(tab->reloadTimer()->interval(), seconds * 1000);
}

void TestFacebookTab::lateAnswerOfTheFilterLeftIsDropped()
{
    // The news feed answers slowly; the status updates hold one post.
    const QByteArray statuses =
        R"([{"name":"user_stream","fql_result_set":[{"post_id":"1001_77","actor_id":1001,"target_id":null,)"
        R"("message":"only a status","created_time":1300000500,"likes":null,"attachment":null,"comments":null}]}])";
    // Feed queries that include that application id get the status post at once. Every other feed
    // query gets the feed 500 late.
    m_service->setHandler("GET", kMultiQuery, [this, statuses](const RecordedRequest &request) {
        const QByteArray queries = sentQueries(request);
        if (!queries.contains("user_stream"))
            return FakeResponse::json("[]");
        if (queries.contains("app_2915120374"))
            return FakeResponse::json(statuses);
        return TestAnswers::stalled(FakeResponse::json(m_feed), 500);
    });
    MXFacebookTab *tab = signInMainTab();
    QVERIFY(TestWait::waitFor([&] { return streamRequests().size() == 1; }));
    // "Status Updates" is picked while the news feed is still coming.
    tab->contentView()->setActive(MXFacebookTab::StatusUpdates);
    QVERIFY(TestWait::waitFor([&] { return ids(tab->list()).size() == 1; }));
    // The settle outlasts the stalled feed answer, so the list is checked after it has arrived.
    TestWait::settle(800);
    QCOMPARE(ids(tab->list()), QStringList{QStringLiteral("1001_77")});
    QCOMPARE(tab->listController(), tab->list());
    // Its newest time is the status's, not the late feed's.
    QVERIFY2(tab->streamQuery().contains(QLatin1String("AND created_time > 1300000500 ")), qPrintable(tab->streamQuery()));
    QVERIFY(!tab->isProcessing());
}

void TestFacebookTab::windowMakesTheSocialTabs()
{
    MXWindowController *window = m_hub->mainController();
    // A wall tab made by the window takes the owner id as selfID and is not the main tab.
    auto *wallTab = qobject_cast<MXFacebookTab *>(window->addNewTab(MXWindowController::WallTab, QStringLiteral("4242")));
    QVERIFY(wallTab);
    QCOMPARE(wallTab->selfID(), QStringLiteral("4242"));
    QVERIFY(!wallTab->mainTab());
    QVERIFY(TestWait::waitFor([&] { return ids(wallTab->list()).size() == 3; }));
    auto *mainTab = qobject_cast<MXFacebookTab *>(window->addNewTab(MXWindowController::FacebookMainTab, QString()));
    QVERIFY(mainTab);
    QVERIFY(mainTab->mainTab());
    // The window keeps the main tab as its facebookTab.
    QCOMPARE(window->facebookTab(), mainTab);
    // Once it knows who signed in, "Your Photos" are that user's albums.
    m_service->setResponse("GET", QStringLiteral("/12345/albums"), FakeResponse::json(R"({"data":[]})"));
    MXNotificationCenter::defaultCenter()->post(QStringLiteral("Facebook user changed"));
    QVERIFY(TestWait::waitFor([&] { return ids(mainTab->list()).size() == 3; }));
    // showFacebookAlbums asks for /12345/albums, the signed-in user's albums.
    m_hub->showFacebookAlbums();
    QVERIFY(TestWait::waitFor([&] { return !m_service->requestsTo("GET", QStringLiteral("/12345/albums")).isEmpty(); }));
    // The albums window opened here is closed so it does not stay open after the test.
    for (QWidget *shown : QApplication::topLevelWidgets()) {
        if (shown->windowTitle() == QLatin1String("Your Photos"))
            shown->close();
    }
}

QTEST_MAIN(TestFacebookTab)
#include "tst_facebooktab.moc"
