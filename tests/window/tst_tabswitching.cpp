// Switching and closing tabs in the main window: the shown tab and its index
// stay right whichever tab closes, the slide runs from the side the new tab
// lies on, the first tab comes without a slide, the main tabs stay and may
// hide the window instead, the previous and next items stop at the ends, and
// fading twice gives the window back its full opacity.
#include "core/MXMurmex.h"
#include "net/MXEndpoints.h"
#include "platform/MXTimelineDelays.h"
#include "platform/MXUserDefaults.h"
#include "support/FakeWebService.h"
#include "support/TempHome.h"
#include "support/TestTabs.h"
#include "support/TestWait.h"
#include "timelines/MXTab.h"
#include "window/MXTabBarControl.h"
#include "window/MXTabSlide.h"
#include "window/MXWindowController.h"

#include <QLabel>
#include <QLayout>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QTest>

namespace {

// Remembers whether the tab on its left was already shown when it closed.
class WatchedTab : public MXTab
{
public:
    using MXTab::MXTab;
    // Points at the tab created just before this one. As a QPointer it reads null once that tab is
    // destroyed, and the first tab never gets one.
    QPointer<MXTab> leftNeighbour;
    // Captured inside close() before the base close runs. It shows whether the window put the
    // neighbour in front before or after it closed this tab.
    bool leftWasFrontAtClose = false;
    bool closed = false;
    // Records the close before handing over to MXTab::close(). The flags therefore describe the
    // window's state at the moment the close starts.
    void close() override
    {
        closed = true;
        // A null neighbour counts as not shown, so t0 always reports false here.
        leftWasFrontAtClose = leftNeighbour && leftNeighbour->isFront();
        MXTab::close();
    }
};

} // namespace

using TestTabs::labels;

// Each test builds its own hub through windowWithTabs or directly. Every test runs against a fresh
// temporary home, reset defaults and a fresh fake service set up in init and torn down in cleanup.
class TestTabSwitching : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void closingKeepsTheShownTab_data();
    void closingKeepsTheShownTab();
    void closingTheShownTabShowsItsLeftNeighbourFirst();
    void closingTheOnlyTabEmptiesTheListArea();
    void tabBarCloseButtonClosesTheTab();
    void slideComesFromTheSideOfTheNewTab_data();
    void slideComesFromTheSideOfTheNewTab();
    void firstTabComesWithoutASlide();
    void mainTabsStay_data();
    void mainTabsStay();
    void previousAndNextStopAtTheEnds();
    void fadingTwiceGivesFullOpacity();

private:
    // Builds the hub, adds count labelled tabs in order so that index i holds "ti", and selects
    // index shown with no slide left running.
    MXWindowController *windowWithTabs(int count, int shown);

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeWebService> m_service;
    // Raw pointer created by the test itself and deleted in cleanup. It stays null for tests that
    // never build a window.
    MXMurmex *m_hub = nullptr;
    // QPointers, so entries turn null when the window destroys a closed tab. Clearing the list
    // deletes nothing.
    QList<QPointer<WatchedTab>> m_tabs;
};

void TestTabSwitching::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("murmex.keychain.warning=false"));
    // Set once for the whole run, since initTestCase runs before all tests. The scale is 5% of
    // TestWait::kSlowdown.
    MXTimelineDelays::setScale(TestWait::kSlowdown * 0.05);
}

void TestTabSwitching::init()
{
    // A new temporary home for each test; cleanup removes it last, after everything that could
    // still write to it.
    m_home = std::make_unique<TempHome>();
    MXUserDefaults::resetStandard();
    m_service = std::make_unique<FakeWebService>();
    MXEndpoints::reset();
    // Every endpoint host points at the fake service, so requests made by the hub reach it.
    MXEndpoints::setAllHosts(m_service->baseUrl());
}

void TestTabSwitching::cleanup()
{
    // The hub goes first, while the service and endpoints it may still talk to are alive.
    delete m_hub;
    m_hub = nullptr;
    m_tabs.clear();
    // Runs pending deleteLater calls now. Objects scheduled for deletion by the hub or by closed
    // tabs are gone before the service and home are removed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_service.reset();
    MXEndpoints::reset();
    MXUserDefaults::resetStandard();
    m_home.reset();
}

// A window without main tabs, holding bare tabs "t0" ... and showing one.
MXWindowController *TestTabSwitching::windowWithTabs(int count, int shown)
{
    // Both main tabs are turned off, so the window holds only the bare test tabs. Synchronize
    // comes before the hub is created so it reads these values.
    MXUserDefaults *defaults = MXUserDefaults::standard();
    defaults->setObject(QStringLiteral("twitterTab"), 0);
    defaults->setObject(QStringLiteral("facebookTab"), 0);
    defaults->synchronize();
    m_hub = new MXMurmex;
    MXWindowController *window = m_hub->mainController();
    for (int i = 0; i < count; ++i) {
        auto *tab = new WatchedTab(QStringLiteral("t%1").arg(i));
        // Links each tab to its predecessor. With five tabs, t4's neighbour is t3 and t0 has none.
        if (!m_tabs.isEmpty())
            tab->leftNeighbour = m_tabs.last();
        m_tabs.append(tab);
        window->addTab(tab, false);
    }
    // Selecting through the tab bar may start a slide.
    window->tabBar()->setCurrentIndex(shown);
    // slide() is null when nothing runs. Finishing a running slide gives each test a settled
    // window to start from.
    if (window->slide())
        window->slide()->finish();
    return window;
}

// Five tabs; each row closes one of them. It names which label is shown afterwards and at which of
// the four remaining indices.
void TestTabSwitching::closingKeepsTheShownTab_data()
{
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("closed");
    QTest::addColumn<QString>("shownAfter");
    QTest::addColumn<int>("indexAfter");
    // Closing t1 left of the shown t2 shifts t2 from index 2 to 1, and it stays shown.
    QTest::newRow("left of the shown tab") << 2 << 1 << "t2" << 1;
    QTest::newRow("first, left of the shown tab") << 3 << 0 << "t3" << 2;
    // Closing the shown tab shows its left neighbour, t1, at index 1.
    QTest::newRow("the shown tab") << 2 << 2 << "t1" << 1;
    // The shown first tab has no left neighbour, so t1 slides into index 0 and is shown.
    QTest::newRow("the shown first tab") << 0 << 0 << "t1" << 0;
    QTest::newRow("the shown last tab") << 4 << 4 << "t3" << 3;
    QTest::newRow("right of the shown tab") << 2 << 3 << "t2" << 2;
    // A close to the right of the shown tab moves nothing left of it, so t0 keeps index 0.
    QTest::newRow("last, right of the shown tab") << 0 << 4 << "t0" << 0;
}

void TestTabSwitching::closingKeepsTheShownTab()
{
    QFETCH(int, shown);
    QFETCH(int, closed);
    QFETCH(QString, shownAfter);
    QFETCH(int, indexAfter);
    MXWindowController *window = windowWithTabs(5, shown);
    // A QPointer, so the later wait can tell when the closed tab is destroyed.
    QPointer<WatchedTab> gone = m_tabs.at(closed);
    window->closeTabAt(closed);

    QCOMPARE(window->tabArray().size(), 4);
    QVERIFY(gone->closed);
    QVERIFY(!window->tabArray().contains(gone.data()));
    // lastTab and the selected index must agree; a stale lastTab would break the next-tab step
    // below.
    QCOMPARE(window->lastTab(), indexAfter);
    QCOMPARE(window->selectedTabIndex(), indexAfter);
    QCOMPARE(window->tabArray().at(indexAfter)->label(), shownAfter);
    QCOMPARE(window->tabBar()->tabText(indexAfter), shownAfter);
    // Exactly one of the four remaining tabs is in front: the one at indexAfter.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(window->tabArray().at(i)->isFront(), i == indexAfter);
    QCOMPARE(window->window()->windowTitle(), shownAfter);
    // The closed tab must be destroyed, not only removed from the array.
    QVERIFY(TestWait::waitForDestroyed(QPointer<QObject>(gone.data())));

    // The bookkeeping holds for what follows: the next tab is the one right
    // of the shown tab, and it slides in from the right.
    if (indexAfter + 1 < 4) {
        window->nextTab();
        QCOMPARE(window->lastTab(), indexAfter + 1);
        QVERIFY(window->tabArray().at(indexAfter + 1)->isFront());
        QVERIFY(window->slide());
        // A positive x for the new view's start means it enters from the right.
        QVERIFY(window->slide()->newView()->x() > 0);
    }
}

void TestTabSwitching::closingTheShownTabShowsItsLeftNeighbourFirst()
{
    MXWindowController *window = windowWithTabs(5, 4);
    QPointer<WatchedTab> last = m_tabs.at(4);
    // closeTab() with no index closes the shown tab, here t4.
    window->closeTab();
    // The left neighbour was in front before the closed tab let go.
    QVERIFY(last && last->closed);
    // True only if t3 was already in front when t4's close() began.
    QVERIFY(last->leftWasFrontAtClose);
    QCOMPARE(window->lastTab(), 3);
    QVERIFY(window->slide());
}

void TestTabSwitching::closingTheOnlyTabEmptiesTheListArea()
{
    // A single tab, shown at index 0.
    MXWindowController *window = windowWithTabs(1, 0);
    QCOMPARE(window->selectedTabIndex(), 0);
    window->closeTab();
    QVERIFY(window->tabArray().isEmpty());
    QCOMPARE(window->tabBar()->count(), 0);
    // lastTab stays 0 even when no tab is left.
    QCOMPARE(window->lastTab(), 0);
    // The empty-state label is found by object name inside the list view and must be visible
    // within the main window.
    auto *empty = window->listView()->findChild<QLabel *>(QStringLiteral("emptyState"));
    QVERIFY(empty && empty->isVisibleTo(window->window()));
    QCOMPARE(window->window()->windowTitle(), QStringLiteral("Murmex"));
    // A new tab after that is shown at once.
    auto *tab = new MXTab(QStringLiteral("again"));
    // The window is empty, so this tab is shown at once. There is no old tab to slide from.
    window->addTab(tab, true);
    QCOMPARE(window->lastTab(), 0);
    QVERIFY(tab->isFront());
    QVERIFY(!window->slide());
}

void TestTabSwitching::tabBarCloseButtonClosesTheTab()
{
    MXWindowController *window = windowWithTabs(3, 2);
    // Resizing and activating the layout gives the bar real geometry before the close button's
    // rectangle is read.
    window->window()->resize(700, 500);
    window->window()->layout()->activate();
    MXTabBarControl *bar = window->tabBar();
    // Clicks the close button of cell 0 (t0), not of the shown t2.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->closeButtonRect(0).center());
    QCOMPARE(labels(bar), (QStringList{"t1", "t2"}));
    QCOMPARE(window->lastTab(), 1);
    // t2 moved from index 2 to 1 and is still the tab in front.
    QVERIFY(m_tabs.at(2)->isFront());
}

void TestTabSwitching::slideComesFromTheSideOfTheNewTab_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("fromTheLeft");
    QTest::newRow("3 to 1") << 3 << 1 << true;
    QTest::newRow("1 to 3") << 1 << 3 << false;
}

void TestTabSwitching::slideComesFromTheSideOfTheNewTab()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, fromTheLeft);
    const QSize area(500, 300);
    // The arguments are the new index first, then the old one. The pure frame calculation is
    // checked apart from any window.
    const MXTabSlide::Frames frames = MXTabSlide::frames(to, from, area);
    // Going from 3 to 1, the new tab lies to the left. Its picture starts at x -500, a full width
    // left, while the old picture leaves to +500.
    QCOMPARE(frames.newStart, QRect(fromTheLeft ? -500 : 500, 0, 500, 300));
    QCOMPARE(frames.oldEnd, QRect(fromTheLeft ? 500 : -500, 0, 500, 300));
    QCOMPARE(frames.newEnd, QRect(QPoint(0, 0), area));

    MXWindowController *window = windowWithTabs(4, from);
    // The switch is not finished here, so the slide is still running for the checks below.
    window->tabBar()->setCurrentIndex(to);
    MXTabSlide *slide = window->slide();
    QVERIFY(slide);
    const int width = window->listView()->width();
    // The same rule as the computed frames, applied to the list view's real size.
    QCOMPARE(slide->newView()->geometry(), QRect(fromTheLeft ? -width : width, 0, width, window->listView()->height()));
    QVERIFY(slide->isRunning());
    // lastTab already names the new tab while the slide is still running.
    QCOMPARE(window->lastTab(), to);
    // Both pictures are gone once the slide is over.
    QPointer<QLabel> oldView = slide->oldView();
    QPointer<QLabel> newView = slide->newView();
    QVERIFY(TestWait::waitFor([&] { return oldView.isNull() && newView.isNull(); }));
}

void TestTabSwitching::firstTabComesWithoutASlide()
{
    // Zero tabs: the window starts empty.
    MXWindowController *window = windowWithTabs(0, 0);
    auto *tab = new MXTab(QStringLiteral("first"));
    // Passed false, yet the tab is still selected and in front.
    window->addTab(tab, false);
    // The bar selects its first cell by itself.
    QCOMPARE(window->selectedTabIndex(), 0);
    QVERIFY(tab->isFront());
    QVERIFY(!window->slide());
    // With a tab already shown, adding and showing a second one slides.
    window->addTab(new MXTab(QStringLiteral("second")), true);
    QVERIFY(window->slide());
}

void TestTabSwitching::mainTabsStay_data()
{
    QTest::addColumn<bool>("shortcut");
    QTest::newRow("shortcut off") << false;
    QTest::newRow("shortcut on") << true;
}

void TestTabSwitching::mainTabsStay()
{
    QFETCH(bool, shortcut);
    // Only the Twitter main tab is on, so the window has exactly one main tab.
    MXUserDefaults::standard()->setObject(QStringLiteral("twitterTab"), 1);
    MXUserDefaults::standard()->setObject(QStringLiteral("facebookTab"), 0);
    // The parameter decides whether closing a main tab hides the window.
    MXUserDefaults::standard()->setObject(QStringLiteral("closeWindowShortcut"), shortcut);
    m_hub = new MXMurmex;
    MXWindowController *window = m_hub->mainController();
    QVERIFY(window->window()->isVisible());
    // The main tab's cell offers no close button.
    QVERIFY(!window->tabBar()->closeButtonShows(0));
    window->closeTab();
    QCOMPARE(window->tabArray().size(), 1);
    // The main tab remains either way. With the shortcut on the window is hidden; with it off it
    // stays visible.
    QCOMPARE(window->window()->isVisible(), !shortcut);
}

void TestTabSwitching::previousAndNextStopAtTheEnds()
{
    MXWindowController *window = windowWithTabs(3, 0);
    // At index 0, previous stays at 0.
    window->previousTab();
    QCOMPARE(window->selectedTabIndex(), 0);
    window->nextTab();
    window->nextTab();
    QCOMPARE(window->selectedTabIndex(), 2);
    // At the last index (2), next stays at 2.
    window->nextTab();
    QCOMPARE(window->selectedTabIndex(), 2);
    // The View menu's items reach the same window.
    m_hub->previousTabItem()->trigger();
    QCOMPARE(window->selectedTabIndex(), 1);
}

void TestTabSwitching::fadingTwiceGivesFullOpacity()
{
    MXWindowController *window = windowWithTabs(1, 0);
    QMainWindow *main = window->window();
    QCOMPARE(main->windowOpacity(), 1.0);
    // The window fades to about 0.5. The 0.005 tolerance accepts 128/255 ≈ 0.502 as well as
    // 127/255 ≈ 0.498.
    window->fade();
    // The window keeps its opacity in 255ths.
    QVERIFY(TestWait::waitFor([&] { return qAbs(main->windowOpacity() - 0.5) < 0.005; }));
    // A second fade, through the hub, brings the window back.
    m_hub->fade();
    QVERIFY(TestWait::waitFor([&] { return main->windowOpacity() > 0.99; }));
    // After the wait the opacity must be exactly 1.0, not merely close to it.
    QCOMPARE(main->windowOpacity(), 1.0);
}

QTEST_MAIN(TestTabSwitching)
#include "tst_tabswitching.moc"
