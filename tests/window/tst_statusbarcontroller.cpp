#include "controls/MXInsetTextField.h"
#include "controls/MXSegmentedControl.h"
#include "core/MXMurmex.h"
#include "core/MXPreferencesController.h"
#include "net/MXEndpoints.h"
#include "platform/MXTimelineDelays.h"
#include "platform/MXUserDefaults.h"
#include "support/FakeWebService.h"
#include "support/SettingsHub.h"
#include "support/TestWait.h"
#include "timelines/MXTab.h"
#include "timelines/MXTabContentView.h"
#include "window/MXStatusBarController.h"
#include "window/MXWindowController.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFontMetricsF>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTest>

namespace {

QStringList titles(const QMenu *menu)
{
    QStringList out;
    if (menu) {
        for (const QAction *item : menu->actions())
            out << item->text();
    }
    return out;
}

// Share of pixels in the column range that are dark (the drawn count).
int darkPixels(const QImage &image, int fromX, int toX)
{
    int dark = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = fromX; x < toX && x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > 200 && c.lightness() < 60)
                ++dark;
        }
    }
    return dark;
}

// Pictures to look at: set MURMEX_TEST_SHOTS to a folder to have them saved.
void keep(const QImage &image, const QString &name)
{
    const QString folder = qEnvironmentVariable("MURMEX_TEST_SHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QImage shown(image.size(), QImage::Format_ARGB32);
    shown.setDevicePixelRatio(image.devicePixelRatio());
    shown.fill(QColor(230, 230, 230));
    QPainter painter(&shown);
    painter.drawImage(0, 0, image);
    painter.end();
    shown.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace

class TestStatusBarController : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void titlesAndPictureFollowTheCounts_data();
    void titlesAndPictureFollowTheCounts();
    void paintedCountChanges();
    void iconIsDrawnAtAnySize();
    void settingsSwitchTheItem();
    void trendItemsReplaceTheOldOnes();
    void menuItemsShowTheirFeed();
    void everyItemBringsTheWindowForward_data();
    void everyItemBringsTheWindowForward();

private:
    MXStatusBarController *bar() const { return (*m_hub)->barController(); }
    MXMurmex *hub() const { return m_hub->get(); }
    void counts(int tw, int dm, int fb);
    static int badgeWidth(const QString &digits, int badges);

    std::unique_ptr<FakeWebService> m_service;
    std::unique_ptr<SettingsHub> m_hub;
};

void TestStatusBarController::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("murmex.keychain.warning=false"));
}

void TestStatusBarController::init()
{
    m_service = std::make_unique<FakeWebService>();
    MXEndpoints::setAllHosts(m_service->baseUrl());
    m_hub = std::make_unique<SettingsHub>(
        QVariantMap{{QStringLiteral("showStatusBar"), 1}, {QStringLiteral("statusType"), 1}});
}

void TestStatusBarController::cleanup()
{
    m_hub.reset();
    m_service.reset();
}

void TestStatusBarController::counts(int tw, int dm, int fb)
{
    hub()->setTwCount(tw);
    hub()->setDmCount(dm);
    hub()->setFbCount(fb);
    hub()->updateCount();
}

// The composed picture's width: the digits in the menu-bar font at 26
// pixels, 54 per badge less 14, made even.
int TestStatusBarController::badgeWidth(const QString &digits, int badges)
{
    QFont font = QApplication::font("QMenuBar");
    font.setPixelSize(26);
    int width = int(QFontMetricsF(font).horizontalAdvance(digits)) + 54 * badges - 14;
    return width + width % 2;
}

void TestStatusBarController::titlesAndPictureFollowTheCounts_data()
{
    QTest::addColumn<int>("statusType");
    QTest::addColumn<int>("tw");
    QTest::addColumn<int>("dm");
    QTest::addColumn<int>("fb");
    QTest::addColumn<QString>("digits");
    QTest::addColumn<int>("badges");
    QTest::newRow("statuses and posts") << 1 << 3 << 0 << 12 << "312" << 2;
    QTest::newRow("all three") << 1 << 1 << 22 << 333 << "122333" << 3;
    QTest::newRow("messages only") << 1 << 0 << 7 << 0 << "7" << 1;
    QTest::newRow("nothing unread: the plain icon") << 1 << 0 << 0 << 0 << "" << 0;
    QTest::newRow("counts not drawn") << 0 << 3 << 0 << 12 << "" << 0;
}

void TestStatusBarController::titlesAndPictureFollowTheCounts()
{
    QFETCH(int, statusType);
    QFETCH(int, tw);
    QFETCH(int, dm);
    QFETCH(int, fb);
    QFETCH(QString, digits);
    QFETCH(int, badges);
    MXUserDefaults::standard()->setObject(QStringLiteral("statusType"), statusType);
    counts(tw, dm, fb);
    QCOMPARE(titles(bar()->menu()).mid(0, 3),
             (QStringList{QStringLiteral("Unread Tweets: %1").arg(tw), QStringLiteral("Direct Messages: %1").arg(dm),
                          QStringLiteral("Facebook Posts: %1").arg(fb)}));
    const QSize expected = badges ? QSize(badgeWidth(digits, badges) / 2, 22) : QSize(18, 18);
    QCOMPARE(bar()->pictureSize(), expected);
    QCOMPARE(bar()->icon().availableSizes(), QList<QSize>{expected});
    QCOMPARE(bar()->picture(2.0).size(), expected * 2);
    QVERIFY(bar()->statusItem());
    QCOMPARE(bar()->statusItem()->toolTip(), titles(bar()->menu()).mid(0, 3).join(QLatin1Char('\n')));
    keep(bar()->picture(2.0), QStringLiteral("status-%1-%2-%3-type%4").arg(tw).arg(dm).arg(fb).arg(statusType));
}

void TestStatusBarController::paintedCountChanges()
{
    counts(3, 0, 0);
    const QImage three = bar()->picture(2.0);
    counts(3, 0, 12);
    const QImage more = bar()->picture(2.0);
    QVERIFY(more.width() > three.width());
    // The first badge is the same, the second adds its own icon and count.
    const int firstBadge = three.width() - 2;
    QCOMPARE(more.copy(0, 0, firstBadge, 44), three.copy(0, 0, firstBadge, 44));
    QVERIFY(darkPixels(three, 38, three.width()) > 20);
    QVERIFY(darkPixels(more, firstBadge + 38, more.width()) > 20);
    counts(0, 0, 0);
    QCOMPARE(bar()->picture(2.0).size(), QSize(36, 36));
    counts(4, 0, 0);
    QVERIFY(bar()->picture(2.0) != three);
    keep(three, QStringLiteral("status-3"));
    keep(more, QStringLiteral("status-3-12"));
}

void TestStatusBarController::iconIsDrawnAtAnySize()
{
    counts(5, 1, 0);
    const QIcon icon = bar()->statusItem()->icon();
    for (const int side : {16, 22, 48, 128}) {
        const QPixmap pixmap = icon.pixmap(QSize(side, side));
        QCOMPARE(pixmap.size(), QSize(side, side));
        const QImage image = pixmap.toImage();
        int opaque = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                opaque += image.pixelColor(x, y).alpha() > 0 ? 1 : 0;
        QVERIFY2(opaque > side, qPrintable(QString::number(side)));
        keep(image, QStringLiteral("status-square-%1").arg(side));
    }
    // At a pixel ratio of 3 the picture has three times the pixels.
    QCOMPARE(bar()->picture(3.0).size(), bar()->pictureSize() * 3);
}

void TestStatusBarController::settingsSwitchTheItem()
{
    counts(2, 0, 0);
    MXUserDefaults::standard()->setObject(QStringLiteral("showStatusBar"), 0);
    QVERIFY(!bar()->statusItem());
    QVERIFY(!bar()->menu());
    counts(9, 9, 9);   // nothing to refresh, nothing breaks
    hub()->setTwCount(4);
    MXUserDefaults::standard()->setObject(QStringLiteral("showStatusBar"), 1);
    QVERIFY(bar()->statusItem());
    // Made anew and refreshed at once.
    QCOMPARE(titles(bar()->menu()).first(), QStringLiteral("Unread Tweets: 4"));
    MXUserDefaults::standard()->setObject(QStringLiteral("statusType"), 0);
    QCOMPARE(bar()->pictureSize(), QSize(18, 18));
    MXUserDefaults::standard()->setObject(QStringLiteral("statusType"), 1);
    QVERIFY(bar()->pictureSize().width() > 18);
}

void TestStatusBarController::trendItemsReplaceTheOldOnes()
{
    QAction first(QStringLiteral("first"));
    QAction second(QStringLiteral("second"));
    QAction third(QStringLiteral("third"));
    bar()->addMenuItems({&first, &second});
    bar()->addMenuItems({&third});
    QCOMPARE(titles(bar()->menu()).mid(3), (QStringList{"", "third"}));
    QVERIFY(bar()->menu()->actions().at(3)->isSeparator());
    QSignalSpy chosen(&third, &QAction::triggered);
    bar()->menu()->actions().at(4)->trigger();
    QCOMPARE(chosen.size(), 1);
    bar()->addMenuItems({});
    QCOMPARE(titles(bar()->menu()).size(), 4);
}

void TestStatusBarController::menuItemsShowTheirFeed()
{
    // A window with its main microblogging tab.
    MXUserDefaults::standard()->setObject(QStringLiteral("twitterTab"), 1);
    m_hub->restart();
    MXWindowController *window = hub()->mainController();
    MXTab *main = window->twitterTab();
    QVERIFY(main);
    window->addTab(new MXTab(QStringLiteral("elsewhere")), true);
    QVERIFY(window->tabArray().at(window->selectedTabIndex()) != main);

    QList<QAction *> items = bar()->menu()->actions();
    items.at(MXStatusBarController::MessagesItem)->trigger();
    QCOMPARE(window->tabArray().at(window->selectedTabIndex()), main);
    QCOMPARE(main->activeArray(), 1);

    main->setActiveArray(0);
    window->addTab(new MXTab(QStringLiteral("again")), true);
    items.at(MXStatusBarController::TweetsItem)->trigger();
    QCOMPARE(window->tabArray().at(window->selectedTabIndex()), main);
    QCOMPARE(main->activeArray(), 0);

    // No social-network tab: the posts item shows nothing new.
    const int shown = window->selectedTabIndex();
    items.at(MXStatusBarController::PostsItem)->trigger();
    QCOMPARE(window->selectedTabIndex(), shown);

    // A rebuilt main window is the one the items act on.
    MXUserDefaults::standard()->setObject(QStringLiteral("windowType"), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MXWindowController *rebuilt = hub()->mainController();
    rebuilt->addTab(new MXTab(QStringLiteral("later")), true);
    items.at(MXStatusBarController::TweetsItem)->trigger();
    QCOMPARE(rebuilt->tabArray().at(rebuilt->selectedTabIndex()), rebuilt->twitterTab());
}

// Every item of the tray, whatever became of the window: it comes back
// shown, not minimised and in front, with what the item names in it.
void TestStatusBarController::everyItemBringsTheWindowForward_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("before");
    for (const char *item : {"Unread Tweets", "Direct Messages", "Facebook Posts", "trend"}) {
        for (const char *before : {"hidden", "minimised", "behind another window"})
            QTest::addRow("%s, %s", item, before) << QString::fromLatin1(item) << QString::fromLatin1(before);
    }
}

void TestStatusBarController::everyItemBringsTheWindowForward()
{
    QFETCH(QString, item);
    QFETCH(QString, before);
    MXUserDefaults::standard()->setObject(QStringLiteral("twitterTab"), 1);
    MXUserDefaults::standard()->setObject(QStringLiteral("facebookTab"), 1);
    m_hub->restart();
    // With no account the preferences come forward a moment after the
    // start: before the test puts its own window in front.
    QSignalSpy noAccounts(hub()->preferencesController(), &MXPreferencesController::noAccountsFound);
    QVERIFY(noAccounts.wait(10000));
    MXWindowController *window = hub()->mainController();
    QMainWindow *main = window->window();
    window->updateTrendsMenu({QStringLiteral("loaves")});
    window->addTab(new MXTab(QStringLiteral("elsewhere")), true);
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main));
    QWidget other;
    other.resize(200, 100);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    if (before == QLatin1String("hidden")) {
        main->hide();
    } else if (before == QLatin1String("minimised")) {
        main->showMinimized();
    }
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));

    QAction *chosen = nullptr;
    for (QAction *action : bar()->menu()->actions()) {
        if (action->text().startsWith(item == QLatin1String("trend") ? QStringLiteral("loaves") : item))
            chosen = action;
    }
    QVERIFY(chosen);
    chosen->trigger();
    QVERIFY(main->isVisible());
    QVERIFY(!main->isMinimized());
    QTRY_COMPARE(QApplication::activeWindow(), main);

    MXTab *shown = window->tabArray().value(window->selectedTabIndex());
    QVERIFY(shown);
    if (item == QLatin1String("Facebook Posts")) {
        QCOMPARE(shown, window->facebookTab());
    } else if (item == QLatin1String("trend")) {
        QCOMPARE(shown->query(), QStringLiteral("loaves"));
        QCOMPARE(shown->label(), QStringLiteral("loaves"));
    } else {
        QCOMPARE(shown, window->twitterTab());
        // The header's segments and label name the list shown.
        const int segment = item == QLatin1String("Direct Messages") ? 1 : 0;
        QCOMPARE(shown->activeArray(), segment);
        QCOMPARE(shown->contentView()->segmentedControl()->selectedSegment(), segment);
        QCOMPARE(shown->contentView()->selectedText()->text(),
                 segment == 1 ? QStringLiteral("Direct Messages") : QStringLiteral("Timeline"));
    }
}

QTEST_MAIN(TestStatusBarController)
#include "tst_statusbarcontroller.moc"
