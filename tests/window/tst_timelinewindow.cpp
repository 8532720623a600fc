// The main window against the fake service with alice signed in: the home
// timeline stands as themed rows with names, times, avatars and live links;
// a resize lays every row out at the new width; posts arriving while the
// list is scrolled down leave what the user reads where it is.
#include "controls/MXResizeInformer.h"
#include "controls/MXTextFieldCell.h"
#include "controls/MXTextView.h"
#include "core/MXCollectionController.h"
#include "core/MXMurmex.h"
#include "core/MXNetworkController.h"
#include "core/MXTheme.h"
#include "net/MXEndpoints.h"
#include "net/MXTwitterEngine.h"
#include "platform/MXNotificationCenter.h"
#include "platform/MXTimelineDelays.h"
#include "platform/MXUserDefaults.h"
#include "support/FakeWebService.h"
#include "support/TempHome.h"
#include "support/TestFixtures.h"
#include "support/TestHub.h"
#include "support/TestShots.h"
#include "support/TestWait.h"
#include "support/UrlCatcher.h"
#include "timelines/MXAvatarView.h"
#include "timelines/MXListController.h"
#include "timelines/MXListEnclosingView.h"
#include "timelines/MXListObjectController.h"
#include "timelines/MXListView.h"
#include "timelines/MXListViewController.h"
#include "timelines/MXSharedListController.h"
#include "timelines/MXTab.h"
#include "timelines/MXTabContentView.h"
#include "timelines/MXTwitterTab.h"
#include "window/MXTabBarControl.h"
#include "window/MXWindowController.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDesktopServices>
#include <QFile>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace {

// The home timeline path on the fake service. init queues the fixture for it once and sets an
// empty array for every other request; later tests queue more answers on the same path.
const QString kHome = QStringLiteral("/1/statuses/home_timeline.json");

// The first character of the first link in a row's text, in the text view.
QPoint firstLinkIn(MXTextView *view)
{
    // Walks the blocks and their fragments to the first anchor fragment. It takes the x of the
    // cursor just past that fragment's first character plus one pixel, and the vertical middle of
    // its line, offset by the block's bounding rectangle.
    QTextDocument *document = view->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (!it.fragment().charFormat().isAnchor())
                continue;
            const QRectF box = document->documentLayout()->blockBoundingRect(block);
            // Positions inside a QTextLayout are block-relative, so the block's start is
            // subtracted from the fragment's document position.
            const QTextLine line = block.layout()->lineForTextPosition(it.fragment().position() - block.position() + 1);
            const double x = line.cursorToX(it.fragment().position() - block.position() + 1);
            return QPointF(box.x() + x + 1.0, box.y() + line.y() + line.height() / 2.0).toPoint();
        }
    }
    // Returned when no anchor exists; callers test x >= 0.
    return QPoint(-1, -1);
}

// False for an empty list. Otherwise true only when every item controller has its view.
bool everyItemHasItsRow(const MXListController *list)
{
    const auto items = list->controllerArray();
    return !items.isEmpty()
           && std::all_of(items.cbegin(), items.cend(), [](const MXListObjectController *item) { return item->view(); });
}

} // namespace

class TestTimelineWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void homeTimelineStandsAsThemedRows();
    void linksInRowsAreLive();
    void resizeLaysEveryRowOutAtTheNewWidth();
    void newPostsKeepWhatIsReadInPlace();
    void readingPositionIsKept_data();
    void readingPositionIsKept();
    void scrollKeysMoveTheTimeline_data();
    void scrollKeysMoveTheTimeline();
    void viewMenuKeysWinOverTheFocusedRow();

private:
    // Returns the main timeline once it holds exactly `items` entries. Returns null if the tab is
    // not an MXTwitterTab or the wait gives up.
    MXListController *signInAndWait(int items);
    QWidget *focusSelectedRow(MXListController *list);
    QScrollArea *scrollArea() const;

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeWebService> m_service;
    MXMurmex *m_hub = nullptr;
    // Its opened list is checked to stay empty when a mention link is clicked.
    std::unique_ptr<UrlCatcher> m_catcher;
};

void TestTimelineWindow::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("murmex.keychain.warning=false"));
}

void TestTimelineWindow::init()
{
    m_home = std::make_unique<TempHome>();
    MXUserDefaults::resetStandard();
    MXUserDefaults *defaults = MXUserDefaults::standard();
    // One main tab (Twitter) and offset mode 1. The window frame is stored under frameKey() so the
    // hub reads it when it builds the window.
    defaults->setObject(QStringLiteral("twitterTab"), 1);
    defaults->setObject(QStringLiteral("facebookTab"), 0);
    defaults->setObject(QStringLiteral("offsetMode"), 1);
    defaults->setObject(MXWindowController::frameKey(), QStringLiteral("20 20 600 700"));
    // Synchronized before the hub is created further down, so it starts from these values.
    defaults->synchronize();
    m_service = std::make_unique<FakeWebService>();
    MXEndpoints::reset();
    TestHub::pointHostsAt(m_service->baseUrl());
    // The avatars come from the fake service too.
    QByteArray home = TestFixtures::read(QStringLiteral("preview_home_timeline.json"));
    // Avatar URLs in the fixture are rewritten to the fake service's base URL, so each profile
    // image request lands on the responses set below.
    home.replace("http://a0.twimg.example", m_service->baseUrl().toUtf8());
    m_service->enqueueResponse("GET", kHome, FakeResponse::json(home));
    // Later home requests answer with an empty array. Timeline refreshes then add nothing unless a
    // test queues a response.
    m_service->setResponse("GET", kHome, FakeResponse::json("[]"));
    for (const char *path : {"/1/direct_messages.json", "/1/statuses/mentions.json", "/1/saved_searches.json"})
        m_service->setResponse("GET", QString::fromLatin1(path), FakeResponse::json("[]"));
    // List endpoints answer with a JSON object holding an empty lists array.
    for (const char *path : {"/1/alice/lists/subscriptions.json", "/1/alice/lists.json"})
        m_service->setResponse("GET", QString::fromLatin1(path), FakeResponse::json("{\"lists\":[]}"));
    // Encodes a 48×48 red PNG in memory through a QBuffer, with no file involved.
    QImage red(48, 48, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    // Every avatar path used by the fixture gets the same PNG. This is what lets the themed-rows
    // test require non-null avatar images.
    for (const char *name : {"alice", "bob_smith", "carol", "dave", "erin", "frank", "grace", "heidi"})
        m_service->setResponse("GET", QStringLiteral("/profile_images/%1_normal.png").arg(QLatin1String(name)),
                               FakeResponse::withBody("image/png", png));
    m_catcher = std::make_unique<UrlCatcher>();
    m_hub = new MXMurmex;
    // Set before any test resizes the window, so every resize test waits on this quiet period.
    m_hub->mainController()->resizeInformer()->setQuietPeriod(30);
    // Waits until the window is exposed, so later layout and geometry checks see real sizes.
    QVERIFY(QTest::qWaitForWindowExposed(m_hub->mainController()->window()));
}

void TestTimelineWindow::cleanup()
{
    // The hub goes first, then deferred deletions run, then the catcher, service, endpoints,
    // defaults and home are removed in turn.
    delete m_hub;
    m_hub = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_catcher.reset();
    m_service.reset();
    MXEndpoints::reset();
    MXUserDefaults::resetStandard();
    m_home.reset();
}

QScrollArea *TestTimelineWindow::scrollArea() const
{
    // The Twitter tab's scroll view, whose vertical scroll bar the scrolling tests read and set.
    return m_hub->mainController()->twitterTab()->contentView()->scrollView();
}

// What the network controller does once it has signed alice in; then the
// main tab's first answer is measured and stacked.
MXListController *TestTimelineWindow::signInAndWait(int items)
{
    // The same three steps as a real sign-in: engine username, collection screen name, then the
    // notification the tab listens for.
    m_hub->networkController()->twitterEngine()->setUsername(QStringLiteral("alice"));
    m_hub->collectionController()->setTWSN(QStringLiteral("alice"));
    MXNotificationCenter::defaultCenter()->post(QStringLiteral("Twitter user changed"));
    auto *tab = qobject_cast<MXTwitterTab *>(m_hub->mainController()->twitterTab());
    if (!tab)
        return nullptr;
    MXListController *list = nullptr;
    const bool stacked = TestWait::waitFor([&] {
        // The main timeline is read again on every poll, since it may only appear after the
        // notification is handled.
        list = tab->mainTimeline();
        // Stacked means all items are counted, enumeration has stopped and a list view exists.
        return list && list->count() == items && !list->isEnumerating() && list->listView();
    });
    return stacked ? list : nullptr;
}

void TestTimelineWindow::homeTimelineStandsAsThemedRows()
{
    MXListController *list = signInAndWait(12);
    QVERIFY(list);
    QVERIFY(everyItemHasItsRow(list));
    // QTRY retries until the list view's height equals the frame height truncated to int.
    QTRY_COMPARE(list->listView()->height(), int(list->frameRect().height()));
    auto *document = qobject_cast<MXListEnclosingView *>(list->listView());
    QVERIFY(document);
    // In the main tab's scroll view, under its header.
    QCOMPARE(document->parentWidget(), scrollArea()->widget());
    // The row width is the frame width minus 17. The rows start at y 1.0 and each sits on the sum
    // of the heights before it; rows 60 and 80 high would sit at y 1 and 61.
    const double width = m_hub->mainController()->superFrame().width() - 17.0;
    double y = 1.0;
    for (MXListObjectController *item : list->controllerArray()) {
        auto *row = qobject_cast<MXListView *>(item->view());
        QVERIFY(row);
        QCOMPARE(row->parentWidget(), document);
        // Oldest at the bottom, each row on the one below it.
        QCOMPARE(document->rowFrame(row), QRectF(0, y, width, item->rowHeight()));
        y += item->rowHeight();
        QCOMPARE(row->findChild<MXTextFieldCell *>(QStringLiteral("userField"))->text(), item->name());
        QVERIFY(row->findChild<MXTextFieldCell *>(QStringLiteral("dateField"))->text().endsWith(QLatin1String("ago")));
        // The avatar only holds an image once the PNG from the fake service has loaded.
        QVERIFY(!row->findChild<MXAvatarView *>()->image().isNull());
        QCOMPARE(row->targetTheme(), m_hub->currentTheme());
    }
    // The newest item is selected and shown first.
    QCOMPARE(list->selectedRow(), 11);
    QVERIFY(qobject_cast<MXListView *>(list->itemAt(11)->view())->isSelected());
    // Scroll value 0: the view is at its top.
    QCOMPARE(scrollArea()->verticalScrollBar()->value(), 0);
}

void TestTimelineWindow::linksInRowsAreLive()
{
    MXListController *list = signInAndWait(12);
    QVERIFY(list);
    QVERIFY(everyItemHasItsRow(list));
    QTRY_COMPARE(list->listView()->height(), int(list->frameRect().height()));
    // The second newest post answers erin with a link to a talk.
    auto *text = list->itemAt(10)->view()->findChild<MXTextView *>();
    // A point inside the first anchor. An x of -1 would mean the row has no link.
    const QPoint link = firstLinkIn(text);
    QVERIFY(link.x() >= 0);
    // The tab count before the click; a mention link adds exactly one tab.
    const int tabs = int(m_hub->mainController()->tabArray().size());
    QTest::mouseClick(text, Qt::LeftButton, Qt::NoModifier, link);
    // Its first link is the mention it starts with: the user's tab.
    QCOMPARE(int(m_hub->mainController()->tabArray().size()), tabs + 1);
    QCOMPARE(m_hub->mainController()->tabArray().last()->query(), QStringLiteral("erin"));
    // Nothing reached the catcher, so the mention link stayed in the app.
    QVERIFY(m_catcher->opened.isEmpty());
}

void TestTimelineWindow::resizeLaysEveryRowOutAtTheNewWidth()
{
    MXListController *list = signInAndWait(12);
    QVERIFY(list);
    QVERIFY(everyItemHasItsRow(list));
    QTRY_COMPARE(list->listView()->height(), int(list->frameRect().height()));
    QMainWindow *window = m_hub->mainController()->window();
    window->resize(900, 700);
    // 900 minus the frame overhead and 17 must still exceed 800.
    const int width = m_hub->mainController()->superFrame().width() - 17;
    QVERIFY(width > 800);
    // Waits until every row has the new width and enumeration has stopped, so no row is measured
    // midway.
    QVERIFY(TestWait::waitFor([&] {
        for (MXListObjectController *item : list->controllerArray()) {
            if (item->view()->width() != width)
                return false;
        }
        return !list->isEnumerating();
    }));
    QTRY_COMPARE(list->listView()->width(), width);
    const MXSharedListController *shared = m_hub->sharedListController();
    // The text column width. With a width of 883, an image size of 48 and a modifier of 10, it is
    // ceil(883 − 48 − 10 − 5) = 820.
    const int column = int(std::ceil(width - m_hub->currentTheme()->imageSize() - shared->viewTextWidthModifier() - 5));
    for (MXListObjectController *item : list->controllerArray()) {
        QWidget *row = item->view();
        // Each text measured again at the new width, each row as high as that.
        QCOMPARE(row->height(), int(item->rowHeight()));
        QCOMPARE(row->findChild<MXTextView *>()->width(), column);
        auto *date = row->findChild<MXTextFieldCell *>(QStringLiteral("dateField"));
        // The date's right edge equals width − floor(borderWidth + 24) + 17. With width 883 and
        // border 1 that is 883 − 25 + 17 = 875.
        QCOMPARE(date->x() + date->width(), width - int(std::floor(m_hub->currentTheme()->borderWidth() + 24)) + 17);
    }
}

void TestTimelineWindow::newPostsKeepWhatIsReadInPlace()
{
    MXListController *list = signInAndWait(12);
    QVERIFY(list);
    QVERIFY(everyItemHasItsRow(list));
    QTRY_COMPARE(list->listView()->height(), int(list->frameRect().height()));
    QScrollArea *area = scrollArea();
    QScrollBar *bar = area->verticalScrollBar();
    // Halfway down, so rows lie above the view and new posts could push the content.
    bar->setValue(bar->maximum() / 2);
    QVERIFY(bar->value() > 0);
    QWidget *read = list->itemAt(5)->view();
    // The row's top in viewport coordinates, compared after the update.
    const QPoint before = read->mapTo(area->viewport(), QPoint(0, 0));

    // The newer fixture brings the count from 12 to 15.
    m_service->enqueueResponse("GET", kHome,
                               FakeResponse::json(TestFixtures::read(QStringLiteral("preview_home_timeline_newer.json"))));
    m_hub->mainController()->twitterTab()->updateTimeline();
    QVERIFY(TestWait::waitFor([&] { return list->count() == 15 && !list->isEnumerating(); }));
    QTRY_COMPARE(list->listView()->height(), int(list->frameRect().height()));
    // Processes events for 50 ms, so a late scroll correction would show before the comparison.
    QTest::qWait(50);
    // Exact equality: no drift at all is accepted here.
    QCOMPARE(read->mapTo(area->viewport(), QPoint(0, 0)), before);
}

// The post the user reads, scrolled to the middle of the view, stays where it
// is, within a pixel, whatever lays the list out again: the window resized,
// the same posts loaded again, a row below it growing.
void TestTimelineWindow::readingPositionIsKept_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("backFromAnotherTab");   // the list slid in again before the user scrolled
    // Wider is +3 pixels and narrower −40; taller is +7 pixels in height.
    QTest::newRow("a few pixels wider") << "wider" << false;
    QTest::newRow("a few pixels wider, back from another tab") << "wider" << true;
    QTest::newRow("narrower") << "narrower" << false;
    QTest::newRow("taller, back from another tab") << "taller" << true;
    QTest::newRow("reload of the same posts") << "reload" << false;
    QTest::newRow("a row below grows") << "grow" << false;
    QTest::newRow("a row below grows, back from another tab") << "grow" << true;
}

void TestTimelineWindow::readingPositionIsKept()
{
    QFETCH(QString, change);
    QFETCH(bool, backFromAnotherTab);
    MXListController *list = signInAndWait(12);
    QVERIFY(list);
    QVERIFY(everyItemHasItsRow(list));
    QTRY_COMPARE(list->listView()->height(), int(list->frameRect().height()));
    // Opens a search tab, lets things settle, then returns to tab 0. The main list has then slid
    // in again before the user scrolls.
    if (backFromAnotherTab) {
        MXWindowController *main = m_hub->mainController();
        main->addNewTab(MXWindowController::SearchTab, QStringLiteral("herons"));
        QTRY_COMPARE(main->tabBar()->currentIndex(), 1);
        TestWait::settle(500);
        main->tabBar()->setCurrentIndex(0);
        MXTabContentView *content = main->twitterTab()->contentView();
        // Waits until the content view's transition has ended and the list is visible and idle.
        QVERIFY(TestWait::waitFor([&] {
            return !content->inTransition() && list->listView()->isVisible() && !list->isEnumerating();
        }));
        TestWait::settle(700);
    }
    QScrollArea *area = scrollArea();
    QScrollBar *bar = area->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    // The ID is kept because a reload replaces the item controllers, so the read post is found
    // again by ID.
    const QString readID = list->itemAt(6)->objectID();
    QWidget *read = list->itemAt(6)->view();
    const int middle = area->viewport()->height() / 2;
    // Puts the row's middle at the viewport's middle. With value 0, row top 900, viewport 600 and
    // row height 80: 900 − 300 + 40 = 640, which leaves the row top at 260.
    bar->setValue(read->mapTo(area->viewport(), QPoint(0, 0)).y() + bar->value() - middle + read->height() / 2);
    // Not pinned to either end, so the list is free to drift either way.
    QVERIFY(bar->value() > 0 && bar->value() < bar->maximum());
    const int before = read->mapTo(area->viewport(), QPoint(0, 0)).y();
    // The row straddles the viewport's middle line.
    QVERIFY(before < middle && before + read->height() > middle);
    const QImage shotBefore = m_hub->mainController()->window()->grab().toImage();

    auto *tab = qobject_cast<MXTwitterTab *>(m_hub->mainController()->twitterTab());
    QMainWindow *window = m_hub->mainController()->window();
    const int oldWidth = int(list->currentWidth());
    // The taller case changes no width, so the stacked signal is what tells it the relayout has
    // happened.
    QSignalSpy stacked(list, &MXListController::stacked);
    if (change == QLatin1String("wider") || change == QLatin1String("narrower")) {
        window->resize(window->width() + (change == QLatin1String("wider") ? 3 : -40), window->height());
        QVERIFY(TestWait::waitFor([&] { return int(list->currentWidth()) != oldWidth && !list->isEnumerating(); }));
    } else if (change == QLatin1String("taller")) {
        window->resize(window->width(), window->height() + 7);
        QVERIFY(TestWait::waitFor([&] { return !stacked.isEmpty() && !list->isEnumerating(); }));
    } else if (change == QLatin1String("reload")) {
        QByteArray home = TestFixtures::read(QStringLiteral("preview_home_timeline.json"));
        home.replace("http://a0.twimg.example", m_service->baseUrl().toUtf8());
        m_service->enqueueResponse("GET", kHome, FakeResponse::json(home));
        // Reloading builds a new main timeline. The wait requires a controller different from the
        // old one, holding 12 stacked rows.
        m_hub->reloadAll();
        QVERIFY(TestWait::waitFor([&] {
            MXListController *now = tab->mainTimeline();
            return now != list && now->count() == 12 && everyItemHasItsRow(now) && !now->isEnumerating();
        }));
        // Later lookups must use the new list; the old one is no longer the main timeline.
        list = tab->mainTimeline();
    } else {
        // The oldest posts stand below the one read; one of them grows.
        MXListObjectController *below = list->itemAt(1);
        // Item 1 must start below the viewport's bottom, so its growth happens out of sight.
        QVERIFY(below->view()->mapTo(area->viewport(), QPoint(0, 0)).y() > area->viewport()->height());
        const float height = below->rowHeight();
        // Repeating the text six times makes the row grow once the layout is redone.
        below->setMainAttributesWithString(below->textContent().string().repeated(6));
        m_hub->mainController()->doneSizing();
        QVERIFY(TestWait::waitFor([&] { return below->rowHeight() > height && !list->isEnumerating(); }));
    }
    // Processes events for 300 ms, so any trailing relayout or scroll has run.
    QTest::qWait(300);
    QVERIFY(!list->isEnumerating());
    QTRY_COMPARE(list->listView()->height(), int(list->frameRect().height()));
    MXListObjectController *again = nullptr;
    // The read post is looked up again by ID, since after a reload its controller is a new one.
    for (MXListObjectController *item : list->controllerArray()) {
        if (item->objectID() == readID)
            again = item;
    }
    QVERIFY(again && again->view());
    const int after = again->view()->mapTo(area->viewport(), QPoint(0, 0)).y();
    // At most one pixel of movement; the failure message prints the before and after y.
    QVERIFY2(std::abs(after - before) <= 1, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
    // The screenshots are named after the change, one taken before and one after.
    TestShots::save(shotBefore, QStringLiteral("reading-%1-before").arg(change));
    TestShots::save(window->grab().toImage(), QStringLiteral("reading-%1-after").arg(change));
}

QWidget *TestTimelineWindow::focusSelectedRow(MXListController *list)
{
    // Without an active window the row cannot take focus. Null is returned if activation or
    // focusing fails.
    QMainWindow *window = m_hub->mainController()->window();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        return nullptr;
    QWidget *row = list->itemAt(list->selectedRow())->view();
    row->setFocus(Qt::OtherFocusReason);
    return row->hasFocus() ? row : nullptr;
}

// The keys of any scroll area, with a post row holding the keyboard.
void TestTimelineWindow::scrollKeysMoveTheTimeline_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("fromTheTop");
    QTest::addColumn<QString>("expected");   // top, bottom, one page down, one page up
    QTest::addColumn<bool>("rowFocused");    // else nothing has the keyboard
    // Each key runs twice, once with the row focused and once with nothing focused: twelve rows in
    // all.
    for (const bool row : {true, false}) {
        const char *where = row ? "row" : "no focus";
        // Each key starts at the opposite end, so End starts at the top and has room to move.
        QTest::addRow("End, %s", where) << int(Qt::Key_End) << 0 << true << "bottom" << row;
        QTest::addRow("Home, %s", where) << int(Qt::Key_Home) << 0 << false << "top" << row;
        QTest::addRow("Page Down, %s", where) << int(Qt::Key_PageDown) << 0 << true << "page down" << row;
        QTest::addRow("Page Up, %s", where) << int(Qt::Key_PageUp) << 0 << false << "page up" << row;
        QTest::addRow("Space, %s", where) << int(Qt::Key_Space) << 0 << true << "page down" << row;
        QTest::addRow("Shift+Space, %s", where) << int(Qt::Key_Space) << int(Qt::ShiftModifier) << false << "page up"
                                                << row;
    }
}

void TestTimelineWindow::scrollKeysMoveTheTimeline()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, fromTheTop);
    QFETCH(QString, expected);
    QFETCH(bool, rowFocused);
    MXListController *list = signInAndWait(12);
    QVERIFY(list);
    QTRY_COMPARE(list->listView()->height(), int(list->frameRect().height()));
    QScrollBar *bar = scrollArea()->verticalScrollBar();
    // More than one page of content is required, so a page step from either end lands inside the
    // range.
    QVERIFY(bar->maximum() > bar->pageStep());
    QWidget *row = focusSelectedRow(list);
    QVERIFY(row);
    QWidget *target = row;
    if (!rowFocused) {
        // With no focus, the key goes to the main window itself.
        row->clearFocus();
        QVERIFY(!QApplication::focusWidget());
        target = m_hub->mainController()->window();
    }
    bar->setValue(fromTheTop ? bar->minimum() : bar->maximum());
    const int selected = list->selectedRow();
    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // Page down from the top expects minimum + pageStep; page up from the bottom expects maximum −
    // pageStep.
    const int wanted = expected == QLatin1String("top")         ? bar->minimum()
                       : expected == QLatin1String("bottom")    ? bar->maximum()
                       : expected == QLatin1String("page down") ? bar->minimum() + bar->pageStep()
                                                                : bar->maximum() - bar->pageStep();
    QCOMPARE(bar->value(), wanted);
    // The keys scroll; they leave the selection alone.
    QCOMPARE(list->selectedRow(), selected);
}

// With a post row holding the keyboard, the View menu's keys show the main
// tabs; they open no composer.
void TestTimelineWindow::viewMenuKeysWinOverTheFocusedRow()
{
    MXListController *list = signInAndWait(12);
    QVERIFY(list);
    QWidget *row = focusSelectedRow(list);
    QVERIFY(row);
    QAction *twitter = nullptr;
    QAction *facebook = nullptr;
    // Searches every main menu for the actions titled Twitter and Facebook.
    for (QMenu *menu : m_hub->mainMenu()) {
        for (QAction *item : menu->actions()) {
            if (item->text() == QLatin1String("Twitter"))
                twitter = item;
            else if (item->text() == QLatin1String("Facebook"))
                facebook = item;
        }
    }
    QVERIFY(twitter && facebook);
    for (QAction *item : {twitter, facebook}) {
        QSignalSpy triggered(item, &QAction::triggered);
        // The first key combination of each action's shortcut.
        const QKeyCombination keys = item->shortcut()[0];
        // Sent to whatever holds focus, the row here. The action must still fire exactly once.
        QTest::keyClick(QApplication::focusWidget(), keys.key(), keys.keyboardModifiers());
        QCOMPARE(triggered.size(), 1);
        // No visible top-level window may be an MXPostWindow.
        for (QWidget *window : QApplication::topLevelWidgets())
            QVERIFY2(!window->isVisible() || !window->inherits("MXPostWindow"), qPrintable(item->text()));
    }
}

QTEST_MAIN(TestTimelineWindow)
#include "tst_timelinewindow.moc"
