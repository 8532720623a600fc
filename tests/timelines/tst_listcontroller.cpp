/*
 * Checks MXListController, the ordered list of timeline items a tab holds, oldest at index 0. It
 * covers the static trim rule that keeps the list near 40 items when a batch arrives, selection
 * and arrow keys, and how resizeRect starts a stacking pass that ends in the stacked signal. It
 * also covers the newest id as lastUpdate, the per-minute date refresh and prepRelease. Helpers
 * turn ids into status objects and batches of items built on the list. init shortens every list
 * timer so renumbering and refreshes happen within seconds, and cleanup restores them.
 */
#include "platform/MXTimelineDelays.h"
#include "support/TestWait.h"
#include "timelines/MXListController.h"
#include "timelines/MXListObjectController.h"

#include <QJsonObject>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

namespace {

// A status of the microblogging service with the given id.
QJsonObject status(qint64 id)
{
    // Every field but id and text is the same for all items, and created_at lies in the past, so
    // each item has a date and only the id tells items apart.
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("text"), QStringLiteral("status %1").arg(id)},
        {QStringLiteral("created_at"), QStringLiteral("Tue Mar 02 10:15:30 +0000 2021")},
        {QStringLiteral("user"), QJsonObject{{QStringLiteral("screen_name"), QStringLiteral("alice")},
                                             {QStringLiteral("name"), QStringLiteral("Alice")}}},
    };
}

// Items with ids first, first + 1, ...: oldest first, as a tab hands them.
QList<MXListObjectController *> batch(MXListController &list, qint64 first, int size)
{
    QList<MXListObjectController *> items;
    for (int i = 0; i < size; ++i)
        items.append(new MXListObjectController(&list, status(first + i)));
    return items;
}

QStringList ids(const MXListController &list)
{
    QStringList out;
    for (const MXListObjectController *item : list.controllerArray())
        out.append(item->objectID());
    return out;
}

// Inclusive at both ends, so first > last gives an empty list: idRange(1, 0) is what a test with
// before = 0 builds.
QStringList idRange(qint64 first, qint64 last)
{
    QStringList out;
    for (qint64 id = first; id <= last; ++id)
        out.append(QString::number(id));
    return out;
}

} // namespace

class TestListController : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void trimRule_data();
    void trimRule();
    void batchesKeepTheListNearTheCap_data();
    void batchesKeepTheListNearTheCap();
    void trimKeepsSelectionIndexAndRenumbersLater();
    void firstBatchSelectsNewest();
    void arrowKeysMoveSelection();
    void selectionClampsUnsigned_data();
    void selectionClampsUnsigned();
    void rowsAbutBottomToTop();
    void stackingRunsOnceAfterManyPasses();
    void resizeDuringPassMeasuresAgainAtNewWidth();
    void lastUpdateIsNewestIdExactly();
    void timesRefreshEveryMinute();
    void prepReleaseEmptiesAndStopsTimers();
};

void TestListController::init()
{
    // Scales every list delay to a hundredth times TestWait::kSlowdown, so the half-second
    // renumbering and the minute-long date refresh fire within the waits below.
    MXTimelineDelays::setScale(TestWait::kSlowdown * 0.01);
}

void TestListController::cleanup()
{
    MXTimelineDelays::setScale(1.0);
}

void TestListController::trimRule_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("batch");
    QTest::addColumn<int>("trimmed");
    // Rows: list size; columns: batches of 1, 5, 40 and 41.
    const int sizes[] = {0, 1, 2, 39, 40, 41};
    const int batches[] = {1, 5, 40, 41};
    // Read together, the rows say that nothing goes when list plus batch stays at or under 40,
    // when the batch alone exceeds 40, or when the list holds one item or none; otherwise the
    // smaller of list size and batch size goes, so 39 + 40 drops 39, 2 + 40 drops 2 and 41 + 5
    // drops 5, leaving 41.
    const int expected[6][4] = {
        {0, 0, 0, 0},     // 0: nothing to drop
        {0, 0, 0, 0},     // 1: a list of one is never trimmed
        {0, 0, 2, 0},     // 2: only a full batch pushes both out
        {0, 5, 39, 0},    // 39
        {1, 5, 40, 0},    // 40
        {1, 5, 40, 0},    // 41: a list left above the cap loses only the batch's size
    };
    for (int s = 0; s < 6; ++s) {
        for (int b = 0; b < 4; ++b) {
            QTest::addRow("list %d, batch %d", sizes[s], batches[b]) << sizes[s] << batches[b] << expected[s][b];
        }
    }
}

void TestListController::trimRule()
{
    QFETCH(int, count);
    QFETCH(int, batch);
    QFETCH(int, trimmed);
    // trimCount needs no list instance; the expectation is cast to qsizetype because QCOMPARE
    // needs both sides of one type.
    QCOMPARE(MXListController::trimCount(count, batch), qsizetype(trimmed));
}

void TestListController::batchesKeepTheListNearTheCap_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("added");
    QTest::addColumn<int>("after");
    QTest::newRow("40 + 5") << 40 << 5 << 40;
    QTest::newRow("30 + 20") << 30 << 20 << 30;
    QTest::newRow("15 + 30") << 15 << 30 << 30;
    QTest::newRow("1 + 40") << 1 << 40 << 41;
    QTest::newRow("5 + 50, never trimmed") << 5 << 50 << 55;
    QTest::newRow("0 + 41") << 0 << 41 << 41;
}

void TestListController::batchesKeepTheListNearTheCap()
{
    QFETCH(int, before);
    QFETCH(int, added);
    QFETCH(int, after);
    MXListController list(nullptr);
    if (before > 0)
        list.addViews(batch(list, 1, before));
    list.addViews(batch(list, 1000, added));
    QCOMPARE(list.count(), qsizetype(after));
    // What goes is always the oldest; the whole batch always stays.
    QStringList expected = idRange(1, before).mid(before + added - after);
    expected += idRange(1000, 1000 + added - 1);
    QCOMPARE(ids(list), expected);
}

void TestListController::trimKeepsSelectionIndexAndRenumbersLater()
{
    MXListController list(nullptr);
    list.addViews(batch(list, 1, 40));
    list.setSelectedRow(10);
    // 45 items exceed the cap of 40, so the 5 oldest, ids 1 to 5, go.
    list.addViews(batch(list, 100, 5));
    // The index stays, so it now designates a newer item.
    QCOMPARE(list.selectedRow(), 10);
    QCOMPARE(list.itemAt(10)->objectID(), QStringLiteral("16"));
    // New rows were numbered from the count at their arrival; the survivors
    // are renumbered half a second later.
    QCOMPARE(list.itemAt(0)->row(), 5);
    QVERIFY(TestWait::waitFor([&] { return list.itemAt(0)->row() == 0; }));
    for (qsizetype i = 0; i < list.count(); ++i)
        QCOMPARE(list.itemAt(i)->row(), qint32(i));
}

void TestListController::firstBatchSelectsNewest()
{
    MXListController list(nullptr);
    QCOMPARE(list.selectedRow(), -1);
    list.addViews(batch(list, 1, 3));
    // The first batch selects its last index, the newest item; later batches leave the index where
    // it was.
    QCOMPARE(list.selectedRow(), 2);
    list.addViews(batch(list, 10, 2));
    QCOMPARE(list.selectedRow(), 2);
}

void TestListController::arrowKeysMoveSelection()
{
    MXListController list(nullptr);
    list.addViews(batch(list, 1, 3));
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);

    // Up moves toward higher indices, that is newer items; keyDown still reports an arrow as
    // handled when there is nowhere to go.
    QVERIFY(list.keyDown(&up));   // at the newest: nothing
    QCOMPARE(list.selectedRow(), 2);
    // Cleared first so the check after the next move shows that the move itself asked for a
    // scroll.
    list.setNeedsAutoScroll(false);
    QVERIFY(list.keyDown(&down));
    QCOMPARE(list.selectedRow(), 1);
    QVERIFY(list.needsAutoScroll());
    QVERIFY(list.keyDown(&down));
    QVERIFY(list.keyDown(&down));   // at the oldest: nothing
    QCOMPARE(list.selectedRow(), 0);
    QVERIFY(list.keyDown(&up));
    QCOMPARE(list.selectedRow(), 1);
    QVERIFY(!list.keyDown(&other));
    QCOMPARE(list.selectedRow(), 1);
}

void TestListController::selectionClampsUnsigned_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("selected");
    QTest::newRow("none on an empty list") << 0 << -1 << -1;
    QTest::newRow("none selects the newest") << 4 << -1 << 3;
    QTest::newRow("past the end") << 4 << 9 << 3;
    QTest::newRow("inside") << 4 << 2 << 2;
    // Negative requests of any size end like -1 at the newest index, 3, and 9 is clamped down to
    // the same last index.
    QTest::newRow("very negative") << 4 << -7 << 3;
}

void TestListController::selectionClampsUnsigned()
{
    QFETCH(int, count);
    QFETCH(int, asked);
    QFETCH(int, selected);
    MXListController list(nullptr);
    if (count > 0)
        list.addViews(batch(list, 1, count));
    list.setSelectedRow(asked);
    QCOMPARE(list.selectedRow(), selected);
}

void TestListController::rowsAbutBottomToTop()
{
    MXListController list(nullptr);
    list.addViews(batch(list, 1, 3));
    QSignalSpy stacked(&list, &MXListController::stacked);
    list.resizeRect(QRectF(0, 0, 617, 500));
    QVERIFY(stacked.wait(1000));
    const float heights[] = {57.3f, 40.0f, 25.0f};
    for (int i = 0; i < 3; ++i)
        list.itemAt(i)->setRowHeight(heights[i]);
    // Stacks at once with the hand-set heights; item 2 starts at floor(58 + 40 + 0.5) = 98, and
    // rows are 617 - 17 = 600 wide.
    list.positionViews();
    // The oldest starts at 1; each next one at the rounded top of the one below.
    QCOMPARE(list.itemAt(0)->frame().y(), 1.0);
    QCOMPARE(list.itemAt(0)->frame().height(), 58.0);   // whole points
    QCOMPARE(list.itemAt(1)->frame().y(), 58.0);        // floor(1 + 57.3 + 0.5)
    QCOMPARE(list.itemAt(2)->frame().y(), 98.0);
    QCOMPARE(list.itemAt(2)->frame().width(), 600.0);
}

void TestListController::stackingRunsOnceAfterManyPasses()
{
    MXListController list(nullptr);
    list.addViews(batch(list, 1, 4));
    QSignalSpy stacked(&list, &MXListController::stacked);
    list.resizeRect(QRectF(0, 0, 617, 500));
    // The first resize starts a pass still running when it returns; the two equal resizes during
    // it start no further pass.
    QVERIFY(list.isEnumerating());
    list.resizeRect(QRectF(0, 0, 617, 500));
    list.resizeRect(QRectF(0, 0, 617, 500));
    QVERIFY(stacked.wait(1000));
    TestWait::settle(30);
    QCOMPARE(stacked.size(), 1);
    QVERIFY(!list.isEnumerating());
    QCOMPARE(list.currentWidth(), 600.0f);
    // Without a window every text measures nothing: each row is one point.
    QCOMPARE(list.totalHeight(), 5.0f);
    QCOMPARE(list.frameRect().height(), 5.0);
    // Rows at 1, 2, 3 and 4, each one point high, so the fourth ends at 5, the total height.
    QCOMPARE(list.itemAt(3)->frame().y(), 4.0);
}

void TestListController::resizeDuringPassMeasuresAgainAtNewWidth()
{
    MXListController list(nullptr);
    list.addViews(batch(list, 1, 2));
    QSignalSpy stacked(&list, &MXListController::stacked);
    list.resizeRect(QRectF(0, 0, 617, 500));
    // The new width is taken at once, 417 - 17 = 400, and the running pass is followed by a second
    // one at that width.
    list.resizeRect(QRectF(0, 0, 417, 500));   // during the pass
    QCOMPARE(list.currentWidth(), 400.0f);
    QVERIFY(TestWait::waitForCount(stacked, 2, 2000));
    TestWait::settle(30);
    QCOMPARE(stacked.size(), 2);
    QCOMPARE(list.itemAt(0)->frame().width(), 400.0);
}

void TestListController::lastUpdateIsNewestIdExactly()
{
    MXListController list(nullptr);
    QVERIFY(list.lastUpdate().isNull());
    QVERIFY(list.pageDate().isNull());
    // 9007199254740993 is 2^53 + 1, which a double cannot hold; the larger id must come back with
    // all 19 digits.
    QList<MXListObjectController *> items{new MXListObjectController(&list, status(9007199254740993)),
                                          new MXListObjectController(&list, status(1234567890123456789))};
    list.addViews(items);
    QCOMPARE(list.lastUpdate(), QStringLiteral("1234567890123456789"));
}

void TestListController::timesRefreshEveryMinute()
{
    MXListController list(nullptr);
    list.addViews(batch(list, 1, 2));
    list.itemAt(0)->setDate(QStringLiteral("stale"));
    list.itemAt(1)->setDate(QStringLiteral("stale"));
    // A minute, shortened to 0.6 s.
    TestWait::settle(300);
    QCOMPARE(list.itemAt(0)->date(), QStringLiteral("stale"));
    // Waiting on item 1 and then checking item 0 shows that one refresh renews every row.
    QVERIFY(TestWait::waitFor([&] { return list.itemAt(1)->date() != QLatin1String("stale"); }, 2000));
    QVERIFY(list.itemAt(0)->date().endsWith(QLatin1String(" ago")));
}

void TestListController::prepReleaseEmptiesAndStopsTimers()
{
    MXListController list(nullptr);
    list.addViews(batch(list, 1, 40));
    QPointer<MXListObjectController> oldest = list.itemAt(0);
    list.addViews(batch(list, 100, 1));   // schedules a renumbering
    // The trimmed item is deleted at once, not merely taken out of the list.
    QVERIFY(oldest.isNull());
    QPointer<MXListObjectController> kept = list.itemAt(0);
    // Runs while the renumbering from the added batch is still pending; afterwards the list is
    // empty, its items are deleted and lastUpdate is null again.
    list.prepRelease();
    QCOMPARE(list.count(), qsizetype(0));
    QVERIFY(kept.isNull());
    QVERIFY(list.lastUpdate().isNull());
}

QTEST_MAIN(TestListController)
#include "tst_listcontroller.moc"
