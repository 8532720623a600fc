// What a post does when the user acts on its row, against the fake service:
// read and unread against the hub's read dates (kept across restarts), the
// unread marker, the desktop alert of a new post, reply, message, repost,
// favourite, follow and like with their requests and notices, the actions
// menu, the keys, double clicks, hover, links and the filter's highlight.
#include "controls/MXAnimatedButton.h"
#include "controls/MXTextFieldCell.h"
#include "core/MXCollectionController.h"
#include "core/MXGrowlController.h"
#include "core/MXLogController.h"
#include "core/MXMurmex.h"
#include "core/MXNetworkController.h"
#include "core/MXTheme.h"
#include "net/MXEndpoints.h"
#include "net/MXFacebookEngine.h"
#include "net/MXTwitterEngine.h"
#include "platform/MXModifierKeys.h"
#include "platform/MXNotificationCenter.h"
#include "platform/MXTimelineDelays.h"
#include "platform/MXUserDefaults.h"
#include "support/FakeWebService.h"
#include "support/TestFixtures.h"
#include "support/TestHub.h"
#include "support/TestWait.h"
#include "support/UrlCatcher.h"
#include "timelines/MXListController.h"
#include "timelines/MXListEnclosingView.h"
#include "timelines/MXListObjectController.h"
#include "timelines/MXListView.h"
#include "timelines/MXListViewController.h"
#include "timelines/MXRowButton.h"
#include "timelines/MXTab.h"
#include "timelines/MXTwitterConversationTab.h"
#include "timelines/MXTwitterTab.h"
#include "window/MXPostWindow.h"
#include "window/MXWindowController.h"

#include <QTextEdit>
#include "controls/MXTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QScrollArea>
#include <QTest>
#include <QTextBlock>

namespace {

// kHome and kMessages are the paths the fake service answers in
// trueFirstRunTakesMessagesPresentAsRead; the responses set for them decide what the home timeline
// and the message timeline hold once the hub has loaded them.
const QString kHome = QStringLiteral("/1/statuses/home_timeline.json");
const QString kMessages = QStringLiteral("/1/direct_messages.json");

// Stands in for the desktop notifications: what would have been shown.
class NoticeRecorder : public MXGrowlController
{
public:
    // Every text passed to newGrowl, in call order; tests compare the whole list, so a missing,
    // extra or repeated notice fails them.
    QStringList notices;
    // Filled only by newTweet; the image argument is dropped, so a test can check who was
    // announced and with what text, but not the picture.
    QStringList alerts;   // "user: text"

    // Takes the place of the desktop alert for a new post; nothing is shown, the alert is only
    // recorded.
    void newTweet(const QString &text, const QImage &, const QString &user) override
    {
        alerts.append(user + QStringLiteral(": ") + text);
    }
    // Takes the place of the short desktop notice that actions such as favourite, repost and
    // follow give on success.
    void newGrowl(const QString &text) override { notices.append(text); }
};

// Parses with Qt::ISODate, so the trailing Z gives a UTC time; a string that does not parse gives
// an invalid QDateTime rather than failing.
QDateTime utc(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// Formats in the C locale so day and month names stay English whatever the system locale; after
// toUTC the offset is always +0000, e.g. 2021-03-02T10:00:00Z becomes "Tue Mar 02 10:00:00 +0000
// 2021".
QString serviceDate(const QDateTime &when)
{
    return QLocale::c().toString(when.toUTC(), QStringLiteral("ddd MMM dd HH:mm:ss +0000 yyyy"));
}

// Builds a microblog status as the service would send it; the author's display name is the screen
// name upper-cased, which is why composers expects the user "BOB" with the id "bob" and
// filterHighlightsAndDims finds "BOB" in the name field.
QJsonObject status(qint64 id, const QString &user, const QString &text, const QDateTime &when, bool favorited = false)
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("text"), text},
        {QStringLiteral("created_at"), serviceDate(when)},
        {QStringLiteral("favorited"), favorited},
        {QStringLiteral("user"),
         QJsonObject{{QStringLiteral("screen_name"), user}, {QStringLiteral("name"), user.toUpper()}}},
    };
}

// A direct message carries its author under "sender" instead of "user" and always has the same
// text; its display name is not upper-cased, so a reply to it shows the user "bob".
QJsonObject message(qint64 id, const QString &user, const QDateTime &when)
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("text"), QStringLiteral("A message")},
        {QStringLiteral("created_at"), serviceDate(when)},
        {QStringLiteral("sender"), QJsonObject{{QStringLiteral("screen_name"), user}, {QStringLiteral("name"), user}}},
    };
}

// The smallest social-network post these tests need; actor_id is the author string read with
// toLongLong, so "42" becomes 42 and a non-numeric string would become 0.
QJsonObject socialPost(const QString &id, const QString &author)
{
    return QJsonObject{{QStringLiteral("post_id"), id}, {QStringLiteral("actor_id"), author.toLongLong()}};
}

// Returns the first visible post window among the top-level widgets, or nullptr when none is
// shown; tests use a null answer to prove an action opened no composer.
MXPostWindow *openComposer()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *composer = qobject_cast<MXPostWindow *>(window); composer && composer->isVisible())
            return composer;
    }
    return nullptr;
}

// Closes every post window, hidden or not, so a composer from one test cannot be found by
// openComposer in the next.
void closeComposers()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (qobject_cast<MXPostWindow *>(window))
            window->close();
    }
    // Runs pending deferred deletions now, so any window whose close scheduled a deleteLater is
    // destroyed before the hub goes, instead of at some later event-loop turn.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Builds the state a MXModifierKeys override returns; leftShift says Shift came from the left key
// alone, which linksGoToTheRouterOrExpand uses to choose between expanding and following a link.
MXModifierKeys::State held(Qt::KeyboardModifiers modifiers, bool leftShift = false)
{
    MXModifierKeys::State state;
    state.modifiers = modifiers;
    state.leftShift = leftShift;
    return state;
}

// A point on the character at the position of the view's text.
QPoint characterPoint(MXTextView *view, int position)
{
    // Works in the document's layout coordinates: the block holding the position gives the box,
    // the line inside it gives the x and y.
    QTextDocument *document = view->document();
    const QTextBlock block = document->findBlock(position);
    const QRectF box = document->documentLayout()->blockBoundingRect(block);
    // Offset of the character within its block, since the text layout of a block counts from the
    // block's own start.
    const int at = position - block.position();
    const QTextLine line = block.layout()->lineForTextPosition(at);
    // One pixel right of the cursor before the character lands inside that character rather than
    // on its left edge; half the line height puts the point on the line's vertical middle.
    return QPointF(box.x() + line.cursorToX(at) + 1.0, box.y() + line.y() + line.height() / 2.0).toPoint();
}

// The middle of the first run of the text with that link target.
QPoint linkPoint(MXTextView *view, const QString &target)
{
    QTextDocument *document = view->document();
    // Every block and every fragment in it are visited in document order; a fragment is a run of
    // one format, so a link is one or more fragments sharing the same anchor.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // The first fragment whose anchor matches is the link's first run; its position plus
            // one is the link's second character, safely inside it.
            if (fragment.charFormat().anchorHref() == target)
                return characterPoint(view, fragment.position() + 1);
        }
    }
    // No run has that target; callers check for a negative x before clicking.
    return QPoint(-1, -1);
}

} // namespace

// Each test slot runs between init, which builds a fresh hub with a fake web service and a
// signed-in user, and cleanup, which takes it all down again.
class TestItemActions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void readAgainstTheDateOfItsKind_data();
    void readAgainstTheDateOfItsKind();
    void markingReadReadsEveryTabUpToThatPost();
    void readPostStaysReadAfterARestart();
    void trueFirstRunTakesMessagesPresentAsRead();
    void newUnreadPostIsAnnouncedOnce();
    void actionsSendTheirRequests_data();
    void actionsSendTheirRequests();
    void favouriteAnswers_data();
    void favouriteAnswers();
    void repostAndFollowAnswers();
    void failedActionIsLogged();
    void likeAndUnlike();
    void twoQuickLikesShowWhatTheServiceKeeps_data();
    void twoQuickLikesShowWhatTheServiceKeeps();
    void composers_data();
    void composers();
    void rowButtonsNameTheirActionAndKey_data();
    void rowButtonsNameTheirActionAndKey();
    void messagesOfferNoRepostOrFavourite();
    void socialRowKeys();
    void menuKeysAreNotRowKeys();
    void arrowKeysMoveTheSelection();
    void arrowsOnAnEmptyListDoNothing();
    void doubleClicks();
    void hover();
    void linksGoToTheRouterOrExpand_data();
    void linksGoToTheRouterOrExpand();
    void aSchemeWithoutASiteIsNoLink_data();
    void aSchemeWithoutASiteIsNoLink();
    void mentionsShowTheirToolTips();
    void filterHighlightsAndDims();

private:
    // Builds a tab of the given service, where 0 is the microblogging service and 1 the social
    // network as these tests use them, and returns its list controller.
    MXListController *makeList(qint32 service, const QString &title = QStringLiteral("Test"));
    QList<MXListObjectController *> add(MXListController *list, const QList<QJsonObject> &posts);
    void signIn();
    // All POST requests the fake service has seen, in order; timeline refreshes are GETs and are
    // left out, so the count reflects only actions taken on posts.
    QList<RecordedRequest> actionRequests() const;

    // Owns the hub and the fake service; m_service and m_hub point into it and must be set again
    // whenever the world is rebuilt or restarted.
    std::unique_ptr<TestHub> m_world;
    FakeWebService *m_service = nullptr;
    // Catches URLs that would go to a browser; tests read its opened list to see what was
    // followed.
    std::unique_ptr<UrlCatcher> m_browser;
    MXMurmex *m_hub = nullptr;
    // Parented to the hub, so the hub deletes it when the world is reset; init makes a new one for
    // each test.
    NoticeRecorder *m_notices = nullptr;
    // Every list made by makeList; they are released with prepRelease and dropped before the world
    // they belong to is reset.
    std::vector<std::unique_ptr<MXListController>> m_lists;
    // Shows only the first list a test makes, giving its rows real geometry so that clicks land
    // and isVisible holds.
    std::unique_ptr<QScrollArea> m_shown;
};

void TestItemActions::initTestCase()
{
    // Turns off the warnings of three murmex logging categories so the test output stays readable.
    QLoggingCategory::setFilterRules(
        QStringLiteral("murmex.keychain.warning=false\nmurmex.images.warning=false\nmurmex.item.warning=false"));
}

void TestItemActions::init()
{
    m_world = std::make_unique<TestHub>();
    m_service = &m_world->service();
    m_hub = m_world->hub();
    MXEndpoints::setUrl(MXEndpoints::Shortener1, QStringLiteral("http://sho.rt"));
    m_browser = std::make_unique<UrlCatcher>();
    // The recorder becomes the hub's growl controller, so every alert and notice of the test goes
    // into its lists.
    m_notices = new NoticeRecorder;
    m_notices->setParent(m_hub);
    m_hub->setGrowlController(m_notices);
    // Every test starts signed in to both services.
    signIn();
}

void TestItemActions::cleanup()
{
    // Clears the modifier override so keys faked as held in one test do not reach the next.
    MXModifierKeys::setOverride({});
    // Composers are closed while the hub they were opened from still exists.
    closeComposers();
    // A QScrollArea owns the widget set on it, so this deletes the first list's view before the
    // lists are released.
    m_shown.reset();
    // Each list is prepared for release before its controller is destroyed, and all of them before
    // the hub goes.
    for (auto &list : m_lists)
        list->prepRelease();
    m_lists.clear();
    m_world.reset();
    m_hub = nullptr;
    m_service = nullptr;
    m_browser.reset();
}

void TestItemActions::signIn()
{
    // The microblog user is alice, which is why the conversation tab in doubleClicks is
    // "alice/erin".
    m_hub->networkController()->twitterEngine()->setUsername(QStringLiteral("alice"));
    m_hub->networkController()->facebookEngine()->setAccessToken(QStringLiteral("token"));
    // The collection controller gets the same screen name as the engine.
    m_hub->collectionController()->setTWSN(QStringLiteral("alice"));
}

// A bare tab of the service in the window, showing one list whose rows
// stand in a window of their own.
MXListController *TestItemActions::makeList(qint32 service, const QString &title)
{
    // The tab is added to the main window without being selected; the list controller is kept in
    // m_lists, and the tab only gets a pointer to it.
    auto *tab = new MXTab(title);
    tab->setService(service);
    m_hub->mainController()->addTab(tab, false);
    m_lists.push_back(std::make_unique<MXListController>(tab));
    MXListController *list = m_lists.back().get();
    tab->setListController(list);
    // Called once before any row is added; its result is not used here.
    list->view();
    // Only the first list of a test is put in the scroll area; later lists have rows, but not in a
    // shown window.
    if (!m_shown) {
        m_shown = std::make_unique<QScrollArea>();
        m_shown->resize(600, 500);
        m_shown->setWidget(list->view());
        m_shown->show();
    }
    return list;
}

// Wraps each post in a row controller of that list and adds all rows in one call; the result keeps
// the order of posts, so items[i] is the row of posts[i].
QList<MXListObjectController *> TestItemActions::add(MXListController *list, const QList<QJsonObject> &posts)
{
    QList<MXListObjectController *> items;
    for (const QJsonObject &post : posts)
        items.append(new MXListObjectController(list, post));
    list->addViews(items);
    return items;
}

QList<RecordedRequest> TestItemActions::actionRequests() const
{
    QList<RecordedRequest> out;
    for (const RecordedRequest &request : m_service->requests()) {
        if (request.method == "POST")
            out.append(request);
    }
    return out;
}

// ---- Read state ----

void TestItemActions::readAgainstTheDateOfItsKind_data()
{
    // Each row is a post and whether it must count as read against the read dates set in the test.
    QTest::addColumn<QJsonObject>("post");
    QTest::addColumn<bool>("read");
    // Equal to the read date the test sets, so the rows show the boundary exactly.
    const QDateTime reference = utc("2021-03-02T10:00:00Z");
    // A post at the read date itself counts as read: the comparison includes equality.
    QTest::newRow("at the read date") << status(1, "bob", "x", reference) << true;
    QTest::newRow("a second later") << status(2, "bob", "x", reference.addSecs(1)) << false;
    // Sixty seconds past the post read date but before the message read date, 2021-03-03 00:00, so
    // it is read: messages are judged by their own date.
    QTest::newRow("a message against its own date") << message(3, "bob", reference.addSecs(60)) << true;
    // One second past the message read date, so unread.
    QTest::newRow("a message past it") << message(4, "bob", utc("2021-03-03T00:00:01Z")) << false;
    // created_at "never" cannot be parsed; such a post counts as read and so never shows the
    // unread marker.
    QJsonObject undated = status(5, "bob", "x", reference);
    undated.insert(QStringLiteral("created_at"), QStringLiteral("never"));
    QTest::newRow("no date") << undated << true;
}

void TestItemActions::readAgainstTheDateOfItsKind()
{
    QFETCH(QJsonObject, post);
    QFETCH(bool, read);
    // Two different dates, one for posts and one for messages, so a row read against the wrong one
    // fails.
    m_hub->setReadDate(utc("2021-03-02T10:00:00Z"));
    m_hub->setDMReadDate(utc("2021-03-03T00:00:00Z"));
    MXListController *list = makeList(0);
    MXListObjectController *item = add(list, {post}).first();
    QCOMPARE(item->read(), read);
    // The unread marker is hidden exactly when the post is read.
    QCOMPARE(item->viewController()->newTweet()->isHidden(), read);
}

void TestItemActions::markingReadReadsEveryTabUpToThatPost()
{
    // The read date is before all five posts, so each starts unread.
    m_hub->setReadDate(utc("2021-03-02T08:00:00Z"));
    const QDateTime nine = utc("2021-03-02T09:00:00Z");
    MXListController *home = makeList(0);
    MXListController *other = makeList(0);
    const QList<MXListObjectController *> items =
        add(home, {status(1, "bob", "old", nine), status(2, "bob", "middle", nine.addSecs(60)),
                   status(3, "bob", "new", nine.addSecs(120))});
    const QList<MXListObjectController *> elsewhere =
        add(other, {status(11, "carol", "before", nine.addSecs(30)), status(12, "carol", "after", nine.addSecs(90))});
    // Adding rows does not count them; the tab's count changes only when updateCount runs.
    QCOMPARE(home->tab()->objectCount(), 0);   // not counted yet
    home->tab()->updateCount();
    QCOMPARE(home->tab()->objectCount(), 3);

    // The unread marker of the middle post.
    QTest::mouseClick(items[1]->viewController()->newTweet(), Qt::LeftButton);
    // The middle post is at 09:01:00 and the read date becomes one second after it, 09:01:01, so
    // the post itself is read under the equality rule.
    QCOMPARE(m_hub->readDate(), nine.addSecs(61));
    QVERIFY(items[0]->read() && items[1]->read() && !items[2]->read());
    // The other tab is judged against the same date: its post at 09:00:30 becomes read, the one at
    // 09:01:30 stays unread.
    QVERIFY(elsewhere[0]->read() && !elsewhere[1]->read());
    // Each tab keeps one unread post: home its 09:02 post, the other tab its 09:01:30 post.
    QCOMPARE(home->tab()->objectCount(), 1);
    QCOMPARE(other->tab()->objectCount(), 1);
    QVERIFY(items[1]->viewController()->newTweet()->isHidden());
    QVERIFY(!items[2]->viewController()->newTweet()->isHidden());
    // The hub saved the new date.
    QCOMPARE(MXUserDefaults::standard()->dateForKey(QStringLiteral("lastRead")), nine.addSecs(61));

    // A read post moves nothing.
    items[0]->markRead();
    // Marking an older, already read post leaves the read date where it was instead of moving it
    // back to 09:00:01.
    QCOMPARE(m_hub->readDate(), nine.addSecs(61));
}

void TestItemActions::readPostStaysReadAfterARestart()
{
    // An invalid read date, so no post is read before the test marks one.
    m_hub->setReadDate(QDateTime());
    const QDateTime nine = utc("2021-03-02T09:00:00Z");
    const QList<QJsonObject> posts{status(1, "bob", "first", nine), status(2, "bob", "second", nine.addSecs(60))};
    MXListController *list = makeList(0);
    QList<MXListObjectController *> items = add(list, posts);
    QVERIFY(!items[0]->read());
    // Marking the 09:00 post sets the read date to 09:00:01, which must come back after the
    // restart.
    items[0]->markRead();
    QVERIFY(items[0]->read());

    // Quit and start again in the same home.
    for (auto &l : m_lists)
        l->prepRelease();
    m_lists.clear();
    m_shown.reset();
    // restart gives a new hub from the same stored settings; the old m_hub is not used again, and
    // the lists, which held tabs of the old hub, are released first.
    m_hub = m_world->restart();
    QCOMPARE(m_hub->readDate(), nine.addSecs(1));
    // The same two posts in a new list: 09:00 is before the stored date and read, 09:01 is after
    // it and unread.
    items = add(makeList(0), posts);
    QVERIFY(items[0]->read());
    QVERIFY(!items[1]->read());
}

void TestItemActions::trueFirstRunTakesMessagesPresentAsRead()
{
    // No settings file at all: the program writes its first settings.
    for (auto &list : m_lists)
        list->prepRelease();
    m_lists.clear();
    m_shown.reset();
    m_world.reset();
    // firstRun starts the hub with no settings file, so neither read date is set.
    TestHub::Settings firstRun;
    firstRun.firstRun = true;
    m_world = std::make_unique<TestHub>(firstRun);
    m_service = &m_world->service();
    m_hub = m_world->hub();
    const QDateTime ten = utc("2021-03-02T10:00:00Z");
    // The home timeline answers with two posts, newest first, at 10:00 and 09:59.
    m_service->setResponse("GET", kHome, FakeResponse::json(QJsonDocument(QJsonArray{status(2, "bob", "b", ten), status(1, "bob", "a", ten.addSecs(-60))}).toJson()));
    // The message timeline answers with two messages at the same two times.
    m_service->setResponse("GET", kMessages, FakeResponse::json(QJsonDocument(QJsonArray{message(22, "heidi", ten), message(21, "heidi", ten.addSecs(-60))}).toJson()));
    // The other requests a signed-in tab makes answer empty, the list requests with an object
    // holding an empty "lists" array.
    for (const char *path : {"/1/statuses/mentions.json", "/1/saved_searches.json"})
        m_service->setResponse("GET", QString::fromLatin1(path), FakeResponse::json("[]"));
    for (const char *path : {"/1/alice/lists/subscriptions.json", "/1/alice/lists.json"})
        m_service->setResponse("GET", QString::fromLatin1(path), FakeResponse::json("{\"lists\":[]}"));
    QVERIFY(!m_hub->readDate().isValid());
    QVERIFY(!m_hub->DMReadDate().isValid());
    // The main microblog tab exists on a first run before anyone is signed in.
    auto *tab = qobject_cast<MXTwitterTab *>(m_hub->mainController()->twitterTab());
    QVERIFY(tab);
    signIn();
    // Posted after signIn; the wait below then expects both timelines to fill from the fake
    // service.
    MXNotificationCenter::defaultCenter()->post(QStringLiteral("Twitter user changed"));
    QVERIFY(TestWait::waitFor([&] {
        // messageTimeline is checked for null first, as it may not exist until messages have
        // arrived.
        return tab->messageTimeline() && tab->messageTimeline()->count() == 2 && tab->mainTimeline()->count() == 2;
    }));
    // The messages there on first use count as read; the posts do not.
    QCOMPARE(m_hub->DMReadDate(), ten);
    // The message read date is the newest message's time, 10:00, so neither message counts as
    // unread.
    QCOMPARE(m_hub->dmCount(), 0);
    // The post read date stays unset, so both posts count as unread.
    QCOMPARE(m_hub->twCount(), 2);
}

void TestItemActions::newUnreadPostIsAnnouncedOnce()
{
    m_hub->setReadDate(utc("2021-03-02T08:00:00Z"));
    m_hub->setDMReadDate(utc("2021-03-02T08:00:00Z"));
    // The last alert is at 09:00: the 08:30 post is unread but older than it, so it is not
    // announced.
    m_notices->setLastGrowled(utc("2021-03-02T09:00:00Z"));
    MXListController *list = makeList(0);
    const QList<MXListObjectController *> items =
        add(list, {status(1, "bob", "before the last alert", utc("2021-03-02T08:30:00Z")),
                   status(2, "carol", "after it", utc("2021-03-02T09:30:00Z")),
                   message(3, "dave", utc("2021-03-02T09:40:00Z"))});
    // The alert waits three seconds (30 ms here).
    QVERIFY(m_notices->alerts.isEmpty());
    // Only carol's post is announced: dave's message is also unread and newer than the last alert,
    // yet gives no alert on this path.
    QTRY_COMPARE(m_notices->alerts, QStringList{QStringLiteral("carol: after it")});
    QVERIFY(items[1]->growled());
    // Another read check does not announce it again.
    items[1]->checkRead();
    // 80 ms is well past the 30 ms alert delay, so a second alert would have come by now.
    TestWait::settle(80);
    QCOMPARE(m_notices->alerts.size(), 1);
    // A post dropped before its alert announces nothing.
    auto *dropped = new MXListObjectController(list, status(4, "erin", "gone", utc("2021-03-02T09:50:00Z")));
    // Deleted before its alert delay ends, so its alert must never arrive.
    delete dropped;
    TestWait::settle(80);
    QCOMPARE(m_notices->alerts.size(), 1);
}

// ---- Requests ----

void TestItemActions::actionsSendTheirRequests_data()
{
    // action is "ctrl-click", "star", "menu N" with N the data tag of a context-menu entry, or a
    // key combination; path is the one POST it must send.
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("favorited");
    QTest::addColumn<QString>("path");
    QTest::newRow("Ctrl-click on reply reposts") << "ctrl-click" << false << "/1/statuses/retweet/77.json";
    // Sent as Key_Exclam with Control and Shift, since a key name ending in 1 is mapped to that
    // key below.
    QTest::newRow("Ctrl-Shift-1 reposts") << "ctrl-shift-1" << false << "/1/statuses/retweet/77.json";
    QTest::newRow("menu favourite") << "menu 3" << false << "/1/favorites/create/77.json";
    QTest::newRow("menu repost") << "menu 6" << false << "/1/statuses/retweet/77.json";
    QTest::newRow("star favourites") << "star" << false << "/1/favorites/create/77.json";
    // Removing a favourite posts to a path without the id; the id goes as a query value, checked
    // below.
    QTest::newRow("star unfavourites a favourite") << "star" << true << "/1/favorites/destroy.json";
    QTest::newRow("Ctrl-3 unfavourites a favourite") << "ctrl-3" << true << "/1/favorites/destroy.json";
    QTest::newRow("menu follow") << "menu 4" << false << "/1/friendships/create/bob.json";
    QTest::newRow("Ctrl-4 follows") << "ctrl-4" << false << "/1/friendships/create/bob.json";
}

void TestItemActions::actionsSendTheirRequests()
{
    QFETCH(QString, action);
    QFETCH(bool, favorited);
    QFETCH(QString, path);
    MXListController *list = makeList(0);
    MXListObjectController *item = add(list, {status(77, "bob", "text", utc("2021-03-02T09:00:00Z"), favorited)}).first();
    QWidget *row = item->view();
    if (action == QLatin1String("ctrl-click")) {
        // The reply button is clicked while Control reads as held.
        MXModifierKeys::setOverride([] { return held(Qt::ControlModifier); });
        QTest::mouseClick(item->viewController()->replyButton(), Qt::LeftButton);
    } else if (action == QLatin1String("star")) {
        QVERIFY(item->viewController()->favoriteButton()->isVisible());
        QTest::mouseClick(item->viewController()->favoriteButton(), Qt::LeftButton);
    } else if (action.startsWith(QLatin1String("menu "))) {
        const int tag = action.mid(5).toInt();
        // Every entry whose data equals the tag is triggered, not only the first.
        for (QAction *entry : item->viewController()->contextMenu()->actions()) {
            if (entry->data().toInt() == tag)
                entry->trigger();
        }
    } else {
        // Names ending in 3 give Key_3, in 1 give Key_Exclam, anything else Key_4; Shift is added
        // only when the name contains "shift".
        const Qt::KeyboardModifiers modifiers =
            action.contains(QLatin1String("shift")) ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier;
        const Qt::Key key = action.endsWith(QLatin1Char('1')) ? Qt::Key_Exclam
                            : action.endsWith(QLatin1Char('3')) ? Qt::Key_3 : Qt::Key_4;
        QTest::keyClick(row, key, modifiers);
    }
    // Exactly one POST must go out, and QTRY waits for it since the request is sent
    // asynchronously.
    QTRY_COMPARE(actionRequests().size(), 1);
    QCOMPARE(actionRequests().first().path, path);
    if (path.contains(QLatin1String("destroy")))
        QCOMPARE(actionRequests().first().queryValue(QStringLiteral("id")), QStringLiteral("77"));
    // These actions send their request directly and open no composer.
    QVERIFY(!openComposer());
}

void TestItemActions::favouriteAnswers_data()
{
    QTest::addColumn<bool>("favorited");
    QTest::addColumn<QStringList>("notices");
    QTest::addColumn<QString>("menuTitle");
    // After the toggle the notice says what happened and the menu entry offers the opposite
    // action.
    QTest::newRow("add") << false << QStringList{"Tweet Favorited"} << "Remove as Favorite";
    QTest::newRow("remove") << true << QStringList{"Tweet removed from Favorites"} << "Mark as Favorite";
}

void TestItemActions::favouriteAnswers()
{
    QFETCH(bool, favorited);
    QFETCH(QStringList, notices);
    QFETCH(QString, menuTitle);
    // The same answer for adding and removing, with favorited false in both; the post's new state
    // therefore follows the action taken, not that field.
    const QByteArray answer = QJsonDocument(status(77, "bob", "text", utc("2021-03-02T09:00:00Z"))).toJson();
    m_service->setResponse("POST", QStringLiteral("/1/favorites/create/77.json"), FakeResponse::json(answer));
    m_service->setResponse("POST", QStringLiteral("/1/favorites/destroy.json"), FakeResponse::json(answer));
    MXListController *list = makeList(0);
    MXListObjectController *item = add(list, {status(77, "bob", "text", utc("2021-03-02T09:00:00Z"), favorited)}).first();
    // Text of the context-menu entry tagged FavoriteTag, or an empty string when the menu has
    // none.
    auto title = [&] {
        for (QAction *entry : item->viewController()->contextMenu()->actions()) {
            if (entry->data().toInt() == MXListObjectController::FavoriteTag)
                return entry->text();
        }
        return QString();
    };
    QCOMPARE(title(), favorited ? QStringLiteral("Remove as Favorite") : QStringLiteral("Mark as Favorite"));
    // The row shows the favourite: its star at full strength, or faint.
    MXRowButton *star = item->viewController()->favoriteButton();
    QVERIFY(star->isVisible());
    // A favourite's star is at full opacity, any other post's at 0.4.
    QCOMPARE(star->opacity(), favorited ? 1.0 : 0.4);
    item->toggleFavorite();
    QTRY_COMPARE(m_notices->notices, notices);
    QCOMPARE(item->alreadyFav(), !favorited);
    QCOMPARE(title(), menuTitle);
    QCOMPARE(star->opacity(), favorited ? 0.4 : 1.0);
    // The tooltip begins with the same words as the menu entry, e.g. "Mark as Favorite" before its
    // key.
    QVERIFY2(star->toolTip().startsWith(menuTitle), qPrintable(star->toolTip()));
    // The rest needs a post that starts as no favourite.
    if (favorited)
        return;
    // Two quick clicks before an answer: two adds, and the post stays a favourite.
    m_notices->notices.clear();
    m_service->clearRequests();
    auto *again = add(list, {status(78, "bob", "text", utc("2021-03-02T09:01:00Z"))}).first();
    m_service->setResponse("POST", QStringLiteral("/1/favorites/create/78.json"), FakeResponse::json(answer));
    // Both toggles are made before any answer, while the post is still no favourite, so each sends
    // an add request.
    again->toggleFavorite();
    again->toggleFavorite();
    QTRY_COMPARE(m_notices->notices.size(), 2);
    QCOMPARE(actionRequests().size(), 2);
    QCOMPARE(m_notices->notices, (QStringList{"Tweet Favorited", "Tweet Favorited"}));
    QVERIFY(again->alreadyFav());
    // Two adds of the same post are taken as two successes, not as an error.
    QVERIFY(!m_hub->logController()->lines().join(QLatin1Char('\n')).contains(QLatin1String("**Error")));
}

void TestItemActions::repostAndFollowAnswers()
{
    // The repost answer is a status by alice; the follow answer only needs the screen name.
    const QByteArray answer = QJsonDocument(status(90, "alice", "RT", utc("2021-03-02T09:00:00Z"))).toJson();
    m_service->setResponse("POST", QStringLiteral("/1/statuses/retweet/77.json"), FakeResponse::json(answer));
    m_service->setResponse("POST", QStringLiteral("/1/friendships/create/bob.json"),
                           FakeResponse::json("{\"screen_name\":\"bob\"}"));
    MXListController *list = makeList(0);
    MXListObjectController *item = add(list, {status(77, "bob", "text", utc("2021-03-02T09:00:00Z"))}).first();
    // The special indicator is hidden until the repost succeeds.
    QVERIFY(item->viewController()->specialIndicator()->isHidden());
    item->retweet();
    QTRY_COMPARE(m_notices->notices, QStringList{QStringLiteral("Retweeted")});
    // A successful repost sets the extra line to "You retweeted this." and shows the special
    // indicator.
    QCOMPARE(item->other(), QStringLiteral("You retweeted this."));
    QCOMPARE(item->viewController()->extraField()->text(), QStringLiteral("You retweeted this."));
    QVERIFY(!item->hideSpecial());
    QVERIFY(!item->viewController()->specialIndicator()->isHidden());
    item->follow();
    QTRY_COMPARE(m_notices->notices.size(), 2);
    // Each success adds one notice, so following makes the list two long.
    QCOMPARE(m_notices->notices.last(), QStringLiteral("Now following user"));
}

void TestItemActions::failedActionIsLogged()
{
    // A 403 answer to the repost makes it fail.
    m_service->setResponse("POST", QStringLiteral("/1/statuses/retweet/77.json"), FakeResponse::json("{}", 403));
    MXListController *list = makeList(0);
    MXListObjectController *item = add(list, {status(77, "bob", "text", utc("2021-03-02T09:00:00Z"))}).first();
    item->retweet();
    QTRY_VERIFY(m_hub->logController()->lines().join(QLatin1Char('\n')).contains(QLatin1String("**Error: ")));
    // The last log line names the HTTP status.
    QVERIFY(m_hub->logController()->lines().last().contains(QLatin1String("HTTP error 403")));
    QVERIFY(m_notices->notices.isEmpty());
    // On failure no notice appears and the special indicator stays hidden.
    QVERIFY(item->hideSpecial());
}

void TestItemActions::likeAndUnlike()
{
    // Likes go to a path built from the post id, here 1_2.
    const QString likes = QStringLiteral("/1_2/likes");
    // The service answers a like with the plain text "true".
    m_service->setResponse("POST", likes, FakeResponse::text("true"));
    MXListController *list = makeList(1);
    QJsonObject post = socialPost(QStringLiteral("1_2"), QStringLiteral("42"));
    // A count of 3, likeable, and not yet liked by the user.
    post.insert(QStringLiteral("likes"),
                QJsonObject{{QStringLiteral("count"), 3}, {QStringLiteral("can_like"), 1}, {QStringLiteral("user_likes"), 0}});
    MXListObjectController *item = add(list, {post}).first();
    MXAnimatedButton *button = item->viewController()->likeButton();
    // An unliked post shows its button at 0.4, a liked one at 1.0.
    QCOMPARE(button->alphaValue(), 0.4);
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_COMPARE(button->alphaValue(), 1.0);
    QVERIFY(item->alreadyLike());
    QCOMPARE(m_service->requestsTo("POST", likes).size(), 1);
    // A like is a plain POST with no method value.
    QVERIFY(!m_service->requestsTo("POST", likes).first().query().hasQueryItem(QStringLiteral("method")));

    // Liked: the next press takes the like back.
    item->like();
    QTRY_COMPARE(button->alphaValue(), 0.4);
    QVERIFY(!item->alreadyLike());
    // Taking the like back posts to the same path with method=delete.
    QCOMPARE(m_service->requestsTo("POST", likes).last().queryValue(QStringLiteral("method")), QStringLiteral("delete"));

    // Any answer but "true" changes nothing.
    m_service->setResponse("POST", likes, FakeResponse::text("{\"error\":\"no\"}"));
    item->like();
    // The third request still goes out; only its answer is not "true", so nothing changes.
    QTRY_COMPARE(m_service->requestsTo("POST", likes).size(), 3);
    TestWait::settle(100);
    QVERIFY(!item->alreadyLike());
    QCOMPARE(button->alphaValue(), 0.4);
    // Microblog actions do nothing here.
    item->retweet();
    item->follow();
    item->directMessage();
    TestWait::settle(50);
    // Still the three like requests: repost, follow and message send nothing on a social post.
    QCOMPARE(actionRequests().size(), 3);
    QVERIFY(!openComposer());
}

void TestItemActions::twoQuickLikesShowWhatTheServiceKeeps_data()
{
    QTest::addColumn<int>("userLikes");
    QTest::newRow("not liked, liked twice") << 0;
    QTest::newRow("liked, unliked twice") << 1;
}

void TestItemActions::twoQuickLikesShowWhatTheServiceKeeps()
{
    QFETCH(int, userLikes);
    const QString likes = QStringLiteral("/1_2/likes");
    // Both presses go out before the first answer comes.
    FakeResponse slow = FakeResponse::text("true");
    slow.stallMs = 300;
    m_service->setResponse("POST", likes, slow);
    MXListController *list = makeList(1);
    QJsonObject post = socialPost(QStringLiteral("1_2"), QStringLiteral("42"));
    post.insert(QStringLiteral("likes"), QJsonObject{{QStringLiteral("count"), 3},
                                                     {QStringLiteral("can_like"), 1},
                                                     {QStringLiteral("user_likes"), userLikes}});
    MXListObjectController *item = add(list, {post}).first();
    QCOMPARE(item->alreadyLike(), userLikes == 1);
    MXAnimatedButton *button = item->viewController()->likeButton();
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_COMPARE(m_service->requestsTo("POST", likes).size(), 2);
    // The state was the same at both presses: the same request twice, and
    // the service keeps it as the first one left it.
    for (const RecordedRequest &sent : m_service->requestsTo("POST", likes))
        QCOMPARE(sent.queryValue(QStringLiteral("method")), userLikes == 1 ? QStringLiteral("delete") : QString());
    // 800 ms covers both stalled answers.
    TestWait::settle(800);
    // The state ends flipped once, as the first request left it, not back where it started.
    QCOMPARE(item->alreadyLike(), userLikes == 0);
    QTRY_COMPARE(button->alphaValue(), userLikes == 0 ? 1.0 : 0.4);
}

// ---- Composers ----

void TestItemActions::composers_data()
{
    // With "autoReplyText" on, as a first run seeds it, the composer starts a
    // reply or message with the user's mention.
    QTest::addColumn<int>("service");
    // directMessage picks a message over a status; how is "click", "shift-click", "menu N" or a
    // Ctrl key; type is compared with the composer's type as a plain number.
    QTest::addColumn<bool>("directMessage");
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("userID");
    QTest::addColumn<QString>("replyID");
    QTest::addColumn<QString>("text");

    // The composer gets the display name BOB, the screen name bob, the post id 77 and text
    // beginning with the mention.
    QTest::newRow("reply button") << 0 << false << "click" << 11 << "BOB" << "bob" << "77" << "@bob ";
    QTest::newRow("Ctrl-1") << 0 << false << "ctrl-1" << 11 << "BOB" << "bob" << "77" << "@bob ";
    // The quote starts with "RT @bob " and decodes the post's entities, so "Tom &amp; Jerry &lt;3"
    // becomes "Tom & Jerry <3"; it names no user.
    QTest::newRow("Shift-click quotes") << 0 << false << "shift-click" << 10 << "" << "" << "77"
                                        << "RT @bob Tom & Jerry <3";
    // A reply to a message keeps the message's id 88 and the undecorated name bob.
    QTest::newRow("answer to a message") << 0 << true << "click" << 12 << "bob" << "bob" << "88" << "@bob ";
    // A new message from a post carries no reply id.
    QTest::newRow("Ctrl-2 writes a message") << 0 << false << "ctrl-2" << 12 << "BOB" << "bob" << "" << "@bob ";
    QTest::newRow("menu message") << 0 << false << "menu 2" << 12 << "BOB" << "bob" << "" << "@bob ";
    QTest::newRow("menu quote") << 0 << false << "menu 7" << 10 << "" << "" << "77" << "RT @bob Tom & Jerry <3";
    // On a social post the reply id is the post id; user and text are not checked for this
    // service.
    QTest::newRow("comment on a social post") << 1 << false << "click" << 21 << "" << "" << "1_2" << "";
    QTest::newRow("social quote is a social status") << 1 << false << "shift-click" << 20 << "" << "" << "1_2" << "";
}

void TestItemActions::composers()
{
    QFETCH(int, service);
    QFETCH(bool, directMessage);
    QFETCH(QString, how);
    QFETCH(int, type);
    QFETCH(QString, user);
    QFETCH(QString, userID);
    QFETCH(QString, replyID);
    QFETCH(QString, text);
    MXListController *list = makeList(service);
    // A social post for service 1, otherwise a message or a status with HTML entities in its text.
    QJsonObject post = service == 1 ? socialPost(QStringLiteral("1_2"), QStringLiteral("42"))
                     : directMessage ? message(88, QStringLiteral("bob"), utc("2021-03-02T09:00:00Z"))
                                     : status(77, "bob", "Tom &amp; Jerry &lt;3", utc("2021-03-02T09:00:00Z"));
    MXListObjectController *item = add(list, {post}).first();
    if (how == QLatin1String("click") || how == QLatin1String("shift-click")) {
        if (how == QLatin1String("shift-click"))
            MXModifierKeys::setOverride([] { return held(Qt::ShiftModifier); });
        QTest::mouseClick(item->viewController()->replyButton(), Qt::LeftButton);
    } else if (how.startsWith(QLatin1String("menu "))) {
        // Calls the menu action by its tag directly, without opening the menu.
        item->actionMenu(how.mid(5).toInt());
    } else {
        // Ctrl-1 for names ending in 1, Ctrl-2 otherwise, sent to the row.
        QTest::keyClick(item->view(), how.endsWith(QLatin1Char('1')) ? Qt::Key_1 : Qt::Key_2, Qt::ControlModifier);
    }
    MXPostWindow *composer = openComposer();
    QVERIFY(composer);
    QCOMPARE(composer->type(), type);
    QCOMPARE(composer->replyID(), replyID);
    // Social-network authors come with that network's loader.
    if (service == 0) {
        QCOMPARE(composer->user(), user);
        QCOMPARE(composer->userID(), userID);
        QCOMPARE(composer->editTextView()->toPlainText(), text);
    }
    // Opening a composer sends no request.
    QVERIFY(actionRequests().isEmpty());
}

void TestItemActions::rowButtonsNameTheirActionAndKey_data()
{
    QTest::addColumn<int>("service");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("tip");
    // NativeText spells the key as the platform shows it, so the tooltip is compared in the same
    // spelling.
    const QString ctrl1 = QKeySequence(Qt::ControlModifier | Qt::Key_1).toString(QKeySequence::NativeText);
    const QString ctrl3 = QKeySequence(Qt::ControlModifier | Qt::Key_3).toString(QKeySequence::NativeText);
    // The button is found by object name; tip is its exact tooltip.
    QTest::newRow("reply") << 0 << "replyButton"
                           << QStringLiteral("Reply (%1); Shift-click to quote, Ctrl-click to retweet").arg(ctrl1);
    QTest::newRow("favourite") << 0 << "favoriteButton" << QStringLiteral("Mark as Favorite (%1)").arg(ctrl3);
    QTest::newRow("actions") << 0 << "actionMenu" << "More actions (or right-click the post)";
    QTest::newRow("unread") << 0 << "newTweet" << "Mark as read";
    // A social row reuses the reply button with a comment tooltip; its like button shares Ctrl-3
    // with the favourite.
    QTest::newRow("comment") << 1 << "replyButton" << QStringLiteral("Comment (%1)").arg(ctrl1);
    QTest::newRow("like") << 1 << "likeButton" << QStringLiteral("Like or unlike (%1)").arg(ctrl3);
}

void TestItemActions::rowButtonsNameTheirActionAndKey()
{
    QFETCH(int, service);
    QFETCH(QString, button);
    QFETCH(QString, tip);
    MXListController *list = makeList(service);
    QJsonObject post = service == 1 ? socialPost(QStringLiteral("1_2"), QStringLiteral("42"))
                                    : status(77, "bob", "text", utc("2021-03-02T09:00:00Z"));
    // The social post gets likes data with can_like set, so its row has a like button to find.
    if (service == 1)
        post.insert(QStringLiteral("likes"), QJsonObject{{QStringLiteral("count"), 0}, {QStringLiteral("can_like"), 1}});
    MXListObjectController *item = add(list, {post}).first();
    auto *shown = item->view()->findChild<QAbstractButton *>(button);
    QVERIFY(shown);
    QCOMPARE(shown->toolTip(), tip);
    // Every button the row shows says what it does.
    for (QAbstractButton *any : item->view()->findChildren<QAbstractButton *>()) {
        if (!any->isHidden())
            QVERIFY2(!any->toolTip().isEmpty(), qPrintable(any->objectName()));
    }
}

// A direct message cannot be reposted, quoted or made a favourite.
void TestItemActions::messagesOfferNoRepostOrFavourite()
{
    MXListController *list = makeList(0);
    MXListObjectController *item = add(list, {message(88, QStringLiteral("bob"), utc("2021-03-02T09:00:00Z"))}).first();
    // The favourite star is hidden for a message.
    QVERIFY(item->viewController()->favoriteButton()->isHidden());
    QStringList offered;
    for (QAction *entry : item->viewController()->contextMenu()->actions()) {
        const int tag = entry->data().toInt();
        // Repost and quote entries stay in the menu but disabled.
        if (tag == MXListObjectController::RetweetTag || tag == MXListObjectController::QuoteTag)
            QVERIFY(!entry->isEnabled());
        if (entry->isEnabled() && !entry->isSeparator())
            offered.append(entry->text());
    }
    // Enabled entries, separators excluded, in menu order; "Mark as Favorite" is still offered
    // here although the star is hidden.
    QCOMPARE(offered, (QStringList{"Reply", "Direct Message", "Mark as Favorite", "Follow", "View Profile"}));
    // Calling the disabled actions directly must still send nothing and open no composer.
    item->actionMenu(MXListObjectController::RetweetTag);
    item->actionMenu(MXListObjectController::QuoteTag);
    TestWait::settle(50);
    QVERIFY(actionRequests().isEmpty());
    QVERIFY(!openComposer());
}

// ---- Keys, clicks, hover, links ----

void TestItemActions::socialRowKeys()
{
    MXListController *list = makeList(1);
    MXListObjectController *item = add(list, {socialPost(QStringLiteral("1_2"), QStringLiteral("42"))}).first();
    // Follow and direct messages belong to the microblogging service.
    QTest::keyClick(item->view(), Qt::Key_4, Qt::ControlModifier);
    QTest::keyClick(item->view(), Qt::Key_2, Qt::ControlModifier);
    TestWait::settle(50);
    QVERIFY(actionRequests().isEmpty());
    QVERIFY(!openComposer());
    // The Ctrl keys the row handles win over the menus; others do not.
    QKeyEvent ownKey(QEvent::ShortcutOverride, Qt::Key_6, Qt::ControlModifier);
    ownKey.ignore();
    QCoreApplication::sendEvent(item->view(), &ownKey);
    QVERIFY(ownKey.isAccepted());
    // Ctrl-4 is a key the social row does not handle, so it is left to the menus.
    QKeyEvent notHere(QEvent::ShortcutOverride, Qt::Key_4, Qt::ControlModifier);
    notHere.ignore();
    QCoreApplication::sendEvent(item->view(), &notHere);
    QVERIFY(!notHere.isAccepted());
    QKeyEvent otherKey(QEvent::ShortcutOverride, Qt::Key_F, Qt::ControlModifier);
    otherKey.ignore();
    QCoreApplication::sendEvent(item->view(), &otherKey);
    QVERIFY(!otherKey.isAccepted());

    // Ctrl-6 opens the author's page on the web site.
    MXListController *microblog = makeList(0);
    MXListObjectController *post = add(microblog, {status(7, "bob", "x", utc("2021-03-02T09:00:00Z"))}).first();
    QTest::keyClick(post->view(), Qt::Key_6, Qt::ControlModifier);
    QTRY_COMPARE(m_browser->opened, QList<QUrl>{QUrl(MXEndpoints::url(MXEndpoints::Web) + QStringLiteral("/bob"))});
}

// Every key a menu names does what the menu says, also while a post row has
// the focus: no row, of either service, claims a menu's key.
void TestItemActions::menuKeysAreNotRowKeys()
{
    MXListController *microblog = makeList(0);
    QWidget *post = add(microblog, {status(7, "bob", "x", utc("2021-03-02T09:00:00Z"))}).first()->view();
    MXListController *social = makeList(1);
    QWidget *wall = add(social, {socialPost(QStringLiteral("1_2"), QStringLiteral("42"))}).first()->view();
    QList<QAction *> items;
    // Menus are walked as a queue: each submenu found is appended and visited later, so nested
    // menus are covered too.
    QList<QMenu *> menus = m_hub->mainMenu();
    while (!menus.isEmpty()) {
        const QList<QAction *> actions = menus.takeFirst()->actions();
        for (QAction *action : actions) {
            // Actions without a shortcut are skipped.
            if (action->menu())
                menus.append(action->menu());
            else if (!action->shortcut().isEmpty())
                items.append(action);
        }
    }
    // At least ten shortcuts were found, so the walk reached the menus at all.
    QVERIFY(items.size() >= 10);
    for (QAction *item : std::as_const(items)) {
        // Only the first key combination of each shortcut is checked.
        const QKeyCombination keys = item->shortcut()[0];
        for (QWidget *row : {post, wall}) {
            QKeyEvent override(QEvent::ShortcutOverride, keys.key(), keys.keyboardModifiers());
            override.ignore();
            QCoreApplication::sendEvent(row, &override);
            // Neither row may accept the override; the failure message names the action and its
            // keys.
            QVERIFY2(!override.isAccepted(), qPrintable(item->text() + QLatin1Char(' ')
                                                       + item->shortcut().toString(QKeySequence::PortableText)));
        }
    }
    // The row's own keys stay the row's.
    for (const QKeyCombination keys : {QKeyCombination(Qt::ControlModifier, Qt::Key_1),
                                       QKeyCombination(Qt::ControlModifier, Qt::Key_2),
                                       QKeyCombination(Qt::ControlModifier, Qt::Key_3)}) {
        QKeyEvent override(QEvent::ShortcutOverride, keys.key(), keys.keyboardModifiers());
        override.ignore();
        // Ctrl-1, Ctrl-2 and Ctrl-3 are accepted by the microblog row.
        QCoreApplication::sendEvent(post, &override);
        QVERIFY(override.isAccepted());
    }
}

void TestItemActions::arrowKeysMoveTheSelection()
{
    MXListController *list = makeList(0);
    const QList<MXListObjectController *> items =
        add(list, {status(1, "a", "x", utc("2021-03-02T09:00:00Z")), status(2, "b", "y", utc("2021-03-02T09:01:00Z")),
                   status(3, "c", "z", utc("2021-03-02T09:02:00Z"))});
    // Rows are numbered in the order added, oldest first here, and the newest, row 2, is selected
    // on adding.
    QCOMPARE(list->selectedRow(), 2);
    // Down moves to the older row 1, Up back to the newer row 2.
    QTest::keyClick(items[2]->view(), Qt::Key_Down);
    QCOMPARE(list->selectedRow(), 1);
    QTest::keyClick(items[1]->view(), Qt::Key_Up);
    QCOMPARE(list->selectedRow(), 2);
    // Up at the newest row changes nothing.
    QTest::keyClick(items[2]->view(), Qt::Key_Up);   // the newest: nothing
    QCOMPARE(list->selectedRow(), 2);
}

void TestItemActions::arrowsOnAnEmptyListDoNothing()
{
    MXListController *list = makeList(0);
    // An empty list has no selection, shown as -1.
    QCOMPARE(list->selectedRow(), -1);
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Down}) {
        // With no rows, the keys go to the list's view itself.
        QTest::keyClick(list->view(), key);
        QCOMPARE(list->selectedRow(), -1);
    }
    // The first post is then selected as on any list.
    add(list, {status(1, "a", "x", utc("2021-03-02T09:00:00Z"))});
    // The one post becomes selected as soon as it is added.
    QCOMPARE(list->selectedRow(), 0);
}

void TestItemActions::doubleClicks()
{
    MXListController *list = makeList(0);
    QJsonObject reply = status(5, "erin", "@alice yes", utc("2021-03-02T09:00:00Z"));
    // The reply fields make erin's post an answer to alice's post 4.
    reply.insert(QStringLiteral("in_reply_to_status_id"), 4);
    reply.insert(QStringLiteral("in_reply_to_screen_name"), QStringLiteral("alice"));
    const QList<MXListObjectController *> items = add(list, {status(1, "bob", "x", utc("2021-03-02T08:00:00Z")), reply});
    MXWindowController *window = m_hub->mainController();
    // The number of tabs before any click, to count the ones the clicks open.
    const int tabs = int(window->tabArray().size());
    // The rows are laid out before their fields are clicked.
    list->positionViews();

    // A single click only selects.
    MXListViewController *first = items[0]->viewController();
    QTest::mouseClick(first->userField(), Qt::LeftButton);
    QCOMPARE(list->selectedRow(), 0);
    QCOMPARE(int(window->tabArray().size()), tabs);
    // A double click on the name opens the author's tab.
    QTest::mouseDClick(first->userField(), Qt::LeftButton);
    // The new tab is a user timeline whose query is the screen name bob.
    QCOMPARE(int(window->tabArray().size()), tabs + 1);
    QCOMPARE(window->tabArray().last()->query(), QStringLiteral("bob"));
    QCOMPARE(window->tabArray().last()->request(), qint32(MXTwitterEngine::UserTimeline));
    // On the extra line of a reply: its conversation link is followed, to
    // the exchange between the two users.
    QTest::mouseDClick(items[1]->viewController()->extraField(), Qt::LeftButton);
    // The conversation tab comes later, so QTRY waits; the browser is not used.
    QTRY_COMPARE(int(window->tabArray().size()), tabs + 2);
    QVERIFY(m_browser->opened.isEmpty());
    MXTab *exchange = window->tabArray().last();
    QVERIFY(qobject_cast<MXTwitterConversationTab *>(exchange));
    // The query names the replied-to user, then the author.
    QCOMPARE(exchange->query(), QStringLiteral("alice/erin"));
    QCOMPARE(exchange->request(), qint32(MXTwitterEngine::UserRecentStatuses));
}

void TestItemActions::hover()
{
    MXListController *list = makeList(0);
    const QList<MXListObjectController *> items =
        add(list, {status(1, "a", "x", utc("2021-03-02T09:00:00Z")), status(2, "b", "y", utc("2021-03-02T09:01:00Z"))});
    auto *older = qobject_cast<MXListView *>(items[0]->view());
    auto *newer = qobject_cast<MXListView *>(items[1]->view());
    const QColor focused = m_hub->currentTheme()->focusedBGColor();
    // The newer row is selected, so the older one shows hover alone.
    QVERIFY(newer->isSelected());
    // Local, scene and global positions are all the same point inside the row.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(older, &enter);
    // While the pointer is over it, the older row takes the theme's focused background.
    QCOMPARE(older->backgroundColor(), focused);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(older, &leave);
    // Leaving returns the row to an invalid background colour, i.e. none set.
    QVERIFY(!older->backgroundColor().isValid());
    // A row out of any list ignores the pointer.
    MXListObjectController loose(nullptr, status(3, "c", "z", utc("2021-03-02T09:02:00Z")));
    loose.prepareView();
    loose.mouseEntered();
    // Without a list, entering the row leaves its background unset.
    QVERIFY(!qobject_cast<MXListView *>(loose.view())->backgroundColor().isValid());
}

void TestItemActions::linksGoToTheRouterOrExpand_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::newRow("http") << "http://";
    QTest::newRow("https") << "https://";
}

void TestItemActions::linksGoToTheRouterOrExpand()
{
    QFETCH(QString, scheme);
    MXListController *list = makeList(0);
    // The short link's host is the one init set as Shortener1.
    const QString shortLink = scheme + QStringLiteral("sho.rt/abc");
    const QString page = scheme + QStringLiteral("example.com/x");
    const QList<MXListObjectController *> items =
        add(list, {status(1, "a", "see " + shortLink + " and " + page, utc("2021-03-02T09:00:00Z")),
                   status(2, "b", "newest", utc("2021-03-02T09:01:00Z"))});
    list->positionViews();
    MXTextView *text = items[0]->viewController()->mainTextView();
    // Shift on the left Shift key alone: the short link is expanded in
    // place, not followed.
    MXModifierKeys::setOverride([] { return held(Qt::ShiftModifier, true); });
    // The click is handled, which returns true, and selects the row, but opens no browser.
    QVERIFY(items[0]->textViewClickedOnLink(text, shortLink));
    QCOMPARE(list->selectedRow(), 0);
    TestWait::settle(30);
    QVERIFY(m_browser->opened.isEmpty());
    // "see " takes positions 0 to 3, so position 6 is inside the short link, whose anchor is still
    // there.
    QCOMPARE(items[0]->textContent().anchorAt(6), shortLink);
    // Any other modifiers: followed.
    MXModifierKeys::setOverride([] { return held(Qt::ShiftModifier | Qt::ControlModifier, true); });
    const QPoint at = linkPoint(text, page);
    QVERIFY(at.x() >= 0);
    // A real click with no QTest modifiers; the modifiers seen are the override's.
    QTest::mouseClick(text, Qt::LeftButton, Qt::NoModifier, at);
    // The page link is followed.
    QTRY_COMPARE(m_browser->opened, QList<QUrl>{QUrl(page)});
}

void TestItemActions::aSchemeWithoutASiteIsNoLink_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("linked");
    // linked is the scheme word without "://", searched for in the post text.
    QTest::newRow("http") << "http://" << "http";
    QTest::newRow("https") << "https://" << "https";
}

// "http://" alone keeps its link colour, but a click on it is a click on the
// row: no tab named "https", no browser.
void TestItemActions::aSchemeWithoutASiteIsNoLink()
{
    QFETCH(QString, scheme);
    QFETCH(QString, linked);
    MXListController *list = makeList(0);
    MXListObjectController *item =
        add(list, {status(1, "a", "see " + scheme + " now", utc("2021-03-02T09:00:00Z")),
                   status(2, "b", "newest", utc("2021-03-02T09:01:00Z"))})
            .first();
    list->positionViews();
    const MXAttributedText text = item->textContent();
    // at is where the scheme word starts; at plus one is its second character.
    const qsizetype at = text.string().indexOf(linked);
    // The scheme keeps the theme's link colour.
    QCOMPARE(text.formatAt(at + 1).foreground().color(), m_hub->currentTheme()->linkAttributes().foreground().color());
    // It has no link target in the text.
    QCOMPARE(text.anchorAt(at + 1), QString());
    MXTextView *view = item->viewController()->mainTextView();
    const QPoint point = characterPoint(view, int(at + 1));
    // Nor in the view at the character's point.
    QCOMPARE(view->anchorAt(point), QString());
    MXWindowController *window = m_hub->mainController();
    const qsizetype tabs = window->tabArray().size();
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, point);
    TestWait::settle(30);
    // No tab was opened by the click.
    QCOMPARE(window->tabArray().size(), tabs);
    QVERIFY(m_browser->opened.isEmpty());
    // The click selected the row, as a click on its text does.
    QCOMPARE(list->selectedRow(), 0);
}

void TestItemActions::mentionsShowTheirToolTips()
{
    MXListController *list = makeList(0);
    // One mention and one hashtag in the text.
    MXListObjectController *item = add(list, {status(1, "a", "hi @carol and #qt", utc("2021-03-02T09:00:00Z"))}).first();
    list->positionViews();
    MXTextView *text = item->viewController()->mainTextView();
    const QString web = MXEndpoints::url(MXEndpoints::Web);
    // The mention links to the author page on the Web endpoint and shows the bare name as its
    // tooltip.
    QCOMPARE(text->toolTipAt(linkPoint(text, web + QStringLiteral("/carol"))), QStringLiteral("carol"));
    // The hashtag links to a search and shows the tag as its tooltip.
    QCOMPARE(text->toolTipAt(linkPoint(text, web + QStringLiteral("/search?q=#qt"))), QStringLiteral("#qt"));
    // A point off any link has no tooltip.
    QCOMPARE(text->toolTipAt(QPoint(1, 1)), QString());
}

void TestItemActions::filterHighlightsAndDims()
{
    MXListController *list = makeList(0);
    const QList<MXListObjectController *> items =
        add(list, {status(1, "bob", "about Qt widgets", utc("2021-03-02T09:00:00Z")),
                   status(2, "carol", "nothing here", utc("2021-03-02T09:01:00Z"))});
    MXListViewController *found = items[0]->viewController();
    MXListViewController *missed = items[1]->viewController();
    // The match ignores case: "qt w" is found in "about Qt widgets".
    QVERIFY(items[0]->containsText(QStringLiteral("qt w")));
    // Position 7 is the t of Qt, inside the match, and has a yellow background.
    QCOMPARE(items[0]->textContent().formatAt(7).background().color(), QColor(Qt::yellow));
    QVERIFY(!items[1]->containsText(QStringLiteral("qt w")));
    // A row without a match fades to kDimmedOpacity; QTRY waits for the change.
    QTRY_COMPARE(missed->rowOpacity(), MXListObjectController::kDimmedOpacity);
    QCOMPARE(found->rowOpacity(), 1.0);
    // Found only in the time: the row stays bright, the time lit.
    QVERIFY(items[1]->containsText(QStringLiteral("ago")));
    // The date field is lit and the row is bright again.
    QCOMPARE(missed->dateField()->backgroundColor(), QColor(Qt::yellow));
    QTRY_COMPARE(missed->rowOpacity(), 1.0);
    // In the name.
    QVERIFY(items[0]->containsText(QStringLiteral("BOB")));
    QCOMPARE(found->userField()->backgroundColor(), QColor(Qt::yellow));
    // The highlight of the earlier search is gone from the text.
    QVERIFY(!items[0]->textContent().formatAt(7).hasProperty(QTextFormat::BackgroundBrush));
    // Back to normal.
    QVERIFY(!items[0]->containsText(QStringLiteral("zzz")));
    items[0]->restoreAttributes();
    QTRY_COMPARE(found->rowOpacity(), 1.0);
    QCOMPARE(found->userField()->backgroundColor(), m_hub->currentTheme()->tweetBGColor());
}

QTEST_MAIN(TestItemActions)
#include "tst_itemactions.moc"
