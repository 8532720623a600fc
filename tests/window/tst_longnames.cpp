// Names, screen names, list and album names are a few dozen characters at
// the services. A name of a megabyte in an answer is shown cut with "…"
// wherever it reaches, and kept so (the whole screen name is still what the
// tab asks for): each source below sends one, and every place it reaches is
// read back as the user sees it.
#include "controls/MXHyperlinkButton.h"
#include "controls/MXInsetTextField.h"
#include "core/MXCollectionController.h"
#include "core/MXLogController.h"
#include "core/MXMurmex.h"
#include "core/MXNetworkController.h"
#include "core/MXPreferencesController.h"
#include "net/MXRedaction.h"
#include "net/MXTwitterEngine.h"
#include "platform/MXMemoryKeychainStore.h"
#include "platform/MXPlainText.h"
#include "support/TestHub.h"
#include "support/TestOutsideText.h"
#include "support/TestShots.h"
#include "support/TestWait.h"
#include "timelines/MXListController.h"
#include "timelines/MXListObjectController.h"
#include "timelines/MXTab.h"
#include "timelines/MXTabContentView.h"
#include "timelines/MXTabHost.h"
#include "window/MXTabBarControl.h"
#include "window/MXWindowController.h"
#include "window/MXWindowToolbar.h"

#include <QAction>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QMenu>
#include <QTest>

namespace {

constexpr qsizetype kMegabyte = 1'000'000;

// Outside texts of a megabyte, each recognisable by its start.
QString huge(const char *start, char filler)
{
    return QLatin1String(start) + QString(kMegabyte, QLatin1Char(filler));
}
const QString kName = huge("Ann ", 'n');
const QString kScreenName = huge("ann_", 's');
const QString kField = huge("About ", 'f');

// A place, what it shows, and the piece of the outside text it must show:
// the text's start cut where a name or a field is cut, "…" included.
struct Place
{
    QString place;
    QString shown;
    QString piece;
};
using Shown = QList<Place>;

QString name(const QString &text)
{
    return MXPlainText::shownName(text);
}

QString field(const QString &text)
{
    return MXPlainText::shownField(text);
}

QByteArray json(const QJsonValue &value)
{
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

// The places a driver read, with the pieces they must show, in order.
Shown withPieces(const TestOutsideText::Shown &places, const QStringList &pieces)
{
    Shown shown;
    for (qsizetype i = 0; i < places.size() && i < pieces.size(); ++i)
        shown.append({places.at(i).first, places.at(i).second, pieces.at(i)});
    return shown;
}

} // namespace

class TestLongNames : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void hugeNamesShowCut_data();
    void hugeNamesShowCut();
    void namesAreCutBetweenCharacters_data();
    void namesAreCutBetweenCharacters();

private:
    struct Source;
    static const QList<Source> &sources();
    Shown userTab(TestHub &world);
    Shown listMenu(TestHub &world);
    Shown accountMenu(TestHub &world);
    Shown trends(TestHub &world);
    Shown albums(TestHub &world);
    Shown socialPanel(TestHub &world);
};

void TestLongNames::initTestCase()
{
    QLoggingCategory::setFilterRules(
        QStringLiteral("murmex.keychain.warning=false\nmurmex.images.warning=false"));
}

// Where each source's text comes from, and whether the main social-network
// tab (which runs the notifications panel) is shown.
struct TestLongNames::Source
{
    const char *name;
    Shown (TestLongNames::*drive)(TestHub &);
    bool socialTab;
};

const QList<TestLongNames::Source> &TestLongNames::sources()
{
    static const QList<Source> all{
        {"a user's tab", &TestLongNames::userTab, false}, {"a list", &TestLongNames::listMenu, false},
        {"an account", &TestLongNames::accountMenu, false}, {"a trend", &TestLongNames::trends, false},
        {"an album", &TestLongNames::albums, false},      {"the notifications panel", &TestLongNames::socialPanel, true},
    };
    return all;
}

void TestLongNames::hugeNamesShowCut_data()
{
    QTest::addColumn<int>("source");
    for (qsizetype i = 0; i < sources().size(); ++i)
        QTest::newRow(sources().at(i).name) << int(i);
}

void TestLongNames::hugeNamesShowCut()
{
    QFETCH(int, source);
    const Source &from = sources().at(source);
    TestHub::Settings settings;
    settings.facebookTab = from.socialTab;
    TestHub world(settings);
    world.hub()->mainController()->window()->show();

    const Shown shown = (this->*from.drive)(world);
    QVERIFY(!shown.isEmpty());
    // Every place is looked at, so that all that fail are named.
    QStringList wrong;
    for (const Place &place : std::as_const(shown)) {
        // Beside the piece, only the words around it.
        const bool held = place.piece.endsWith(QChar(0x2026)) && place.shown.contains(place.piece)
            && place.shown.size() <= place.piece.size() + 2 * MXPlainText::kLongestName + 40;
        if (!held) {
            wrong << QStringLiteral("%1 shows %2 characters: \"%3\"")
                         .arg(place.place)
                         .arg(place.shown.size())
                         .arg(place.shown.left(100));
        }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1String("\n"))));
}

// A user's tab, and what the user's timeline says of them: the header, the
// profile's fields and the row. Then the tab that another user's row opens
// by their whole screen name, the log line of its request and the bookmark
// made of it (a service would refuse a request of a megabyte, so that tab's
// header waits).
Shown TestLongNames::userTab(TestHub &world)
{
    const QJsonObject ann{{"id", 5},
                          {"screen_name", "ann"},
                          {"name", kName},
                          {"description", kField},
                          {"location", kField},
                          {"url", QStringLiteral("http://ann.test/") + kField},
                          {"favourites_count", 1},
                          {"statuses_count", 1},
                          {"friends_count", 1},
                          {"followers_count", 1}};
    const QJsonObject other{{"id", 6}, {"screen_name", kScreenName}, {"name", kName}};
    const QJsonArray timeline{
        QJsonObject{{"id", 2}, {"text", "hello"}, {"created_at", "Mon Mar 14 10:00:00 +0000 2011"}, {"user", ann}},
        QJsonObject{{"id", 1}, {"text", "hi"}, {"created_at", "Mon Mar 14 09:00:00 +0000 2011"}, {"user", other}}};
    world.service().setResponse("GET", QStringLiteral("/1/statuses/user_timeline.json"),
                                FakeResponse::json(json(timeline)));
    world.service().setResponse("GET", QStringLiteral("/1/friendships/exists.json"), FakeResponse::json("false"));
    MXMurmex *hub = world.hub();
    hub->networkController()->twitterEngine()->setUsername(QStringLiteral("alice"));
    hub->collectionController()->setTWSN(QStringLiteral("alice"));
    MXWindowController *window = hub->mainController();
    MXTab *tab = window->addNewTab(MXTabHost::UserTab, QStringLiteral("ann"));
    MXTabContentView *content = tab ? tab->contentView() : nullptr;
    auto rows = [tab] {
        return tab->listController() ? tab->listController()->controllerArray() : QList<MXListObjectController *>();
    };
    if (!content || !TestWait::waitFor([&] {
            return content->nameField()->text().startsWith(QLatin1String("Ann")) && rows().size() == 2;
        }))
        return {};
    const Shown profile{
        {QStringLiteral("tab header"), content->nameField()->text(), name(kName)},
        {QStringLiteral("Info, description"), content->drawerField(QStringLiteral("description"))->text(),
         field(kField)},
        {QStringLiteral("Info, location"), content->drawerField(QStringLiteral("location"))->text(), field(kField)},
        {QStringLiteral("Info, web site"), content->website()->text(), field(QStringLiteral("http://ann.test/") + kField)},
        {QStringLiteral("row"), rows().first()->name(), name(kName)}};
    TestShots::screen(QStringLiteral("long-names-header"));

    // The row keeps the whole screen name, and the tab it opens asks for it.
    const QList<MXListObjectController *> shownRows = rows();
    const auto theirRow = std::find_if(shownRows.cbegin(), shownRows.cend(), [](const MXListObjectController *row) {
        return row->userID().size() > kMegabyte;
    });
    if (theirRow == shownRows.cend())
        return {};
    MXTab *theirs = window->addNewTab(MXTabHost::UserTab, (*theirRow)->userID());
    if (!theirs || theirs->query() != kScreenName)
        return {};
    window->bookmark();
    TestShots::screen(QStringLiteral("long-names-their-tab"));
    MXTabBarControl *bar = window->tabBar();
    QStringList sent;
    TestWait::waitFor([&] {
        sent = hub->logController()->lines().filter(QStringLiteral("Sent: [Twitter Timeline (ann_"));
        return !sent.isEmpty();
    });
    const QString lineCut = MXPlainText::cut(QStringLiteral("Sent: [Twitter Timeline (") + kScreenName,
                                             MXRedaction::kLongestLogLine);
    return profile
        + Shown{{QStringLiteral("tab label"), bar->tabText(bar->count() - 1), name(kScreenName)},
                {QStringLiteral("window title"), window->window()->windowTitle(), name(kScreenName)},
                {QStringLiteral("log line"), sent.value(0), lineCut},
                {QStringLiteral("bookmarks menu"), hub->bookmarksMenu()->actions().last()->text(), name(kScreenName)}};
}

// A list named by the service, in the lists menu and as the tab it opens.
Shown TestLongNames::listMenu(TestHub &world)
{
    world.service().setResponse("GET", QStringLiteral("/1/lists/statuses.json"), FakeResponse::json("[]"));
    MXWindowController *window = world.hub()->mainController();
    const QJsonArray lists{QJsonObject{{"name", kName}, {"id", 4242}, {"user", QJsonObject{{"screen_name", "anna"}}}}};
    world.hub()->collectionController()->indexReceived(QJsonObject{{"lists", lists}},
                                                       MXCollectionController::kOwnListsType);
    QMenu *menu = window->toolbar()->listsMenuItem()->menu();
    if (!menu || menu->actions().isEmpty())
        return {};
    QAction *item = menu->actions().first();
    item->trigger();
    MXTab *tab = window->tabArray().last();
    MXTabContentView *content = tab->contentView();
    if (!content || !TestWait::waitFor([content] { return !content->infoString()->text().isEmpty(); }))
        return {};
    MXTabBarControl *bar = window->tabBar();
    return {{QStringLiteral("lists menu"), item->text(), name(kName)},
            {QStringLiteral("list tab label"), bar->tabText(bar->count() - 1), name(kName)},
            {QStringLiteral("list tab header"), content->infoString()->text(), name(kName)},
            {QStringLiteral("window title"), window->window()->windowTitle(), name(kName)}};
}

// An account whose service gave it a long screen name, in the account menu.
// The keyring lists no account name of a kilobyte or more, so the longest
// it lists stands for a megabyte here.
Shown TestLongNames::accountMenu(TestHub &world)
{
    const QString account = QStringLiteral("ann_") + QString(1000, QLatin1Char('s'));
    MXMurmex *hub = world.hub();
    hub->preferencesController()->setKeychainStore(std::make_shared<MXMemoryKeychainStore>());
    if (!hub->preferencesController()->addKeychainItem(account, QStringLiteral("k,s"), QStringLiteral("Twitter")))
        return {};
    MXNetworkController *network = hub->networkController();
    auto item = [network] {
        const QList<QAction *> items = network->usersMenu() ? network->usersMenu()->actions() : QList<QAction *>();
        const auto found = std::find_if(items.cbegin(), items.cend(), [](const QAction *item) {
            return item->text().startsWith(QLatin1String("ann_"));
        });
        return found == items.cend() ? nullptr : *found;
    };
    if (!TestWait::waitFor([&] {
            network->updateUsersMenu();
            return item() != nullptr;
        }))
        return {};
    return {{QStringLiteral("account menu"), item()->text(), name(account)}};
}

// A current trend, in the window's search menu.
Shown TestLongNames::trends(TestHub &world)
{
    const QJsonObject current{
        {"trends", QJsonObject{{"2026-03-08 16:20:00", QJsonArray{QJsonObject{{"name", kName}, {"query", kName}}}}}}};
    return withPieces(TestOutsideText::trendsMenu(world, json(current)), {name(kName)});
}

// An album and its photo, named by the answers, in the album viewer.
Shown TestLongNames::albums(TestHub &world)
{
    const QJsonObject albums{{"data", QJsonArray{QJsonObject{{"id", "1001"}, {"name", kName}, {"count", 1}}}}};
    const QJsonObject photos{{"data", QJsonArray{QJsonObject{{"id", "2001"}, {"name", kField}}}}};
    return withPieces(TestOutsideText::albumViewer(world, json(albums), json(photos)), {name(kName), field(kField)});
}

// The main social-network tab's notifications, its events and its message
// threads, each named and worded by the answers, as the panel shows them:
// an event's name and host, and a message's author, are names.
Shown TestLongNames::socialPanel(TestHub &world)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    auto set = [](const char *setName, const QJsonArray &rows) {
        return QJsonObject{{"name", setName}, {"fql_result_set", rows}};
    };
    const QByteArray feed = json(QJsonArray{
        set("user_stream", {}), set("actor_info", {}),
        set("notifications", QJsonArray{QJsonObject{{"notification_id", "77"}, {"app_id", 1},
                                                    {"href", "http://social.test/n"}, {"title_text", kField},
                                                    {"body_text", kField}, {"created_time", now}, {"is_unread", 1}}}),
        set("apps", {})});
    const QByteArray messages = json(QJsonArray{
        set("mailbox", QJsonArray{QJsonObject{{"unread_count", 1}}}),
        set("messages", QJsonArray{QJsonObject{{"thread_id", 5001}, {"subject", "hello"}, {"updated_time", now},
                                               {"snippet", kField}, {"snippet_author", 1001}, {"unread", 1}}}),
        set("requests", {}), set("actor_info", QJsonArray{QJsonObject{{"id", 1001}, {"name", kName}}})});
    const QByteArray events = json(QJsonArray{QJsonObject{
        {"eid", 3001}, {"name", kName}, {"host", kScreenName}, {"start_time", now}, {"description", kField}}});
    return withPieces(TestOutsideText::notificationsPanel(world, feed, messages, events),
                      {field(kField), field(kField), name(kName), field(kField), name(kName), field(kField)});
}

// The rule every place above follows: a name keeps its first
// kLongestName units, never half of a character written as a surrogate
// pair, without direction controls; a menu item doubles its "&".
void TestLongNames::namesAreCutBetweenCharacters_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("menuText");
    const qsizetype most = MXPlainText::kLongestName;
    const QString full(most, QLatin1Char('a'));
    const QString face = QStringLiteral("\U0001F600");
    QTest::newRow("short") << QStringLiteral("R&D") << QStringLiteral("R&D") << QStringLiteral("R&&D");
    QTest::newRow("as long as a name may be") << full << full << full;
    QTest::newRow("one longer") << full + QLatin1Char('b') << full + QChar(0x2026) << full + QChar(0x2026);
    QTest::newRow("a pair across the cut")
        << full.left(most - 1) + face << full.left(most - 1) + QChar(0x2026) << full.left(most - 1) + QChar(0x2026);
    QTest::newRow("a pair just inside")
        << full.left(most - 2) + face + QLatin1Char('b') << full.left(most - 2) + face + QChar(0x2026)
        << full.left(most - 2) + face + QChar(0x2026);
    QTest::newRow("direction controls do not count")
        << QStringLiteral("\u202E") + full + QStringLiteral("\u202C") << full << full;
    QTest::newRow("a long name with an &")
        << QStringLiteral("&") + full << QStringLiteral("&") + full.left(most - 1) + QChar(0x2026)
        << QStringLiteral("&&") + full.left(most - 1) + QChar(0x2026);
}

void TestLongNames::namesAreCutBetweenCharacters()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QFETCH(QString, menuText);
    QCOMPARE(MXPlainText::shownName(name), shown);
    QCOMPARE(MXPlainText::menuText(name), menuText);
}

QTEST_MAIN(TestLongNames)
#include "tst_longnames.moc"
