// The shared row numbers, the bubble outline and the three bubble slices,
// with the numbers a theme of border 2 and avatar 48 gives in both looks.
#include "core/MXTheme.h"
#include "platform/MXAttributedText.h"
#include "timelines/MXBubbleGeometry.h"
#include "timelines/MXListMetrics.h"
#include "timelines/MXSharedListController.h"
#include "timelines/MXThreePartImage.h"

#include <QGuiApplication>
#include <QPainterPath>
#include <QTest>

#include <limits>

namespace {

QVariantMap colorGroup(const char *rgb, double alpha = 1.0)
{
    return {{QStringLiteral("rgb"), QString::fromLatin1(rgb)}, {QStringLiteral("alpha"), alpha}};
}

// A theme of the given border, avatar and corner sizes over the built-in one.
MXTheme theme(double border, int avatar, int rounding, bool shadow, bool gradients)
{
    QVariantMap overlay{
        {QStringLiteral("image"), QVariantMap{{QStringLiteral("size"), avatar}, {QStringLiteral("rounding"), 4}}},
        {QStringLiteral("border"), QVariantMap{{QStringLiteral("rgb"), QStringLiteral("0,0,0")},
                                               {QStringLiteral("width"), border},
                                               {QStringLiteral("rounding"), rounding}}},
        {QStringLiteral("background"), QVariantMap{{QStringLiteral("table"), colorGroup("1,1,1")},
                                                   {QStringLiteral("row"), colorGroup("1,1,1")}}},
    };
    if (shadow)
        overlay.insert(QStringLiteral("shadow"),
                       QVariantMap{{QStringLiteral("rgb"), QStringLiteral("0,0,0")}, {QStringLiteral("blur"), 3.0}});
    if (gradients) {
        const QVariantMap part{{QStringLiteral("start"), colorGroup("1,0,0")}, {QStringLiteral("end"), colorGroup("1,0,0")}};
        overlay.insert(QStringLiteral("gradients"),
                       QVariantMap{{QStringLiteral("rowGradient"), QVariantMap{{QStringLiteral("partOne"), part},
                                                                                {QStringLiteral("partTwo"), part},
                                                                                {QStringLiteral("angle"), 90}}}});
    }
    return MXTheme(overlay);
}

// How many pixels of the image are pure red (the rim gradient colour).
int redPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.red() > 200 && c.green() < 60 && c.blue() < 60 ? 1 : 0;
        }
    }
    return count;
}

} // namespace

class TestListMetrics : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void layoutNumbers_data();
    void layoutNumbers();
    void widths_data();
    void widths();
    void slices_data();
    void slices();
    void slicesOfAbsurdThemesStayInRange_data();
    void slicesOfAbsurdThemesStayInRange();
    void templateOutline();
    void tailOutline();
    void rimBandsHugTheEdges();
    void slicesAreCutFromTheTemplate();
    void rimBandsAndShadowFollowTheTheme_data();
    void rimBandsAndShadowFollowTheTheme();
    void tooNarrowGivesNoImage();
    void setupWithoutWindowMakesNoImages();
};

void TestListMetrics::layoutNumbers_data()
{
    QTest::addColumn<qint64>("mode");
    QTest::addColumn<float>("bottom");
    QTest::addColumn<float>("avatarX");
    QTest::addColumn<float>("textX");
    QTest::addColumn<float>("widthModifier");
    QTest::addColumn<float>("heightModifier");
    QTest::newRow("avatar inside") << qint64(0) << 10.0f << 11.0f << 62.0f << 23.0f << 41.0f;
    QTest::newRow("avatar beside") << qint64(1) << 10.0f << 6.0f << 79.0f << 36.0f << 41.0f;
    QTest::newRow("unknown look is inside") << qint64(7) << 10.0f << 11.0f << 62.0f << 23.0f << 41.0f;
}

void TestListMetrics::layoutNumbers()
{
    QFETCH(qint64, mode);
    const MXListMetrics m = MXListMetrics::compute(2.0f, 48, mode);
    QTEST(m.viewBottomMargin, "bottom");
    QTEST(m.viewAvaXOrigin, "avatarX");
    QTEST(m.viewTextXOrigin, "textX");
    QTEST(m.viewTextWidthModifier, "widthModifier");
    QTEST(m.viewTextHeightModifier, "heightModifier");
    QTEST(m.viewFinalHeightModifier, "heightModifier");
}

void TestListMetrics::widths_data()
{
    QTest::addColumn<qint64>("mode");
    QTest::addColumn<float>("row");
    QTest::addColumn<float>("differential");
    QTest::addColumn<float>("sizing");
    QTest::addColumn<float>("commentSizing");
    QTest::newRow("avatar inside") << qint64(0) << 583.0f << 76.0f << 477.0f << 447.0f;
    QTest::newRow("avatar beside") << qint64(1) << 583.0f << 89.0f << 464.0f << 434.0f;
}

void TestListMetrics::widths()
{
    QFETCH(qint64, mode);
    const MXListMetrics::Widths w = MXListMetrics::compute(2.0f, 48, mode).widths(600.0, 48);
    QTEST(w.currentWidth, "row");
    QTEST(w.viewDifferential, "differential");
    QTEST(w.sizingWidth, "sizing");
    QTEST(w.commentSizingWidth, "commentSizing");
}

void TestListMetrics::slices_data()
{
    QTest::addColumn<qint64>("mode");
    QTest::addColumn<double>("tail");
    QTest::addColumn<double>("step");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("centerOffset");
    QTest::addColumn<int>("end");
    QTest::newRow("avatar beside") << qint64(1) << 69.0 << 13.8 << 27 << 52 << 49;
    QTest::newRow("avatar inside") << qint64(0) << 0.0 << 0.0 << 27 << 52 << 24;
}

void TestListMetrics::slices()
{
    QFETCH(qint64, mode);
    const MXListMetrics::Slices s = MXListMetrics::slices(2.0f, 48, 8, mode);
    QTEST(s.tailWidth, "tail");
    QFETCH(double, step);
    QVERIFY(qAbs(s.tailStep - step) < 1e-9);
    QTEST(s.startHeight, "start");
    QTEST(s.centerOffset, "centerOffset");
    QCOMPARE(s.centerHeight, 5);
    QTEST(s.endHeight, "end");
}

void TestListMetrics::slicesOfAbsurdThemesStayInRange_data()
{
    QTest::addColumn<float>("border");
    QTest::addColumn<int>("rounding");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("centerOffset");
    QTest::addColumn<int>("end");
    constexpr int most = std::numeric_limits<int>::max();
    constexpr int least = std::numeric_limits<int>::min();
    // A theme file may give any number; the slices hold to the int range.
    QTest::newRow("border 1.18e20") << 1.18e20f << 5 << most << most << most;
    QTest::newRow("border -3e38") << -3e38f << 0 << least << least << least;
    QTest::newRow("rounding at the int limit") << 2.0f << most << 27 << 52 << most;
}

void TestListMetrics::slicesOfAbsurdThemesStayInRange()
{
    QFETCH(float, border);
    QFETCH(int, rounding);
    const MXListMetrics::Slices s = MXListMetrics::slices(border, 48, rounding, 0);
    QTEST(s.startHeight, "start");
    QTEST(s.centerOffset, "centerOffset");
    QTEST(s.endHeight, "end");
}

// The template of a 600-wide tab area without a tail: the rectangle
// (4, 4, 576, 142) with radius 8, y-up; in the 150-high image that is
// (4, 4) to (580, 146) as well, the rectangle being centred vertically.
void TestListMetrics::templateOutline()
{
    MXBubbleGeometry::Input input;
    input.width = 583.0;
    input.height = 149.0;
    input.borderWidth = 2.0f;
    input.cornerRadius = 8;
    input.leftInset = 3.0;
    input.rightInset = 2.0;
    input.shadow = true;
    const MXBubbleGeometry::Edges e = MXBubbleGeometry::edges(input);
    QCOMPARE(e.left, 4.0);
    QCOMPARE(e.right, 580.0);
    QCOMPARE(e.bottom, 4.0);
    QCOMPARE(e.height, 142.0);
    QCOMPARE(e.top, 146.0);
    const QPainterPath outline = MXBubbleGeometry::paths(input).main;
    QCOMPARE(outline.boundingRect(), QRectF(4.0, 4.0, 576.0, 142.0));
    // Converted into the 150-high image the rectangle keeps its place.
    QCOMPARE(MXBubbleGeometry::toWidget(150.0).map(outline).boundingRect(), QRectF(4.0, 4.0, 576.0, 142.0));
    // The corners are rounded: a corner point lies outside.
    QVERIFY(!outline.contains(QPointF(4.5, 4.5)));
    QVERIFY(outline.contains(QPointF(12.0, 12.0)));
}

// With the speech tail: the point stands t to the left of the bubble's left
// edge, its upper end at h - r above the frame's bottom edge.
void TestListMetrics::tailOutline()
{
    MXBubbleGeometry::Input input;
    input.width = 583.0;
    input.height = 149.0;
    input.borderWidth = 2.0f;
    input.cornerRadius = 8;
    input.tailWidth = 69.0;
    input.tailStep = 13.8;
    input.leftInset = 3.0;
    input.rightInset = 2.0;
    input.shadow = true;
    const QPainterPath outline = MXBubbleGeometry::paths(input).main;
    const double left = 1.0 + 3.0 + 69.0;   // hb + Lx + X
    QCOMPARE(outline.elementAt(0).x, left);
    QCOMPARE(outline.elementAt(0).y, 142.0 - 8.0);
    QCOMPARE(QPointF(outline.elementAt(1)), QPointF(left - 13.8, 142.0 - 8.0 - 13.8));
    QCOMPARE(QPointF(outline.elementAt(2)), QPointF(left, 142.0 - 8.0 - 27.6));
    QCOMPARE(outline.boundingRect().left(), left - 13.8);
    QCOMPARE(outline.boundingRect().right(), 580.0);
}

// The top band runs e = b + 2 under the top edge, inset by hb, and flares
// down the sides by r; the bottom band mirrors it.
void TestListMetrics::rimBandsHugTheEdges()
{
    MXBubbleGeometry::Input input;
    input.width = 200.0;
    input.height = 100.0;
    input.borderWidth = 2.0f;
    input.cornerRadius = 6;
    input.leftInset = 3.0;
    input.rightInset = 2.0;
    const MXBubbleGeometry::Paths paths = MXBubbleGeometry::paths(input);
    const MXBubbleGeometry::Edges e = MXBubbleGeometry::edges(input);
    const QRectF top = paths.top.boundingRect();
    QCOMPARE(top.left(), e.left + 1.0);
    QCOMPARE(top.right(), e.right - 1.0);
    QCOMPARE(top.bottom(), e.top - 1.0);               // y-up: the band's upper edge
    QCOMPARE(top.top(), e.top - 1.0 - 4.0 - 6.0);       // e + r below it
    const QRectF bottom = paths.bottom.boundingRect();
    QCOMPARE(bottom.top(), e.bottom + 1.0);
    QCOMPARE(bottom.bottom(), e.bottom + 1.0 + 4.0 + 6.0);
}

void TestListMetrics::slicesAreCutFromTheTemplate()
{
    const MXTheme t = theme(2.0, 48, 8, true, true);
    const MXThreePartImage tailed = MXThreePartImage::render(t, 583.0, 1, 1.0);
    QCOMPARE(tailed.templateImage().size(), QSize(583, 150));
    QCOMPARE(tailed.startCap().size(), QSize(583, 27));
    QCOMPARE(tailed.centerFill().size(), QSize(583, 5));
    QCOMPARE(tailed.endCap().size(), QSize(583, 49));
    // The bottom slice is the template's lowest rows, the top slice its top.
    QCOMPARE(tailed.startCap(), tailed.templateImage().copy(0, 123, 583, 27));
    QCOMPARE(tailed.endCap(), tailed.templateImage().copy(0, 0, 583, 49));
    // The middle strip begins 52 above the template's bottom.
    QCOMPARE(tailed.centerFill(), tailed.templateImage().copy(0, 150 - 52 - 5, 583, 5));
    const MXThreePartImage plain = MXThreePartImage::render(t, 583.0, 0, 1.0);
    QCOMPARE(plain.endCap().size(), QSize(583, 24));
}

void TestListMetrics::rimBandsAndShadowFollowTheTheme_data()
{
    QTest::addColumn<bool>("shadow");
    QTest::addColumn<bool>("gradients");
    QTest::newRow("neither") << false << false;
    QTest::newRow("gradients") << false << true;
    QTest::newRow("shadow") << true << false;
}

void TestListMetrics::rimBandsAndShadowFollowTheTheme()
{
    QFETCH(bool, shadow);
    QFETCH(bool, gradients);
    const MXThreePartImage image = MXThreePartImage::render(theme(2.0, 48, 8, shadow, gradients), 300.0, 0, 1.0);
    const QImage picture = image.templateImage();
    QCOMPARE(redPixels(picture) > 100, gradients);
    // Below the outline's bottom edge (y-up 4 - hb = 3) only a shadow paints.
    const QColor under = picture.pixelColor(150, 148);
    QCOMPARE(under.alpha() > 0, shadow);
}

void TestListMetrics::tooNarrowGivesNoImage()
{
    QVERIFY(MXThreePartImage::render(theme(2.0, 48, 8, false, false), 0.5, 0, 1.0).isNull());
}

// The hub makes the metrics before any window exists: the widths read a tab
// area of 0 and no slices are made.
void TestListMetrics::setupWithoutWindowMakesNoImages()
{
    MXSharedListController shared;
    shared.doInitialSetup();
    shared.createNewThreePartImage();
    QVERIFY(shared.threePartImage().isNull());
    QCOMPARE(shared.currentWidth(), -17.0f);
    QCOMPARE(shared.heightForAttributedString(MXAttributedText()), 30.0f);
}

QTEST_MAIN(TestListMetrics)
#include "tst_listmetrics.moc"
