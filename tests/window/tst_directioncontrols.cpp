// Characters that embed, override or isolate a writing direction, in text
// from outside, turn nothing around wherever the text shows: each is sent in
// the answers of both services (as itself and as a JSON escape) or typed as
// a search or clicked as a link, and every place it reaches is read back as
// the user sees it: the notifications panel's entries, events and messages,
// album names and captions, tab labels, the window title, the tab headers
// and a profile's fields, and the trends and recent searches in the search
// menu.
#include "controls/MXHyperlinkButton.h"
#include "controls/MXInsetTextField.h"
#include "core/MXCollectionController.h"
#include "core/MXMurmex.h"
#include "core/MXNetworkController.h"
#include "net/MXEndpoints.h"
#include "net/MXTwitterEngine.h"
#include "platform/MXPlainText.h"
#include "platform/MXUserDefaults.h"
#include "support/TestAnswers.h"
#include "support/TestHub.h"
#include "support/TestOutsideText.h"
#include "support/TestWait.h"
#include "timelines/MXTab.h"
#include "timelines/MXTabContentView.h"
#include "timelines/MXTabHost.h"
#include "window/MXTabBarControl.h"
#include "window/MXWindowController.h"
#include "window/MXWindowToolbar.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QTest>

#include <algorithm>

namespace {

// Where the text comes from; each source reaches several places.
enum Source { SocialPanel, Albums, SearchField, SearchLink, Profile, Trends };

// A name that shows the wrong file type once an override turns its end.
const QString kBefore = QStringLiteral("photo");
const QString kAfter = QStringLiteral("gpj.exe");
// Stands for the text in the answers below until it is put in as sent.
const QByteArray kSlot = "@@TEXT@@";

using TestOutsideText::Shown;

QByteArray withText(QByteArray answer, const QByteArray &wire)
{
    return answer.replace(kSlot, wire);
}

} // namespace

class TestDirectionControls : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void textFromOutsideShowsInItsOwnOrder_data();
    void textFromOutsideShowsInItsOwnOrder();
    void answersLoseOnlyDirectionControls_data();
    void answersLoseOnlyDirectionControls();

private:
    Shown socialPanel(TestHub &world, const QByteArray &wire);
    Shown albums(TestHub &world, const QByteArray &wire);
    Shown searchTab(TestHub &world, const QString &text, bool fromLink);
    Shown profile(TestHub &world, const QByteArray &wire);
    Shown trends(TestHub &world, const QByteArray &wire);
};

void TestDirectionControls::initTestCase()
{
    QLoggingCategory::setFilterRules(
        QStringLiteral("murmex.keychain.warning=false\nmurmex.images.warning=false"));
}

void TestDirectionControls::textFromOutsideShowsInItsOwnOrder_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<QByteArray>("wire");     // the character as an answer carries it
    QTest::addColumn<QString>("character");   // the character itself
    QTest::addColumn<bool>("dropped");

    struct Control {
        const char *name;
        char16_t code;
        bool dropped;
    };
    const Control controls[] = {
        {"RLO", 0x202E, true}, {"RLE", 0x202B, true}, {"LRI", 0x2066, true}, {"RLI", 0x2067, true},
        {"FSI", 0x2068, true}, {"PDI", 0x2069, true}, {"LRE", 0x202A, true}, {"PDF", 0x202C, true},
        {"LRO", 0x202D, true},
        // Marks set no direction for what follows them: they stay.
        {"LRM", 0x200E, false}, {"RLM", 0x200F, false},
    };
    const std::pair<Source, const char *> sources[] = {
        {SocialPanel, "notifications panel"}, {Albums, "album viewer"}, {SearchField, "search field"},
        {SearchLink, "search link"},          {Profile, "user tab"},              {Trends, "trends"},
    };
    for (const auto &[source, sourceName] : sources) {
        for (const Control &control : controls) {
            const QString character(QChar(control.code));
            QTest::addRow("%s, %s", sourceName, control.name)
                << int(source) << character.toUtf8() << character << control.dropped;
        }
        // The same override as a JSON escape, in either case.
        QTest::addRow("%s, RLO escaped", sourceName)
            << int(source) << QByteArray("\\u202E") << QStringLiteral("\u202E") << true;
        QTest::addRow("%s, rlo escaped", sourceName)
            << int(source) << QByteArray("\\u202e") << QStringLiteral("\u202E") << true;
    }
}

void TestDirectionControls::textFromOutsideShowsInItsOwnOrder()
{
    QFETCH(int, source);
    QFETCH(QByteArray, wire);
    QFETCH(QString, character);
    QFETCH(bool, dropped);
    const QString expected = kBefore + (dropped ? QString() : character) + kAfter;
    const QByteArray sent = kBefore.toUtf8() + wire + kAfter.toUtf8();
    TestHub::Settings settings;
    settings.facebookTab = source == SocialPanel;
    TestHub world(settings);
    world.hub()->mainController()->window()->show();

    Shown shown;
    switch (Source(source)) {
    case SocialPanel:
        shown = socialPanel(world, sent);
        break;
    case Albums:
        shown = albums(world, sent);
        break;
    case SearchField:
    case SearchLink:
        shown = searchTab(world, kBefore + character + kAfter, source == SearchLink);
        break;
    case Profile:
        shown = profile(world, sent);
        break;
    case Trends:
        shown = trends(world, sent);
        break;
    }
    QVERIFY(!shown.isEmpty());
    for (const auto &[place, text] : shown) {
        QVERIFY2(text.contains(expected), qPrintable(QStringLiteral("%1 shows \"%2\"").arg(place, text)));
        QVERIFY2(!std::any_of(text.cbegin(), text.cend(), MXPlainText::isDirectionControl),
                 qPrintable(QStringLiteral("%1 keeps a direction control").arg(place)));
    }
}

// The main social-network tab's notifications, its events request and its
// messages query, each answered with the text, as the panel shows them.
Shown TestDirectionControls::socialPanel(TestHub &world, const QByteArray &wire)
{
    const QByteArray now = QByteArray::number(QDateTime::currentSecsSinceEpoch());
    const QByteArray feed = withText(
        R"([{"name":"user_stream","fql_result_set":[]},{"name":"actor_info","fql_result_set":[]},
            {"name":"notifications","fql_result_set":[{"notification_id":"77","app_id":1,"href":"http://social.test/n",
              "title_text":"invited you to @@TEXT@@","body_text":"see @@TEXT@@","created_time":)"
            + now + R"(,"is_unread":1}]},{"name":"apps","fql_result_set":[]}])",
        wire);
    const QByteArray messages = withText(
        R"([{"name":"mailbox","fql_result_set":[{"unread_count":1}]},
            {"name":"messages","fql_result_set":[{"thread_id":5001,"subject":"about @@TEXT@@","updated_time":)"
            + now + R"(,"snippet":"look at @@TEXT@@","snippet_author":1001,"unread":1}]},
            {"name":"requests","fql_result_set":[]},{"name":"actor_info","fql_result_set":[]}])",
        wire);
    const QByteArray events = withText(R"([{"eid":3001,"name":"party @@TEXT@@","host":"host @@TEXT@@",
                                            "start_time":)" + now + R"(,"description":"bring @@TEXT@@"}])",
                                       wire);
    return TestOutsideText::notificationsPanel(world, feed, messages, events);
}

// An album and its photo, named by the answers, in the album viewer.
Shown TestDirectionControls::albums(TestHub &world, const QByteArray &wire)
{
    return TestOutsideText::albumViewer(
        world, withText(R"({"data":[{"id":"1001","name":"trip @@TEXT@@","count":1}]})", wire),
        withText(R"({"data":[{"id":"2001","name":"sunset @@TEXT@@"}]})", wire));
}

// A search typed into the field, or a search link clicked in a post.
Shown TestDirectionControls::searchTab(TestHub &world, const QString &text, bool fromLink)
{
    world.service().setResponse("GET", QStringLiteral("/search.json"), FakeResponse::json(R"({"results":[]})"));
    MXWindowController *window = world.hub()->mainController();
    if (fromLink)
        window->linkClicked(QUrl(MXEndpoints::url(MXEndpoints::Web) + QStringLiteral("/search?q=")
                                 + QString::fromLatin1(QUrl::toPercentEncoding(text))));
    else
        window->doSearch(text);
    const QList<MXTab *> tabs = window->tabArray();
    MXTabContentView *content = tabs.isEmpty() ? nullptr : tabs.last()->contentView();
    // The header line follows a moment after the tab.
    if (!content || !TestWait::waitFor([content] { return !content->infoString()->text().isEmpty(); }))
        return {};
    MXTabBarControl *bar = window->tabBar();
    Shown shown{{QStringLiteral("tab label"), bar->tabText(bar->count() - 1)},
                {QStringLiteral("window title"), window->window()->windowTitle()},
                {QStringLiteral("tab header"), content->infoString()->text()}};
    if (!fromLink) {
        // The search typed is among the recent ones when the menu opens.
        window->toolbar()->prepareSearchMenu();
        for (const QAction *item : window->searchCellMenu()->actions()) {
            if (item->data() == text)
                shown.append({QStringLiteral("recent searches menu"), item->text()});
        }
        if (shown.size() != 4)
            return {};
    }
    return shown;
}

// A user's tab: the header and the profile fields come from the user of
// the timeline's newest post.
Shown TestDirectionControls::profile(TestHub &world, const QByteArray &wire)
{
    world.service().setResponse(
        "GET", QStringLiteral("/1/statuses/user_timeline.json"),
        FakeResponse::json(withText(
            R"([{"id":1,"text":"hello","created_at":"Mon Mar 14 10:00:00 +0000 2011",
                 "user":{"id":5,"screen_name":"ann","name":"Ann @@TEXT@@","description":"likes @@TEXT@@",
                         "location":"in @@TEXT@@","url":"http://ann.test/@@TEXT@@","favourites_count":1,
                         "statuses_count":1,"friends_count":1,"followers_count":1}}])",
            wire)));
    world.service().setResponse("GET", QStringLiteral("/1/friendships/exists.json"), FakeResponse::json("false"));
    MXMurmex *hub = world.hub();
    hub->networkController()->twitterEngine()->setUsername(QStringLiteral("alice"));
    hub->collectionController()->setTWSN(QStringLiteral("alice"));
    MXTab *tab = hub->mainController()->addNewTab(MXTabHost::UserTab, QStringLiteral("ann"));
    MXTabContentView *content = tab ? tab->contentView() : nullptr;
    if (!content || !TestWait::waitFor([content] { return content->nameField()->text().startsWith(QLatin1String("Ann")); }))
        return {};
    return {{QStringLiteral("user's name"), content->nameField()->text()},
            {QStringLiteral("description"), content->drawerField(QStringLiteral("description"))->text()},
            {QStringLiteral("location"), content->drawerField(QStringLiteral("location"))->text()},
            {QStringLiteral("web site"), content->website()->text()}};
}

// The current trends, in the window's search menu.
Shown TestDirectionControls::trends(TestHub &world, const QByteArray &wire)
{
    return TestOutsideText::trendsMenu(
        world, withText(R"({"trends":{"2026-03-08 16:20:00":[{"name":"@@TEXT@@","query":"@@TEXT@@"}]}})", wire));
}

// What enters through the services' answers, as the engines hand it on:
// the characters leave it whether written as themselves or as escapes; an
// escaped backslash before "u202E" is text, and every other escape stays.
void TestDirectionControls::answersLoseOnlyDirectionControls_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("handedOn");
    QTest::newRow("as itself") << QStringLiteral("{\"t\":\"a\u202Eb\u2066c\u2069\"}") << QStringLiteral("{\"t\":\"abc\"}");
    QTest::newRow("escaped") << QStringLiteral(R"({"t":"a\u202Eb\u202bc\u2069"})") << QStringLiteral(R"({"t":"abc"})");
    QTest::newRow("escaped backslash")
        << QStringLiteral(R"({"t":"a\\u202Eb"})") << QStringLiteral(R"({"t":"a\\u202Eb"})");
    QTest::newRow("escaped backslash, then an escape")
        << QStringLiteral(R"({"t":"a\\\u202Eb"})") << QStringLiteral(R"({"t":"a\\b"})");
    QTest::newRow("other escapes") << QStringLiteral(R"({"t":"\u00e9\n\"\u200F"})")
                                   << QStringLiteral(R"({"t":"\u00e9\n\"\u200F"})");
    QTest::newRow("cut short") << QStringLiteral(R"({"t":"\u202)") << QStringLiteral(R"({"t":"\u202)");
    QTest::newRow("plain") << QStringLiteral("true") << QStringLiteral("true");
}

void TestDirectionControls::answersLoseOnlyDirectionControls()
{
    QFETCH(QString, answer);
    QFETCH(QString, handedOn);
    QCOMPARE(MXPlainText::answerWithoutDirectionControls(answer), handedOn);
}

QTEST_MAIN(TestDirectionControls)
#include "tst_directioncontrols.moc"
