/*
 * Tests the desktop notifications that MXGrowlController sends, against a FakeNotificationServer
 * that records each notice it gets. Before each test, init makes a fresh server and a SettingsHub
 * with alerts on and an update frequency of one, with delays scaled down a thousandfold. Most
 * tests queue posts with newTweet, release them with showNew, wait until the server holds enough
 * notices and then compare titles, texts, pictures, hints and actions. Other tests drive the gate
 * directly through display and showBool, or call the static summaryText and the registration
 * accessors with no server involved.
 */
#include "core/MXGrowlController.h"
#include "core/MXMurmex.h"
#include "net/MXEndpoints.h"
#include "platform/MXDesktopNotifier.h"
#include "platform/MXPropertyList.h"
#include "platform/MXTimelineDelays.h"
#include "platform/MXUserDefaults.h"
#include "support/FakeNotificationServer.h"
#include "support/FullFilesystem.h"
#include "support/MessageCapture.h"
#include "support/SettingsHub.h"
#include "support/TestWait.h"
#include "window/MXWindowController.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QTest>

namespace {

// Titles and texts, in the order the server got them.
QStringList received(const FakeNotificationServer &server)
{
    // Joining each notice's title and text with " / " lets a whole notice be checked against one
    // string, such as "user1 / Post 1 of the batch".
    QStringList out;
    for (const FakeNotificationServer::Notice &notice : server.notices())
        out << notice.summary + QLatin1String(" / ") + notice.body;
    return out;
}

QImage avatar(QColor colour)
{
    // The 48 × 48 size is what noticesAndPictures expects the server to receive unchanged, and the
    // fill colour is read back from one of its pixels.
    QImage picture(48, 48, QImage::Format_ARGB32);
    picture.fill(colour);
    return picture;
}

} // namespace

class TestGrowlController : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void burstOfNewPosts_data();
    void burstOfNewPosts();
    void summaryListsOnlyUnreadFeeds_data();
    void summaryListsOnlyUnreadFeeds();
    void sameBeginningIsOneAlertPerBurst();
    void gateThrottlesBursts();
    void gateTickSavesTheSettings();
    void failedGateSaveIsLoggedOncePerOutage();
    void switchedOffShowsNothing();
    void noticesAndPictures();
    void textIsEscapedForMarkupServers_data();
    void textIsEscapedForMarkupServers();
    void hugePostsMakeShortNotices();
    void clickBringsTheWindowForward();
    void withoutServerTheProgramGoesOn();
    void registration();

private:
    // Goes through the hub on every call, so it always reaches the controller of the hub made by
    // the latest init.
    MXGrowlController *growl() const { return (*m_hub)->growlController(); }
    MXMurmex *hub() const { return m_hub->get(); }
    void queue(int count);

    // Declared before the hub, but cleanup resets the hub first, so the controller is gone before
    // its server is.
    std::unique_ptr<FakeNotificationServer> m_server;
    std::unique_ptr<SettingsHub> m_hub;
};

void TestGrowlController::initTestCase()
{
    // Keychain warnings are off for the whole run; withoutServerTheProgramGoesOn fails on any
    // captured message above info level.
    QLoggingCategory::setFilterRules(QStringLiteral("murmex.keychain.warning=false"));
}

void TestGrowlController::init()
{
    // Every host the program contacts is set to port 9 on the loopback address before the hub
    // exists.
    MXEndpoints::setAllHosts(QStringLiteral("http://127.0.0.1:9"));
    m_server = std::make_unique<FakeNotificationServer>();
    // Stops the test early when the fake server could not register.
    QVERIFY(m_server->isRegistered());
    // A minute of the gate becomes 60 ms; the summary's 1.5 s, 1.5 ms.
    m_hub = std::make_unique<SettingsHub>(
        QVariantMap{{QStringLiteral("growlAlerts"), 1}, {QStringLiteral("updateFrequency"), 1}}, 0.001);
}

void TestGrowlController::cleanup()
{
    m_hub.reset();
    m_server.reset();
}

void TestGrowlController::queue(int count)
{
    // Counting from 1 makes the text and user match the data rows: the third call queues "Post 3
    // of the batch" by "user3".
    for (int i = 1; i <= count; ++i)
        growl()->newTweet(QStringLiteral("Post %1 of the batch").arg(i), QImage(), QStringLiteral("user%1").arg(i));
}

void TestGrowlController::burstOfNewPosts_data()
{
    // Each row gives the number of posts queued before one showNew, and every notice the server
    // should get, in order; the summary uses the counts that burstOfNewPosts sets.
    QTest::addColumn<int>("posts");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("one") << 1 << QStringList{"user1 / Post 1 of the batch"};
    QTest::newRow("four, no summary")
        << 4
        << QStringList{"user1 / Post 1 of the batch", "user2 / Post 2 of the batch",
                       "user3 / Post 3 of the batch", "user4 / Post 4 of the batch"};
    // Four posts bring no summary and five do, so the summary begins at the fifth post.
    QTest::newRow("five, then the summary")
        << 5
        << QStringList{"user1 / Post 1 of the batch", "user2 / Post 2 of the batch",
                       "user3 / Post 3 of the batch", "user4 / Post 4 of the batch",
                       "user5 / Post 5 of the batch",
                       "Murmex / Total Unread -\n  Tweets: 3\n  FB Posts: 2"};
    // The queue keeps the newest six; the burst shows the oldest five of them.
    QTest::newRow("seven: the first and the last left out")
        << 7
        << QStringList{"user2 / Post 2 of the batch", "user3 / Post 3 of the batch",
                       "user4 / Post 4 of the batch", "user5 / Post 5 of the batch",
                       "user6 / Post 6 of the batch",
                       "Murmex / Total Unread -\n  Tweets: 3\n  FB Posts: 2"};
}

void TestGrowlController::burstOfNewPosts()
{
    QFETCH(int, posts);
    QFETCH(QStringList, shown);
    // The counts are set before showNew because the summary is built from them; with no direct
    // messages, the summary has no "Messages" line.
    hub()->setTwCount(3);
    hub()->setDmCount(0);
    hub()->setFbCount(2);
    queue(posts);
    growl()->showNew();
    // The queue is empty right after showNew, even in the seven-post row, where two posts are
    // never shown.
    QCOMPARE(growl()->queuedCount(), 0);
    // The wait stops at the expected count, and the 50 ms settle lets any extra notice arrive so
    // that the comparison would catch it.
    QVERIFY(TestWait::waitFor([&] { return m_server->notices().size() >= shown.size(); }));
    TestWait::settle(50);
    QCOMPARE(received(*m_server), shown);
    for (const FakeNotificationServer::Notice &notice : m_server->notices()) {
        QCOMPARE(notice.appName, QStringLiteral("Murmex"));
        // In the desktop notifications specification, an expiry of -1 leaves the timeout to the
        // server, and urgency 1 is normal.
        QCOMPARE(notice.expireTimeout, -1);
        QCOMPARE(notice.hints.value(QStringLiteral("urgency")).toInt(), 1);
    }
}

void TestGrowlController::summaryListsOnlyUnreadFeeds_data()
{
    // The rows show that only non-zero counts get a line; the expected text ends in a newline
    // exactly when the FB count is zero.
    QTest::addColumn<int>("tw");
    QTest::addColumn<int>("dm");
    QTest::addColumn<int>("fb");
    QTest::addColumn<QString>("summary");
    QTest::newRow("posts and statuses") << 3 << 0 << 2 << "Total Unread -\n  Tweets: 3\n  FB Posts: 2";
    QTest::newRow("all three") << 1 << 4 << 9 << "Total Unread -\n  Tweets: 1\n  Messages: 4\n  FB Posts: 9";
    QTest::newRow("messages only") << 0 << 2 << 0 << "Total Unread -\n  Messages: 2\n";
    QTest::newRow("nothing unread") << 0 << 0 << 0 << "Total Unread -\n";
}

void TestGrowlController::summaryListsOnlyUnreadFeeds()
{
    QFETCH(int, tw);
    QFETCH(int, dm);
    QFETCH(int, fb);
    QFETCH(QString, summary);
    // summaryText is static, so this check needs no server and queues nothing.
    QCOMPARE(MXGrowlController::summaryText(tw, dm, fb), summary);
}

void TestGrowlController::sameBeginningIsOneAlertPerBurst()
{
    // Two posts beginning "Breaking: the " and one with empty text, from three users.
    growl()->newTweet(QStringLiteral("Breaking: the first report"), QImage(), QStringLiteral("ann"));
    growl()->newTweet(QStringLiteral("Breaking: the second report"), QImage(), QStringLiteral("bob"));
    growl()->newTweet(QString(), QImage(), QStringLiteral("cat"));
    // Only ann's post stays in the queue: bob's begins the same way, and cat's has no text.
    QCOMPARE(growl()->queuedCount(), 1);
    growl()->showNew();
    QVERIFY(TestWait::waitFor([&] { return m_server->notices().size() == 1; }));
    // The earlier of the two similar posts is the one shown.
    QCOMPARE(received(*m_server), QStringList{"ann / Breaking: the first report"});
    // After the burst the same beginning counts again.
    growl()->newTweet(QStringLiteral("Breaking: the second report"), QImage(), QStringLiteral("bob"));
    // The count is one, not zero, because showNew left the queue empty.
    QCOMPARE(growl()->queuedCount(), 1);
}

void TestGrowlController::gateThrottlesBursts()
{
    queue(2);
    growl()->showNew();
    // The burst closes the gate at once and stamps lastGrowled; the five-second bound only allows
    // for a slow machine.
    QVERIFY(!growl()->showBool());
    const QDateTime burst = growl()->lastGrowled();
    QVERIFY(burst.secsTo(QDateTime::currentDateTimeUtc()) < 5);
    // A second batch before the gate opens again is dropped, not kept.
    growl()->newTweet(QStringLiteral("Too soon to be shown"), QImage(), QStringLiteral("dan"));
    // dan's post arrives while the gate is closed; the queue is emptied anyway, and only the two
    // earlier notices reach the server.
    growl()->showNew();
    QCOMPARE(growl()->queuedCount(), 0);
    QVERIFY(TestWait::waitFor([&] { return m_server->notices().size() == 2; }));
    // One "updateFrequency" minute later (60 ms here) the gate is open.
    QVERIFY(TestWait::waitFor([&] { return growl()->showBool(); }, 2000));
    // The gate is open again, so this single post is shown.
    growl()->newTweet(QStringLiteral("After the tick"), QImage(), QStringLiteral("eve"));
    growl()->showNew();
    QVERIFY(TestWait::waitFor([&] { return m_server->notices().size() == 3; }));
    // The settle lets a late notice from dan arrive; the list then proves that no such notice
    // came.
    TestWait::settle(20);
    QCOMPARE(received(*m_server), (QStringList{"user1 / Post 1 of the batch",
                                               "user2 / Post 2 of the batch", "eve / After the tick"}));
}

void TestGrowlController::gateTickSavesTheSettings()
{
    MXUserDefaults *defaults = MXUserDefaults::standard();
    defaults->setObject(QStringLiteral("unsavedUntilTheTick"), 42);
    // display stands for one tick of the gate. Reading the defaults file back shows that the tick
    // wrote the value 42 to disk.
    growl()->display();
    const auto stored = MXPropertyList::readFile(defaults->filePath());
    QVERIFY2(stored.ok(), qPrintable(stored.error));
    QCOMPARE(stored.value.toMap().value(QStringLiteral("unsavedUntilTheTick")).toInt(), 42);
    // The same tick reopens the gate.
    QVERIFY(growl()->showBool());
}

// A full disk fails the gate's save at every tick for as long as it lasts:
// the system log hears of it once per outage, not once a minute.
void TestGrowlController::failedGateSaveIsLoggedOncePerOutage()
{
    // The closure counts only lines with exactly this text in the murmex.growl category.
    MessageCapture capture;
    auto logged = [&capture] {
        return capture.texts(QStringLiteral("murmex.growl")).count(QStringLiteral("Error saving user defaults."));
    };
    MXUserDefaults *defaults = MXUserDefaults::standard();
    const QString folder = QFileInfo(defaults->filePath()).absolutePath();
    // A tmpfs mount is used where the machine allows one; otherwise a size limit fills the folder
    // that holds the defaults file.
    const auto kind = FullFilesystem::canMount() ? FullFilesystem::Tmpfs : FullFilesystem::SizeLimit;
    // Two outages in a row: the count should reach 1 after the first and 2 after the second,
    // however many ticks failed within each.
    for (int outage = 1; outage <= 2; ++outage) {
        {
            const FullFilesystem full(kind, {folder});
            QVERIFY2(full.isValid(), qPrintable(full.error()));
            // Five ticks, each after a changed value, so each one tries to save and fails.
            for (int tick = 0; tick < 5; ++tick) {
                defaults->setObject(QStringLiteral("unsavedUntilTheTick"), tick);
                growl()->display();
            }
            // Five failed saves produce one line for this outage.
            QCOMPARE(logged(), outage);
        }
        // Room again: the next tick saves, and the outage is over.
        growl()->display();
        // full went out of scope at the end of the block, so the folder has room and this tick's
        // save succeeds; the outage ends without another line.
        QVERIFY(!defaults->isSaveFailing());
        QCOMPARE(logged(), outage);
    }
}

void TestGrowlController::switchedOffShowsNothing()
{
    // Alerts are switched off through the defaults while the hub is running.
    MXUserDefaults::standard()->setObject(QStringLiteral("growlAlerts"), 0);
    queue(3);
    growl()->showNew();
    growl()->newSticky(QStringLiteral("Tweet favorited."));
    growl()->newGrowl(QStringLiteral("Bookmark added"));
    // A burst, a sticky notice and a plain notice all leave nothing queued.
    QCOMPARE(growl()->queuedCount(), 0);
    // The gate stayed open, but what was queued is gone.
    QVERIFY(growl()->showBool());
    // Turning alerts back on and releasing again brings nothing, even after 100 ms: what was
    // dropped while alerts were off stays dropped.
    MXUserDefaults::standard()->setObject(QStringLiteral("growlAlerts"), 1);
    growl()->showNew();
    TestWait::settle(100);
    QVERIFY(m_server->notices().isEmpty());
}

void TestGrowlController::noticesAndPictures()
{
    // A post with a 48 × 48 picture, one with none, and one with a 400 × 200 picture.
    growl()->newTweet(QStringLiteral("With a face"), avatar(Qt::red), QStringLiteral("ann"));
    growl()->newTweet(QStringLiteral("Without one"), QImage(), QStringLiteral("bob"));
    growl()->newTweet(QStringLiteral("A large face"), avatar(Qt::blue).scaled(400, 200), QStringLiteral("cat"));
    growl()->showNew();
    // The sticky notice follows the burst, so it is the fourth notice received.
    growl()->newSticky(QStringLiteral("Tweet favorited."));
    QVERIFY(TestWait::waitFor([&] { return m_server->notices().size() == 4; }));
    const QList<FakeNotificationServer::Notice> notices = m_server->notices();
    // A picture is sent as image data at its own size and colour, with no image-path hint.
    QCOMPARE(notices.at(0).image.size(), QSize(48, 48));
    QCOMPARE(QColor(notices.at(0).image.pixel(10, 10)), QColor(Qt::red));
    QVERIFY(!notices.at(0).hints.contains(QStringLiteral("image-path")));
    QVERIFY(notices.at(1).image.isNull());
    // A post without a picture names the "avatar-default" icon instead.
    QCOMPARE(notices.at(1).hints.value(QStringLiteral("image-path")).toString(), QStringLiteral("avatar-default"));
    // 400 × 200 becomes 128 × 64: the longer side is brought to 128 and the 2:1 ratio is kept.
    QCOMPARE(notices.at(2).image.size(), QSize(128, 64));
    // A notice: the application's name, the text, no picture, not sticky.
    QCOMPARE(notices.at(3).summary, QStringLiteral("Murmex"));
    // The title is the application's name, unlike a post, whose title is its user.
    QCOMPARE(notices.at(3).body, QStringLiteral("Tweet favorited."));
    QVERIFY(notices.at(3).image.isNull() && !notices.at(3).hints.contains(QStringLiteral("image-path")));
    QCOMPARE(notices.at(3).expireTimeout, -1);
    // "default" is the action the specification invokes when a notice is clicked, with "Show" as
    // its label.
    QCOMPARE(notices.at(3).actions, (QStringList{"default", "Show"}));
}

void TestGrowlController::textIsEscapedForMarkupServers_data()
{
    QTest::addColumn<QStringList>("capabilities");
    QTest::addColumn<QString>("body");
    // The same text for both rows: a plain server gets it unchanged, while a server that reports
    // body-markup gets &, < and > escaped.
    QTest::newRow("plain server") << QStringList{"body"} << "Tom & Jerry <b>live</b> > all";
    QTest::newRow("markup server") << QStringList{"body", "body-markup"}
                                   << "Tom &amp; Jerry &lt;b&gt;live&lt;/b&gt; &gt; all";
}

void TestGrowlController::textIsEscapedForMarkupServers()
{
    QFETCH(QStringList, capabilities);
    QFETCH(QString, body);
    m_server->setCapabilities(capabilities);
    // The user "A & B" becomes the title.
    growl()->newTweet(QStringLiteral("Tom & Jerry <b>live</b> > all"), QImage(), QStringLiteral("A & B"));
    growl()->showNew();
    QVERIFY(TestWait::waitFor([&] { return m_server->notices().size() == 1; }));
    QCOMPARE(m_server->notices().first().body, body);
    // The title is never read as markup.
    QCOMPARE(m_server->notices().first().summary, QStringLiteral("A & B"));
    // Posts carry no actions, unlike the sticky notice in noticesAndPictures.
    QVERIFY(m_server->notices().first().actions.isEmpty());
}

void TestGrowlController::hugePostsMakeShortNotices()
{
    // A megabyte of text, its cut falling inside a surrogate pair.
    const QString face = QStringLiteral("\U0001F600");
    // 999 'a's, the emoji as two UTF-16 units at positions 999 and 1000, then a million 'b's; the
    // title is 5000 'n's.
    const QString text = QString(999, QLatin1Char('a')) + face + QString(1'000'000, QLatin1Char('b'));
    growl()->newTweet(text, QImage(), QString(5000, QLatin1Char('n')));
    growl()->showNew();
    QVERIFY(TestWait::waitFor([&] { return m_server->notices().size() == 1; }));
    const FakeNotificationServer::Notice notice = m_server->notices().first();
    // A cut at 1000 units would keep half of the emoji, so the body stops at 999 units and ends
    // with an ellipsis.
    QCOMPARE(notice.body, QString(999, QLatin1Char('a')) + QStringLiteral("…"));
    // The title is cut at 1000 units, then the ellipsis is added.
    QCOMPARE(notice.summary, QString(1000, QLatin1Char('n')) + QStringLiteral("…"));
}

void TestGrowlController::clickBringsTheWindowForward()
{
    // Another window is made active first, so that activation of the main window can be observed.
    QMainWindow *window = hub()->mainController()->window();
    auto *other = new QWidget;
    other->show();
    other->activateWindow();
    QVERIFY(TestWait::waitFor([&] { return other->isActiveWindow(); }));
    growl()->newGrowl(QStringLiteral("Click me"));
    QVERIFY(TestWait::waitFor([&] { return m_server->notices().size() == 1; }));
    // Someone else's notice: nothing happens.
    m_server->click(m_server->notices().first().id + 100);
    // After a click on an unknown id and a 50 ms settle, the other window still has focus.
    TestWait::settle(50);
    QVERIFY(other->isActiveWindow());
    // A click on the notice's own id brings the program's main window forward.
    m_server->click(m_server->notices().first().id);
    QVERIFY(TestWait::waitFor([&] { return window->isActiveWindow(); }));
    // other has no parent, so the test deletes it itself.
    delete other;
}

void TestGrowlController::withoutServerTheProgramGoesOn()
{
    // The server is gone before anything is sent.
    m_server.reset();
    MessageCapture messages;
    growl()->newTweet(QStringLiteral("Nobody listens"), QImage(), QStringLiteral("ann"));
    growl()->showNew();
    growl()->newSticky(QStringLiteral("Still nobody"));
    // Waits for the first line in the notifications category, then gives the other two calls time
    // to log.
    QVERIFY(TestWait::waitFor([&] { return !messages.texts(QStringLiteral("murmex.notifications")).isEmpty(); }));
    TestWait::settle(100);
    // One calm line, no warning.
    QCOMPARE(messages.texts(QStringLiteral("murmex.notifications")).size(), 1);
    // Every captured message is checked, in any category, not only the notifications one.
    for (const MessageCapture::Message &message : messages.messages())
        QVERIFY2(message.type == QtInfoMsg || message.type == QtDebugMsg, qPrintable(message.text));
    // A server that appears later gets the next notices.
    m_server = std::make_unique<FakeNotificationServer>();
    QVERIFY(m_server->isRegistered());
    // The condition itself sends a new notice on each try and settles for 20 ms, so the wait goes
    // on until the controller reaches the new server.
    QVERIFY(TestWait::waitFor([&] {
        growl()->newGrowl(QStringLiteral("Hello again"));
        TestWait::settle(20);
        return !m_server->notices().isEmpty();
    }));
    // The first notice the new server gets is a new one; nothing sent while no server listened
    // comes first.
    QCOMPARE(m_server->notices().first().body, QStringLiteral("Hello again"));
}

void TestGrowlController::registration()
{
    // The registration record names one notification type, both as the full list and as the
    // default list.
    const QVariantMap record = growl()->registrationDictionaryForGrowl();
    QCOMPARE(record.value(QStringLiteral("ApplicationName")).toString(), QStringLiteral("Murmex"));
    QCOMPARE(record.value(QStringLiteral("AllNotifications")).toStringList(), QStringList{"MurmexNotification"});
    QCOMPARE(record.value(QStringLiteral("DefaultNotifications")).toStringList(), QStringList{"MurmexNotification"});
    QCOMPARE(growl()->applicationNameForGrowl(), QStringLiteral("Murmex"));
}

// Including the .moc file is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestGrowlController)
#include "tst_growlcontroller.moc"
