// The notifications panel against the fake service: the rows the main
// social-network tab hands it, the messages query and the events request
// answered through the social-network engine, the counts in the segments and
// the posted total, marking read, icons through the image cache, answers and
// rows that cannot be read, the birthday grids, and the panel as the
// program's hub builds it.
#include "controls/MXNotificationsButton.h"
#include "core/MXImageController.h"
#include "core/MXLogController.h"
#include "core/MXMurmex.h"
#include "core/MXNetworkController.h"
#include "net/MXEndpoints.h"
#include "net/MXFacebookEngine.h"
#include "net/MXFacebookRequest.h"
#include "platform/MXNotificationCenter.h"
#include "platform/MXTimelineDelays.h"
#include "platform/MXUserDefaults.h"
#include "support/FakeWebService.h"
#include "support/TempHome.h"
#include "support/TestAnswers.h"
#include "support/TestFixtures.h"
#include "support/TestShots.h"
#include "support/TestWait.h"
#include "support/UrlCatcher.h"
#include "timelines/MXTab.h"
#include "window/MXNotificationObject.h"
#include "window/MXNotificationsController.h"
#include "window/MXNotificationsModel.h"
#include "window/MXWindowController.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QLoggingCategory>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace TestAnswers;

namespace {

const QString kToken = QStringLiteral("AAAB-100001%7Cs3cr3t");
const QString kWeb = QStringLiteral("http://social.test");
const char kLongSnippet[] = "Thanks! The photos are at "
                            "http://pics.example.com/albums/summer-weekend-2011/all-of-them-in-full-size and there "
                            "are many more to come once I have sorted them, so keep an eye on the album over the next "
                            "few days.";
const QString kMultiQueryPath = QStringLiteral("/rest/method/FQL.multiQuery");
const QString kEventsPath = QStringLiteral("/rest/method/events.get");
const QString kMarkReadPath = QStringLiteral("/rest/method/notifications.markRead");
// Text the "displaying" label shows for each segment, in segment order 0 to 4;
// segmentsShowTheirLists indexes it with the segment number it clicked, so its order must match
// the order of the panel's segment buttons.
const QStringList kAllSegments = {QStringLiteral("Displaying Notifications"), QStringLiteral("Displaying Events"),
                                  QStringLiteral("Displaying Friend Invites"), QStringLiteral("Displaying Messages"),
                                  QStringLiteral("Displaying Birthdays")};

// QJsonDocument::array() gives an empty array when the text is not valid JSON or holds an object,
// so a malformed literal turns into an empty list rather than a failure here.
QJsonArray arrayFrom(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).array();
}

// Reads the middle pixel of an icon, well away from any border or scaling fringe; for a 16 by 16
// image that is pixel (8, 8), where the test colours fill the whole image.
QColor centreColour(const QImage &image)
{
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// Builds one minimal notifications row. The id is a QJsonValue so callers can pass a number, a
// string or a 64-bit value, and the title takes its text through toVariant().toString():
// notification(3, true) gives title "Notification 3" and is_unread 1. Unread is written as 1 or 0,
// not as a JSON boolean.
QJsonObject notification(const QJsonValue &id, bool unread)
{
    return QJsonObject{{QStringLiteral("notification_id"), id},
                       {QStringLiteral("title_text"), QStringLiteral("Notification %1").arg(id.toVariant().toString())},
                       {QStringLiteral("is_unread"), unread ? 1 : 0}};
}

} // namespace

// Each test slot runs between init() and cleanup(), so every test gets a new temporary home, fake
// service, engine, image cache, log and panel. Slots ending in _data supply the rows for the slot
// of the same name without the suffix.
class TestNotificationsPanel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void fixedAnswersGiveTheLabelsAndTheTotal();
    void entriesShowTheirRows();
    void eventDateText();
    void segmentsShowTheirLists_data();
    void segmentsShowTheirLists();
    void markReadSendsExactlyTheUnreadIds_data();
    void markReadSendsExactlyTheUnreadIds();
    void markReadAnswer_data();
    void markReadAnswer();
    void notificationIconsComeThroughTheCache();
    void inviteFromAnUnknownSender();
    void birthdaysShowTodayAndTheMonth();
    void badRowsAreShownSafelyOrSkipped();
    void unreadableAnswersChangeNothing_data();
    void unreadableAnswersChangeNothing();
    void mailboxCounts_data();
    void mailboxCounts();
    void screenshotsOfEveryKind();
    void theProgramsPanel();
    void onlyWebTargetsAreFollowed_data();
    void onlyWebTargetsAreFollowed();

private:
    // Reads a named fixture and fills in its placeholders with live addresses and times.
    QByteArray fixture(const QString &name) const;
    // Builds the engine, image cache, log and panel that the test reaches through the members;
    // theProgramsPanel and onlyWebTargetsAreFollowed drop this panel and use the hub's panel
    // instead.
    void makePanel();
    void loadEverything();
    void answer(const QString &path, const QByteArray &body);
    void send(int type);
    // Polls until the fake service has recorded at least count GET requests to path; false on
    // timeout.
    bool waitForRequests(const QString &path, int count);
    QString label(int segment) const;
    void clickSegment(int segment);

    // Temporary home for the test; destroyed last in cleanup(), after the defaults that live under
    // it are reset.
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeWebService> m_service;
    std::unique_ptr<UrlCatcher> m_browser;
    // Owned here, but the panel holds only a raw pointer to it, so the panel must be destroyed
    // first.
    std::unique_ptr<MXFacebookEngine> m_engine;
    std::unique_ptr<MXImageController> m_images;
    std::unique_ptr<MXLogController> m_log;
    std::unique_ptr<MXNotificationsController> m_panel;
    // Receiver object for the update-count observation made in init(); its lifetime bounds the
    // observation, and cleanup() resets it right after the panel.
    std::unique_ptr<QObject> m_listener;
    // Every total posted under kUpdateCountNotification, as text, in posting order; tests read
    // last() for the current total and compare sizes to tell that a new answer was handled.
    QStringList m_posted;
};

// Runs once for the whole test case, so the filter rules stay set for every test slot.
void TestNotificationsPanel::initTestCase()
{
    // Icons the tests do not serve are refused by the fake service.
    QLoggingCategory::setFilterRules(QStringLiteral("murmex.images.warning=false\nmurmex.keychain.warning=false"));
}

void TestNotificationsPanel::init()
{
    // The temporary home is created before the standard defaults are reset, so the reset defaults
    // belong to this test's home.
    m_home = std::make_unique<TempHome>();
    MXUserDefaults::resetStandard();
    m_service = std::make_unique<FakeWebService>();
    // If the fake service could not open its port, the test fails here, before the panel is built.
    QVERIFY(m_service->isListening());
    m_browser = std::make_unique<UrlCatcher>();
    // Endpoint overrides are process-wide, so they are reset first to drop those set by the
    // previous test; setAllHosts then points every host at the fake service, and the next two
    // calls pin the Graph and REST bases to subpaths, which is why picture requests arrive under
    // "/graph/" and method calls under "/rest/method/".
    MXEndpoints::reset();
    MXEndpoints::setAllHosts(m_service->baseUrl());
    MXEndpoints::setUrl(MXEndpoints::Graph, m_service->baseUrl() + QStringLiteral("/graph"));
    MXEndpoints::setUrl(MXEndpoints::Rest, m_service->baseUrl() + QStringLiteral("/rest"));
    // The web site's base is not served; links built on it are only compared as text or recorded
    // by the UrlCatcher.
    MXEndpoints::setUrl(MXEndpoints::SocialWeb, kWeb);
    // A scale of 1.0 keeps the timeline delays as they are.
    MXTimelineDelays::setScale(1.0);
    m_posted.clear();
    // The observer is registered before makePanel() so that any total the panel posts while it is
    // being built is also recorded.
    m_listener = std::make_unique<QObject>();
    MXNotificationCenter::defaultCenter()->observe(MXNotificationsController::kUpdateCountNotification,
                                                   m_listener.get(),
                                                   [this](const QVariant &total) { m_posted.append(total.toString()); });
    makePanel();
}

void TestNotificationsPanel::cleanup()
{
    // The panel goes first because it keeps raw pointers to the engine and the image cache;
    // resetting those first would leave it pointing at freed objects during its own destruction.
    m_panel.reset();
    m_listener.reset();
    m_images.reset();
    m_engine.reset();
    m_log.reset();
    // Runs pending deleteLater() calls now, so objects scheduled for deletion by the panel, engine
    // or cache are gone before the fake service they may talk to is shut down.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_browser.reset();
    m_service.reset();
    // Endpoints and defaults are reset again so nothing from this test reaches the next test or
    // any other test case in the process.
    MXEndpoints::reset();
    MXUserDefaults::resetStandard();
    m_home.reset();
}

void TestNotificationsPanel::makePanel()
{
    m_engine = std::make_unique<MXFacebookEngine>();
    // The token is set before the panel sends anything; every REST request and every
    // profile-picture request the tests check carries it as access_token.
    m_engine->setAccessToken(kToken);
    m_images = std::make_unique<MXImageController>();
    m_log = std::make_unique<MXLogController>();
    // The panel receives the engine and the cache as raw pointers, so it never owns them; the
    // member order in cleanup() keeps them alive longer than the panel.
    m_panel = std::make_unique<MXNotificationsController>(m_engine.get(), m_images.get());
    m_panel->setLog(m_log.get());
    // loadView() creates the widgets; segment(), view(), markButton() and the list views are used
    // only after this call.
    m_panel->loadView();
}

QByteArray TestNotificationsPanel::fixture(const QString &name) const
{
    // All time placeholders are computed from a single reading of the clock. The extra 10 seconds
    // keep the relative text stable while the test runs: with now = 1000000, {{MINUTES_5}} becomes
    // 999690, 5 minutes and 10 seconds old, still "5 minutes ago" a few seconds later.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QByteArray text = TestFixtures::read(name);
    text.replace("{{WEB}}", kWeb.toUtf8());
    // {{PICS}} points at the fake service itself, so pictures and icons named in the fixtures are
    // really downloaded and can be counted.
    text.replace("{{PICS}}", m_service->baseUrl().toUtf8());
    text.replace("{{MINUTES_5}}", QByteArray::number(now - 5 * 60 - 10));
    text.replace("{{HOURS_3}}", QByteArray::number(now - 3 * 3600 - 10));
    text.replace("{{DAYS_2}}", QByteArray::number(now - 2 * 86400 - 10));
    // One day ahead, so an event with this start time counts as an event still to come;
    // {{HOUR_AGO}} gives a time already past.
    text.replace("{{TOMORROW}}", QByteArray::number(now + 86400));
    text.replace("{{HOUR_AGO}}", QByteArray::number(now - 3600));
    return text;
}

void TestNotificationsPanel::answer(const QString &path, const QByteArray &body)
{
    // Replaces the canned answer for this path; unreadableAnswersChangeNothing relies on a second
    // call for a path that loadEverything already answered serving the new body.
    m_service->setResponse("GET", path, FakeResponse::json(body));
}

// What the main social-network tab sends with the panel as the delegate.
void TestNotificationsPanel::send(int type)
{
    // A new request each call, shared with the engine for as long as the call is in flight. The
    // method and parameters are the same for every type, yet Events requests arrive at the events
    // path, so the type alone decides what the panel does with the answer.
    auto request = std::make_shared<MXFacebookRequest>();
    request->setType(type);
    request->setMethod(QStringLiteral("FQL.multiquery"));
    request->setParameters(QStringLiteral("{\"mailbox\":\"SELECT folder_id FROM mailbox_folder\"}"));
    // With the panel as delegate, the engine hands the answer back to it, which is how the panel's
    // requestSucceeded path is exercised end to end.
    request->setDelegate(m_panel.get());
    m_engine->sendRequest(request);
}

bool TestNotificationsPanel::waitForRequests(const QString &path, int count)
{
    // Uses ">=" so that extra requests, such as a second mark-read press, do not cause a timeout;
    // callers wrap the result in QVERIFY.
    return TestWait::waitFor([&] { return m_service->requestsTo("GET", path).size() >= count; });
}

QString TestNotificationsPanel::label(int segment) const
{
    // Each segment button's text is the unread count for that segment, so the label is read
    // straight from the button.
    return m_panel->segment(segment)->text();
}

void TestNotificationsPanel::clickSegment(int segment)
{
    QAbstractButton *button = m_panel->segment(segment);
    // A real mouse press and release at the button's centre, so the panel reacts through its
    // normal click handling rather than a direct call.
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
}

// Everything the tab hands over and both answers, from the fixtures.
void TestNotificationsPanel::loadEverything()
{
    // The canned answers are registered before anything is sent, so the first messages query and
    // the first events request already find them.
    answer(kMultiQueryPath, fixture(QStringLiteral("notifications_messages.json")));
    answer(kEventsPath, fixture(QStringLiteral("notifications_events.json")));
    // Notifications and birthdays arrive by direct calls, as the main tab hands them over, and
    // take effect at once; messages and events come back asynchronously through the engine.
    m_panel->newNotifications(QJsonDocument::fromJson(fixture(QStringLiteral("notifications_rows.json"))).object());
    // Today's list holds Anna, whose birthday_date has a year; the month list holds her again plus
    // Bo, whose uid is a string and whose date has no year, so both id forms and both date forms
    // are accepted.
    m_panel->setBdaysForToday(
        arrayFrom(R"([{"uid": 1001, "name": "Anna Berg", "birthday_date": "03/14/1980"}])"),
        arrayFrom(R"([{"uid": 1001, "name": "Anna Berg", "birthday_date": "03/14/1980"},
                      {"uid": "1002", "name": "Bo Ek", "birthday_date": "03/02"}])"));
    send(MXFacebookEngine::MultiQuery);
    send(MXFacebookEngine::Events);
    // The two asynchronous answers have arrived once the panel holds 2 messages and 3 events, the
    // counts in the two fixtures.
    QVERIFY(TestWait::waitFor([&] { return m_panel->messagesArray().size() == 2 && m_panel->eventsArray().size() == 3; }));
}

void TestNotificationsPanel::fixedAnswersGiveTheLabelsAndTheTotal()
{
    loadEverything();
    // Two unread notifications, one event to come, one invite, three unread
    // messages in the mailbox, one birthday today.
    QCOMPARE(label(0), QStringLiteral("2"));
    // Events to come show their own count in the segment, even though they do not enter the posted
    // total.
    QCOMPARE(label(1), QStringLiteral("1"));
    QCOMPARE(label(2), QStringLiteral("1"));
    QCOMPARE(label(3), QStringLiteral("3"));
    QCOMPARE(label(4), QStringLiteral("1"));
    // Events to come are not in the total.
    QCOMPARE(m_panel->totalUnread(), 7);
    // The posted total matches totalUnread(): 2 + 1 + 3 + 1 = 7, with the event segment left out.
    QCOMPARE(m_posted.last(), QStringLiteral("7"));

    // The queries went out with the token, as the tab's requests do.
    const RecordedRequest query = m_service->requestsTo("GET", kMultiQueryPath).first();
    // Only the tail of the query is fixed: the method's parameters come first, and the token is
    // followed by format=json, written out in exactly the bytes kToken holds.
    QVERIFY(query.rawQuery.endsWith("&access_token=" + kToken.toUtf8() + "&format=json"));
    QCOMPARE(m_service->requestsTo("GET", kEventsPath).size(), 1);
}

void TestNotificationsPanel::entriesShowTheirRows()
{
    loadEverything();
    // One row of expectations per entry, checked field by field in the loop below.
    struct Expected
    {
        const MXNotificationObject *entry;
        QString title;
        QString body;
        // Because event dates depend on the local time zone and language, the "When:" marker asks
        // only for a prefix match; eventDateText checks the full text.
        QString date;   // "When:" for an event's date text
        QString href;
        bool read;
    };
    const auto &notes = m_panel->notificationsArray();
    const auto &events = m_panel->eventsArray();
    const auto &messages = m_panel->messagesArray();
    const auto &invites = m_panel->invitesArray();
    // The notifications fixture yields three entries and the invites one; the event and message
    // counts were already awaited in loadEverything.
    QCOMPARE(notes.size(), 3);
    QCOMPARE(invites.size(), 1);
    // The expected rows follow the arrays' order, which is the order of the rows in the fixtures;
    // the link of every entry is built on kWeb.
    const Expected expected[] = {
        {notes[0], QStringLiteral("Anna Berg commented on your photo."), QStringLiteral("Lovely light!"),
         QStringLiteral("5 minutes ago"), kWeb + QStringLiteral("/photo.php?pid=1&id=1001"), false},
        // Markup stays text; an empty body shows "..."; a null link opens
        // the web site's home page.
        {notes[1], QStringLiteral("Carl <b>Dunn</b> invited you to \"Picnic & Games\"."), QStringLiteral("..."),
         QStringLiteral("3 hours ago"), kWeb + QStringLiteral("/"), true},
        // A body that is not a text stays empty; "1" as text is unread.
        {notes[2], QStringLiteral("Eva Falk tagged you in a photo."), QString(), QStringLiteral("2 days ago"),
         kWeb + QStringLiteral("/?sk=ff"), false},
        {events[0], QStringLiteral("Picnic & Games\n-Carl Dunn"), QStringLiteral("Bring a blanket."),
         QStringLiteral("When:"), kWeb + QStringLiteral("/event.php?eid=3001"), false},
        {events[1], QStringLiteral("(No Title)\n-(Unknown Host)"), QStringLiteral("Coffee at the corner."),
         QStringLiteral("When:"), kWeb + QStringLiteral("/event.php?eid=3002"), true},
        {events[2], QStringLiteral("Launch party\n-(Unknown Host)"), QStringLiteral("..."), QString(),
         kWeb + QStringLiteral("/event.php?eid=3003"), true},
        {messages[0], QStringLiteral("Weekend plans\n-Anna Berg"), QStringLiteral("Are we still on for Saturday?"),
         QStringLiteral("5 minutes ago"), kWeb + QStringLiteral("/?sk=messages&tid=5001"), false},
        // An author the names do not know shows by id.
        {messages[1], QStringLiteral("(No Subject)\n-424242"), QString::fromLatin1(kLongSnippet), QStringLiteral("2 days ago"),
         kWeb + QStringLiteral("/?sk=messages&tid=5002"), true},
        // The sender's id passes 2^53 and still finds the name.
        {invites[0], QStringLiteral("Friend Invite From:\n Gus Holm"), QStringLiteral("..."), QString(),
         kWeb + QStringLiteral("/?sk=ff"), false},
    };
    // The entry's own title serves as the failure message, so a mismatch names the row that
    // failed.
    for (const Expected &row : expected) {
        const QString what = row.entry->title();
        QVERIFY2(row.entry->title() == row.title, qPrintable(what));
        QVERIFY2(row.entry->body() == row.body, qPrintable(what + QStringLiteral(": ") + row.entry->body()));
        // For events only a prefix is compared; every other date must match exactly, including an
        // empty date.
        if (row.date == QLatin1String("When:"))
            QVERIFY2(row.entry->dateString().startsWith(row.date), qPrintable(row.entry->dateString()));
        else
            QVERIFY2(row.entry->dateString() == row.date, qPrintable(what + QStringLiteral(": ") + row.entry->dateString()));
        // A link is compared as the QUrl's text, so any normalising QUrl does to the address is
        // part of what the test expects.
        QVERIFY2(row.entry->href().toString() == row.href, qPrintable(row.entry->href().toString()));
        QVERIFY2(row.entry->read() == row.read, qPrintable(what));
    }
    // 9007199254740993 is 2^53 + 1; as a double it would round to 9007199254740992, so the exact
    // text shows the id was kept as text or as a 64-bit integer.
    QCOMPARE(notes[0]->objectID(), QStringLiteral("9007199254740993"));
    QCOMPARE(notes[1]->objectID(), QStringLiteral("77"));
    // The names map is keyed by the id as text; this 18-digit sender id must match exactly for the
    // invite to show "Gus Holm".
    QCOMPARE(m_panel->messageUsers().value(QStringLiteral("100000123456789012")), QStringLiteral("Gus Holm"));
    // Messages always use the named letter icon; an event without a picture of its own uses the
    // clock icon.
    QCOMPARE(messages[0]->image(), MXNotificationObject::namedImage(QStringLiteral("letter_16")));
    QCOMPARE(events[1]->image(), MXNotificationObject::namedImage(QStringLiteral("clock_16")));

    // The event's own picture and the invite's profile picture are fetched
    // by their entries; the profile picture with the token.
    QVERIFY(waitForRequests(QStringLiteral("/pics/picnic.png"), 1));
    // Both picture requests are awaited because they are sent once the entries are created, not
    // before loadEverything returns.
    QVERIFY(waitForRequests(QStringLiteral("/graph/100000123456789012/picture"), 1));
    const RecordedRequest picture = m_service->requestsTo("GET", QStringLiteral("/graph/100000123456789012/picture")).first();
    // The profile picture's query carries only the token, and no format parameter as REST calls
    // do.
    QCOMPARE(picture.rawQuery, "access_token=" + kToken.toUtf8());
}

void TestNotificationsPanel::eventDateText()
{
    // The expected text uses English day and month names and AM/PM, so the test is skipped under
    // other languages.
    if (QLocale::system().language() != QLocale::English && QLocale::system().language() != QLocale::C)
        QSKIP("The date text is written in the system's language.");
    // Past 2038: the seconds are read as a 64-bit number.
    const QDateTime start(QDate(2042, 7, 4), QTime(18, 5), Qt::LocalTime);
    const QDateTime morning(QDate(2042, 7, 5), QTime(9, 30), Qt::LocalTime);
    // The first start time is given as a JSON number and the second as a string of digits, so both
    // forms of start_time are read.
    m_panel->setEvents(QJsonArray{
        QJsonObject{{QStringLiteral("eid"), 1}, {QStringLiteral("start_time"), start.toSecsSinceEpoch()}},
        QJsonObject{{QStringLiteral("eid"), 2}, {QStringLiteral("start_time"), QString::number(morning.toSecsSinceEpoch())}},
    });
    // The text follows "When: weekday, month day at hh:mm AM/PM" with a two-digit day and a
    // 12-hour clock: 18:05 on 4 July 2042 shows as "Fri, Jul 04 at 06:05 PM".
    QCOMPARE(m_panel->eventsArray()[0]->dateString(), QStringLiteral("When: Fri, Jul 04 at 06:05 PM"));
    QCOMPARE(m_panel->eventsArray()[1]->dateString(), QStringLiteral("When: Sat, Jul 05 at 09:30 AM"));
    // Both events lie in the future, so both count as events to come.
    QCOMPARE(m_panel->unreadEvents(), 2);
}

void TestNotificationsPanel::segmentsShowTheirLists_data()
{
    // Segment index and the number of rows the shared model should hold once that segment is
    // shown.
    QTest::addColumn<int>("segment");
    QTest::addColumn<int>("rows");
    QTest::newRow("notifications") << 0 << 3;
    QTest::newRow("events") << 1 << 3;
    QTest::newRow("friend invites") << 2 << 1;
    QTest::newRow("messages") << 3 << 2;
    // Birthdays put no rows in the shared model; they fill the two list widgets checked at the end
    // of the test.
    QTest::newRow("birthdays") << 4 << 0;
}

void TestNotificationsPanel::segmentsShowTheirLists()
{
    QFETCH(int, segment);
    QFETCH(int, rows);
    loadEverything();
    // The view is shown and exposed so that isVisible() reflects what is really on screen; a
    // hidden parent makes every child report false.
    QWidget *view = m_panel->view();
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    clickSegment(segment);
    // The click alone must switch the displayed array, the "displaying" label and the model's
    // contents.
    QCOMPARE(m_panel->displayedArray(), segment);
    QCOMPARE(m_panel->displaying()->text(), kAllSegments[segment]);
    QCOMPARE(m_panel->model()->rowCount(), rows);
    const bool birthdays = segment == 4;
    // The shared grid and the birthday view take turns: exactly one of the two is visible on each
    // segment.
    QCOMPARE(m_panel->collectionView()->isVisible(), !birthdays);
    QCOMPARE(m_panel->bdayView()->isVisible(), birthdays);
    // The mark-read button appears only with notifications, but it stays enabled on every segment
    // after loading, since unread notifications exist.
    QCOMPARE(m_panel->markButton()->isVisible(), segment == 0);
    QVERIFY(m_panel->markButton()->isEnabled());
    if (birthdays) {
        // Today's list holds one birthday and the month's list two, as loadEverything supplies.
        QCOMPARE(m_panel->collectionViewB()->count(), 1);
        QCOMPARE(m_panel->collectionViewC()->count(), 2);
    }
}

void TestNotificationsPanel::markReadSendsExactlyTheUnreadIds_data()
{
    // Each row pairs notifications with the exact comma-separated id list that mark-read must
    // send, in the rows' order.
    QTest::addColumn<QJsonArray>("rows");
    QTest::addColumn<QByteArray>("ids");
    QTest::newRow("first and last unread")
        << QJsonArray{notification(1, true), notification(2, false), notification(3, true)} << QByteArray("1,3");
    QTest::newRow("all unread, no trailing comma")
        << QJsonArray{notification(10, true), notification(11, true)} << QByteArray("10,11");
    QTest::newRow("unread further down")
        << QJsonArray{notification(5, false), notification(6, false), notification(7, true)} << QByteArray("7");
    // The first id is 2^53 + 1 given as a JSON number; the second is the largest signed 64-bit
    // value, 9223372036854775807, given as text; both must reach the query unchanged.
    QTest::newRow("ids past 2^53")
        << QJsonArray{notification(QJsonValue(qint64(9007199254740993)), true),
                      notification(QStringLiteral("9223372036854775807"), true)}
        << QByteArray("9007199254740993,9223372036854775807");
}

void TestNotificationsPanel::markReadSendsExactlyTheUnreadIds()
{
    QFETCH(QJsonArray, rows);
    QFETCH(QByteArray, ids);
    // The answer is registered before the click, so the request sent by the button finds it.
    answer(kMarkReadPath, "true");
    m_panel->newNotifications(QJsonObject{{QStringLiteral("notifications"), rows}});
    // The button is clicked on a shown view, as a user would press it.
    m_panel->view()->show();
    QTest::mouseClick(m_panel->markButton(), Qt::LeftButton);
    QVERIFY(waitForRequests(kMarkReadPath, 1));
    const RecordedRequest sent = m_service->requestsTo("GET", kMarkReadPath).first();
    // The whole raw query is compared, so the parameter order, the absence of any trailing comma
    // and the token's exact bytes are all fixed.
    QCOMPARE(sent.rawQuery, QByteArray("notification_ids=") + ids + "&access_token=" + kToken.toUtf8() + "&format=json");
}

void TestNotificationsPanel::markReadAnswer_data()
{
    // Replies counted as success are the text true, the number 1 and true with a line end; false
    // and an error object mean the ids were not marked.
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("marked");
    QTest::newRow("true") << QByteArray("true") << true;
    QTest::newRow("1") << QByteArray("1") << true;
    QTest::newRow("true and a line end") << QByteArray("true\n") << true;
    QTest::newRow("false") << QByteArray("false") << false;
    QTest::newRow("error") << QByteArray(R"({"error_code":190,"error_msg":"Invalid OAuth 2.0 Access Token"})") << false;
}

void TestNotificationsPanel::markReadAnswer()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, marked);
    answer(kMarkReadPath, reply);
    m_panel->newNotifications(QJsonObject{{QStringLiteral("notifications"),
                                           QJsonArray{notification(1, true), notification(2, false),
                                                      notification(3, true)}}});
    // One friend invite, so the total holds a part that mark-read does not touch: after a
    // successful mark it falls from 3 to 1.
    m_panel->setRequests(arrayFrom(R"([{"uid_from": 7}])"));
    // updateRead() recounts and posts the total at once: 2 unread notifications + 1 invite = 3.
    m_panel->updateRead();
    QCOMPARE(m_posted.last(), QStringLiteral("3"));
    // Sizes recorded before the mark let the test wait for a newly posted total.
    const int postedBefore = int(m_posted.size());
    m_panel->view()->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_panel->view()));
    QListView *grid = m_panel->collectionView();
    // An unread entry is drawn on its own background, with a dot by its icon.
    auto background = [grid](int row) {
        // The pixel sampled sits at the item's top-right edge (width - 2, 1), away from the icon,
        // the dot and the text, so it shows only the background.
        const QRect item = grid->visualRect(grid->model()->index(row, 0));
        return grid->viewport()->grab(item).toImage().pixelColor(item.width() - 2, 1);
    };
    // Rows 0 and 2 are unread and must share a background; row 1 is read and must differ from
    // them.
    const QColor unreadBackground = background(0);
    QCOMPARE(background(2), unreadBackground);
    QVERIFY(background(1) != unreadBackground);
    // Counts model changes that name the read role, one per entry whose read state actually
    // changes.
    QSignalSpy repaints(grid->model(), &QAbstractItemModel::dataChanged);

    // Sends the unread ids 1 and 3; the test then waits for the total posted once the answer is
    // handled, whether or not it succeeded.
    m_panel->markRead();
    QVERIFY(TestWait::waitFor([&] { return m_posted.size() > postedBefore; }));
    // After a success no notification stays unread; after a failure both are still counted.
    QCOMPARE(label(0), marked ? QStringLiteral("0") : QStringLiteral("2"));
    QCOMPARE(m_posted.last(), marked ? QStringLiteral("1") : QStringLiteral("3"));
    // The entries shown follow what the service was told: read once it took
    // the ids, unread while it did not.
    for (const int row : {0, 2}) {
        // The entry objects and the model's read role must agree with each other as well as with
        // the answer.
        QCOMPARE(m_panel->notificationsArray()[row]->read(), marked);
        QCOMPARE(grid->model()->index(row, 0).data(MXNotificationsModel::ReadRole).toBool(), marked);
    }
    // The third argument of dataChanged is the list of roles changed; only changes that include
    // the read role are counted.
    const qsizetype readRepaints = std::count_if(repaints.cbegin(), repaints.cend(), [](const QList<QVariant> &change) {
        return change.at(2).value<QList<int>>().contains(MXNotificationsModel::ReadRole);
    });
    // A success changes rows 0 and 2, giving two changes; a failure must not change the read role
    // at all.
    QCOMPARE(readRepaints, marked ? 2 : 0);
    // The button stays enabled; a press sends again only while something is
    // still counted as unread.
    QVERIFY(m_panel->markButton()->isEnabled());
    // After a success nothing is unread, so no second request goes out and the count stays 1;
    // after a failure ids 1 and 3 are sent again, making 2.
    m_panel->markRead();
    // Waits a fixed 200 ms, since in the success case there is no request to wait for.
    TestWait::settle(200);
    QCOMPARE(m_service->requestsTo("GET", kMarkReadPath).size(), marked ? 1 : 2);
    // Opened again, the panel shows the same: the button is enabled only
    // while something is unread, and the marked entries stay read.
    m_panel->view()->hide();
    // Hiding and showing the view, then switching to events and back, makes the panel show the
    // notifications again from its stored state, so the checks below see that state rather than
    // leftover drawing.
    m_panel->view()->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_panel->view()));
    clickSegment(1);
    clickSegment(0);
    QCOMPARE(m_panel->markButton()->isEnabled(), !marked);
    QCOMPARE(background(0) == unreadBackground, !marked);
    QCOMPARE(background(2) == unreadBackground, !marked);
    // The data tag in the file name keeps one screenshot per reply kind.
    TestShots::save(m_panel->view()->grab().toImage(),
                    QStringLiteral("notifications-after-mark-read-%1").arg(QString::fromLatin1(QTest::currentDataTag())));
}

void TestNotificationsPanel::notificationIconsComeThroughTheCache()
{
    // Three icon addresses: one already held in the cache, one whose download another client
    // started and which the service delays, and one the cache has not seen.
    const QString held = m_service->baseUrl() + QStringLiteral("/icons/held.png");
    const QString fetching = m_service->baseUrl() + QStringLiteral("/icons/fetching.png");
    const QString missing = m_service->baseUrl() + QStringLiteral("/icons/missing.png");
    // The 300 ms delay keeps the download in flight while the panel asks for the same address, so
    // the panel must attach to it rather than start a new one.
    m_service->setResponse("GET", QStringLiteral("/icons/fetching.png"),
                           stalled(FakeResponse::withBody("image/png", png(Qt::green, {16, 16})), 300));
    m_service->setResponse("GET", QStringLiteral("/icons/missing.png"),
                           FakeResponse::withBody("image/png", png(Qt::blue, {16, 16})));
    // The held icon is red and is never served, so a red centre proves the cache was used.
    QImage red(16, 16, QImage::Format_RGB32);
    red.fill(Qt::red);
    m_images->addImage(red, held);
    // Another client has started this one already.
    m_images->getImage(QUrl(fetching));

    // Rows that name an application by app_id; each is unread with title "n".
    auto row = [](int id, qint64 app) {
        return QJsonObject{{QStringLiteral("notification_id"), id}, {QStringLiteral("app_id"), app},
                           {QStringLiteral("title_text"), QStringLiteral("n")}, {QStringLiteral("is_unread"), 1}};
    };
    // Application 2 is identified by a string, which must still match the numeric app_id 2 in row
    // 2. Rows 3 and 4 share application 3's address, and row 5 names application 99, which has no
    // entry.
    m_panel->newNotifications(QJsonObject{
        {QStringLiteral("apps"),
         QJsonArray{QJsonObject{{QStringLiteral("app_id"), 1}, {QStringLiteral("icon_url"), held}},
                    QJsonObject{{QStringLiteral("app_id"), QStringLiteral("2")}, {QStringLiteral("icon_url"), fetching}},
                    QJsonObject{{QStringLiteral("app_id"), 3}, {QStringLiteral("icon_url"), missing}}}},
        {QStringLiteral("notifications"), QJsonArray{row(1, 1), row(2, 2), row(3, 3), row(4, 3), row(5, 99)}}});
    const auto &entries = m_panel->notificationsArray();
    QCOMPARE(entries.size(), 5);
    // A held icon is set at once; the two others wait for their downloads.
    QCOMPARE(centreColour(entries[0]->image()), QColor(Qt::red));
    QVERIFY(entries[1]->isWaitingForCache());
    QVERIFY(entries[2]->isWaitingForCache());
    // An application without an icon address gets no icon.
    QVERIFY(entries[4]->image().isNull());
    // Row 4 (index 3) shares row 3's address, so both must finish once that single download ends.
    QVERIFY(TestWait::waitFor([&] { return !entries[1]->isWaitingForCache() && !entries[3]->isWaitingForCache(); }));
    QCOMPARE(centreColour(entries[1]->image()), QColor(Qt::green));
    QCOMPARE(centreColour(entries[2]->image()), QColor(Qt::blue));
    QCOMPARE(centreColour(entries[3]->image()), QColor(Qt::blue));
    // One download per address, whoever started it.
    QCOMPARE(m_service->requestsTo("GET", QStringLiteral("/icons/fetching.png")).size(), 1);
    // Rows 3 and 4 share a single request for the missing icon, and the held icon is never asked
    // for.
    QCOMPARE(m_service->requestsTo("GET", QStringLiteral("/icons/missing.png")).size(), 1);
    QCOMPARE(m_service->requestsTo("GET", QStringLiteral("/icons/held.png")).size(), 0);
}

void TestNotificationsPanel::inviteFromAnUnknownSender()
{
    // Three invites: a plain numeric sender, a sender id containing slashes, and a row with no
    // uid_from at all. Every row counts, so unreadInvites is 3.
    m_panel->setRequests(arrayFrom(R"([{"uid_from": 555}, {"uid_from": "12/../../me"}, {}])"));
    const auto &invites = m_panel->invitesArray();
    QCOMPARE(invites.size(), 3);
    QCOMPARE(invites[0]->title(), QStringLiteral("Friend Invite From:\n 555"));
    QCOMPARE(invites[0]->body(), QStringLiteral("..."));
    // Until a profile picture arrives, an invite shows the clock icon; a sender with no id starts
    // no download.
    QCOMPARE(invites[0]->image(), MXNotificationObject::namedImage(QStringLiteral("clock_16")));
    QVERIFY(invites[0]->isDownloading());
    QVERIFY(!invites[2]->isDownloading());
    QCOMPARE(m_panel->unreadInvites(), 3);
    QVERIFY(waitForRequests(QStringLiteral("/graph/555/picture"), 1));
    // A sender id cannot lead the token to another address of the service.
    QVERIFY(TestWait::waitFor([&] { return m_service->requestCount() == 2; }));
    // Only two requests are made in total, one per sender with an id; the slashes in the second id
    // are percent-encoded inside a single path segment, so the path still ends in "/picture" under
    // "/graph/".
    QStringList targets;
    for (const RecordedRequest &request : m_service->requests())
        targets.append(QString::fromLatin1(request.rawTarget.left(request.rawTarget.indexOf('?'))));
    targets.sort();
    QCOMPARE(targets, QStringList({QStringLiteral("/graph/12%2F..%2F..%2Fme/picture"), QStringLiteral("/graph/555/picture")}));
}

void TestNotificationsPanel::birthdaysShowTodayAndTheMonth()
{
    // A uid beyond 32 bits, a bare number in today's list and a bare string in the month's list:
    // each non-object entry is dropped and the log gains two lines, one for each.
    m_panel->setBdaysForToday(
        arrayFrom(R"([{"uid": 100000123456789012, "name": "Gus Holm", "birthday_date": "03/14"}, 5])"),
        arrayFrom(R"([{"uid": 100000123456789012, "name": "Gus Holm", "birthday_date": "03/14"},
                      {"uid": 1002, "name": "Bo Ek", "birthday_date": "03/02/1990"}, "nobody"])"));
    // One birthday today, shown in the segment label and as the posted total, since nothing else
    // is loaded.
    QCOMPARE(m_panel->unreadBdays(), 1);
    QCOMPARE(label(4), QStringLiteral("1"));
    QCOMPARE(m_posted.last(), QStringLiteral("1"));
    QListWidget *today = m_panel->collectionViewB();
    QListWidget *month = m_panel->collectionViewC();
    QCOMPARE(today->count(), 1);
    QCOMPARE(month->count(), 2);
    // The month list shows the name as its title and birthday_date, as given with its year, as its
    // body.
    QCOMPARE(month->item(1)->data(MXNotificationsModel::TitleRole).toString(), QStringLiteral("Bo Ek"));
    QCOMPARE(month->item(1)->data(MXNotificationsModel::BodyRole).toString(), QStringLiteral("03/02/1990"));
    // Today's array keeps only the one valid row.
    QCOMPARE(m_panel->bdayTodayArray().size(), 1);
    QCOMPARE(m_log->lines().size(), 2);

    m_panel->view()->show();
    clickSegment(4);
    QVERIFY(QTest::qWaitForWindowExposed(m_panel->view()));
    // The click on today's item opens the person's profile at once; the catcher is checked without
    // waiting.
    QTest::mouseClick(today->viewport(), Qt::LeftButton, Qt::NoModifier,
                      today->visualItemRect(today->item(0)).center());
    QCOMPARE(m_browser->opened.size(), 1);
    // The profile link is built on the web base from the uid as text, all 18 digits kept.
    QCOMPARE(m_browser->opened.first().toString(), kWeb + QStringLiteral("/profile.php?id=100000123456789012"));
}

void TestNotificationsPanel::badRowsAreShownSafelyOrSkipped()
{
    // "apps" is an object, not an array, so no application icons are known. Of the 7 rows, four
    // are not objects (42, "text", null, []) and are skipped with a single log line; the three
    // objects become entries.
    const QByteArray rows = R"({
        "apps": {"app_id": 1},
        "notifications": [
            42, "text", null, [],
            {},
            {"notification_id": null, "title_text": {"x": 1}, "body_text": 7, "href": 5,
             "created_time": "soon", "app_id": null, "is_unread": true},
            {"notification_id": 9007199254740995, "title_text": "<img src=x onerror=alert(1)>&amp;",
             "is_unread": 1, "created_time": 99999999999}
        ]})";
    m_panel->newNotifications(QJsonDocument::fromJson(rows).object());
    const auto &entries = m_panel->notificationsArray();
    QCOMPARE(entries.size(), 3);
    QCOMPARE(m_log->lines().size(), 1);
    QVERIFY2(m_log->lines().first().contains(QLatin1String("4 of the 7 rows of notifications")),
             qPrintable(m_log->lines().first()));
    // The empty object gives an empty title, the web site's home page as its link, and counts as
    // read, since it has no is_unread.
    QCOMPARE(entries[0]->title(), QString());
    QCOMPARE(entries[0]->href().toString(), kWeb + QStringLiteral("/"));
    QVERIFY(entries[0]->read());
    // A title that is an object and an href that is a number are not used; is_unread given as the
    // boolean true still counts as unread, and "soon" gives no date text.
    QCOMPARE(entries[1]->href().toString(), kWeb + QStringLiteral("/"));
    QCOMPARE(entries[1]->dateString(), QString());
    QVERIFY(!entries[1]->read());
    // Markup in a title stays as plain text, entities included, and 9007199254740995 (2^53 + 3)
    // keeps its last digit.
    QCOMPARE(entries[2]->title(), QStringLiteral("<img src=x onerror=alert(1)>&amp;"));
    QCOMPARE(entries[2]->objectID(), QStringLiteral("9007199254740995"));
    // Two unread: the row with is_unread true and the row with is_unread 1.
    QCOMPARE(m_panel->unreadNotifs(), 2);
    QCOMPARE(label(0), QStringLiteral("2"));

    // Events and messages with every member missing, and a picture that is
    // not on the web.
    m_panel->setEvents(arrayFrom(R"([{}, null, {"pic_small": "file:///etc/passwd", "start_time": "x"}])"));
    // The null event is skipped and the two objects become events; the empty one gets the
    // placeholder title and host.
    QCOMPARE(m_panel->eventsArray().size(), 2);
    QCOMPARE(m_panel->eventsArray()[0]->title(), QStringLiteral("(No Title)\n-(Unknown Host)"));
    // A picture given as a file address is not downloaded: the event keeps the clock icon and
    // starts nothing.
    QCOMPARE(m_panel->eventsArray()[1]->image(), MXNotificationObject::namedImage(QStringLiteral("clock_16")));
    QVERIFY(!m_panel->eventsArray()[1]->isDownloading());
    // Neither event has a usable future start time, so none count as to come.
    QCOMPARE(m_panel->unreadEvents(), 0);
    m_panel->setMessages(arrayFrom(R"([{}])"));
    // A message with no subject gets the placeholder subject and an empty author after the dash.
    QCOMPARE(m_panel->messagesArray()[0]->title(), QStringLiteral("(No Subject)\n-"));
    // One line for the notifications and one for the skipped null event; the empty message row
    // adds none.
    QCOMPARE(m_log->lines().size(), 2);

    // The grid draws all of them.
    m_panel->view()->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_panel->view()));
    // Showing and grabbing forces every entry, odd fields and all, through the grid's drawing.
    QVERIFY(!m_panel->view()->grab().isNull());
}

void TestNotificationsPanel::unreadableAnswersChangeNothing_data()
{
    // Request type, the reply to serve, and how many log lines the panel adds for it.
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("logLines");
    // An answer that cannot be read, or that reports an error, leaves one log line; an account
    // refusal is left to the main tab, so the panel adds none.
    QTest::newRow("messages: not JSON") << 0 << QByteArray("<html>Service Unavailable</html>") << 1;
    QTest::newRow("messages: an error") << 0
                                        << QByteArray(R"({"error_code":1,"error_msg":"An unknown error occurred"})")
                                        << 1;
    // The main tab tells a refused account; the panel adds nothing.
    QTest::newRow("messages: the account refused")
        << 0 << QByteArray(R"({"error_code":190,"error_msg":"Invalid OAuth 2.0 Access Token"})") << 0;
    // Well-formed answers with no usable mailbox or messages set change nothing and log nothing.
    QTest::newRow("messages: no sets") << 0 << QByteArray("[]") << 0;
    QTest::newRow("messages: empty mailbox") << 0 << QByteArray(R"([{"name":"mailbox","fql_result_set":[]}])") << 0;
    QTest::newRow("messages: unknown sets")
        << 0 << QByteArray(R"([1, "x", null, {"name":"other","fql_result_set":[1]}, {"fql_result_set":[]}])") << 0;
    QTest::newRow("messages: sets of the wrong kind")
        << 0 << QByteArray(R"([{"name":"mailbox","fql_result_set":{"unread_count":9}}, {"name":"messages"}])") << 0;
    // The same rules hold for the events answer, including a refusal in the Graph API's nested
    // error form.
    QTest::newRow("events: not JSON") << 3 << QByteArray("Bad Gateway") << 1;
    QTest::newRow("events: an error") << 3 << QByteArray(R"({"error_code":1,"error_msg":"An unknown error occurred"})")
                                      << 1;
    QTest::newRow("events: the account refused")
        << 3 << QByteArray(R"({"error_code":102,"error_msg":"Session key invalid"})") << 0;
    QTest::newRow("events: the account refused, Graph API")
        << 3 << QByteArray(R"({"error":{"message":"Session has expired.","type":"OAuthException","code":190}})") << 0;
}

void TestNotificationsPanel::unreadableAnswersChangeNothing()
{
    QFETCH(int, type);
    QFETCH(QByteArray, reply);
    QFETCH(int, logLines);
    // Starts from the full load, so any change the reply made would show in the counts below.
    loadEverything();
    const int linesBefore = int(m_log->lines().size());
    const int postedBefore = int(m_posted.size());
    // Only the Events type reads from the events path; any other type is answered on the messages
    // query path.
    const QString path = type == MXFacebookEngine::Events ? kEventsPath : kMultiQueryPath;
    answer(path, reply);
    send(type);
    // A newly posted total shows the panel has handled the reply, even though nothing in it
    // changed.
    QVERIFY(TestWait::waitFor([&] { return m_posted.size() > postedBefore; }));
    // Messages, invites, events and the total all keep the values from loadEverything.
    QCOMPARE(m_panel->unreadMessages(), 3);
    QCOMPARE(m_panel->messagesArray().size(), 2);
    QCOMPARE(m_panel->invitesArray().size(), 1);
    QCOMPARE(m_panel->eventsArray().size(), 3);
    QCOMPARE(m_posted.last(), QStringLiteral("7"));
    // Counts only the lines this reply added, not those from loading.
    QCOMPARE(int(m_log->lines().size()) - linesBefore, logLines);

    // A type the panel does not send only recounts.
    auto other = std::make_shared<MXFacebookRequest>();
    // A type the panel never sends, given a body that would otherwise fill the messages.
    other->setType(MXFacebookEngine::StreamComments);
    // Called directly with the panel as the receiver, bypassing the engine and the fake service.
    m_panel->requestSucceeded(QString::fromLatin1(fixture(QStringLiteral("notifications_messages.json"))), other);
    QCOMPARE(m_posted.last(), QStringLiteral("7"));
}

void TestNotificationsPanel::mailboxCounts_data()
{
    // The mailbox's unread_count as raw JSON, with the message count and the total expected; the
    // total always includes one friend invite.
    QTest::addColumn<QByteArray>("count");
    QTest::addColumn<int>("messages");
    QTest::addColumn<int>("total");
    QTest::newRow("number") << QByteArray("4") << 4 << 5;
    QTest::newRow("text") << QByteArray("\"4\"") << 4 << 5;
    QTest::newRow("null") << QByteArray("null") << 0 << 1;
    QTest::newRow("below zero") << QByteArray("-4") << 0 << 1;
    // 99999999999 does not fit in 32 bits, so the count stops at 2147483647; adding the invite
    // would overflow, so the total stops there too.
    QTest::newRow("past 32 bits") << QByteArray("99999999999") << 2147483647 << 2147483647;
}

// The total never runs past what a count holds, whatever the mailbox says.
void TestNotificationsPanel::mailboxCounts()
{
    // Only the mailbox set is given, so the unread message count comes from unread_count alone.
    QFETCH(QByteArray, count);
    QFETCH(int, messages);
    QFETCH(int, total);
    // One invite, so the total is the message count plus one: "4" gives 5, and null or -4 give 0 +
    // 1 = 1.
    m_panel->setRequests(arrayFrom(R"([{"uid_from": 7}])"));
    // The count is spliced into the JSON as raw text, so a number, a string, null and a negative
    // value can all be tried.
    answer(kMultiQueryPath, R"([{"name":"mailbox","fql_result_set":[{"unread_count":)" + count + "}]}]");
    send(MXFacebookEngine::MultiQuery);
    // Before this reply nothing has been posted, so the first posted total is the one this reply
    // caused.
    QVERIFY(TestWait::waitFor([&] { return !m_posted.isEmpty(); }));
    QCOMPARE(m_panel->unreadMessages(), messages);
    QCOMPARE(label(3), QString::number(messages));
    QCOMPARE(m_posted.last(), QString::number(total));
}

void TestNotificationsPanel::screenshotsOfEveryKind()
{
    // Each picture gets its own colour, so the icon drawn can be traced back to the address it
    // came from.
    m_service->setResponse("GET", QStringLiteral("/icons/photos.png"),
                           FakeResponse::withBody("image/png", png(QColor(70, 110, 190), {32, 32})));
    m_service->setResponse("GET", QStringLiteral("/icons/events.png"),
                           FakeResponse::withBody("image/png", png(QColor(210, 120, 40), {32, 32})));
    m_service->setResponse("GET", QStringLiteral("/pics/picnic.png"),
                           FakeResponse::withBody("image/png", png(QColor(60, 160, 80), {50, 50})));
    m_service->setResponse("GET", QStringLiteral("/graph/100000123456789012/picture"),
                           FakeResponse::withBody("image/png", png(QColor(150, 80, 160), {50, 50})));
    loadEverything();
    QWidget *view = m_panel->view();
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    // The screenshots are taken only after the application icon, the event picture and the
    // invite's profile picture have all arrived.
    QVERIFY(TestWait::waitFor([&] {
        return !m_panel->notificationsArray()[0]->isWaitingForCache() && !m_panel->eventsArray()[0]->isDownloading()
               && !m_panel->invitesArray()[0]->isDownloading();
    }));

    // Shots go to the folder named in MURMEX_SHOTS when it is set, and otherwise to a folder under
    // the system's temporary directory.
    const QString folder = qEnvironmentVariableIsSet("MURMEX_SHOTS") ? qEnvironmentVariable("MURMEX_SHOTS")
                                                                      : QDir::tempPath() + QStringLiteral("/murmex-shots");
    QDir().mkpath(folder);
    // The first item's expected icon colour per segment: the photos application icon, the picnic
    // picture and the profile picture. Messages use the named letter icon and birthdays use the
    // separate lists, so an invalid colour skips the check.
    const QColor icons[] = {QColor(70, 110, 190), QColor(60, 160, 80), QColor(150, 80, 160), QColor(), QColor()};
    // kSegmentCount must not exceed the five entries of icons.
    for (int segment = 0; segment < MXNotificationsController::kSegmentCount; ++segment) {
        clickSegment(segment);
        // A short wait lets the switch repaint before the view is grabbed.
        QTest::qWait(50);
        const QImage shot = view->grab().toImage();
        QVERIFY(shot.save(folder + QStringLiteral("/notifications-%1.png").arg(segment)));
        if (!icons[segment].isValid())
            continue;
        // The first item's icon is drawn from the picture that arrived.
        QListView *grid = m_panel->collectionView();
        // The segment just clicked has filled the model, so row 0 is that segment's first item.
        const QRect first = grid->visualRect(m_panel->model()->index(0, 0));
        // The point lies 8 + 16 = 24 pixels inside the item along both axes, the middle of a
        // 32-pixel icon set 8 pixels in; it is mapped from the viewport to view coordinates, since
        // the shot is of the whole view.
        const QPoint iconCentre = grid->viewport()->mapTo(view, first.topLeft() + QPoint(8 + 16, 8 + 16));
        // On high-density screens the grabbed image is larger than the widget, so the point is
        // scaled by the device pixel ratio.
        QCOMPARE(shot.pixelColor(iconCentre * shot.devicePixelRatio()), icons[segment]);
    }
}

// The panel the program runs: made by the hub with the social-network
// engine, the image cache and the log; its total reaches the main window's
// button and its entries open their links through the main window.
void TestNotificationsPanel::theProgramsPanel()
{
    // The test's own panel is dropped so that only the hub's panel reacts to the calls below.
    m_panel.reset();
    MXUserDefaults *defaults = MXUserDefaults::standard();
    // Both tab defaults are stored and synchronized before the hub is created, so the hub starts
    // with them.
    defaults->setObject(QStringLiteral("twitterTab"), 0);
    defaults->setObject(QStringLiteral("facebookTab"), 0);
    defaults->synchronize();
    auto hub = std::make_unique<MXMurmex>();
    MXNotificationsController *panel = hub->notificationsController();
    QVERIFY(panel && panel->view());
    // The token is set on the engine inside the hub, since the hub's panel does not use the test's
    // engine.
    hub->networkController()->facebookEngine()->setAccessToken(kToken);
    answer(kMarkReadPath, "true");

    // Handed the rows directly, the panel must post its total at once to the main window's button,
    // without any wait.
    panel->newNotifications(QJsonDocument::fromJson(fixture(QStringLiteral("notifications_rows.json"))).object());
    QCOMPARE(hub->mainController()->notificationsButton()->title(), QStringLiteral("2"));
    // The application icons come through the program's image cache.
    QVERIFY(waitForRequests(QStringLiteral("/icons/photos.png"), 1));
    // The address key is the full icon address as the fixture builds it on the service's base.
    QVERIFY(hub->imageController()->cache().contains(m_service->baseUrl() + QStringLiteral("/icons/photos.png")));

    panel->view()->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel->view()));
    QListView *grid = panel->collectionView();
    // Row 2 is the tagged photo notification, whose link is the web site's "/?sk=ff" page.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                      grid->visualRect(grid->model()->index(2, 0)).center());
    // The hub's window opens the link, which can happen after the click returns, so the test
    // waits.
    QVERIFY(TestWait::waitFor([&] { return !m_browser->opened.isEmpty(); }));
    QCOMPARE(m_browser->opened.first().toString(), kWeb + QStringLiteral("/?sk=ff"));

    // The service answers "true", so both unread notifications become read and the button's title
    // falls to "0".
    QTest::mouseClick(panel->markButton(), Qt::LeftButton);
    QVERIFY(waitForRequests(kMarkReadPath, 1));
    QVERIFY(TestWait::waitFor([&] { return hub->mainController()->notificationsButton()->title() == QLatin1String("0"); }));
}

void TestNotificationsPanel::onlyWebTargetsAreFollowed_data()
{
    // Each row gives a link the notification carries, what the browser should be handed, and the
    // query of a tab that should open.
    QTest::addColumn<QString>("href");
    QTest::addColumn<QString>("browser");   // what the browser is handed; empty: nothing
    QTest::addColumn<QString>("tab");       // the query of a tab that opens; empty: none
    // Scripts in any letter case, local files, inline data and bare names open nothing at all.
    QTest::newRow("script") << "javascript:alert(1)" << QString() << QString();
    QTest::newRow("script in capitals") << "JavaScript:alert(document.cookie)" << QString() << QString();
    QTest::newRow("local file") << "file:///etc/passwd" << QString() << QString();
    QTest::newRow("data") << "data:text/html,<script>alert(1)</script>" << QString() << QString();
    QTest::newRow("a bare name") << "anna" << QString() << QString();
    // A web page on another site goes to the browser; a user's page on the web site opens a tab
    // for that user instead.
    QTest::newRow("a page elsewhere") << "https://example.com/event/7" << "https://example.com/event/7" << QString();
    QTest::newRow("the site's page of a user") << kWeb + QStringLiteral("/12345") << QString() << "12345";
}

// A notification's target comes from the service: only a web address is
// followed, through the link router; anything else opens nothing, asks the
// service for nothing, and leaves one line on the log.
void TestNotificationsPanel::onlyWebTargetsAreFollowed()
{
    QFETCH(QString, href);
    QFETCH(QString, browser);
    QFETCH(QString, tab);
    // A fresh hub per data row, built after the tab defaults are stored, so the count of tabs
    // starts the same each time.
    m_panel.reset();
    MXUserDefaults *defaults = MXUserDefaults::standard();
    defaults->setObject(QStringLiteral("twitterTab"), 0);
    defaults->setObject(QStringLiteral("facebookTab"), 0);
    defaults->synchronize();
    auto hub = std::make_unique<MXMurmex>();
    MXNotificationsController *panel = hub->notificationsController();
    MXWindowController *window = hub->mainController();
    // Counts taken before the click let the test tell whether the click opened a tab or made a
    // request.
    const qsizetype tabs = window->tabArray().size();
    const qsizetype requests = m_service->requests().size();

    // A single unread row whose href is replaced by the row under test.
    QJsonObject row = notification(1, true);
    row.insert(QStringLiteral("href"), href);
    panel->newNotifications(QJsonObject{{QStringLiteral("notifications"), QJsonArray{row}}});
    panel->view()->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel->view()));
    QListView *grid = panel->collectionView();
    // The only item is clicked in the grid's viewport, where the items are drawn.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                      grid->visualRect(grid->model()->index(0, 0)).center());

    // Refusals are recognised by their log text, kept in the hub's own log.
    const QStringList refusals = hub->logController()->lines().filter(QStringLiteral("Notification link not followed"));
    // A refused link leaves exactly one line and no new tab; after 100 ms the browser has still
    // opened nothing and the service has seen no new request.
    if (browser.isEmpty() && tab.isEmpty()) {
        QCOMPARE(refusals.size(), 1);
        QCOMPARE(window->tabArray().size(), tabs);
        QTest::qWait(100);
        QVERIFY(m_browser->opened.isEmpty());
        QCOMPARE(m_service->requests().size(), requests);
        return;
    }
    // A followed link leaves no refusal line.
    QVERIFY2(refusals.isEmpty(), qPrintable(refusals.join(QLatin1Char('\n'))));
    if (!browser.isEmpty()) {
        // The browser receives the address exactly as given, and no tab opens.
        QVERIFY(TestWait::waitFor([&] { return !m_browser->opened.isEmpty(); }));
        QCOMPARE(m_browser->opened, QList<QUrl>{QUrl(browser)});
        QCOMPARE(window->tabArray().size(), tabs);
    } else {
        // Exactly one new tab opens, its query the user id taken from the link's path.
        QCOMPARE(window->tabArray().size(), tabs + 1);
        QCOMPARE(window->tabArray().last()->query(), tab);
    }
}

QTEST_MAIN(TestNotificationsPanel)
#include "tst_notificationspanel.moc"
