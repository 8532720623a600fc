// The footer's pop-up windows: their outline and place over the button, the
// segment button opening, replacing and closing the segment pop-up, the
// notifications pop-up and the segment pop-up shutting each other, the
// shown views given back to their owners, the keyboard kept by an open
// pop-up, and pop-ups moving with the main window.
#include "controls/MXNotificationsButton.h"
#include "controls/MXSegmentedControl.h"
#include "core/MXLogController.h"
#include "core/MXMurmex.h"
#include "net/MXEndpoints.h"
#include "platform/MXTimelineDelays.h"
#include "platform/MXUserDefaults.h"
#include "support/TestHub.h"
#include "support/TestShots.h"
#include "support/TestWait.h"
#include "timelines/MXScroller.h"
#include "window/MXMinerController.h"
#include "window/MXNotificationsController.h"
#include "window/MXNotificationsPopUp.h"
#include "window/MXPopUpBGView.h"
#include "window/MXSegmentBGView.h"
#include "window/MXSegmentPopUp.h"
#include "window/MXWindowController.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLayout>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QListView>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>
#include <QPlainTextEdit>
#include <QTreeView>

namespace {

void press(MXSegmentedControl *button, int segment)
{
    // Clicks at the centre of that segment's own rectangle, so the control sees a press on that
    // segment and not on whatever lies at its middle.
    QTest::mouseClick(button, Qt::LeftButton, {}, button->segmentRect(segment).center());
}

} // namespace

// Each test gets a fresh hub from init() and loses it in cleanup(). No pop-up, selected segment or
// logged line therefore carries over between tests or data rows.
class TestPopUps : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void backgroundsPointAtTheirButton_data();
    void backgroundsPointAtTheirButton();
    void popUpsStandOverTheirAnchor();
    void logSegmentOpensAndClosesItsPopUp();
    void anotherSegmentReplacesTheOpenPopUp();
    void popUpsShutEachOther();
    void closedFromOutsideTheButtonsFollow();
    void openPopUpKeepsTheKeyboard();
    void popUpsMoveWithTheWindow();
    void escapeGivesTheKeyboardBackToTheFooter_data();
    void escapeGivesTheKeyboardBackToTheFooter();
    void keyboardShowsWhereItIsInThePopUps_data();
    void keyboardShowsWhereItIsInThePopUps();

private:
    // Owns the hub for one test. m_hub and m_window point into it and are only meaningful between
    // init() and cleanup().
    std::unique_ptr<TestHub> m_test;
    MXMurmex *m_hub = nullptr;
    MXWindowController *m_window = nullptr;
};

void TestPopUps::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("murmex.keychain.warning=false"));
}

void TestPopUps::init()
{
    TestHub::Settings settings;
    settings.facebookTab = true;
    settings.delayScale = 0.05;
    m_test = std::make_unique<TestHub>(settings);
    m_hub = m_test->hub();
    m_window = m_hub->mainController();
    // A fixed 700 by 600 size and an activated layout give the footer buttons their geometry
    // before any press, even in tests that never show the window.
    m_window->window()->resize(700, 600);
    m_window->window()->layout()->activate();
}

void TestPopUps::cleanup()
{
    m_hub = nullptr;
    // init() sets the pointers again from the new hub.
    m_test.reset();
}

void TestPopUps::backgroundsPointAtTheirButton_data()
{
    // segment chooses the segment background over the plain one. tip is the arrow's point.
    // besideTheArrow lies at arrow height but off the arrow, so it must stay outside the path and
    // transparent.
    QTest::addColumn<bool>("segment");
    QTest::addColumn<QPointF>("tip");
    QTest::addColumn<QPointF>("besideTheArrow");
    // 200 x 100: the panel spans y 0 to 80, the tip 2 above the bottom.
    QTest::newRow("notifications: near the left") << false << QPointF(20, 98) << QPointF(100, 90);
    // The segment arrow is centred at x 100, so x 20 is beside it. The notifications arrow sits
    // near x 20, so x 100 is beside that one.
    QTest::newRow("segments: in the middle") << true << QPointF(100, 98) << QPointF(20, 90);
}

void TestPopUps::backgroundsPointAtTheirButton()
{
    QFETCH(bool, segment);
    QFETCH(QPointF, tip);
    QFETCH(QPointF, besideTheArrow);
    std::unique_ptr<MXPopUpBGView> view(segment ? new MXSegmentBGView : new MXPopUpBGView);
    view->resize(200, 100);
    const QPainterPath path = view->drawPath();
    // In a 200 by 100 view the path stops at y 98. The point itself lies on that edge, which is
    // why the containment check moves 2 up.
    QCOMPARE(path.boundingRect(), QRectF(0, 0, 200, 98));
    QVERIFY(path.contains(QPointF(100, 40)));
    // For the notifications row this is (20, 96), just inside the arrow's point.
    QVERIFY(path.contains(tip - QPointF(0, 2)));
    QVERIFY(!path.contains(besideTheArrow));
    // 19 to the right of the tip, at y 97, must be outside, so the arrow narrows to its point. For
    // the notifications row that is (39, 97).
    QVERIFY(!path.contains(QPointF(tip.x() + 19, 97)));
    // A transparent image keeps alpha 0 wherever nothing is painted. The inside is compared
    // through rgb(), which ignores alpha, against 0.9 grey.
    QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    view->render(&image);
    QCOMPARE(image.pixelColor(100, 40).rgb(), QColor::fromRgbF(0.9f, 0.9f, 0.9f).rgb());
    QCOMPARE(image.pixelColor(besideTheArrow.toPoint()).alpha(), 0);
}

void TestPopUps::popUpsStandOverTheirAnchor()
{
    QWidget content;
    // An empty parent and no owner suffice here, because frameForAnchor is checked before any
    // window shows.
    MXNotificationsPopUp notifications(&content, QPointF(), nullptr);
    // The notifications frame puts the anchor 20 in from its left: 100 - 20 = 80. Its top is 500 -
    // 200 - 25 = 275, so its bottom sits 25 above the anchor.
    QCOMPARE(notifications.frameForAnchor(QPoint(100, 500), QSize(300, 200)), QRect(80, 275, 300, 200));
    MXSegmentPopUp segments(&content, QPointF(), nullptr);
    // The segment frame is centred on the anchor and shifted 3 right: 600 - 150 + 3 = 453. It has
    // the same top, 275.
    QCOMPARE(segments.frameForAnchor(QPoint(600, 500), QSize(300, 200)), QRect(600 - 150 + 3, 275, 300, 200));

    // On screen: the bottom 25 above the button's lower edge.
    m_window->window()->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window->window()));
    MXSegmentedControl *button = m_window->segmentButton();
    press(button, MXWindowController::LogSegment);
    MXNotificationsPopUp *popUp = m_window->segmentWindow();
    QVERIFY(popUp);
    // The anchor is the middle of the button's lower edge, in global coordinates.
    const QPoint anchor = button->mapToGlobal(QPoint(button->width() / 2, button->height()));
    // bottom() is the last row inside the rectangle, so +1 gives the frame's lower edge.
    QCOMPARE(popUp->geometry().bottom() + 1, anchor.y() - 25);
    QCOMPARE(popUp->geometry().left(), anchor.x() - popUp->width() / 2 + 3);
}

void TestPopUps::logSegmentOpensAndClosesItsPopUp()
{
    MXSegmentedControl *button = m_window->segmentButton();
    QWidget *log = m_hub->logView();
    m_hub->logController()->logError(QStringLiteral("**Error: The request timed out."));
    // -1 means no segment has been opened yet.
    QCOMPARE(m_window->lastSegment(), -1);
    press(button, MXWindowController::LogSegment);
    // A guarded pointer lets the later checks see the pop-up destroyed instead of keeping a
    // dangling pointer.
    QPointer<MXNotificationsPopUp> popUp = m_window->segmentWindow();
    QVERIFY(popUp);
    QVERIFY(qobject_cast<MXSegmentPopUp *>(popUp.data()));
    QCOMPARE(popUp->view(), log);
    // While shown, the hub's own log view is placed inside the pop-up. After closing it must have
    // no parent and still be the same object.
    QVERIFY(popUp->isAncestorOf(log));
    QVERIFY(popUp->isVisible());
    QCOMPARE(button->selectedSegment(), int(MXWindowController::LogSegment));
    QCOMPARE(m_window->lastSegment(), int(MXWindowController::LogSegment));
    // Opacity rises towards 0.95 after opening, so the screenshot waits until it is within 0.01.
    QVERIFY(TestWait::waitFor([&] { return qAbs(popUp->windowOpacity() - 0.95) < 0.01; }));
    TestShots::save(popUp->grab().toImage(), QStringLiteral("log-popup"));

    // Pressed again: closed, the segments clear, the log view goes back.
    press(button, MXWindowController::LogSegment);
    QVERIFY(!m_window->segmentWindow());
    QCOMPARE(button->selectedSegment(), -1);
    QCOMPARE(m_window->lastSegment(), -1);
    // Destruction can come after the press returns, so the test waits on the guarded pointer
    // rather than checking at once.
    QVERIFY(TestWait::waitForDestroyed(QPointer<QObject>(popUp.data())));
    QVERIFY(!log->parent());
    QCOMPARE(m_hub->logView(), log);
    // And it opens again.
    press(button, MXWindowController::LogSegment);
    QVERIFY(m_window->segmentWindow());
    QCOMPARE(m_window->segmentWindow()->view(), log);
}

void TestPopUps::anotherSegmentReplacesTheOpenPopUp()
{
    MXSegmentedControl *button = m_window->segmentButton();
    press(button, MXWindowController::LogSegment);
    QPointer<MXNotificationsPopUp> log = m_window->segmentWindow();
    QVERIFY(log);
    press(button, MXWindowController::TrendsSegment);
    QVERIFY(TestWait::waitForDestroyed(QPointer<QObject>(log.data())));
    // The log view is given back as the replaced pop-up goes, before anything about trends is
    // checked.
    QVERIFY(!m_hub->logView()->parent());
    // The trends show when the miner offers them; with no view nothing opens.
    QWidget *trends = m_hub->minerController()->trendView();
    // A trends pop-up opens only if the miner has a trends view, and the segment stays selected
    // only then. Both outcomes are accepted.
    QCOMPARE(m_window->segmentWindow() != nullptr, trends != nullptr);
    QCOMPARE(button->selectedSegment(), trends ? int(MXWindowController::TrendsSegment) : -1);
    if (trends)
        QCOMPARE(m_window->segmentWindow()->view(), trends);
}

void TestPopUps::popUpsShutEachOther()
{
    MXSegmentedControl *segments = m_window->segmentButton();
    MXNotificationsButton *notifications = m_window->notificationsButton();
    press(segments, MXWindowController::LogSegment);
    QVERIFY(m_window->segmentWindow());

    // Opening the notifications pop-up closes the segment pop-up and clears the segment selection
    // at once, with no wait.
    notifications->click();
    QVERIFY(!m_window->segmentWindow());
    QCOMPARE(segments->selectedSegment(), -1);
    QPointer<MXNotificationsPopUp> panel = m_window->notificationsWindow();
    QVERIFY(panel);
    QVERIFY(!qobject_cast<MXSegmentPopUp *>(panel.data()));
    QCOMPARE(panel->view(), m_hub->notificationsController()->view());
    // The real panel, its three lists on image scrollers over translucent white.
    MXNotificationsController *controller = m_hub->notificationsController();
    QVERIFY(panel->view()->isAncestorOf(controller->collectionView()));
    // Each of the three lists must use the image scroller as its vertical scroll bar.
    for (QAbstractScrollArea *list : std::initializer_list<QAbstractScrollArea *>{
             controller->collectionView(), controller->collectionViewB(), controller->collectionViewC()})
        QVERIFY(qobject_cast<MXScroller *>(list->verticalScrollBar()));
    QCOMPARE(MXScroller::background(), QColor::fromRgbF(1.0, 1.0, 1.0, 0.9));
    QVERIFY(notifications->isChecked());
    // panel is guarded, so the wait ends instead of touching a destroyed pop-up.
    QVERIFY(TestWait::waitFor([&] { return panel && qAbs(panel->windowOpacity() - 0.95) < 0.01; }));
    TestShots::save(panel->grab().toImage(), QStringLiteral("notifications-popup"));

    // A segment press closes the notifications pop-up and unchecks its button before opening its
    // own pop-up.
    press(segments, MXWindowController::LogSegment);
    QVERIFY(!m_window->notificationsWindow());
    QVERIFY(!notifications->isChecked());
    QVERIFY(m_window->segmentWindow());
    QVERIFY(TestWait::waitForDestroyed(QPointer<QObject>(panel.data())));
    // The panel's view is the panel's again, whole.
    QVERIFY(m_hub->notificationsController()->view());
    QVERIFY(!m_hub->notificationsController()->view()->parent());

    // The notifications button again closes its own pop-up.
    notifications->click();
    QVERIFY(m_window->notificationsWindow());
    notifications->click();
    QVERIFY(!m_window->notificationsWindow());
    QVERIFY(!notifications->isChecked());
}

void TestPopUps::closedFromOutsideTheButtonsFollow()
{
    MXSegmentedControl *segments = m_window->segmentButton();
    press(segments, MXWindowController::LogSegment);
    // The pop-up is closed directly, not through a button. The controller must drop its pointer
    // and clear the segment before the next line runs.
    m_window->segmentWindow()->close();
    QVERIFY(!m_window->segmentWindow());
    QCOMPARE(segments->selectedSegment(), -1);
    // The same segment opens it again at once.
    press(segments, MXWindowController::LogSegment);
    QVERIFY(m_window->segmentWindow());

    m_window->notificationsButton()->click();
    m_window->notificationsWindow()->close();
    QVERIFY(!m_window->notificationsWindow());
    QVERIFY(!m_window->notificationsButton()->isChecked());
}

void TestPopUps::openPopUpKeepsTheKeyboard()
{
    QMainWindow *main = m_window->window();
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main));
    press(m_window->segmentButton(), MXWindowController::LogSegment);
    MXNotificationsPopUp *popUp = m_window->segmentWindow();
    // The pop-up becomes active on opening. Reactivating the main window must leave it active,
    // retried until window activation settles.
    QVERIFY(QTest::qWaitForWindowActive(popUp));
    main->activateWindow();
    QTRY_VERIFY(popUp->isActiveWindow());
}

void TestPopUps::popUpsMoveWithTheWindow()
{
    QMainWindow *main = m_window->window();
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main));
    m_window->notificationsButton()->click();
    MXNotificationsPopUp *popUp = m_window->notificationsWindow();
    QVERIFY(popUp);
    // The offset is measured in positions, and the main window then moves by (37, 21). The pop-up
    // must move by the same amount.
    const QPoint offset = popUp->pos() - main->pos();
    main->move(main->pos() + QPoint(37, 21));
    QTRY_COMPARE(popUp->pos() - main->pos(), offset);
    // A taller window keeps the pop-up over its button at the bottom.
    MXNotificationsButton *button = m_window->notificationsButton();
    main->resize(main->width(), main->height() + 50);
    // After the window grows by 50, the pop-up's bottom must again sit kAnchorRise above the
    // button's lower edge.
    QTRY_COMPARE(popUp->geometry().bottom() + 1,
                 button->mapToGlobal(QPoint(0, button->height())).y() - MXNotificationsPopUp::kAnchorRise);
}

// Reached from the keyboard, a footer pop-up gives the keyboard back to
// the control that opened it when Escape closes it, wherever the keyboard
// was inside it.
void TestPopUps::escapeGivesTheKeyboardBackToTheFooter_data()
{
    QTest::addColumn<int>("segment");
    QTest::newRow("Miner") << int(MXWindowController::MinerSegment);
    QTest::newRow("Trends") << int(MXWindowController::TrendsSegment);
    QTest::newRow("Log") << int(MXWindowController::LogSegment);
    QTest::newRow("notifications") << -1;
}

void TestPopUps::escapeGivesTheKeyboardBackToTheFooter()
{
    QFETCH(int, segment);
    QMainWindow *main = m_window->window();
    main->show();
    QVERIFY(QTest::qWaitForWindowActive(main));
    MXSegmentedControl *segments = m_window->segmentButton();
    MXNotificationsButton *pill = m_window->notificationsButton();
    // The data row -1 opens the notifications pop-up from its button. Every other row opens from
    // the segmented control.
    QWidget *opener = segment < 0 ? static_cast<QWidget *>(pill) : segments;
    opener->setFocus(Qt::TabFocusReason);
    if (segment >= 0) {
        // Home puts the keyboard on the first segment, and Right steps until it reaches the wanted
        // one. Space then opens that segment from the keyboard alone.
        QTest::keyClick(segments, Qt::Key_Home);
        while (segments->keyboardSegment() < segment)
            QTest::keyClick(segments, Qt::Key_Right);
    }
    QTest::keyClick(opener, Qt::Key_Space);
    QPointer<MXNotificationsPopUp> popUp = segment < 0 ? m_window->notificationsWindow() : m_window->segmentWindow();
    QVERIFY(popUp);
    // A tool window counts as active while its parent is: wait for its own turn.
    QTRY_COMPARE(QApplication::activeWindow(), popUp.data());
    QWidget *inside = QApplication::focusWidget();
    // A segment pop-up must take the keyboard inside itself. If the notifications pop-up does not,
    // Escape goes to the pop-up window instead.
    if (segment >= 0)
        QVERIFY(inside && popUp->isAncestorOf(inside));
    QTest::keyClick(inside && popUp->isAncestorOf(inside) ? inside : popUp.data(), Qt::Key_Escape);

    QVERIFY(TestWait::waitForDestroyed(QPointer<QObject>(popUp.data())));
    QVERIFY(!m_window->segmentWindow());
    QVERIFY(!m_window->notificationsWindow());
    QTRY_VERIFY(main->isActiveWindow());
    // The keyboard must return to exactly the opener. The segment keeps its keyboard position with
    // nothing selected, and the focus ring stays on.
    QTRY_COMPARE(QApplication::focusWidget(), opener);
    if (segment >= 0) {
        QCOMPARE(segments->selectedSegment(), -1);
        QCOMPARE(segments->keyboardSegment(), segment);
        QVERIFY(segments->showsFocusRing());
    } else {
        QVERIFY(!pill->isChecked());
        QVERIFY(pill->showsFocusRing());
    }
}

// Tab goes round the stops of each segment's pop-up. A list among them
// shows where the keyboard is: an outline only while it has rows, on its
// current row, which Down moves on; the log's lines with a caret that Down
// moves to the next line. An empty outline is no stop at all.
void TestPopUps::keyboardShowsWhereItIsInThePopUps_data()
{
    QTest::addColumn<int>("segment");
    QTest::addColumn<bool>("filled");
    // Each of the three segments runs once empty and once filled, six rows in all.
    const std::pair<const char *, int> segments[] = {{"Miner", MXWindowController::MinerSegment},
                                                     {"Trends", MXWindowController::TrendsSegment},
                                                     {"Log", MXWindowController::LogSegment}};
    for (const auto &[name, segment] : segments) {
        QTest::addRow("%s, empty", name) << segment << false;
        QTest::addRow("%s, with rows", name) << segment << true;
    }
}

void TestPopUps::keyboardShowsWhereItIsInThePopUps()
{
    QFETCH(int, segment);
    QFETCH(bool, filled);
    MXMinerController *miner = m_hub->minerController();
    if (filled) {
        // Fills the miner's current list, two digs and three log lines. The wait below makes sure
        // the table has at least two rows before the pop-up opens.
        miner->addCurrent({QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma")});
        miner->addDigs({QStringLiteral("ann"), QStringLiteral("a link"), QUrl(QStringLiteral("http://s.test/1"))});
        miner->addDigs({QStringLiteral("bob"), QStringLiteral("another"), QUrl(QStringLiteral("http://s.test/2"))});
        for (const char *line : {"first line", "second line", "third line"})
            m_hub->logController()->logError(QLatin1String(line));
        QVERIFY(TestWait::waitFor([miner] { return miner->dataTable()->model()->rowCount() >= 2; }));
    }
    QMainWindow *main = m_window->window();
    main->show();
    QVERIFY(QTest::qWaitForWindowActive(main));
    press(m_window->segmentButton(), segment);
    MXNotificationsPopUp *popUp = m_window->segmentWindow();
    QVERIFY(popUp);
    QTRY_COMPARE(QApplication::activeWindow(), popUp);

    QWidget *stop = QApplication::focusWidget();
    QList<QWidget *> stops;
    int lists = 0;
    // Follows the Tab chain from the first focused widget. The walk stops when the keyboard leaves
    // the pop-up, when a widget repeats (the chain has closed), or after 10 stops as a bound.
    while (stop && popUp->isAncestorOf(stop) && !stops.contains(stop) && stops.size() < 10) {
        stops.append(stop);
        if (auto *outline = qobject_cast<QAbstractItemView *>(stop)) {
            ++lists;
            // Any item view reached by Tab must have rows and a current index, so an empty outline
            // being a stop fails here.
            QVERIFY(outline->model()->rowCount() > 0);
            QVERIFY(outline->currentIndex().isValid());
            const QPersistentModelIndex before = outline->currentIndex();
            QTest::keyClick(outline, Qt::Key_Down);
            // Down must move the current index, and the new current row must be selected so the
            // keyboard's place shows.
            QVERIFY(outline->currentIndex().isValid() && outline->currentIndex() != before);
            QVERIFY(outline->selectionModel()->isSelected(outline->currentIndex()));
        } else if (auto *console = qobject_cast<QPlainTextEdit *>(stop); console && console->objectName() == QLatin1String("console")) {
            ++lists;
            QVERIFY(console->textInteractionFlags() & Qt::TextSelectableByKeyboard);
            console->moveCursor(QTextCursor::Start);
            QTest::keyClick(console, Qt::Key_Down);
            QCOMPARE(console->textCursor().position() > 0, !console->document()->isEmpty());
        }
        QTest::keyClick(stop, Qt::Key_Tab);
        stop = QApplication::focusWidget();
    }
    QVERIFY2(stop && popUp->isAncestorOf(stop), "the keyboard left the pop-up");
    // Filled, exactly one list-like stop is expected. Empty, only the log's segment still counts
    // one, because its console is a stop even with no lines.
    QCOMPARE(lists, filled || segment == MXWindowController::LogSegment ? 1 : 0);
}

QTEST_MAIN(TestPopUps)
#include "tst_popups.moc"
