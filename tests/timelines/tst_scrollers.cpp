// The two drawn scrollers. The image scroller: its width, part geometry
// (knob never below its pictures plus 10, no arrows, pages that end where
// the platform leaves them), what it draws for short and unscrollable
// content, and paging by its own rectangles. The themed scroller: which
// parts fit, both arrows together at the bottom or one at each end, the
// shapes of the cap, knob and notched buttons, the theme's colours and
// opacity as drawn, the lighter pressed arrow, and the lists installing it
// as the settings ask in every list.
#include "core/MXMurmex.h"
#include "core/MXScrollerTheme.h"
#include "core/MXTheme.h"
#include "net/MXEndpoints.h"
#include "platform/MXNotificationCenter.h"
#include "platform/MXUserDefaults.h"
#include "support/TestHub.h"
#include "support/TestShots.h"
#include "timelines/MXCustomScroller.h"
#include "timelines/MXScroller.h"
#include "timelines/MXTabContentView.h"
#include "window/MXWindowController.h"

#include <QLoggingCategory>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTest>

namespace {

using Parts = MXCustomScroller::Parts;
using Usable = MXCustomScroller::UsableParts;

QImage picture(QWidget &widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::magenta);
    widget.render(&image);
    return image;
}

// A mouse event straight to the widget, apart from the test library's
// double-click guessing.
void send(QWidget &widget, QEvent::Type type, const QPoint &at, Qt::MouseButtons held)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, widget.mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

void scrollable(QScrollBar &bar, int maximum, int page, int value)
{
    bar.setRange(0, maximum);
    bar.setPageStep(page);
    bar.setValue(value);
}

// A scroller theme from its file's values.
std::shared_ptr<MXScrollerTheme> scrollerTheme(double knobAlpha)
{
    QVariantMap group{{"rgb", "0.2,0.3,0.6"}, {"loc", 0.0}};
    QVariantMap end{{"rgb", "0.4,0.5,0.9"}, {"loc", 1.0}};
    QVariantMap gradient{{"partOne", QVariantMap{{"start", group}, {"end", end}}},
                         {"partTwo", QVariantMap{{"start", end}, {"end", group}}},
                         {"angle", 0}};
    return std::make_shared<MXScrollerTheme>(QVariantMap{{"gradient", gradient},
                                                         {"knob", QVariantMap{{"alpha", knobAlpha}}},
                                                         {"border", QVariantMap{{"rgb", "0.1,0.1,0.2"}}},
                                                         {"arrow", QVariantMap{{"rgb", "1,1,1"}}}});
}

} // namespace

class TestScrollers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void imageScrollerWidthAndKnobLimit();
    void imageScrollerParts_data();
    void imageScrollerParts();
    void imageScrollerDrawsByItsLength();
    void imageScrollerPagesByItsRectangles();
    void imageScrollersShareTheirBackground();

    void usablePartsByLength_data();
    void usablePartsByLength();
    void partsOfBothArrangements_data();
    void partsOfBothArrangements();
    void shapesOfCapKnobAndButtons();
    void themedScrollerDrawsTheTheme();
    void slotOpacityFollowsTheTheme();
    void pressedArrowIsLighterOnlyWhenTogether_data();
    void pressedArrowIsLighterOnlyWhenTogether();
    void picturesAreKeptPerSizeAndTheme();
    void windowInstallsTheScrollerTheSettingsAsk();

private:
    std::unique_ptr<TestHub> m_test;
    MXMurmex *m_hub = nullptr;
};

void TestScrollers::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("murmex.keychain.warning=false"));
}

void TestScrollers::init()
{
    m_test = std::make_unique<TestHub>();
    m_hub = m_test->hub();
}

void TestScrollers::cleanup()
{
    m_hub = nullptr;
    m_test.reset();
}

// ---- Image scroller ----

void TestScrollers::imageScrollerWidthAndKnobLimit()
{
    MXScroller scroller;
    const QImage slot(QStringLiteral(":/images/iKnobSlot.png"));
    const int pictures = QImage(QStringLiteral(":/images/iKnobTop.png")).height()
        + QImage(QStringLiteral(":/images/iKnobFill.png")).height()
        + QImage(QStringLiteral(":/images/iKnobBottom.png")).height();
    QCOMPARE(MXScroller::scrollerWidth(), slot.width() + 1);
    QCOMPARE(scroller.sizeHint().width(), slot.width() + 1);
    QCOMPARE(MXScroller::minimumKnobHeight(), float(pictures) + 10.0f);
    QVERIFY(scroller.isVertical());
}

void TestScrollers::imageScrollerParts_data()
{
    QTest::addColumn<double>("proportion");
    QTest::addColumn<double>("position");
    QTest::addColumn<QRectF>("knob");
    QTest::newRow("a quarter, at the top") << 0.25 << 0.0 << QRectF(0, 0, 16, 100);
    QTest::newRow("a quarter, at the bottom") << 0.25 << 1.0 << QRectF(0, 300, 16, 100);
    QTest::newRow("a quarter, half way") << 0.25 << 0.5 << QRectF(0, 150, 16, 100);
    QTest::newRow("long content: the knob's least") << 0.01 << 1.0 << QRectF(0, 370, 16, 30);
}

void TestScrollers::imageScrollerParts()
{
    QFETCH(double, proportion);
    QFETCH(double, position);
    QFETCH(QRectF, knob);
    const QRectF bounds(0, 0, 16, 400);
    QCOMPARE(MXScroller::partRect(MXScroller::Knob, bounds, proportion, position, true), knob);
    QCOMPARE(MXScroller::partRect(MXScroller::KnobSlot, bounds, proportion, position, true), bounds);
    QCOMPARE(MXScroller::partRect(MXScroller::NoPart, bounds, proportion, position, true), bounds);
    QCOMPARE(MXScroller::partRect(MXScroller::DecrementLine, bounds, proportion, position, true), QRectF());
    QCOMPARE(MXScroller::partRect(MXScroller::IncrementLine, bounds, proportion, position, true), QRectF());
    QCOMPARE(MXScroller::partRect(MXScroller::DecrementPage, bounds, proportion, position, true),
             QRectF(0, 2, 16, knob.y() - 2));
    const QRectF increment = MXScroller::partRect(MXScroller::IncrementPage, bounds, proportion, position, true);
    QCOMPARE(increment.top(), knob.bottom());
    QCOMPARE(increment.bottom(), 402.0);
    // Along x while not vertical.
    const QRectF wide(0, 0, 400, 16);
    const QRectF across = MXScroller::partRect(MXScroller::Knob, wide, proportion, position, false);
    QCOMPARE(across.height(), 16.0);
    QCOMPARE(across.width(), std::max(10.0, double(std::round(float(proportion * 400)))));
}

void TestScrollers::imageScrollerDrawsByItsLength()
{
    MXScroller::setBackground(QColor(250, 10, 10));
    MXScroller scroller;
    scrollable(scroller, 100, 100, 0);
    // Not taller than the knob's least and one: the background alone.
    scroller.resize(16, int(MXScroller::minimumKnobHeight()) + 1);
    QImage image = picture(scroller);
    for (int y = 0; y < image.height(); ++y)
        QCOMPARE(image.pixelColor(8, y).rgb(), QColor(250, 10, 10).rgb());

    // Nothing to scroll: the slot but no knob.
    scroller.resize(16, 200);
    scrollable(scroller, 0, 100, 0);
    QCOMPARE(scroller.knobProportion(), 0.0);
    const QImage empty = picture(scroller);
    QVERIFY(empty.pixelColor(8, 100).rgb() != QColor(250, 10, 10).rgb());
    // Half the content shown: the knob over the slot's upper half.
    scrollable(scroller, 100, 100, 0);
    const QImage half = picture(scroller);
    QVERIFY(half.pixelColor(8, 50) != empty.pixelColor(8, 50));
    QCOMPARE(half.pixelColor(8, 150), empty.pixelColor(8, 150));
    TestShots::save(half, QStringLiteral("image-scroller"));
}

void TestScrollers::imageScrollerPagesByItsRectangles()
{
    MXScroller scroller;
    scroller.resize(16, 300);
    scrollable(scroller, 900, 100, 900);
    const QRectF knob = scroller.rectForPart(MXScroller::Knob);
    QCOMPARE(knob.bottom(), 300.0);
    // Near the top, where arrows would be: it pages.
    QTest::mouseClick(&scroller, Qt::LeftButton, {}, QPoint(8, 5));
    QCOMPARE(scroller.value(), 800);
    // Dragging the knob moves by the knob's own track.
    scrollable(scroller, 900, 100, 0);
    const QPoint grip = scroller.rectForPart(MXScroller::Knob).center().toPoint();
    const QPoint end = grip + QPoint(0, 300 - int(knob.height()));
    send(scroller, QEvent::MouseButtonPress, grip, Qt::LeftButton);
    QVERIFY(scroller.isSliderDown());
    send(scroller, QEvent::MouseMove, end, Qt::LeftButton);
    send(scroller, QEvent::MouseButtonRelease, end, Qt::NoButton);
    QCOMPARE(scroller.value(), 900);
}

void TestScrollers::imageScrollersShareTheirBackground()
{
    MXScroller first;
    MXScroller second;
    MXScroller::setBackground(QColor(Qt::green));
    QWidget view;
    QPalette colours = view.palette();
    colours.setColor(view.backgroundRole(), QColor(Qt::blue));
    view.setPalette(colours);
    MXScroller::setBackground(&view);
    for (MXScroller *scroller : {&first, &second}) {
        scroller->resize(16, 20);
        QCOMPARE(picture(*scroller).pixelColor(8, 10).rgb(), QColor(Qt::blue).rgb());
    }
}

// ---- Themed scroller ----

void TestScrollers::usablePartsByLength_data()
{
    QTest::addColumn<double>("length");
    QTest::addColumn<int>("usable");
    // Two 16-point arrows and half the 15-point width: 39.5; the knob 20 more.
    QTest::newRow("room for all") << 59.5 << int(Usable::All);
    QTest::newRow("not the knob") << 59.0 << int(Usable::ArrowsOnly);
    QTest::newRow("just the arrows") << 39.5 << int(Usable::ArrowsOnly);
    QTest::newRow("not the arrows") << 39.0 << int(Usable::None);
}

void TestScrollers::usablePartsByLength()
{
    QFETCH(double, length);
    QFETCH(int, usable);
    QCOMPARE(int(MXCustomScroller::usableParts(length)), usable);
    const Parts parts = MXCustomScroller::parts(QRectF(0, 0, 15, length), 0.5, 0.0, true);
    QCOMPARE(parts.knob.isEmpty(), usable != int(Usable::All));
    QCOMPARE(parts.incrementLine.isEmpty(), usable == int(Usable::None));
}

void TestScrollers::partsOfBothArrangements_data()
{
    QTest::addColumn<bool>("together");
    QTest::addColumn<QRectF>("slot");
    QTest::addColumn<QRectF>("decrement");
    QTest::addColumn<QRectF>("increment");
    QTest::newRow("both at the bottom") << true << QRectF(0, 0, 15, 268) << QRectF(0, 268, 15, 16)
                                        << QRectF(0, 284, 15, 16);
    QTest::newRow("one at each end") << false << QRectF(0, 16, 15, 268) << QRectF(0, 0, 15, 16)
                                     << QRectF(0, 284, 15, 16);
}

void TestScrollers::partsOfBothArrangements()
{
    QFETCH(bool, together);
    QFETCH(QRectF, slot);
    QFETCH(QRectF, decrement);
    QFETCH(QRectF, increment);
    const Parts parts = MXCustomScroller::parts(QRectF(0, 0, 15, 300), 0.5, 1.0, together);
    QCOMPARE(parts.slot, slot);
    QCOMPARE(parts.decrementLine, decrement);
    QCOMPARE(parts.incrementLine, increment);
    QCOMPARE(parts.knob, QRectF(0, slot.y() + 134, 15, 134));
    QCOMPARE(parts.decrementPage, QRectF(0, slot.y(), 15, 134));
    QCOMPARE(parts.incrementPage.height(), 0.0);
    // Nothing to scroll: no knob.
    QVERIFY(MXCustomScroller::parts(QRectF(0, 0, 15, 300), 0.0, 0.0, together).knob.isEmpty());
}

void TestScrollers::shapesOfCapKnobAndButtons()
{
    // The cap covers the slot's top down to a round edge, highest in the middle.
    const QPainterPath cap = MXCustomScroller::topCapPath(QRectF(0, 0, 15, 300));
    QVERIFY(cap.contains(QPointF(7.5, 5)));
    QVERIFY(!cap.contains(QPointF(7.5, 9)));
    QVERIFY(cap.contains(QPointF(1, 10.5)));
    QVERIFY(!cap.contains(QPointF(1, 12)));
    QCOMPARE(cap.boundingRect().bottom(), 15.0);

    // The pill is shorter than the knob by half its width less 2.2 each end.
    const QRectF knob(0, 100, 15, 60);
    const QRectF pill = MXCustomScroller::knobPath(knob).boundingRect();
    QCOMPARE(pill.top(), 100 + 7.5 - 2.2);
    QCOMPARE(pill.bottom(), 160 - 7.5 + 2.2);
    QCOMPARE(pill.left(), 0.2);

    // Together, the upper button reaches 10 up with a notch in its top.
    const QRectF upper(0, 268, 15, 16);
    const QPainterPath notched = MXCustomScroller::decrementButtonPath(upper, true);
    QCOMPARE(notched.boundingRect().top(), 258.0);
    QVERIFY(notched.contains(QPointF(0.5, 262.5)));
    QVERIFY(!notched.contains(QPointF(1, 260)));
    QVERIFY(!notched.contains(QPointF(7.5, 264)));
    QVERIFY(notched.contains(QPointF(7.5, 267)));
    QCOMPARE(MXCustomScroller::incrementButtonPath(QRectF(0, 284, 15, 16), true).boundingRect(),
             QRectF(0, 284, 15, 16));
    // Apart, each button reaches into the slot with a notch facing it.
    const QPainterPath top = MXCustomScroller::decrementButtonPath(QRectF(0, 0, 15, 16), false);
    QVERIFY(top.boundingRect().bottom() > 16);
    QVERIFY(!top.contains(QPointF(7.5, 15)));
    const QPainterPath bottom = MXCustomScroller::incrementButtonPath(QRectF(0, 284, 15, 16), false);
    QVERIFY(bottom.boundingRect().top() < 284);
    QVERIFY(!bottom.contains(QPointF(7.5, 285)));
    // The glyphs point up and down, 7 wide and 6 high about the middle.
    QCOMPARE(MXCustomScroller::arrowGlyph(upper, true).boundingRect(), QRectF(4, 273, 7, 6));
    const QPainterPath down = MXCustomScroller::arrowGlyph(upper, false);
    QVERIFY(down.contains(QPointF(7.5, 274)));
    QVERIFY(!down.contains(QPointF(5, 278)));
}

void TestScrollers::themedScrollerDrawsTheTheme()
{
    m_hub->setCurrentScrollTheme(scrollerTheme(1.0));
    MXCustomScroller scroller;
    QCOMPARE(scroller.arrowPosition(), QStringLiteral("DoubleMax"));
    scroller.resize(15, 300);
    scrollable(scroller, 100, 100, 0);
    const QImage image = picture(scroller);
    TestShots::save(image, QStringLiteral("themed-scroller"));
    // Knob and buttons carry the theme's blues; the glyphs are white.
    const QColor knob = image.pixelColor(7, 60);
    QVERIFY2(knob.blue() > knob.red() + 60, qPrintable(knob.name()));
    const QColor glyph = image.pixelColor(7, 292);
    QVERIFY2(glyph.lightness() > 200, qPrintable(glyph.name()));
    // The top cap shades the slot's top end.
    const QColor background = image.pixelColor(7, 200);
    QVERIFY(image.pixelColor(7, 2) != background);

    // Nothing to scroll: no knob and no arrows; the cap and the line stay.
    scrollable(scroller, 0, 100, 0);
    const QImage bare = picture(scroller);
    QCOMPARE(bare.pixelColor(7, 60), bare.pixelColor(7, 200));
    QCOMPARE(bare.pixelColor(7, 292).rgb(), m_hub->currentTheme()->tableBGColor().rgb());
    QVERIFY(bare.pixelColor(7, 2) != bare.pixelColor(7, 200));
    QCOMPARE(bare.pixelColor(0, 299).rgb(), QColor::fromRgbF(0.1f, 0.1f, 0.2f).rgb());

    // One arrow at each end: no cap at the top, an arrow there instead.
    MXUserDefaults::standard()->setObject(QStringLiteral("AppleScrollBarVariant"), QStringLiteral("Single"));
    MXCustomScroller apart;
    QCOMPARE(apart.arrowPosition(), QStringLiteral("Single"));
    apart.resize(15, 300);
    scrollable(apart, 100, 100, 0);
    const QImage split = picture(apart);
    QVERIFY2(split.pixelColor(7, 8).lightness() > 200, qPrintable(split.pixelColor(7, 8).name()));
}

void TestScrollers::slotOpacityFollowsTheTheme()
{
    m_hub->setCurrentScrollTheme(scrollerTheme(0.0));
    MXCustomScroller hidden;
    hidden.resize(15, 300);
    scrollable(hidden, 0, 100, 0);
    const QImage none = picture(hidden);
    const QColor table = none.pixelColor(14, 150);
    // With alpha 0 the slot leaves the list background untouched.
    QCOMPARE(none.pixelColor(7, 150), table);
    m_hub->setCurrentScrollTheme(scrollerTheme(1.0));
    QVERIFY(picture(hidden).pixelColor(7, 150) != table);
}

void TestScrollers::pressedArrowIsLighterOnlyWhenTogether_data()
{
    QTest::addColumn<QString>("variant");
    QTest::addColumn<bool>("lighter");
    QTest::newRow("both at the bottom") << "DoubleMax" << true;
    QTest::newRow("one at each end") << "Single" << false;
}

void TestScrollers::pressedArrowIsLighterOnlyWhenTogether()
{
    QFETCH(QString, variant);
    QFETCH(bool, lighter);
    MXUserDefaults::standard()->setObject(QStringLiteral("AppleScrollBarVariant"), variant);
    m_hub->setCurrentScrollTheme(scrollerTheme(1.0));
    MXCustomScroller scroller;
    scroller.resize(15, 300);
    scrollable(scroller, 1000, 100, 500);
    const QRectF line = scroller.currentParts().incrementLine;
    const QPoint spot(2, int(line.y()) + 3);
    const QColor before = picture(scroller).pixelColor(spot);
    const QPoint centre = line.center().toPoint();
    send(scroller, QEvent::MouseButtonPress, centre, Qt::LeftButton);
    const QImage shot = picture(scroller);
    const QColor pressed = shot.pixelColor(spot);
    TestShots::save(shot, QStringLiteral("pressed-") + variant);
    send(scroller, QEvent::MouseButtonRelease, centre, Qt::NoButton);
    QVERIFY(scroller.value() > 500);
    QCOMPARE(pressed.lightness() > before.lightness(), lighter);
}

void TestScrollers::picturesAreKeptPerSizeAndTheme()
{
    m_hub->setCurrentScrollTheme(scrollerTheme(1.0));
    MXCustomScroller themed;
    themed.resize(15, 300);
    scrollable(themed, 1000, 100, 0);
    const QImage first = picture(themed);
    const int drawn = themed.layersDrawn();
    QCOMPARE(drawn, 3);   // slot, knob, arrows
    // Scrolling moves the knob's picture; nothing is drawn again.
    for (int value : {100, 400, 900})
        themed.setValue(value), picture(themed);
    QCOMPARE(themed.layersDrawn(), drawn);
    QVERIFY(picture(themed) != first);
    // Another theme, or another length, draws them again.
    m_hub->setCurrentScrollTheme(scrollerTheme(0.5));
    picture(themed);
    QCOMPARE(themed.layersDrawn(), drawn + 3);
    themed.resize(15, 320);
    picture(themed);
    QCOMPARE(themed.layersDrawn(), drawn + 6);

    MXScroller plain;
    plain.resize(16, 300);
    scrollable(plain, 1000, 100, 0);
    picture(plain);
    QCOMPARE(plain.layersDrawn(), 2);
    plain.setValue(700);
    picture(plain);
    QCOMPARE(plain.layersDrawn(), 2);
}

void TestScrollers::windowInstallsTheScrollerTheSettingsAsk()
{
    // A list made while the setting is on gets the themed scroller; a change
    // of scroller reaches every list already open.
    MXUserDefaults::standard()->setObject(QStringLiteral("customScroller"), 1);
    MXTabContentView content(QStringLiteral("MXTwitterTab"));
    QScrollArea *area = content.scrollView();
    QVERIFY(area);
    QVERIFY(qobject_cast<MXCustomScroller *>(area->verticalScrollBar()));
    QCOMPARE(area->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    MXUserDefaults::standard()->setObject(QStringLiteral("customScroller"), 0);
    MXNotificationCenter::defaultCenter()->post(QStringLiteral("Scroller theme changed"));
    QVERIFY(area->verticalScrollBar());
    QVERIFY(!qobject_cast<MXCustomScroller *>(area->verticalScrollBar()));
    MXUserDefaults::standard()->setObject(QStringLiteral("customScroller"), 1);
    MXNotificationCenter::defaultCenter()->post(QStringLiteral("Scroller theme changed"));
    QVERIFY(qobject_cast<MXCustomScroller *>(area->verticalScrollBar()));
}

QTEST_MAIN(TestScrollers)
#include "tst_scrollers.moc"
