/*
 * Tests MXTab on its own, from a bare tab with no list or view through forced reloads, property
 * notifications, filtering, unread counting, delayed and immediate resizing, to closing. Each test
 * shortens the timeline delays in init and restores them in cleanup, so timed work finishes within
 * the test's waits. The helpers build minimal post objects and load them into a list controller,
 * and the tests read items back by position in the order the texts were given.
 */
#include "platform/MXTimelineDelays.h"
#include "support/TestWait.h"
#include "timelines/MXListController.h"
#include "timelines/MXListObjectController.h"
#include "timelines/MXTab.h"

#include <QIcon>
#include <QImage>
#include <QJsonObject>
#include <QMetaProperty>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>

namespace {

// Every post has the same date and the author alice/Alice, so a filter on "alice" matches every
// post through the author's name.
QJsonObject status(qint64 id, const QString &text)
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("text"), text},
        {QStringLiteral("created_at"), QStringLiteral("Tue Mar 02 10:15:30 +0000 2021")},
        {QStringLiteral("user"), QJsonObject{{QStringLiteral("screen_name"), QStringLiteral("alice")},
                                             {QStringLiteral("name"), QStringLiteral("Alice")}}},
    };
}

// Ids run 1, 2, 3… in the order of the texts. The tests rely on itemAt(i) holding the i-th text.
void fill(MXListController &list, const QStringList &texts)
{
    QList<MXListObjectController *> items;
    qint64 id = 1;
    for (const QString &text : texts)
        items.append(new MXListObjectController(&list, status(id++, text)));
    list.addViews(items);
}

} // namespace

class TestTab : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void bareTabAnswersWithoutEffect();
    void forceReloadWithoutTimerOnlyMarksTheRebuild();
    void tabBarSeesEveryFlagChange_data();
    void tabBarSeesEveryFlagChange();
    void filterCountsMatchingPosts();
    void recountGivesUnreadItems();
    void backgroundTabResizesLaterAndEveryTime();
    void frontTabResizesAtOnce();
    void closeStopsDelayedWork();
};

void TestTab::init()
{
    // Scales every timeline delay to a tenth, times TestWait::kSlowdown, so a 1 s delay runs in
    // about 0.1 s.
    MXTimelineDelays::setScale(TestWait::kSlowdown * 0.1);
}

void TestTab::cleanup()
{
    // Puts the normal delays back so the next test starts from the default scale.
    MXTimelineDelays::setScale(1.0);
}

// A tab with no list controller or content view answers every query with zero or null, and its
// actions do nothing. Only the front flag is still recorded.
void TestTab::bareTabAnswersWithoutEffect()
{
    MXTab tab(QStringLiteral("alice"));
    QCOMPARE(tab.label(), QStringLiteral("alice"));
    QVERIFY(!tab.contentView());
    QVERIFY(!tab.view());
    QVERIFY(!tab.listController());
    tab.updateTimeline();
    tab.updateCount();
    QCOMPARE(tab.objectCount(), 0);
    QCOMPARE(tab.unreadCount(), 0);
    QCOMPARE(tab.filterToggle(true, QStringLiteral("x")), 0);
    QCOMPARE(tab.filterToggle(false, QString()), 0);
    tab.markRead();
    tab.updateTheme();
    tab.setIsFront(true);
    QVERIFY(tab.isFront());
    tab.setIsFront(false);
    tab.adjustSizes();
    QVERIFY(!tab.isProcessing());
}

void TestTab::forceReloadWithoutTimerOnlyMarksTheRebuild()
{
    MXTab tab;
    QSignalSpy reloads(&tab, &MXTab::reloadRequested);
    // With no reload timer, the forced reload only sets passes to kPassesForcedReload and emits
    // reloadRequested once.
    tab.forceReload();
    QCOMPARE(tab.passes(), MXTab::kPassesForcedReload);
    QCOMPARE(reloads.size(), 1);
}

void TestTab::tabBarSeesEveryFlagChange_data()
{
    QPixmap picture(16, 16);
    picture.fill(Qt::red);
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("isProcessing") << QByteArray("isProcessing") << QVariant(true);
    QTest::newRow("objectCount") << QByteArray("objectCount") << QVariant(qint32(7));
    QTest::newRow("icon") << QByteArray("icon") << QVariant::fromValue(QIcon(picture));
}

// Each value differs from a new tab's; the tab keeps what it is given and
// tells the bar once.
void TestTab::tabBarSeesEveryFlagChange()
{
    QFETCH(QByteArray, property);
    QFETCH(QVariant, value);
    MXTab tab;
    const QMetaObject *meta = tab.metaObject();
    // An unknown name gives index -1 and an invalid property, which the next check rejects.
    const QMetaProperty observed = meta->property(meta->indexOfProperty(property.constData()));
    QVERIFY(observed.isValid());
    QVERIFY(observed.hasNotifySignal());
    // Icons compare by their pictures; the other flags by value.
    const auto shown = [](const QVariant &flag) {
        if (flag.metaType() != QMetaType::fromType<QIcon>())
            return flag;
        const QIcon icon = flag.value<QIcon>();
        return QVariant(icon.isNull() ? QImage() : icon.pixmap(16, 16).toImage());
    };
    // The value must differ from the tab's starting value, or a setter that emits only on change
    // would send no signal.
    QVERIFY(shown(observed.read(&tab)) != shown(value));
    QSignalSpy changed(&tab, observed.notifySignal());
    QVERIFY(observed.write(&tab, value));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(shown(observed.read(&tab)), shown(value));
}

void TestTab::filterCountsMatchingPosts()
{
    MXTab tab;
    MXListController list(&tab);
    fill(list, {QStringLiteral("Qt is fun"), QStringLiteral("nothing here"), QStringLiteral("more QT")});
    tab.setListController(&list);
    // Matching ignores case: "Qt is fun" and "more QT" match "qt", giving 2, and "nothing here" is
    // dimmed.
    QCOMPARE(tab.filterToggle(true, QStringLiteral("qt")), 2);
    QVERIFY(list.itemAt(1)->isDimmed());
    QVERIFY(!list.itemAt(0)->isDimmed());
    // The author's name counts as a match too.
    QCOMPARE(tab.filterToggle(true, QStringLiteral("alice")), 3);
    QCOMPARE(tab.filterToggle(true, QStringLiteral("zzz")), 0);
    // Turning the filter off returns 0 and undims every item, as the loop checks.
    QCOMPARE(tab.filterToggle(false, QString()), 0);
    for (MXListObjectController *item : list.controllerArray())
        QVERIFY(!item->isDimmed());
}

void TestTab::recountGivesUnreadItems()
{
    MXTab tab;
    MXListController list(&tab);
    fill(list, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    // Items 0 and 2 are unread, so the count is 2. After updateCount, objectCount shows that same
    // number with one change signal.
    list.itemAt(0)->setRead(false);
    list.itemAt(1)->setRead(true);
    list.itemAt(2)->setRead(false);
    tab.setListController(&list);
    QSignalSpy counted(&tab, &MXTab::objectCountChanged);
    tab.updateCount();
    QCOMPARE(tab.unreadCount(), 2);
    QCOMPARE(tab.objectCount(), 2);
    QCOMPARE(counted.size(), 1);
}

void TestTab::backgroundTabResizesLaterAndEveryTime()
{
    MXTab tab;
    MXListController list(&tab);
    fill(list, {QStringLiteral("a")});
    tab.setListController(&list);
    QSignalSpy stacked(&list, &MXListController::stacked);
    // Neither call stacks the list at once. The second call, 50 ms later, adds its own delayed
    // resize, so two stacked signals arrive.
    tab.adjustSizes();             // resize 1 s later (0.1 s here)
    TestWait::settle(50);
    tab.adjustSizes();             // not cancelled by the first
    QVERIFY(!list.isEnumerating());
    QCOMPARE(stacked.size(), 0);
    QVERIFY(TestWait::waitForCount(stacked, 2, 2000));
}

void TestTab::frontTabResizesAtOnce()
{
    MXTab tab;
    MXListController list(&tab);
    fill(list, {QStringLiteral("a")});
    tab.setListController(&list);
    // The front tab starts enumerating its list in the same call, with no delay.
    tab.setIsFront(true);
    tab.adjustSizes();
    QVERIFY(list.isEnumerating());
}

void TestTab::closeStopsDelayedWork()
{
    MXTab tab(QStringLiteral("title"));
    tab.setQuery(QStringLiteral("query"));
    MXListController list(&tab);
    fill(list, {QStringLiteral("a")});
    tab.setListController(&list);
    QSignalSpy stacked(&list, &MXListController::stacked);
    QSignalSpy iconChanged(&tab, &MXTab::iconChanged);
    tab.adjustSizes();
    // close drops the list controller, clears title and query, emits iconChanged once and cancels
    // the resize scheduled just before. The waits then see no stacking, even from an adjustSizes
    // made after close.
    tab.close();
    QVERIFY(!tab.listController());
    QVERIFY(tab.title().isEmpty());
    QVERIFY(tab.query().isEmpty());
    QCOMPARE(iconChanged.size(), 1);
    TestWait::settle(250);
    QCOMPARE(stacked.size(), 0);
    QVERIFY(!list.isEnumerating());
    tab.adjustSizes();   // after close: nothing is scheduled
    TestWait::settle(150);
    QCOMPARE(stacked.size(), 0);
}

QTEST_MAIN(TestTab)
#include "tst_tab.moc"
