// The main window: the main tabs the settings ask for, the tab factory's
// table of kinds, opening in the background with Shift, the notifications
// count, and read marking, theme changes and resizes handed to every tab.
#include "controls/MXNotificationsButton.h"
#include "controls/MXInsetTextField.h"
#include "controls/MXResizeInformer.h"
#include "controls/MXSearchFieldCell.h"
#include "controls/MXSegmentedControl.h"
#include "controls/MXTextView.h"
#include "core/MXCollectionController.h"
#include "core/MXMurmex.h"
#include "net/MXEndpoints.h"
#include "net/MXTwitterEngine.h"
#include "platform/MXModifierKeys.h"
#include "platform/MXNotificationCenter.h"
#include "platform/MXUserDefaults.h"
#include "support/FakeWebService.h"
#include "support/TempHome.h"
#include "support/TestShots.h"
#include "support/TestTabs.h"
#include "support/TestWait.h"
#include "support/UrlCatcher.h"
#include "timelines/MXListController.h"
#include "timelines/MXListObjectController.h"
#include "timelines/MXListView.h"
#include "timelines/MXListViewController.h"
#include "timelines/MXSharedListController.h"
#include "timelines/MXTabContentView.h"
#include "timelines/MXTwitterTab.h"
#include "window/MXStatusBarController.h"
#include "window/MXTabBarControl.h"
#include "window/MXWindowController.h"
#include "window/MXWindowToolbar.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QDesktopServices>
#include <QLayout>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QTest>

namespace {

// Counts what the window hands on to its tabs.
class CountingTab : public MXTab
{
public:
    using MXTab::MXTab;
    // Incremented on each adjustSizes call. A test reads the change from a baseline, because the
    // window may already have called it while the tab was added or laid out.
    int sized = 0;
    int read = 0;
    int themed = 0;
    // The overrides only count; none of them calls into MXTab, so its own sizing, read marking and
    // theming never run for these tabs.
    void adjustSizes() override { ++sized; }
    void markRead() override { ++read; }
    void updateTheme() override { ++themed; }
};

// Builds the state that MXModifierKeys::setOverride hands out in place of the real keyboard: the
// modifiers plus which Shift keys, left and right, count as held.
MXModifierKeys::State held(Qt::KeyboardModifiers modifiers, bool left, bool right)
{
    return {modifiers, left, right};
}

} // namespace

using TestTabs::labels;

// Each test builds its own window through makeWindow, on top of a fresh temporary home, reset
// defaults and a fake web service that init sets up; cleanup tears all of it down in reverse
// order.
class TestWindowController : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void mainTabsFollowTheSettings_data();
    void mainTabsFollowTheSettings();
    void factoryMakesEveryKind_data();
    void factoryMakesEveryKind();
    void shiftOpensInTheBackground();
    void commentsTabStaysBehindOnlyWithTheLeftShift_data();
    void commentsTabStaysBehindOnlyWithTheLeftShift();
    void listMenuItemOpensTheList();
    void notificationsCount_data();
    void notificationsCount();
    void emptySearchAndMissingAccountOpenNothing();
    void readMarkingAndThemesReachEveryTab();
    void endOfResizeMeasuresAndLaysTabsOut();
    void resizingTheWindowEndsInDoneSizing();
    void shownTabsListStandsInTheListArea();
    void rowLinksGoToTheWindow();
    void tabKeysReachTheSearchField_data();
    void tabKeysReachTheSearchField();
    void tabReachesTheTabsAndEverySegment();

private:
    // Writes the main-tab settings before the hub exists, then returns the hub's main controller;
    // the hub is kept in m_hub so cleanup can delete it.
    MXWindowController *makeWindow(bool twitter = true, bool facebook = true);

    // The four members below are rebuilt for every test by init and released by cleanup.
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeWebService> m_service;
    MXMurmex *m_hub = nullptr;
    // Records URLs handed to the desktop; rowLinksGoToTheWindow reads its opened list.
    std::unique_ptr<UrlCatcher> m_catcher;
};

void TestWindowController::initTestCase()
{
    // Silences the keychain warning category for the whole run; the other categories keep their
    // rules.
    QLoggingCategory::setFilterRules(QStringLiteral("murmex.keychain.warning=false"));
}

void TestWindowController::init()
{
    // The temporary home comes first, so the defaults reset on the next line do not carry values
    // from an earlier test.
    m_home = std::make_unique<TempHome>();
    MXUserDefaults::resetStandard();
    m_service = std::make_unique<FakeWebService>();
    MXEndpoints::reset();
    // Every endpoint host points at the fake service, so no window built in a test reaches a real
    // server.
    MXEndpoints::setAllHosts(m_service->baseUrl());
    m_catcher = std::make_unique<UrlCatcher>();
}

void TestWindowController::cleanup()
{
    // Cleared first, so an override left by a failed test cannot change how later tests open tabs.
    MXModifierKeys::setOverride({});
    delete m_hub;
    m_hub = nullptr;
    // Flushes objects scheduled with deleteLater while the hub went down, before the service and
    // the home they may still use are released.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_catcher.reset();
    m_service.reset();
    MXEndpoints::reset();
    MXUserDefaults::resetStandard();
    m_home.reset();
}

MXWindowController *TestWindowController::makeWindow(bool twitter, bool facebook)
{
    MXUserDefaults *defaults = MXUserDefaults::standard();
    // The settings are stored as 1 or 0 and synchronized before MXMurmex is constructed, since the
    // tabs it builds are checked against them in mainTabsFollowTheSettings.
    defaults->setObject(QStringLiteral("twitterTab"), twitter ? 1 : 0);
    defaults->setObject(QStringLiteral("facebookTab"), facebook ? 1 : 0);
    defaults->synchronize();
    m_hub = new MXMurmex;
    return m_hub->mainController();
}

// One row for each combination of the two settings, with the tab bar labels expected in that
// order.
void TestWindowController::mainTabsFollowTheSettings_data()
{
    QTest::addColumn<bool>("twitter");
    QTest::addColumn<bool>("facebook");
    QTest::addColumn<QStringList>("tabs");
    QTest::newRow("both") << true << true << QStringList{"Twitter", "Facebook"};
    QTest::newRow("microblog only") << true << false << QStringList{"Twitter"};
    QTest::newRow("social only") << false << true << QStringList{"Facebook"};
    QTest::newRow("neither") << false << false << QStringList{};
}

void TestWindowController::mainTabsFollowTheSettings()
{
    QFETCH(bool, twitter);
    QFETCH(bool, facebook);
    QFETCH(QStringList, tabs);
    MXWindowController *window = makeWindow(twitter, facebook);
    // Main tabs show in a fixed order, Twitter before Facebook, and only when their setting is on.
    QCOMPARE(labels(window->tabBar()), tabs);
    QCOMPARE(window->twitterTab() != nullptr, twitter);
    QCOMPARE(window->facebookTab() != nullptr, facebook);
    for (int i = 0; i < window->tabBar()->count(); ++i) {
        // Main tabs never offer a close button; tabs opened later do, as factoryMakesEveryKind
        // checks.
        QVERIFY(!window->tabBar()->closeButtonShows(i));
    }
    // The notifications button is visible only when the Facebook tab is enabled, whatever the
    // Twitter setting is.
    QCOMPARE(window->notificationsButton()->isVisibleTo(window->window()), facebook);
    QCOMPARE(window->notificationsButton()->title(), QStringLiteral("0"));
    QCOMPARE(window->notificationsButton()->opacity(), MXWindowController::kDimmedCount);
    // A new window remembers the first tab and no segment yet (-1).
    QCOMPARE(window->lastTab(), 0);
    QCOMPARE(window->lastSegment(), -1);
    if (twitter)
        QCOMPARE(window->twitterTab()->request(), qint32(MXTwitterEngine::HomeTimeline));
}

// The columns give what addNewTab must build for each kind number. The label may ignore the query,
// as with favourites, which always reads "Favorites". The kind with no table entry (7) still gives
// a tab, labelled "Test", with request and service 0, no icon and no timeline.
void TestWindowController::factoryMakesEveryKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("request");
    QTest::addColumn<int>("service");
    QTest::addColumn<bool>("timeline");   // a microblogging tab that fetches
    QTest::addColumn<bool>("icon");
    // timeline means the tab is an MXTwitterTab; the wall row (service 1) is not one.
    QTest::newRow("user") << 0 << "alice" << "alice" << 4 << 0 << true << true;
    QTest::newRow("search") << 1 << "#qt" << "#qt" << 50 << 0 << true << true;
    QTest::newRow("wall") << 2 << "42" << "42" << 0 << 1 << false << true;
    QTest::newRow("favourites") << 3 << "alice" << "Favorites" << 5 << 0 << true << false;
    QTest::newRow("list") << 4 << "4242,anna" << "4242,anna" << 10 << 0 << true << false;
    QTest::newRow("interactions") << 10 << "alice/bob" << "Interactions" << 54 << 0 << true << true;
    QTest::newRow("unknown") << 7 << "x" << "Test" << 0 << 0 << false << false;
}

void TestWindowController::factoryMakesEveryKind()
{
    QFETCH(int, kind);
    QFETCH(QString, query);
    QFETCH(QString, label);
    QFETCH(int, request);
    QFETCH(int, service);
    QFETCH(bool, timeline);
    QFETCH(bool, icon);
    MXWindowController *window = makeWindow();
    // With both main tabs present, before is 2, so the new tab must land at index 2 in both the
    // tab array and the tab bar.
    const int before = int(window->tabArray().size());
    MXTab *tab = window->addNewTab(kind, query);
    QCOMPARE(int(window->tabArray().size()), before + 1);
    QCOMPARE(window->tabArray().last(), tab);
    QCOMPARE(window->tabBar()->tabText(before), label);
    QCOMPARE(tab->label(), label);
    QCOMPARE(tab->request(), request);
    QCOMPARE(tab->service(), service);
    QCOMPARE(qobject_cast<MXTwitterTab *>(tab) != nullptr, timeline);
    QCOMPARE(!tab->icon().isNull(), icon);
    QCOMPARE(!window->tabBar()->tabIcon(before).isNull(), icon);
    // The unknown kind is not checked for its query.
    if (kind != 7)
        QCOMPARE(tab->query(), query);
    // Opened tabs can be closed, and without Shift they are shown.
    QVERIFY(window->tabBar()->closeButtonShows(before));
    // Both the selection and the remembered last tab move to the new tab.
    QCOMPARE(window->selectedTabIndex(), before);
    QCOMPARE(window->lastTab(), before);
}

void TestWindowController::shiftOpensInTheBackground()
{
    MXWindowController *window = makeWindow();
    // With the left Shift held, each of three routes (addNewTab, addUserTab and doSearch) must add
    // its tab without changing the selection.
    MXModifierKeys::setOverride([] { return held(Qt::ShiftModifier, true, false); });
    window->addNewTab(MXWindowController::UserTab, QStringLiteral("alice"));
    window->addUserTab(QStringLiteral("bob"), 4);
    window->doSearch(QStringLiteral("qt"));
    // The search tab is labelled with its raw query "qt".
    QCOMPARE(labels(window->tabBar()), (QStringList{"Twitter", "Facebook", "alice", "bob", "qt"}));
    QCOMPARE(window->selectedTabIndex(), 0);
    MXModifierKeys::setOverride({});
    window->addNewTab(MXWindowController::UserTab, QStringLiteral("carol"));
    // Once the override is cleared, carol is the sixth tab (index 5) and is selected.
    QCOMPARE(window->selectedTabIndex(), 5);
}

// Only the left Shift held alone keeps the comments tab behind. The right Shift, both Shifts, or
// Shift together with Ctrl all select it.
void TestWindowController::commentsTabStaysBehindOnlyWithTheLeftShift_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("left");
    QTest::addColumn<bool>("right");
    QTest::addColumn<bool>("selected");
    QTest::newRow("nothing held") << int(Qt::NoModifier) << false << false << true;
    QTest::newRow("left Shift") << int(Qt::ShiftModifier) << true << false << false;
    QTest::newRow("right Shift") << int(Qt::ShiftModifier) << false << true << true;
    QTest::newRow("both Shifts") << int(Qt::ShiftModifier) << true << true << true;
    QTest::newRow("left Shift and Ctrl") << int(Qt::ShiftModifier | Qt::ControlModifier) << true << false << true;
}

void TestWindowController::commentsTabStaysBehindOnlyWithTheLeftShift()
{
    QFETCH(int, modifiers);
    QFETCH(bool, left);
    QFETCH(bool, right);
    QFETCH(bool, selected);
    MXWindowController *window = makeWindow();
    MXModifierKeys::setOverride(
        [=] { return held(Qt::KeyboardModifiers::fromInt(modifiers), left, right); });
    // A user tab asked for with nullptr as the third argument gives no tab at all, so the tab
    // count stays at the two main tabs.
    QVERIFY(!window->addNewTab(MXWindowController::UserTab, QStringLiteral("1_2"), nullptr));
    // The same call for a comments tab succeeds and, with the two main tabs before it, lands at
    // index 2.
    MXTab *tab = window->addNewTab(MXWindowController::CommentsTab, QStringLiteral("1_2"), nullptr);
    QVERIFY(tab);
    QCOMPARE(tab->label(), QStringLiteral("Comments"));
    QCOMPARE(tab->query(), QStringLiteral("1_2"));
    QCOMPARE(tab->service(), 1);
    QVERIFY(!tab->icon().isNull());
    // Index 2 is selected exactly when the row expects the tab to be brought forward.
    QCOMPARE(window->selectedTabIndex() == 2, selected);
}

void TestWindowController::listMenuItemOpensTheList()
{
    MXWindowController *window = makeWindow();
    QAction item(QStringLiteral("Friends"));
    // openList builds the query as "id,screen_name" from the action's data (4242 and anna give
    // "4242,anna") and takes the title from name.
    item.setData(QVariantMap{{QStringLiteral("id"), qint64(4242)},
                             {QStringLiteral("name"), QStringLiteral("Friends")},
                             {QStringLiteral("user"), QVariantMap{{QStringLiteral("screen_name"), QStringLiteral("anna")}}}});
    window->openList(&item);
    MXTab *tab = window->tabArray().last();
    QCOMPARE(tab->query(), QStringLiteral("4242,anna"));
    QCOMPARE(tab->request(), qint32(MXTwitterEngine::ListStatuses));
    QCOMPARE(tab->title(), QStringLiteral("Friends"));
    // The tab bar shows the list's title, not its query.
    QCOMPARE(window->tabBar()->tabText(window->tabBar()->count() - 1), QStringLiteral("Friends"));

    // A trend whose menu text doubles its "&" searches for the raw name.
    QAction trend(QStringLiteral("R&&B"));
    // The search uses the action's data, not its menu text, so the doubled "&&" that the menu
    // needs never reaches the query.
    trend.setData(QStringLiteral("R&B"));
    window->trendsMenuAction(&trend);
    QCOMPARE(window->tabArray().last()->query(), QStringLiteral("R&B"));
}

// "0" dims the button to 0.7; any other count, such as "3", shows it fully at 1.0.
void TestWindowController::notificationsCount_data()
{
    QTest::addColumn<QString>("count");
    QTest::addColumn<double>("opacity");
    QTest::newRow("none") << "0" << 0.7;
    QTest::newRow("three") << "3" << 1.0;
}

void TestWindowController::notificationsCount()
{
    QFETCH(QString, count);
    QFETCH(double, opacity);
    MXWindowController *window = makeWindow();
    // Set to "5" first, so both rows change the title through the notification rather than keeping
    // the starting "0".
    window->setNotificationsCount(QStringLiteral("5"));
    // The count travels as the notification's object; the window updates both the button title and
    // its opacity from it.
    MXNotificationCenter::defaultCenter()->post(QStringLiteral("Update Notifications Count"), count);
    QCOMPARE(window->notificationsButton()->title(), count);
    QCOMPARE(window->notificationsButton()->opacity(), opacity);
}

void TestWindowController::emptySearchAndMissingAccountOpenNothing()
{
    MXWindowController *window = makeWindow();
    const int before = int(window->tabArray().size());
    // An empty query opens nothing, and favourites open nothing while no Twitter screen name is
    // set.
    window->doSearch(QString());
    window->showTwitterFavorites();
    QCOMPARE(int(window->tabArray().size()), before);
    // Once a screen name is set, the favourites tab opens with it as its query.
    m_hub->collectionController()->setTWSN(QStringLiteral("alice"));
    window->showTwitterFavorites();
    QCOMPARE(window->tabArray().last()->label(), QStringLiteral("Favorites"));
    QCOMPARE(window->tabArray().last()->query(), QStringLiteral("alice"));
}

void TestWindowController::readMarkingAndThemesReachEveryTab()
{
    // No main tabs, so the two counting tabs are the only ones the window can reach.
    MXWindowController *window = makeWindow(false, false);
    auto *first = new CountingTab(QStringLiteral("a"));
    auto *second = new CountingTab(QStringLiteral("b"));
    window->addTab(first, false);
    window->addTab(second, false);
    // The status bar is switched on and the hub count is set to 7 before markRead, so the recount
    // that markRead triggers shows 7 in the tray menu's first item.
    MXUserDefaults::standard()->setObject(QStringLiteral("showStatusBar"), 1);
    m_hub->setTwCount(7);
    window->markRead();
    QCOMPARE(first->read, 1);
    QCOMPARE(second->read, 1);
    // The hub recounted: the tray shows the count.
    QCOMPARE(m_hub->barController()->menu()->actions().first()->text(), QStringLiteral("Unread Tweets: 7"));
    window->updateTheme();
    // Each tab is themed exactly once, which gives a total of 2.
    QCOMPARE(first->themed + second->themed, 2);
}

void TestWindowController::endOfResizeMeasuresAndLaysTabsOut()
{
    MXWindowController *window = makeWindow(false, false);
    auto *tab = new CountingTab(QStringLiteral("a"));
    window->addTab(tab, true);
    window->window()->resize(700, 600);
    window->window()->layout()->activate();
    // Baseline taken after the resize and layout, which may already have sized the tab.
    const int sized = tab->sized;
    // doneSizing sizes each tab once more and gives the shared list controller a row width. That
    // width is the frame width minus 17: a 683-pixel frame gives 666.
    window->doneSizing();
    QCOMPARE(tab->sized, sized + 1);
    MXSharedListController *shared = m_hub->sharedListController();
    const float row = float(window->superFrame().width()) - 17.0f;
    QCOMPARE(shared->currentWidth(), row);
    // The row image's start cap is measured to the same width.
    QCOMPARE(shared->threePartImage().startCap().deviceIndependentSize().width(), double(row));
}

void TestWindowController::resizingTheWindowEndsInDoneSizing()
{
    MXWindowController *window = makeWindow(false, false);
    // A 30 ms quiet period lets the informer report the end of the resize soon after the last size
    // change, without the test calling doneSizing itself.
    window->resizeInformer()->setQuietPeriod(30);
    QVERIFY(QTest::qWaitForWindowExposed(window->window()));
    window->window()->resize(820, 600);
    // QTRY_COMPARE polls until the informer has fired and the shared width follows the new frame.
    QTRY_COMPARE(m_hub->sharedListController()->currentWidth(), float(window->superFrame().width()) - 17.0f);
    QCOMPARE(window->superFrame(), window->listView()->geometry());
    // After widening the window to 820, the frame must be wider than 700, so the new size was
    // picked up.
    QVERIFY(window->superFrame().width() > 700);
}

void TestWindowController::shownTabsListStandsInTheListArea()
{
    MXWindowController *window = makeWindow(false, false);
    auto *user = qobject_cast<MXTwitterTab *>(window->addNewTab(MXWindowController::UserTab, QStringLiteral("alice")));
    QVERIFY(user);
    // The list area switches between tabs with a stacked layout; its current widget is the
    // selected tab's view.
    auto *stack = qobject_cast<QStackedLayout *>(window->listView()->layout());
    QVERIFY(stack);
    // The tab's content, header and list, stands in the list area.
    QCOMPARE(stack->currentWidget(), user->view());
    QVERIFY(user->listController()->listView());
    QCOMPARE(user->listController()->listView()->parentWidget(), user->contentView()->documentView());
    // Another tab shown: the first one's list leaves the window.
    auto *search = window->addNewTab(MXWindowController::SearchTab, QStringLiteral("qt"));
    // A tab's list view exists only while the tab is shown: selecting the search tab leaves the
    // user tab with none.
    QVERIFY(!user->listController()->listView());
    QCOMPARE(stack->currentWidget(), search->view());
    window->tabBar()->setCurrentIndex(0);
    QCOMPARE(stack->currentWidget(), user->view());
    // Selecting the user tab again rebuilds its list view under the document view.
    QCOMPARE(user->listController()->listView()->parentWidget(), user->contentView()->documentView());
    // A plain tab shows an empty area.
    MXTab *plain = window->addNewTab(999, QString());
    QVERIFY(!plain->view());
    QVERIFY(stack->currentWidget() != user->view());
    QVERIFY(stack->currentWidget() != search->view());
}

void TestWindowController::rowLinksGoToTheWindow()
{
    makeWindow(false, false);
    // A single object with only a text field is enough for the row to load its main text view.
    MXListObjectController item(nullptr, QJsonObject{{QStringLiteral("text"), QStringLiteral("hello")}});
    MXListViewController row;
    row.setObject(&item);
    row.loadView();
    // Binding twice must not connect the link signal twice; the catcher must hold exactly one URL,
    // not two.
    row.awakeFromNib();   // bound twice, still one way out
    Q_EMIT row.mainTextView()->linkClicked(QStringLiteral("http://example.com/x"));
    QCOMPARE(m_catcher->opened, QList<QUrl>{QUrl(QStringLiteral("http://example.com/x"))});
}

// Expands to main(), which runs every private slot of TestWindowController; the member definitions
// below still belong to the class.
QTEST_MAIN(TestWindowController)
// The keyboard goes round every control of the window that takes it, the
// search field among them, forwards with Tab and back with Shift+Tab: from
// the list, and after a search made from the field.
void TestWindowController::tabKeysReachTheSearchField_data()
{
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<bool>("afterASearch");
    // When set, the list loses the keyboard before the first Tab, so pressTab sends the key to the
    // window itself.
    QTest::addColumn<bool>("fromNothing");   // no control has the keyboard
    QTest::newRow("Tab from the list") << false << false << false;
    QTest::newRow("Shift+Tab from the list") << true << false << false;
    QTest::newRow("Tab after a search") << false << true << false;
    QTest::newRow("Shift+Tab after a search") << true << true << false;
    QTest::newRow("Tab with no control focused") << false << false << true;
    QTest::newRow("Shift+Tab with no control focused") << true << false << true;
}

void TestWindowController::tabKeysReachTheSearchField()
{
    QFETCH(bool, backwards);
    QFETCH(bool, afterASearch);
    QFETCH(bool, fromNothing);
    MXWindowController *controller = makeWindow();
    QMainWindow *window = controller->window();
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    MXSearchFieldCell *field = controller->searchField();
    if (afterASearch) {
        // Typing "qt" and pressing Return in the field opens a search tab, making three tabs with
        // the two main ones.
        field->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(field, QStringLiteral("qt"));
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(TestWait::waitFor([&] { return controller->tabArray().size() == 3; }));
    }
    // The shown tab is the one at lastTab; its scroll view is the list the keys start from.
    MXTab *shown = controller->tabArray().value(controller->lastTab());
    QWidget *list = shown && shown->contentView() ? shown->contentView()->scrollView() : nullptr;
    QVERIFY(list);
    QVERIFY(TestWait::waitFor([&] { return list->isVisible(); }));
    list->setFocus(Qt::MouseFocusReason);
    QVERIFY(list->hasFocus());
    if (fromNothing)
        list->clearFocus();
    // Sends Tab, or Shift+Tab when going backwards, to whichever widget has the keyboard, or to
    // the window when none has it.
    const auto pressTab = [backwards, window] {
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : static_cast<QWidget *>(window), Qt::Key_Tab,
                        backwards ? Qt::ShiftModifier : Qt::NoModifier);
    };

    // Four toolbar and footer controls that the cycle must pass through; the list must be reached
    // as well.
    const QList<QWidget *> expected{static_cast<QWidget *>(controller->toolbar()->usersMenu()),
                                    controller->toolbar()->bookmarkButton(), field, controller->notificationsButton()};
    QList<QWidget *> reached;
    // Twelve presses, recording the focused widget after each; the test expects one full round to
    // fit within that number.
    for (int i = 0; i < 12; ++i) {
        pressTab();
        reached.append(QApplication::focusWidget());
    }
    for (QWidget *control : expected) {
        QVERIFY(control);
        // The order is not checked, only that each control comes up; the object name identifies a
        // control that is missed.
        QVERIFY2(reached.contains(control), qPrintable(control->objectName()));
    }
    QVERIFY(reached.contains(list));
    // Typed after the keys, the text goes into the field.
    while (QApplication::focusWidget() != field)
        pressTab();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("tram"));
    // After a search the field still holds "qt", so the text may read "qttram"; only the ending is
    // checked.
    QVERIFY(field->text().endsWith(QLatin1String("tram")));
}

// Tab goes round the window as it stands on screen: the toolbar, the tab
// bar, the shown tab's segments and list, the footer's pill and segments.
// Inside the bar and the segments the arrows move: another list, another
// tab, whose segments Tab reaches next.
void TestWindowController::tabReachesTheTabsAndEverySegment()
{
    MXWindowController *controller = makeWindow();
    QMainWindow *window = controller->window();
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    MXTab *twitter = controller->twitterTab();
    MXTabContentView *header = twitter->contentView();
    QVERIFY(TestWait::waitFor([header] { return header->segmentedControl()->isVisible(); }));
    // Object names make the comparison readable on failure; a null widget shows as "nothing".
    const auto names = [](const QList<QWidget *> &widgets) {
        QStringList out;
        for (const QWidget *widget : widgets)
            out.append(widget ? widget->objectName() : QStringLiteral("nothing"));
        return out;
    };
    const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Each key goes to the current focus widget, and the widget focused afterwards is
        // returned.
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        return QApplication::focusWidget();
    };

    // The round starts from the search field; the expected list is the exact order of the next six
    // Tab presses.
    controller->searchField()->setFocus(Qt::OtherFocusReason);
    const QList<QWidget *> expected{controller->tabBar(),
                                    header->segmentedControl(),
                                    header->scrollView(),
                                    controller->notificationsButton(),
                                    controller->segmentButton(),
                                    controller->toolbar()->usersMenu()};
    QList<QWidget *> reached;
    for (qsizetype i = 0; i < expected.size(); ++i)
        reached.append(press(Qt::Key_Tab));
    QCOMPARE(names(reached), names(expected));

    // Back to the header's segments: Right shows the messages.
    for (int i = 0; i < 4; ++i)
        press(Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), header->segmentedControl());
    // Right moves from segment 0 to 1, so the tab's active array becomes 1 and the header text
    // changes to match.
    press(Qt::Key_Right);
    QCOMPARE(twitter->activeArray(), 1);
    QCOMPARE(header->segmentedControl()->selectedSegment(), 1);
    QCOMPARE(header->selectedText()->text(), QStringLiteral("Direct Messages"));

    // Back to the bar: Right shows the social network's tab, whose segments
    // come next.
    QCOMPARE(press(Qt::Key_Tab, Qt::ShiftModifier), controller->tabBar());
    // Right on the tab bar selects the next tab, the Facebook tab, whose header has to become
    // visible before Tab can reach it.
    press(Qt::Key_Right);
    QCOMPARE(controller->tabArray().value(controller->selectedTabIndex()), controller->facebookTab());
    MXTabContentView *social = controller->facebookTab()->contentView();
    QVERIFY(TestWait::waitFor([social] { return social->segmentedControl()->isVisible(); }));
    QCOMPARE(press(Qt::Key_Tab), social->segmentedControl());
    // On the first page only "next" can be pressed: the keyboard is on it.
    QCOMPARE(press(Qt::Key_Tab), social->pagination());
    // The keyboard sits on segment 2, "next", because on the first page the other segments cannot
    // be pressed.
    QCOMPARE(social->pagination()->keyboardSegment(), 2);
    QCOMPARE(social->pagination()->accessibleDescription(), QStringLiteral("Next Page"));
    QCOMPARE(press(Qt::Key_Tab), social->scrollView());
    QCOMPARE(press(Qt::Key_Tab), controller->notificationsButton());
    // Saves the window as it looks with the notifications button focused, under a fixed name.
    TestShots::save(window->grab().toImage(), QStringLiteral("keys-window-notifications-button"));
}

#include "tst_windowcontroller.moc"
