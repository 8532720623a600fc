// The main window's toolbar and its menus: the toolbar's items, the search
// menu with recent searches and trends, the lists and saved-searches
// submenus fed by the collection controller, the bookmark pop-up's copies of
// the bookmarks menu, bookmarking the shown tab (and the bookmark reopening
// it after a restart), bookmarks of kinds that open nothing, the account
// menu and the mouse-over menus.
#include "controls/MXSearchFieldCell.h"
#include "core/MXBookmark.h"
#include "core/MXCollectionController.h"
#include "core/MXGrowlController.h"
#include "core/MXLogController.h"
#include "core/MXMurmex.h"
#include "core/MXNetworkController.h"
#include "core/MXPreferencesController.h"
#include "core/MXSupportFolder.h"
#include "net/MXEndpoints.h"
#include "net/MXTwitterEngine.h"
#include "platform/MXMemoryKeychainStore.h"
#include "platform/MXPlainText.h"
#include "platform/MXPropertyList.h"
#include "platform/MXTimelineDelays.h"
#include "platform/MXUserDefaults.h"
#include "support/TestHub.h"
#include "support/TestWait.h"
#include "timelines/MXTab.h"
#include "window/MXStatusBarController.h"
#include "window/MXWindowController.h"
#include "window/MXWindowToolbar.h"

#include <QDir>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {

// Keeps the notices it is asked to show.
class NoticeCatcher : public MXGrowlController
{
public:
    using MXGrowlController::MXGrowlController;
    // Filled in the order newGrowl is called. Each attach makes a new catcher, so it holds only
    // the notices the hub in use raised after it was attached.
    QStringList notices;
    // Nothing is shown: each text is only appended, so a test can read back exactly what the hub
    // announced and in what order.
    void newGrowl(const QString &text) override { notices.append(text); }
};

// Keeps the keys it is sent.
class KeyCatcher : public QLineEdit
{
public:
    // Each key press that reaches this widget is appended here. Nothing is passed on to QLineEdit,
    // so the field's text never changes.
    QList<QKeyCombination> keys;

protected:
    void keyPressEvent(QKeyEvent *event) override { keys.append(event->keyCombination()); }
};

// Turns a menu's actions into comparable strings: a separator becomes "-" and any other item its
// text as set, so an "&" the menu doubled stays doubled. With visibleOnly, hidden items are
// skipped; e.g. [hidden "Clear Searches", "No Recent Searches", separator, "Trends"] gives ["No
// Recent Searches", "-", "Trends"].
QStringList texts(const QList<QAction *> &items, bool visibleOnly = false)
{
    QStringList out;
    for (const QAction *item : items) {
        if (visibleOnly && !item->isVisible())
            continue;
        out.append(item->isSeparator() ? QStringLiteral("-") : item->text());
    }
    return out;
}

// Returns the first action whose text equals title exactly, doubled "&" included, or nullptr when
// none matches. Callers that trigger the result without a check rely on the item being there.
QAction *itemTitled(const QMenu *menu, const QString &title)
{
    for (QAction *item : menu->actions()) {
        if (item->text() == title)
            return item;
    }
    return nullptr;
}

// array() gives an empty array when the text is not a JSON array, so a bad literal shows up as an
// empty menu rather than a crash.
QJsonArray json(const char *text)
{
    return QJsonDocument::fromJson(text).array();
}

} // namespace

// Each slot builds its own hub through makeWindow or attach, and cleanup drops it, so no slot sees
// another slot's hub.
class TestToolbarMenus : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void toolbarHoldsTheAccountAndSearchItems();
    void searchMenuHoldsTheFixedItemsAndTrends_data();
    void searchMenuHoldsTheFixedItemsAndTrends();
    void recentSearchesShowInTheirPlace();
    void rebuiltWindowTakesOverSearchesAndTrends();
    void returnInTheSearchFieldSearches();
    void listsAndSavedSearchesFollowTheCollections();
    void bookmarkPopUpKeepsItsFixedItems();
    void bookmarkingTheShownTab_data();
    void bookmarkingTheShownTab();
    void bookmarkingASearchSavesItOnTheService();
    void bookmarkReopensTheTabAfterARestart();
    void bookmarkOfAnUnknownKindOpensNothing();
    void accountMenuShowsInTheToolbar();
    void longAccountNameLeavesTheSearchFieldInTheToolbar_data();
    void longAccountNameLeavesTheSearchFieldInTheToolbar();
    void mouseoverMenusSendTheirKeysToTheRow();

private:
    // Replaces any earlier TestHub and must run before m_hub or m_notices is used. The twitter
    // flag becomes the settings' twitterTab; the bookmarking slots pass true.
    MXWindowController *makeWindow(bool twitter = false);
    MXWindowController *attach(MXMurmex *hub);

    // Owns the hub and the fake service. Its reset in cleanup ends the hub, after which m_hub is
    // null and m_notices is only meaningful again after the next attach.
    std::unique_ptr<TestHub> m_test;
    MXMurmex *m_hub = nullptr;
    NoticeCatcher *m_notices = nullptr;
};

void TestToolbarMenus::initTestCase()
{
    // Turns off warning output of the murmex.keychain category for every slot in this run.
    QLoggingCategory::setFilterRules(QStringLiteral("murmex.keychain.warning=false"));
}

void TestToolbarMenus::cleanup()
{
    // Cleared before the reset, so no pointer to the hub outlives the TestHub that owns it.
    m_hub = nullptr;
    m_test.reset();
}

MXWindowController *TestToolbarMenus::makeWindow(bool twitter)
{
    TestHub::Settings settings;
    settings.twitterTab = twitter;
    // A delay scale of 0.05 is passed in the settings for every hub made here.
    settings.delayScale = 0.05;
    m_test = std::make_unique<TestHub>(settings);
    return attach(m_test->hub());
}

// The hub given, showing its notices to the test.
MXWindowController *TestToolbarMenus::attach(MXMurmex *hub)
{
    m_hub = hub;
    // The catcher is built with the hub as its argument and handed to it, so every notice the hub
    // raises from here on lands in m_notices.
    m_notices = new NoticeCatcher(m_hub);
    m_hub->setGrowlController(m_notices);
    // After a restart this is the new window's controller, which is why restart results are passed
    // through attach.
    return m_hub->mainController();
}

void TestToolbarMenus::toolbarHoldsTheAccountAndSearchItems()
{
    MXWindowController *window = makeWindow();
    MXWindowToolbar *toolbar = window->toolbar();
    // The toolbar is found by object name among the window's children; it must be the same object
    // the toolbar wrapper hands out.
    QToolBar *bar = window->window()->findChild<QToolBar *>(QStringLiteral("mainToolbar"));
    QCOMPARE(toolbar->toolbar(), bar);
    QVERIFY(!bar->isMovable());
    QCOMPARE(bar->toolButtonStyle(), Qt::ToolButtonIconOnly);
    QCOMPARE(toolbar->toolbarDefaultItemIdentifiers(), (QStringList{"UserItem", "SearchItem"}));
    QVERIFY(toolbar->toolbarAllowedItemIdentifiers().contains(QStringLiteral("SearchItem")));
    // Three allowed identifiers against two defaults leaves room for one more item. An unknown
    // identifier gives null, as the check below shows.
    QCOMPARE(toolbar->toolbarAllowedItemIdentifiers().size(), 3);
    QVERIFY(toolbar->itemForItemIdentifier(QStringLiteral("UserItem"))->isAncestorOf(toolbar->usersMenu()));
    QCOMPARE(toolbar->itemForItemIdentifier(QStringLiteral("SearchItem")), window->searchField());
    QVERIFY(!toolbar->itemForItemIdentifier(QStringLiteral("Other")));
    // The search field takes what the account item leaves.
    window->window()->resize(800, 500);
    // activate() applies the new size to the layout at once, so the field's width can be read
    // without waiting for events.
    window->window()->layout()->activate();
    QVERIFY(window->searchField()->width() > 400);
    // The field's drop-down is the toolbar's search menu itself, so the checks below see the same
    // actions through either path.
    QCOMPARE(window->searchField()->searchMenu(), toolbar->searchCellMenu());
}

void TestToolbarMenus::searchMenuHoldsTheFixedItemsAndTrends_data()
{
    QTest::addColumn<QStringList>("trends");
    QTest::newRow("no trends") << QStringList{};
    // The second trend holds an "&", which a menu would read as a mnemonic marker; the slot
    // expects it doubled in the item text.
    QTest::newRow("two trends") << QStringList{"#qt", "R&B"};
}

void TestToolbarMenus::searchMenuHoldsTheFixedItemsAndTrends()
{
    QFETCH(QStringList, trends);
    MXWindowController *window = makeWindow();
    // The status item and its menu exist only when the settings ask for it.
    MXUserDefaults::standard()->setObject(QStringLiteral("showStatusBar"), 1);
    // reload must follow the setting for the menu to exist; the tray copies of the trends are read
    // from it below.
    m_hub->barController()->reload();
    QVERIFY(m_hub->barController()->menu());
    window->updateTrendsMenu(trends);
    const QList<QAction *> items = window->toolbar()->searchCellMenu()->actions();
    // The seven fixed items come first in every row. Each trend follows with "&" doubled, so "R&B"
    // is expected as "R&&B".
    QStringList expected{"Clear Searches", "-", "Recent Searches", "Start Recents", "No Recent Searches", "-", "Trends"};
    // The loop variable is a copy, so replace leaves the fetched trends list as it was.
    for (QString trend : trends)
        expected.append(trend.replace(QLatin1Char('&'), QLatin1String("&&")));
    QCOMPARE(texts(items), expected);
    // The tags are read from a dynamic property on the actions, not from their text.
    QCOMPARE(items.at(0)->property("searchMenuTag").toInt(), 1002);
    QCOMPARE(items.at(3)->property("searchMenuTag").toInt(), 1001);
    // The "Recent Searches" and "Trends" headers are disabled, so they show as labels and cannot
    // be triggered.
    QVERIFY(!items.at(2)->isEnabled());
    QVERIFY(!items.at(6)->isEnabled());
    // The status item carries copies of the trends below its three counts
    // and a separator.
    const QList<QAction *> tray = m_hub->barController()->menu()->actions().mid(3);
    QCOMPARE(tray.size(), 1 + trends.size());
    QVERIFY(tray.first()->isSeparator());
    if (trends.isEmpty())
        return;
    // A trend opens a search for its raw name, from either menu.
    items.last()->trigger();
    QCOMPARE(window->tabArray().last()->query(), QStringLiteral("R&B"));
    QCOMPARE(window->tabArray().last()->request(), qint32(MXTwitterEngine::Search));
    // tray.at(1) is the first copy after the separator, "#qt", and it opens its search in this
    // same window.
    tray.at(1)->trigger();
    QCOMPARE(window->tabArray().last()->query(), QStringLiteral("#qt"));
    // New trends replace the old ones everywhere.
    window->updateTrendsMenu({QStringLiteral("only")});
    // 7 fixed items + 1 trend = 8 in the search menu. The tray has its 3 counts plus a separator
    // and the one trend, so old trends are removed, not added to.
    QCOMPARE(window->toolbar()->searchCellMenu()->actions().size(), 8);
    QCOMPARE(m_hub->barController()->menu()->actions().size(), 3 + 2);
}

void TestToolbarMenus::recentSearchesShowInTheirPlace()
{
    MXWindowController *window = makeWindow();
    MXWindowToolbar *toolbar = window->toolbar();
    QMenu *menu = toolbar->searchCellMenu();
    // prepareSearchMenu decides which items are visible. With no recents, only the placeholder, a
    // separator and the Trends header show; the other items stay in the menu, hidden.
    toolbar->prepareSearchMenu();
    QCOMPARE(texts(menu->actions(), true), (QStringList{"No Recent Searches", "-", "Trends"}));
    window->doSearch(QStringLiteral("qt"));
    window->doSearch(QStringLiteral("kde"));
    // Recents are listed newest first: "kde" was searched after "qt" and comes before it.
    toolbar->prepareSearchMenu();
    QCOMPARE(texts(menu->actions(), true),
             (QStringList{"Clear Searches", "-", "Recent Searches", "kde", "qt", "-", "Trends"}));
    // Opened twice, the searches show once.
    toolbar->prepareSearchMenu();
    // A second prepare still gives seven visible items, so the recents are not added twice.
    QCOMPARE(texts(menu->actions(), true).size(), 7);
    const int tabs = int(window->tabArray().size());
    itemTitled(menu, QStringLiteral("qt"))->trigger();
    // Triggering a recent opens exactly one new tab, carrying that query.
    QCOMPARE(window->tabArray().size(), tabs + 1);
    QCOMPARE(window->tabArray().last()->query(), QStringLiteral("qt"));
    // Typed with an "&" and a direction override: shown with "&" doubled and
    // in its own order, searched again as typed.
    const QString typed = QStringLiteral("R&B \u202Egpj.exe");
    window->doSearch(typed);
    toolbar->prepareSearchMenu();
    QAction *recent = itemTitled(menu, QStringLiteral("R&&B gpj.exe"));
    QVERIFY(recent);
    QCOMPARE(recent->data().toString(), typed);
    recent->trigger();
    // The new tab's query is compared without the direction override, though data() still holds
    // it.
    QCOMPARE(window->tabArray().last()->query(), QStringLiteral("R&B gpj.exe"));
    // Clear Searches empties the list, and the next prepare brings back the placeholder state.
    itemTitled(menu, QStringLiteral("Clear Searches"))->trigger();
    toolbar->prepareSearchMenu();
    QCOMPARE(texts(menu->actions(), true), (QStringList{"No Recent Searches", "-", "Trends"}));
}

// Switching a main tab on or off makes the window anew: the searches made and
// the trends received stay, in the search menu and in the tray, and act on
// the new window.
void TestToolbarMenus::rebuiltWindowTakesOverSearchesAndTrends()
{
    MXWindowController *window = makeWindow();
    MXUserDefaults::standard()->setObject(QStringLiteral("showStatusBar"), 1);
    m_hub->barController()->reload();
    window->doSearch(QStringLiteral("qt"));
    window->doSearch(QStringLiteral("kde"));
    window->updateTrendsMenu({QStringLiteral("#one"), QStringLiteral("two")});

    // The windowType change makes the window anew. Sending the posted DeferredDelete events runs
    // any pending deleteLater deletions now, so objects scheduled for removal are gone before the
    // checks.
    MXUserDefaults::standard()->setObject(QStringLiteral("windowType"), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MXWindowController *rebuilt = m_hub->mainController();
    // A different controller object, yet it holds the same recents, newest first, and the same
    // trends.
    QVERIFY(rebuilt != window);
    QCOMPARE(rebuilt->toolbar()->recentSearches(), (QStringList{"kde", "qt"}));
    QCOMPARE(rebuilt->trendsArray(), (QStringList{"#one", "two"}));
    QMenu *menu = rebuilt->toolbar()->searchCellMenu();
    rebuilt->toolbar()->prepareSearchMenu();
    QCOMPARE(texts(menu->actions(), true),
             (QStringList{"Clear Searches", "-", "Recent Searches", "kde", "qt", "-", "Trends", "#one", "two"}));
    // The tray's trends are the new window's: they open their search there.
    const QList<QAction *> tray = m_hub->barController()->menu()->actions().mid(3);
    QCOMPARE(texts(tray), (QStringList{"-", "#one", "two"}));
    const qsizetype tabs = rebuilt->tabArray().size();
    // tray.at(2) is "two". Triggering it adds a tab to the rebuilt window, so the tray's actions
    // act on the new window, not the removed one.
    tray.at(2)->trigger();
    QCOMPARE(rebuilt->tabArray().size(), tabs + 1);
    QCOMPARE(rebuilt->tabArray().last()->query(), QStringLiteral("two"));
    QCOMPARE(rebuilt->tabArray().last()->request(), qint32(MXTwitterEngine::Search));
    // A recent item in the rebuilt menu likewise opens its search in the new window.
    itemTitled(menu, QStringLiteral("qt"))->trigger();
    QCOMPARE(rebuilt->tabArray().last()->query(), QStringLiteral("qt"));
}

void TestToolbarMenus::returnInTheSearchFieldSearches()
{
    MXWindowController *window = makeWindow();
    MXSearchFieldCell *field = window->searchField();
    field->setText(QStringLiteral("murmex"));
    // Return opens a search tab with the field's text and records that text as a recent search.
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(window->tabArray().last()->query(), QStringLiteral("murmex"));
    QCOMPARE(window->tabArray().last()->request(), qint32(MXTwitterEngine::Search));
    QCOMPARE(window->toolbar()->recentSearches(), QStringList{"murmex"});
    // A cleared field searches for nothing.
    field->clear();
    QTest::keyClick(field, Qt::Key_Return);
    // The count stays at the single tab opened above, so Return on an empty field adds no tab.
    QCOMPARE(window->tabArray().size(), 1);
}

void TestToolbarMenus::listsAndSavedSearchesFollowTheCollections()
{
    MXWindowController *window = makeWindow();
    MXWindowToolbar *toolbar = window->toolbar();
    // Before any collection arrives, neither item has a submenu.
    QVERIFY(!toolbar->listsMenuItem()->menu());
    QVERIFY(!toolbar->savedSearchesMenuItem()->menu());
    MXCollectionController *collection = m_hub->collectionController();
    // Own lists arrive as an object holding a "lists" array, while saved searches arrive below as
    // a bare array. Each list becomes an item named after it, with "&" doubled.
    collection->indexReceived(QJsonObject{{"lists", json(R"([{"name":"Friends","id":4242,"user":{"screen_name":"anna"}},
                                                             {"name":"R&D","id":7,"user":{"screen_name":"anna"}}])")}},
                              MXCollectionController::kOwnListsType);
    QMenu *lists = toolbar->listsMenuItem()->menu();
    QVERIFY(lists);
    QCOMPARE(lists->title(), QStringLiteral("Lists"));
    QCOMPARE(texts(lists->actions()), (QStringList{"Friends", "R&&D"}));
    lists->actions().first()->trigger();
    // A list opens with the query "id,screen_name", here "4242,anna", and takes the list's name as
    // its label.
    QCOMPARE(window->tabArray().last()->query(), QStringLiteral("4242,anna"));
    QCOMPARE(window->tabArray().last()->label(), QStringLiteral("Friends"));

    // Receiving the saved searches creates the second submenu, one item per name.
    collection->indexReceived(json(R"([{"name":"#qt"},{"name":"cats"}])"), MXCollectionController::kSavedSearchesType);
    QMenu *searches = toolbar->savedSearchesMenuItem()->menu();
    QVERIFY(searches);
    QCOMPARE(texts(searches->actions()), (QStringList{"#qt", "cats"}));
    searches->actions().at(1)->trigger();
    QCOMPARE(window->tabArray().last()->query(), QStringLiteral("cats"));
    QCOMPARE(window->tabArray().last()->request(), qint32(MXTwitterEngine::Search));

    // The account changes: both submenus go, and nothing takes their place.
    window->updateBookmarks(std::nullopt, 0);
    window->updateBookmarks(std::nullopt, 1);
    QVERIFY(!toolbar->listsMenuItem()->menu());
    QVERIFY(!toolbar->savedSearchesMenuItem()->menu());
    QVERIFY(!toolbar->bookmarkHeaderMenuItem()->isEnabled());
    // A window made again shows what the collection controller holds.
    MXUserDefaults::standard()->setObject(QStringLiteral("windowType"), 1);
    // The window made again rebuilds its lists submenu from what the collection controller still
    // holds, even though the old window's submenus were dropped.
    QCOMPARE(texts(m_hub->mainController()->toolbar()->listsMenuItem()->menu()->actions()),
             (QStringList{"Friends", "R&&D"}));
}

void TestToolbarMenus::bookmarkPopUpKeepsItsFixedItems()
{
    MXWindowController *window = makeWindow();
    QMenu *popUp = window->toolbar()->bookmarkMenu();
    const QList<QAction *> hubItems = m_hub->bookmarksMenu()->actions();
    // The default bookmark: three fixed items of the bookmarks menu and one bookmark.
    QCOMPARE(hubItems.size(), 4);
    // 7 + 4 = 11: seven fixed pop-up items, then a copy of each of the four bookmarks-menu items,
    // compared by text.
    QCOMPARE(popUp->actions().size(), 7 + 4);
    const QStringList fixed = texts(popUp->actions()).mid(0, 7);
    QCOMPARE(texts(popUp->actions()).mid(7), texts(hubItems));
    QVERIFY(!window->toolbar()->bookmarkHeaderMenuItem()->isEnabled());

    QList<MXBookmark> marks = m_hub->collectionController()->bookmarks();
    marks.append(MXBookmark(QStringLiteral("anna's timeline"), QStringLiteral("anna"), 4, 0));
    marks.append(MXBookmark(QStringLiteral("cats"), QStringLiteral("cats"), 50, 0));
    // Two bookmarks are appended to the current list. setBookmarks refreshes the pop-up to 7 + 6 =
    // 13 items and leaves the seven fixed ones unchanged.
    m_hub->collectionController()->setBookmarks(marks);
    QCOMPARE(popUp->actions().size(), 7 + 6);
    QCOMPARE(texts(popUp->actions()).mid(0, 7), fixed);
    // A copy opens what its bookmark opens.
    itemTitled(popUp, QStringLiteral("anna's timeline"))->trigger();
    QCOMPARE(window->tabArray().last()->query(), QStringLiteral("anna"));
    // The bookmark stored with request 4 opens a tab whose request is 4.
    QCOMPARE(window->tabArray().last()->request(), 4);
    itemTitled(popUp, QStringLiteral("cats"))->trigger();
    // The bookmark stored with request 50 opens a tab whose request is compared to
    // MXTwitterEngine::Search.
    QCOMPARE(window->tabArray().last()->request(), qint32(MXTwitterEngine::Search));
    m_hub->collectionController()->setBookmarks({});
    // With an empty list the pop-up shows 7 + 3: the three fixed bookmarks-menu items stay and
    // only the bookmarks go.
    QCOMPARE(popUp->actions().size(), 7 + 3);
}

void TestToolbarMenus::bookmarkingTheShownTab_data()
{
    QTest::addColumn<int>("kind");
    // kind is passed to addNewTab. A request other than -1 then replaces the tab's request. Kinds
    // 3, 4 and 2 expect no bookmark and no notice.
    QTest::addColumn<int>("request");   // -1: the kind's own
    QTest::addColumn<QString>("title");  // empty: no bookmark
    QTest::newRow("user") << 0 << -1 << "anna's timeline";
    QTest::newRow("mentions") << 0 << 51 << "Tweets mentioning anna";
    QTest::newRow("favourites of a user") << 0 << 52 << "anna's favorites";
    QTest::newRow("favourites tab") << 3 << -1 << "";
    QTest::newRow("list") << 4 << -1 << "";
    QTest::newRow("wall") << 2 << -1 << "";
}

void TestToolbarMenus::bookmarkingTheShownTab()
{
    QFETCH(int, kind);
    QFETCH(int, request);
    QFETCH(QString, title);
    MXWindowController *window = makeWindow(true);
    const int before = int(m_hub->collectionController()->bookmarks().size());
    // The main tab is never bookmarked.
    m_hub->bookmark();
    QCOMPARE(m_hub->collectionController()->bookmarks().size(), before);
    // Kind 4 gets its query in the "id,screen_name" form seen with lists; every other kind gets
    // "anna".
    MXTab *tab = window->addNewTab(kind, kind == 4 ? QStringLiteral("4242,anna") : QStringLiteral("anna"));
    if (request >= 0)
        tab->setRequest(request);
    m_hub->bookmark();
    const QList<MXBookmark> marks = m_hub->collectionController()->bookmarks();
    if (title.isEmpty()) {
        QCOMPARE(marks.size(), before);
        QVERIFY(m_notices->notices.isEmpty());
        return;
    }
    // One bookmark is added. It takes the tab's query and request, and exactly one notice names it
    // after "Bookmark added" and a newline.
    QCOMPARE(marks.size(), before + 1);
    QCOMPARE(marks.last().title(), title);
    QCOMPARE(marks.last().query(), QStringLiteral("anna"));
    QCOMPARE(marks.last().request(), tab->request());
    QCOMPARE(m_notices->notices, QStringList{QStringLiteral("Bookmark added\n") + title});
    // Saved at once, and in the bookmarks menu.
    const QVariantList file = MXPropertyList::readFile(MXSupportFolder::bookmarksPath()).value.toList();
    QCOMPARE(file.last().toMap().value(QStringLiteral("title")).toString(), title);
    QVERIFY(itemTitled(m_hub->bookmarksMenu(), title));
}

void TestToolbarMenus::bookmarkingASearchSavesItOnTheService()
{
    MXWindowController *window = makeWindow(true);
    // The fake service answers the create call with a saved search named cats. The engine username
    // and TWSN are both set to the same account.
    m_test->service().setResponse("POST", QStringLiteral("/1/saved_searches/create.json"), FakeResponse::json(R"({"name":"cats"})"));
    m_hub->networkController()->twitterEngine()->setUsername(QStringLiteral("alice"));
    m_hub->collectionController()->setTWSN(QStringLiteral("alice"));
    const int before = int(m_hub->collectionController()->bookmarks().size());
    window->doSearch(QStringLiteral("cats"));
    // Bookmarking a search tab sends a POST to the service. waitFor polls until the fake service
    // has recorded that POST.
    window->bookmark();
    QVERIFY(TestWait::waitFor([&] { return !m_test->service().requestsTo("POST", "/1/saved_searches/create.json").isEmpty(); }));
    const RecordedRequest sent = m_test->service().requestsTo("POST", "/1/saved_searches/create.json").first();
    QVERIFY(sent.body.contains("query=cats"));
    // The local bookmark count is unchanged: the search is saved only on the service.
    QCOMPARE(m_hub->collectionController()->bookmarks().size(), before);
    // The service's answer may bring its own notice; no bookmark is announced.
    for (const QString &notice : std::as_const(m_notices->notices))
        QVERIFY2(!notice.startsWith(QStringLiteral("Bookmark added")), qPrintable(notice));
}

void TestToolbarMenus::bookmarkReopensTheTabAfterARestart()
{
    MXWindowController *window = makeWindow();
    window->addNewTab(MXWindowController::UserTab, QStringLiteral("anna"));
    // Bookmarks the user tab just opened, so the bookmark exists before the restart.
    window->bookmark();

    // The next start: the bookmark is in both menus and opens the timeline.
    window = attach(m_test->restart());
    // The restarted window opens with no tabs, so the one tab checked below can only come from the
    // bookmark.
    QVERIFY(window->tabArray().isEmpty());
    QAction *item = itemTitled(m_hub->bookmarksMenu(), QStringLiteral("anna's timeline"));
    QVERIFY(item);
    QVERIFY(itemTitled(window->toolbar()->bookmarkMenu(), QStringLiteral("anna's timeline")));
    item->trigger();
    QCOMPARE(window->tabArray().size(), 1);
    MXTab *tab = window->tabArray().first();
    QCOMPARE(tab->query(), QStringLiteral("anna"));
    // The reopened tab is a user timeline, labelled with the screen name and brought to the front.
    QCOMPARE(tab->request(), qint32(MXTwitterEngine::UserTimeline));
    QCOMPARE(tab->label(), QStringLiteral("anna"));
    QVERIFY(tab->isFront());
}

void TestToolbarMenus::bookmarkOfAnUnknownKindOpensNothing()
{
    // Both entries are maps with title, query, request and service. The first carries request 999;
    // the second carries request 4, which opens a tab as it does in the pop-up slot.
    const QVariantMap odd{{"title", "Second main tab"}, {"query", "anna"}, {"request", 999}, {"service", 0}};
    const QVariantMap good{{"title", "anna's timeline"}, {"query", "anna"}, {"request", 4}, {"service", 0}};
    makeWindow(true);
    // The file as the next start finds it.
    QDir().mkpath(MXSupportFolder::path());
    QVERIFY(MXPropertyList::writeFile(MXSupportFolder::bookmarksPath(), QVariantList{odd, good}));
    MXWindowController *window = attach(m_test->restart());
    const QStringList before = m_hub->logController()->lines();
    itemTitled(m_hub->bookmarksMenu(), QStringLiteral("Second main tab"))->trigger();
    // The count stays at the one tab the restarted window already has, so the odd bookmark opens
    // nothing.
    QCOMPARE(window->tabArray().size(), 1);
    const QStringList after = m_hub->logController()->lines();
    // Exactly one log line is added, and it names both the bookmark's title and its request
    // number.
    QCOMPARE(after.size(), before.size() + 1);
    QVERIFY2(after.last().contains(QStringLiteral("Second main tab")), qPrintable(after.last()));
    QVERIFY(after.last().contains(QStringLiteral("999")));
    // The bookmark stays in the file; the good one still opens.
    QCOMPARE(MXPropertyList::readFile(MXSupportFolder::bookmarksPath()).value.toList().size(), 2);
    itemTitled(m_hub->bookmarksMenu(), QStringLiteral("anna's timeline"))->trigger();
    QCOMPARE(window->tabArray().size(), 2);
}

void TestToolbarMenus::accountMenuShowsInTheToolbar()
{
    MXWindowController *window = makeWindow();
    MXNetworkController *network = m_hub->networkController();
    // Builds the accounts menu; the toolbar button must carry that same QMenu object.
    network->updateUsersMenu();
    QToolButton *button = window->toolbar()->usersMenu();
    QCOMPARE(button->menu(), network->usersMenu());
    QCOMPARE(texts(button->menu()->actions()), (QStringList{"Online", "Twitter", "-", "Facebook"}));
    // A menu built again replaces it, also in a window made again.
    network->updateUsersMenu();
    // After a rebuild the button points at the new menu object, and a window made with windowType
    // 2 picks it up too.
    QCOMPARE(button->menu(), network->usersMenu());
    MXUserDefaults::standard()->setObject(QStringLiteral("windowType"), 2);
    QCOMPARE(m_hub->mainController()->toolbar()->usersMenu()->menu(), network->usersMenu());
}

// The account button names the signed-in account, a name of up to a name's
// length from the service: cut with "…" to the button's width and whole in
// its tool tip, so that the search field keeps its place in the toolbar
// rather than going into its "»" overflow.
void TestToolbarMenus::longAccountNameLeavesTheSearchFieldInTheToolbar_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("cut");

    // kLongestName characters in all: one "a" followed by kLongestName - 1 "n"s.
    const QString longest = QStringLiteral("a") + QString(MXPlainText::kLongestName - 1, QLatin1Char('n'));
    QTest::newRow("longest, the window's own width") << longest << 0 << true;
    QTest::newRow("longest, 560 wide") << longest << 560 << true;
    QTest::newRow("longest, 800 wide") << longest << 800 << true;
    // A width of 0 leaves the window at its own size. This row repeats one code point kLongestName
    // times.
    QTest::newRow("wide characters") << QString(MXPlainText::kLongestName, QChar(0xFF37)) << 0 << true;
    // "R&B" repeated 21 times gives 63 characters, and each "&" has to be doubled on the button.
    QTest::newRow("with ampersands") << QStringLiteral("R&B").repeated(21) << 0 << true;
    // A name short enough to show whole, ampersand included.
    QTest::newRow("short") << QStringLiteral("R&B alice") << 0 << false;
}

void TestToolbarMenus::longAccountNameLeavesTheSearchFieldInTheToolbar()
{
    QFETCH(QString, name);
    QFETCH(int, width);
    QFETCH(bool, cut);
    MXWindowController *window = makeWindow();
    if (width > 0)
        window->window()->resize(width, window->window()->height());
    // The window is shown and exposed so the toolbar lays out at its real width and decides which
    // items overflow.
    window->window()->show();
    QVERIFY(QTest::qWaitForWindowExposed(window->window()));
    // The account is added to an in-memory keychain store set just before, under the name being
    // tried.
    m_hub->preferencesController()->setKeychainStore(std::make_shared<MXMemoryKeychainStore>());
    QVERIFY(m_hub->preferencesController()->addKeychainItem(name, QStringLiteral("k,s"), QStringLiteral("Twitter")));
    m_hub->networkController()->twitterEngine()->setUsername(name);
    QToolButton *button = window->toolbar()->usersMenu();
    // updateUsersMenu runs on every poll until the button leaves its "Accounts" text, meaning the
    // account's name has reached it.
    QVERIFY(TestWait::waitFor([&] {
        m_hub->networkController()->updateUsersMenu();
        return button->text() != QLatin1String("Accounts");
    }));
    // Lets the layout settle after the text change, before any geometry is read.
    TestWait::settle(100);

    QToolBar *bar = window->toolbar()->toolbar();
    // qt_toolbar_ext_button is QToolBar's overflow button. It may not exist, and if it does, it
    // must be hidden.
    const QToolButton *more = bar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
    QVERIFY(!more || !more->isVisible());
    QVERIFY(window->searchField()->isVisible());
    // The field's rectangle, mapped into toolbar coordinates, must lie wholly inside the toolbar.
    QVERIFY(bar->rect().contains(QRect(window->searchField()->mapTo(bar, QPoint(0, 0)), window->searchField()->size())));
    // Doubled "&" are undone first, so the shown text compares with the name in its own form.
    const QString shown = button->text().replace(QStringLiteral("&&"), QStringLiteral("&"));
    if (cut) {
        // A cut text ends with U+2026, and without it the text is a prefix of the name.
        QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
        QVERIFY2(name.startsWith(shown.chopped(1)), qPrintable(shown));
    } else {
        QCOMPARE(shown, name);
    }
    // The tool tip always carries the whole name, whether the button text is cut or not.
    QCOMPARE(button->toolTip(), name);
}

void TestToolbarMenus::mouseoverMenusSendTheirKeysToTheRow()
{
    MXWindowController *window = makeWindow();
    // The Twitter mouse-over menu is the default. Its first item shows its key after a tab, but
    // the action has no shortcut, so the key is only shown, not bound.
    QCOMPARE(m_hub->mouseoverMenu()->menu(), m_hub->twitterMOMenu());
    QCOMPARE(texts(m_hub->twitterMOMenu()->actions()).size(), 5);
    QVERIFY(m_hub->twitterMOMenu()->actions().first()->text().startsWith(QStringLiteral("Reply\t")));
    QVERIFY(m_hub->twitterMOMenu()->actions().first()->shortcut().isEmpty());
    QCOMPARE(texts(m_hub->facebookMOMenu()->actions()).size(), 3);

    // A focused KeyCatcher plays the row. waitFor is used because activation and focus arrive
    // asynchronously.
    KeyCatcher row;
    row.show();
    row.activateWindow();
    row.setFocus();
    QVERIFY(TestWait::waitFor([&] { return QApplication::focusWidget() == &row; }));
    // Triggering the third item sends Ctrl+3 to the focused widget, recorded as a single key
    // combination.
    m_hub->twitterMOMenu()->actions().at(2)->trigger();
    QCOMPARE(row.keys, QList<QKeyCombination>{QKeyCombination(Qt::ControlModifier, Qt::Key_3)});

    // A social-network tab in front brings its own menu.
    window->addNewTab(MXWindowController::WallTab, QStringLiteral("42"));
    QCOMPARE(m_hub->mouseoverMenu()->menu(), m_hub->facebookMOMenu());
    window->addNewTab(MXWindowController::UserTab, QStringLiteral("anna"));
    QCOMPARE(m_hub->mouseoverMenu()->menu(), m_hub->twitterMOMenu());
}

QTEST_MAIN(TestToolbarMenus)
#include "tst_toolbarmenus.moc"
