// The tab bar and its drawing style: cell widths and rectangles as the style
// gives them, the count's digit grouping, the divider beside the selected
// tab, the close button hit where it is drawn, the busy indicator and count
// followed as the tab changes, and cells that do not fit going into the
// overflow menu with the selected one kept in sight.
#include "support/TestKeyboard.h"
#include "support/TestPixels.h"
#include "support/TestShots.h"
#include "timelines/MXTab.h"
#include "window/MXCustomTabStyle.h"
#include "window/MXTabBarControl.h"

#include <QAccessible>
#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <cmath>

namespace {

MXTabBarCell cell(const QString &label, bool close, bool icon, qint32 count, bool busy, bool selected = false)
{
    MXTabBarCell c;
    c.frame = QRectF(40, 0, 160, 22);
    c.hasCloseButton = close;
    c.hasIcon = icon;
    c.count = count;
    c.isProcessing = busy;
    c.state = selected ? 1 : 0;
    c.stringValue = label;
    return c;
}

QIcon someIcon()
{
    QPixmap picture(14, 14);
    picture.fill(Qt::blue);
    return QIcon(picture);
}

// The bar drawn into a picture of its own size.
QImage picture(MXTabBarControl &bar)
{
    QImage image(bar.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    bar.render(&image);
    return image;
}

// A field and, after it, a bar of three tabs, shown with the keyboard in the
// field.
struct KeyboardBar
{
    QWidget window;
    QLineEdit *field = new QLineEdit(&window);
    MXTabBarControl *bar = new MXTabBarControl(&window);
    QList<MXTab *> tabs;

    KeyboardBar()
    {
        auto *row = new QHBoxLayout(&window);
        row->addWidget(field);
        row->addWidget(bar, 1);
        for (const char *label : {"Twitter", "Facebook", "alice"}) {
            tabs.append(new MXTab(QString::fromLatin1(label), &window));
            bar->addTab(tabs.last(), tabs.last()->label());
        }
        window.resize(600, 40);
    }

    bool show() { return TestKeyboard::showWithFocusIn(window, field); }
};

} // namespace

class TestTabBarStyle : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void desiredAndMinimumWidths_data();
    void desiredAndMinimumWidths();
    void rectanglesFollowTheCell_data();
    void rectanglesFollowTheCell();
    void countUsesTheLocalesGrouping();
    void busyIndicatorMovesTheCountAndNarrowsTheTitle();
    void selectedTabShowsTheWindowBackground();
    void noDividerBesideTheSelectedTab();
    void closeButtonIsHitWhereItIsDrawn();
    void cellsFollowTheirTabs();
    void cellsThatDoNotFitGoIntoTheOverflowMenu();
    void removingCellsKeepsTheSelection();
    void keyboardReachesTheBarAndArrowsSelect_data();
    void keyboardReachesTheBarAndArrowsSelect();
    void selectedTabIsRingedWhileTheBarHasTheKeyboard();
};

// The widths the bar asks for, worked out here from the bar's own numbers:
// 6 on the left; the close image (14 wide) with 4 before and 6 after it
// when it shows, else 6; 18 for an icon; the title; 4 and a badge at least
// 20 wide for a count above 0; 20 for the busy indicator. The minimum puts
// 30 in place of the title.
void TestTabBarStyle::desiredAndMinimumWidths_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("close");
    QTest::addColumn<bool>("suppressed");
    QTest::addColumn<bool>("icon");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<double>("allButTitle");
    const QString favorites = QStringLiteral("Favorites");
    QTest::newRow("close and icon") << favorites << true << false << true << 0 << false << 6.0 + 24 + 18;
    QTest::newRow("close suppressed") << favorites << true << true << true << 0 << false << 6.0 + 6 + 18;
    QTest::newRow("bare") << favorites << false << false << false << 0 << false << 6.0 + 6;
    QTest::newRow("busy") << favorites << false << false << false << 0 << true << 6.0 + 6 + 20;
    QTest::newRow("count") << favorites << false << false << false << 7 << false << 6.0 + 6 + 4 + 20;
    QTest::newRow("negative count takes no badge") << favorites << false << false << false << -2 << false << 6.0 + 6;
    QTest::newRow("everything") << favorites << true << false << true << 3 << true << 6.0 + 24 + 18 + 24 + 20;
    QTest::newRow("no title") << QString() << true << false << true << 3 << true << 6.0 + 24 + 18 + 24 + 20;
}

void TestTabBarStyle::desiredAndMinimumWidths()
{
    QFETCH(QString, label);
    QFETCH(bool, close);
    QFETCH(bool, suppressed);
    QFETCH(bool, icon);
    QFETCH(int, count);
    QFETCH(bool, busy);
    QFETCH(double, allButTitle);
    MXCustomTabStyle style;
    MXTabBarCell c = cell(label, close, icon, count, busy);
    c.closeButtonSuppressed = suppressed;
    // The title in the bar's bold font, measured here.
    QFont bold;
    bold.setPixelSize(MXCustomTabStyle::kTextPixelSize);
    bold.setBold(true);
    const double title = QFontMetricsF(bold).horizontalAdvance(label);
    QVERIFY(label.isEmpty() || title > 20);
    QCOMPARE(style.desiredWidthOfTabCell(c), std::ceil(allButTitle + title));
    QCOMPARE(style.minimumWidthOfTabCell(c), allButTitle + 30.0);
}

void TestTabBarStyle::rectanglesFollowTheCell_data()
{
    QTest::addColumn<bool>("close");
    QTest::addColumn<bool>("suppressed");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QRectF>("closeRect");
    QTest::addColumn<QRectF>("iconRect");
    QTest::addColumn<QRectF>("drawnClose");
    // The frame starts at x 40; the close image is 14 wide.
    QTest::newRow("closable") << true << false << false << QRectF(51, 6, 14, 14) << QRectF(69, 5.5, 14, 14)
                              << QRectF(56, 6, 14, 14);
    QTest::newRow("closable, selected") << true << false << true << QRectF(51, 5, 14, 14)
                                        << QRectF(69, 6.5, 14, 14) << QRectF(56, 5, 14, 14);
    // The main tabs: no close image, the icon and title start at x + 11.
    QTest::newRow("suppressed") << true << true << false << QRectF(51, 6, 14, 14) << QRectF(51, 5.5, 14, 14)
                                << QRectF();
    QTest::newRow("no close button") << false << false << false << QRectF() << QRectF(51, 5.5, 14, 14) << QRectF();
}

void TestTabBarStyle::rectanglesFollowTheCell()
{
    QFETCH(bool, close);
    QFETCH(bool, suppressed);
    QFETCH(bool, selected);
    QFETCH(QRectF, closeRect);
    QFETCH(QRectF, iconRect);
    QFETCH(QRectF, drawnClose);
    MXCustomTabStyle style;
    MXTabBarCell c = cell(QStringLiteral("alice"), close, true, 0, false, selected);
    c.closeButtonSuppressed = suppressed;
    QCOMPARE(style.closeButtonRectForTabCell(c), closeRect);
    QCOMPARE(style.iconRectForTabCell(c), iconRect);
    QCOMPARE(style.drawnCloseButtonRect(c), drawnClose);
    QCOMPARE(style.titleRectForTabCell(c).x(), iconRect.x() + 14 + 4);
    QCOMPARE(style.indicatorRectForTabCell(c), QRectF());
    QCOMPARE(style.objectCounterRectForTabCell(c), QRectF());
}

void TestTabBarStyle::countUsesTheLocalesGrouping()
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    MXCustomTabStyle style;
    MXTabBarCell c = cell(QStringLiteral("alice"), false, false, 1234, false);
    QCOMPARE(style.attributedObjectCountValueForTabCell(c).text, QStringLiteral("1.234"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(style.attributedObjectCountValueForTabCell(c).text, QStringLiteral("1,234"));
    // A one-digit count still gets the smallest badge.
    c.count = 3;
    QCOMPARE(style.objectCounterRectForTabCell(c).width(), 20.0);
    QCOMPARE(style.objectCounterRectForTabCell(c), QRectF(40 + 160 - 11 - 20, 6, 20, 14));
    QLocale::setDefault(before);
}

void TestTabBarStyle::busyIndicatorMovesTheCountAndNarrowsTheTitle()
{
    MXCustomTabStyle style;
    MXTabBarCell idle = cell(QStringLiteral("alice"), true, true, 12, false);
    MXTabBarCell busy = idle;
    busy.isProcessing = true;
    QCOMPARE(style.objectCounterRectForTabCell(busy).x(), style.objectCounterRectForTabCell(idle).x() - 20);
    QCOMPARE(style.titleRectForTabCell(busy).width(), style.titleRectForTabCell(idle).width() - 20);
    QCOMPARE(style.indicatorRectForTabCell(busy), QRectF(40 + 160 - 27, 5, 16, 16));
    busy.state = 1;
    QCOMPARE(style.indicatorRectForTabCell(busy), QRectF(40 + 160 - 27, 4, 16, 16));
    // The title keeps clear of the badge.
    QVERIFY(style.titleRectForTabCell(idle).right() <= style.objectCounterRectForTabCell(idle).left());
}

void TestTabBarStyle::selectedTabShowsTheWindowBackground()
{
    MXTabBarControl bar;
    bar.resize(400, MXTabBarControl::kHeight);
    MXTab first(QStringLiteral("first"));
    MXTab second(QStringLiteral("second"));
    bar.addTab(&first, first.label());
    bar.addTab(&second, second.label());
    bar.setCurrentIndex(1);
    const QImage image = picture(bar);
    TestShots::save(image, QStringLiteral("tabbar"));
    const QColor window = bar.palette().window().color();
    const QRect selected = bar.tabRect(1);
    const QRect other = bar.tabRect(0);
    // Inside the selected tab's outline: the window's own colour; elsewhere
    // the bar is darker.
    // Beside the title, away from its text and shadow.
    const QColor inside = image.pixelColor(selected.right() - 8, selected.center().y());
    QVERIFY2(qAbs(inside.lightness() - window.lightness()) <= 2, qPrintable(inside.name() + QLatin1Char(' ') + window.name()));
    const QColor outside = image.pixelColor(other.left() + 3, other.bottom() - 4);
    QVERIFY2(outside.lightness() < window.lightness() - 20, qPrintable(outside.name()));
}

void TestTabBarStyle::noDividerBesideTheSelectedTab()
{
    MXTabBarControl bar;
    bar.resize(500, MXTabBarControl::kHeight);
    MXTab a(QStringLiteral("a"));
    MXTab b(QStringLiteral("b"));
    MXTab c(QStringLiteral("c"));
    bar.addTab(&a, a.label());
    bar.addTab(&b, b.label());
    bar.addTab(&c, c.label());
    bar.setCurrentIndex(2);
    const QList<MXTabBarCell> cells = bar.cells();
    QVERIFY(!cells.at(0).rightNeighbourSelected);
    QVERIFY(cells.at(1).rightNeighbourSelected);
    const QImage image = picture(bar);
    const int y = MXTabBarControl::kHeight / 2;
    // The divider at a cell's right edge is dark grey; beside the selected
    // cell the bar's own colour runs on.
    auto darkness = [&](int index) {
        const QRect r = bar.tabRect(index);
        return image.pixelColor(r.right() + 1, y).lightness() - image.pixelColor(r.right() - 2, y).lightness();
    };
    QVERIFY2(darkness(0) < -20, qPrintable(QString::number(darkness(0))));
    QVERIFY2(darkness(1) > -8, qPrintable(QString::number(darkness(1))));
}

void TestTabBarStyle::closeButtonIsHitWhereItIsDrawn()
{
    MXTabBarControl bar;
    bar.resize(500, MXTabBarControl::kHeight);
    MXTab main(QStringLiteral("Twitter"));
    MXTab user(QStringLiteral("alice"));
    bar.addTab(&main, main.label());
    bar.setCloseButton(0, false, true);
    bar.addTab(&user, user.label());
    QSignalSpy closes(&bar, &MXTabBarControl::tabCloseRequested);
    QSignalSpy changes(&bar, &MXTabBarControl::currentChanged);
    const QRect close = bar.closeButtonRect(1);
    QCOMPARE(close.left(), bar.tabRect(1).left() + 16);
    QTest::mouseClick(&bar, Qt::LeftButton, {}, close.center());
    QCOMPARE(closes.size(), 1);
    QCOMPARE(closes.at(0).at(0).toInt(), 1);
    QVERIFY(changes.isEmpty());
    // Pressed on the button, let go elsewhere: nothing closes.
    QTest::mousePress(&bar, Qt::LeftButton, {}, close.center());
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, bar.tabRect(1).center() + QPoint(30, 0));
    QCOMPARE(closes.size(), 1);
    // The main tab has no close button: a click there selects it.
    QVERIFY(bar.closeButtonRect(0).isNull());
    bar.setCurrentIndex(1);
    QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.tabRect(0).topLeft() + QPoint(18, 12));
    QCOMPARE(bar.currentIndex(), 0);
    QCOMPARE(closes.size(), 1);
}

void TestTabBarStyle::cellsFollowTheirTabs()
{
    MXTabBarControl bar;
    bar.setCellMinWidth(20);
    bar.resize(600, MXTabBarControl::kHeight);
    MXTab tab(QStringLiteral("alice's favourite things"));
    bar.addTab(&tab, tab.label());
    const int plain = bar.tabRect(0).width();
    tab.setObjectCount(25);
    QCOMPARE(bar.cells().at(0).count, 25);
    const int counted = bar.tabRect(0).width();
    QVERIFY(counted > plain);
    tab.setIsProcessing(true);
    QVERIFY(bar.cells().at(0).isProcessing);
    QCOMPARE(bar.tabRect(0).width(), counted + 20);
    tab.setIsProcessing(false);
    tab.setIcon(someIcon());
    QVERIFY(bar.cells().at(0).hasIcon);
    QVERIFY(!bar.tabIcon(0).isNull());
    QCOMPARE(bar.tabRect(0).width(), counted + 18);
}

void TestTabBarStyle::cellsThatDoNotFitGoIntoTheOverflowMenu()
{
    MXTabBarControl bar;
    bar.setCellMinWidth(70);
    bar.resize(10 + 24 + 3 * 70 + 20, MXTabBarControl::kHeight);
    QList<MXTab *> tabs;
    for (int i = 0; i < 6; ++i) {
        tabs.append(new MXTab(QStringLiteral("tab number %1").arg(i), &bar));
        bar.addTab(tabs.last(), tabs.last()->label());
    }
    bar.show();
    QVERIFY(bar.overflowButton()->isVisible());
    QCOMPARE(bar.tabRect(0).left(), 10);
    for (int i = 0; i < 3; ++i) {
        QVERIFY(!bar.isInOverflowMenu(i));
        QCOMPARE(bar.tabRect(i).width(), 70);
    }
    QVERIFY(bar.isInOverflowMenu(3));
    // Selecting a hidden cell brings it into sight, the cells before it
    // give way.
    bar.setCurrentIndex(5);
    QVERIFY(!bar.isInOverflowMenu(5));
    QVERIFY(bar.isInOverflowMenu(0));
    QVERIFY(bar.tabRect(5).right() <= bar.width() - 24);
    // Wide enough again: every cell shows.
    bar.resize(1200, MXTabBarControl::kHeight);
    for (int i = 0; i < 6; ++i)
        QVERIFY(!bar.isInOverflowMenu(i));
    QVERIFY(!bar.overflowButton()->isVisible());
}

void TestTabBarStyle::removingCellsKeepsTheSelection()
{
    MXTabBarControl bar;
    bar.resize(800, MXTabBarControl::kHeight);
    MXTab a(QStringLiteral("a"));
    MXTab b(QStringLiteral("b"));
    MXTab c(QStringLiteral("c"));
    QSignalSpy changes(&bar, &MXTabBarControl::currentChanged);
    bar.addTab(&a, a.label());
    QCOMPARE(bar.currentIndex(), 0);   // the first cell is selected by itself
    bar.addTab(&b, b.label());
    bar.addTab(&c, c.label());
    bar.setCurrentIndex(2);
    changes.clear();
    // A cell to the right: nothing moves.
    bar.setCurrentIndex(1);
    changes.clear();
    bar.removeTab(2);
    QVERIFY(changes.isEmpty());
    // A cell to the left: the selected one moves one place left.
    bar.removeTab(0);
    QCOMPARE(bar.currentIndex(), 0);
    QCOMPARE(bar.tabAt(0), &b);
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.at(0).at(0).toInt(), 0);
    // The last cell: none is selected.
    bar.removeTab(0);
    QCOMPARE(bar.currentIndex(), -1);
    QCOMPARE(bar.count(), 0);
}

// Tab from the field before it reaches the bar; arrows and Home and End
// select as on any tab bar, and stop at the ends.
void TestTabBarStyle::keyboardReachesTheBarAndArrowsSelect_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QList<int>>("selected");   // after each key
    QTest::newRow("right to the end and on") << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Right}
                                             << QList<int>{1, 2, 2};
    QTest::newRow("left from the first") << QList<int>{Qt::Key_Left} << QList<int>{0};
    QTest::newRow("end, then left") << QList<int>{Qt::Key_End, Qt::Key_Left} << QList<int>{2, 1};
    QTest::newRow("home") << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Home} << QList<int>{1, 2, 0};
}

void TestTabBarStyle::keyboardReachesTheBarAndArrowsSelect()
{
    QFETCH(QList<int>, keys);
    QFETCH(QList<int>, selected);
    KeyboardBar shown;
    QVERIFY(shown.show());
    QTest::keyClick(shown.field, Qt::Key_Tab);
    QVERIFY(shown.bar->hasFocus());
    QSignalSpy changed(shown.bar, &MXTabBarControl::currentChanged);
    for (qsizetype i = 0; i < keys.size(); ++i) {
        QTest::keyClick(shown.bar, Qt::Key(keys.at(i)));
        QCOMPARE(shown.bar->currentIndex(), selected.at(i));
        // Only a move is a change; a screen reader hears the tab selected.
        QCOMPARE(changed.size() > 0 ? changed.last().at(0).toInt() : 0, selected.at(i));
        QCOMPARE(shown.bar->accessibleDescription(), shown.tabs.at(selected.at(i))->label());
    }
    QCOMPARE(QAccessible::queryAccessibleInterface(shown.bar)->text(QAccessible::Name), QStringLiteral("Tabs"));
    // With Ctrl the arrows are the window's.
    const int before = shown.bar->currentIndex();
    QTest::keyClick(shown.bar, Qt::Key_Right, Qt::ControlModifier);
    QCOMPARE(shown.bar->currentIndex(), before);
    // A click does not take the keyboard from the field.
    shown.field->setFocus(Qt::OtherFocusReason);
    QTest::mouseClick(shown.bar, Qt::LeftButton, Qt::NoModifier, shown.bar->tabRect(1).center());
    QCOMPARE(shown.bar->currentIndex(), 1);
    QVERIFY(shown.field->hasFocus());
}

// The selected tab's outline shows in the palette's highlight colour while
// the bar has the keyboard, and only then; the rest is drawn as before.
void TestTabBarStyle::selectedTabIsRingedWhileTheBarHasTheKeyboard()
{
    KeyboardBar shown;
    const QColor ring(255, 0, 0);
    QPalette colours = shown.bar->palette();
    colours.setColor(QPalette::Highlight, ring);
    shown.bar->setPalette(colours);
    QVERIFY(shown.show());
    const QImage without = picture(*shown.bar);
    QCOMPARE(TestPixels::countOf(without, ring), 0);
    for (const MXTabBarCell &c : shown.bar->cells())
        QVERIFY(!c.showsFocusRing);

    QTest::keyClick(shown.field, Qt::Key_Tab);
    QTest::keyClick(shown.bar, Qt::Key_Right);
    const QImage with = picture(*shown.bar);
    const QList<MXTabBarCell> cells = shown.bar->cells();
    QVERIFY(!cells.at(0).showsFocusRing);
    QVERIFY(cells.at(1).showsFocusRing);
    QVERIFY(!cells.at(2).showsFocusRing);
    // Around the selected tab: down both its sides and along its foot.
    const QRect selected = shown.bar->tabRect(1);
    const QImage inside = with.copy(selected.adjusted(-1, 0, 1, 0));
    QVERIFY2(TestPixels::countOf(inside, ring) > 2 * selected.height() + selected.width(),
             qPrintable(QString::number(TestPixels::countOf(inside, ring))));
    QCOMPARE(TestPixels::countOf(with, ring), TestPixels::countOf(inside, ring));
    TestShots::save(with, QStringLiteral("keys-tabbar"));

    // Keyboard gone, ring gone: the same picture as before.
    shown.field->setFocus(Qt::OtherFocusReason);
    shown.bar->setCurrentIndex(0);
    QCOMPARE(picture(*shown.bar), without);
}

QTEST_MAIN(TestTabBarStyle)
#include "tst_tabbarstyle.moc"
