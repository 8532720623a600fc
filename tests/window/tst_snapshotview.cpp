// The snapshot view that stands in for a list, and the like button's fade:
// exact end values, the direction a second request takes, and no drawing
// while the button is out of sight.
#include "controls/MXAnimatedButton.h"
#include "controls/MXView.h"
#include "platform/MXTimelineDelays.h"
#include "support/TestWait.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QTest>

namespace {

QIcon whiteSquare()
{
    // A solid white picture lets the drawn opacity be read straight off a single colour channel.
    QPixmap picture(16, 16);
    picture.fill(Qt::white);
    return QIcon(picture);
}

// The opacity of the button's picture as drawn, read from a grab over black.
double drawnOpacity(MXAnimatedButton &button)
{
    QImage shot(button.size(), QImage::Format_ARGB32);
    shot.fill(Qt::black);
    QPainter painter(&shot);
    button.render(&painter, QPoint(), QRegion(), QWidget::RenderFlags());
    painter.end();
    // Over opaque black, white drawn at opacity a blends to a grey whose red channel is a; for
    // example, the not-liked level 0.4 reads as red 0.4. Pixel (8, 8) is taken to be inside the
    // 16-point picture.
    return shot.pixelColor(8, 8).redF();
}

QImage filled(const QSize &size, const QColor &colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

QImage shotOf(MXView &view)
{
    // A black background makes every area the view leaves undrawn read as black in the checks.
    QImage shot(view.size(), QImage::Format_ARGB32);
    shot.fill(Qt::black);
    QPainter painter(&shot);
    view.render(&painter, QPoint(), QRegion(), QWidget::RenderFlags());
    return shot;
}

} // namespace

class TestSnapshotView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup();

    void newButtonDrawsNotLiked();
    void fadeStopsExactlyOnItsEnd_data();
    void fadeStopsExactlyOnItsEnd();
    void fadeTakesAQuarterSecond();
    void secondRequestTurnsFromWhereItIs_data();
    void secondRequestTurnsFromWhereItIs();
    void valueWithoutAnimationShowsAtOnce();
    void buttonOutOfSightDrawsNothingButFades();
    void snapshotModes();
};

void TestSnapshotView::cleanup()
{
    // Some tests change the global delay scale; resetting it after each test function keeps one
    // test's timing from carrying over into the next.
    MXTimelineDelays::setScale(1.0);
}

void TestSnapshotView::newButtonDrawsNotLiked()
{
    QWidget window;
    MXAnimatedButton button(&window);
    button.setImage(whiteSquare());
    // Before it is shown, a new button reports 0.0; once it has drawn, it must show and report
    // 0.4.
    QCOMPARE(button.alphaValue(), 0.0);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(qAbs(drawnOpacity(button) - 0.4) < 0.01);
    QCOMPARE(button.alphaValue(), 0.4);
}

void TestSnapshotView::fadeStopsExactlyOnItsEnd_data()
{
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("asked");
    QTest::addColumn<QList<double>>("steps");
    // Each row gives the starting value, the requested value and the exact sequence expected.
    // Steps move by 0.1 between 0.4 and 1.0; the second row shows that a fade from 0.4 rises
    // whatever value is asked, and the third that from 0.5 a single step reaches 0.4.
    QTest::newRow("out from liked") << 1.0 << 1.0 << QList<double>{0.9, 0.8, 0.7, 0.6, 0.5, 0.4};
    QTest::newRow("in from not liked, whatever is asked") << 0.4 << 0.0 << QList<double>{0.5, 0.6, 0.7, 0.8, 0.9, 1.0};
    QTest::newRow("out from the midpoint") << 0.5 << 1.0 << QList<double>{0.4};
}

void TestSnapshotView::fadeStopsExactlyOnItsEnd()
{
    QFETCH(double, from);
    QFETCH(double, asked);
    QFETCH(QList<double>, steps);
    // Steps a minute apart: each one is taken by hand here.
    MXTimelineDelays::setScale(1200.0);
    MXAnimatedButton button;
    button.setValue(from, false);
    button.setValue(asked, true);
    QList<double> seen{button.alphaValue()};
    // The loop stops at the first tick that leaves the value unchanged, which marks the end of the
    // fade; the caps of 10 ticks and 12 values bound a fade that never settles.
    for (int i = 0; i < 10 && seen.size() < 12; ++i) {
        button.tick();
        // This is an exact comparison of doubles, so every step must land exactly on 0.9, 0.8 and
        // so on, down to 0.4 or up to 1.0.
        if (button.alphaValue() == seen.last())
            break;
        seen.append(button.alphaValue());
    }
    QCOMPARE(seen, steps);
}

void TestSnapshotView::fadeTakesAQuarterSecond()
{
    MXAnimatedButton button;
    button.setValue(1.0, false);
    QElapsedTimer clock;
    clock.start();
    button.setValue(1.0, true);
    QTRY_COMPARE_WITH_TIMEOUT(button.alphaValue(), 0.4, 2000);
    const qint64 took = clock.elapsed();
    // At the normal scale, the six steps from 1.0 to 0.4 must take at least 240 ms. The 120 ms
    // wait after this checks that nothing moves the value past its end.
    QVERIFY2(took >= 240, qPrintable(QString::number(took)));
    QTest::qWait(120);
    QCOMPARE(button.alphaValue(), 0.4);
}

void TestSnapshotView::secondRequestTurnsFromWhereItIs_data()
{
    QTest::addColumn<double>("from");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<double>("reached");
    QTest::addColumn<double>("end");
    // Each row gives the start, the ticks taken, the value reached, and the end after a second
    // request for 0.0. From 0.6, above the 0.5 midpoint, the button turns out to 0.4; from 0.3,
    // below it, it keeps going in to 1.0.
    QTest::newRow("still fading out") << 1.0 << 1 << 0.8 << 0.4;
    QTest::newRow("fading in past the midpoint turns out") << 0.4 << 1 << 0.6 << 0.4;
    QTest::newRow("fading in below the midpoint keeps in") << 0.0 << 2 << 0.3 << 1.0;
}

void TestSnapshotView::secondRequestTurnsFromWhereItIs()
{
    QFETCH(double, from);
    QFETCH(int, ticks);
    QFETCH(double, reached);
    QFETCH(double, end);
    MXTimelineDelays::setScale(1200.0);
    MXAnimatedButton button;
    button.setValue(from, false);
    button.setValue(from, true);
    for (int i = 0; i < ticks; ++i)
        button.tick();
    QCOMPARE(button.alphaValue(), reached);
    // The second request: the pending step is dropped and a fade starts over.
    MXTimelineDelays::setScale(TestWait::kSlowdown * 0.1);
    button.setValue(0.0, true);
    QTRY_COMPARE_WITH_TIMEOUT(button.alphaValue(), end, 2000);
}

void TestSnapshotView::valueWithoutAnimationShowsAtOnce()
{
    QWidget window;
    MXAnimatedButton button(&window);
    button.setImage(whiteSquare());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // With animation off, the value and the drawn picture both change at once, with no tick or
    // wait.
    button.setValue(1.0, false);
    QCOMPARE(button.alphaValue(), 1.0);
    QVERIFY(qAbs(drawnOpacity(button) - 1.0) < 0.01);
    button.setValue(0.4, false);
    QVERIFY(qAbs(drawnOpacity(button) - 0.4) < 0.01);
}

void TestSnapshotView::buttonOutOfSightDrawsNothingButFades()
{
    QWidget window;
    window.resize(40, 40);
    QPalette black = window.palette();
    black.setColor(QPalette::Window, Qt::black);
    window.setPalette(black);
    window.setAutoFillBackground(true);
    QWidget strip(&window);
    strip.setGeometry(0, 0, 40, 1);   // a list scrolled until one point shows
    MXAnimatedButton button(&strip);
    button.setImage(whiteSquare());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    button.setValue(1.0, false);
    // While only the strip's top row shows, the button's picture is not drawn there, so pixel (8,
    // 0) stays the window's black.
    QCOMPARE(window.grab().toImage().pixelColor(8, 0), QColor(Qt::black));
    // In sight it draws.
    strip.setGeometry(0, 0, 40, 20);
    QCOMPARE(window.grab().toImage().pixelColor(8, 8), QColor(Qt::white));
    strip.setGeometry(0, 0, 40, 1);
    MXTimelineDelays::setScale(TestWait::kSlowdown * 0.1);
    button.setValue(1.0, true);
    // Even while out of sight, the fade still runs to its end at 0.4.
    QTRY_COMPARE_WITH_TIMEOUT(button.alphaValue(), 0.4, 2000);
}

void TestSnapshotView::snapshotModes()
{
    QWidget parent;
    parent.resize(100, 100);
    MXView view(&parent);
    view.setGeometry(0, 0, 100, 100);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));

    // Nothing to draw.
    QCOMPARE(shotOf(view).pixelColor(50, 50), QColor(Qt::black));
    // An image fills the view.
    view.setDisplayImage(filled({10, 10}, Qt::blue));
    // The 10 by 10 image is stretched over the whole 100 by 100 view, so a point near the far
    // corner is blue.
    QCOMPARE(shotOf(view).pixelColor(90, 90), QColor(Qt::blue));
    // Top-anchored draws only a snapshot, never the image.
    view.setCentered(true);
    QCOMPARE(shotOf(view).pixelColor(50, 50), QColor(Qt::black));
    // A 40-high snapshot stands along the top edge at its own height.
    view.setDisplayRep(filled({100, 40}, Qt::green));
    // Top-anchored, the 100 by 40 snapshot keeps its own height along the top edge, so y = 60
    // below it stays black.
    QCOMPARE(view.anchoredRect(), QRectF(0, 0, 100, 40));
    QImage shot = shotOf(view);
    QCOMPARE(shot.pixelColor(50, 5), QColor(Qt::green));
    QCOMPARE(shot.pixelColor(50, 60), QColor(Qt::black));
    // Scaled by the view's height over the parent's visible height (95 of 100).
    view.setGeometry(0, 0, 95, 95);
    view.setScaled(true);
    // The 0.95 × 40 product is worked in float and then widened, matching the view's arithmetic so
    // the exact QRectF comparison holds; the product is about 38.
    QCOMPARE(view.anchoredRect(), QRectF(0, 0, 95, double(float(0.95) * 40.0f)));
    // Filling the bounds again.
    view.setCentered(false);
    // With the snapshot stretched over the whole bounds, y = 80, well below its own 40-point
    // height, now shows green.
    QCOMPARE(shotOf(view).pixelColor(50, 80), QColor(Qt::green));
}

QTEST_MAIN(TestSnapshotView)
#include "tst_snapshotview.moc"
