// The capsule search field: its height, its outline for both bezels, the
// fill and the outline as drawn, the buttons moved one point up, the menu
// behind the magnifier, the cancel button, and the selection look while it
// is edited in the front window.
#include "controls/MXSearchFieldCell.h"
#include "support/TestShots.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Paints the widget offscreen onto a magenta-filled premultiplied ARGB image, so any pixel the
// widget leaves unpainted keeps a colour the checks below would never take for grey or white.
QImage picture(QWidget &widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::magenta);
    widget.render(&image);
    return image;
}

} // namespace

class TestSearchField : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fieldIsTwoPointsTallerThanAPlainOne();
    void outlineFollowsTheBezel_data();
    void outlineFollowsTheBezel();
    void fillAndOutlineAsDrawn_data();
    void fillAndOutlineAsDrawn();
    void magnifierOpensTheMenuAndCancelClears();
    void selectionLookWhileEditedInTheFrontWindow();
};

void TestSearchField::fieldIsTwoPointsTallerThanAPlainOne()
{
    MXSearchFieldCell field;
    // The plain height is the font's line height plus 6, but never under 22; for example a
    // 15-pixel line gives max(22, 21) = 22, so the search field must be 24.
    const int plain = std::max(22, field.fontMetrics().height() + 6);
    QCOMPARE(field.height(), plain + 2);
    // Equal minimum and maximum pin the height, which is why the resize to 40 below leaves it at
    // plain + 2.
    QCOMPARE(field.minimumHeight(), field.maximumHeight());
    field.show();
    field.resize(300, 40);
    QCOMPARE(field.height(), plain + 2);
    QCOMPARE(field.font().pointSize(), 11);
    QCOMPARE(field.palette().color(QPalette::Text), QColor::fromRgbF(1.0f / 3, 1.0f / 3, 1.0f / 3));
}

void TestSearchField::outlineFollowsTheBezel_data()
{
    QTest::addColumn<int>("bezel");
    QTest::addColumn<double>("radius");
    // A negative radius marks the capsule case: the test then uses half the drawing rect's height
    // as the corner radius.
    QTest::newRow("rounded: a capsule") << int(MXSearchFieldCell::RoundedBezel) << -1.0;
    QTest::newRow("other: 3-point corners") << int(MXSearchFieldCell::SquareBezel) << 3.0;
}

void TestSearchField::outlineFollowsTheBezel()
{
    QFETCH(int, bezel);
    QFETCH(double, radius);
    MXSearchFieldCell field;
    field.setBezelStyle(MXSearchFieldCell::BezelStyle(bezel));
    const QRectF bounds(0, 0, 200, 24);
    const QRectF d = field.drawingRect(bounds);
    // Both bezels inset the 200 by 24 bounds by half a point at the sides, 1.25 at the top and 1.5
    // at the bottom (1.25 + 21.25 = 22.5, and 24 − 22.5 = 1.5).
    QCOMPARE(d, QRectF(0.5, 1.25, 199, 21.25));
    const QPainterPath path = field.outlinePath(bounds);
    QCOMPARE(path.boundingRect(), d);
    const double r = radius < 0 ? d.height() / 2 : radius;
    // Just inside the corner's curve, and just outside it.
    const QPointF corner = d.topLeft();
    // A corner arc of radius r reaches its 45-degree point r(1 − √0.5) in from both edges; for the
    // capsule r = 21.25 / 2 ≈ 10.6, so the inset is about 3.1. Probing 0.6 on either side shows
    // the corner is rounded at that radius and not square.
    const double inset = r * (1 - std::sqrt(0.5));
    QVERIFY(path.contains(corner + QPointF(inset + 0.6, inset + 0.6)));
    QVERIFY(!path.contains(corner + QPointF(inset - 0.6, inset - 0.6)));
    QVERIFY(path.contains(QPointF(d.center().x(), d.top() + 0.3)));
}

void TestSearchField::fillAndOutlineAsDrawn_data()
{
    QTest::addColumn<bool>("bezeled");
    QTest::addColumn<bool>("bordered");
    QTest::addColumn<bool>("outline");
    QTest::newRow("bezeled") << true << false << true;
    QTest::newRow("bordered") << false << true << true;
    QTest::newRow("neither") << false << false << false;
}

void TestSearchField::fillAndOutlineAsDrawn()
{
    QFETCH(bool, bezeled);
    QFETCH(bool, bordered);
    QFETCH(bool, outline);
    MXSearchFieldCell field;
    field.setBezeled(bezeled);
    field.setBordered(bordered);
    // Per the three rows, the outline is drawn when the field is bezeled or bordered, and not when
    // it is neither.
    QCOMPARE(field.drawsOutline(), outline);
    field.resize(200, field.height());
    const QImage image = picture(field);
    const int x = 100;
    // Grey at the top, white below the middle.
    const QColor top = image.pixelColor(x, 4);
    const QColor lower = image.pixelColor(x, field.height() - 5);
    QVERIFY2(top.lightness() < lower.lightness(), qPrintable(top.name() + " " + lower.name()));
    QCOMPARE(lower, QColor(Qt::white));
    // The outline on the top edge is dark; without one the fill reaches it.
    const QColor edge = image.pixelColor(x, 1);
    if (outline)
        QVERIFY2(edge.lightness() < 150, qPrintable(edge.name()));
    else
        QVERIFY2(edge.lightness() > 180, qPrintable(edge.name()));
    if (bezeled)
        TestShots::save(image, QStringLiteral("searchfield"));
}

void TestSearchField::magnifierOpensTheMenuAndCancelClears()
{
    MXSearchFieldCell field;
    field.resize(200, field.height());
    const QRect bounds = field.rect();
    const QRect search = field.searchButtonRectForBounds(bounds);
    const QRect cancel = field.cancelButtonRectForBounds(bounds);
    // Both buttons are centred one point above the centre of the bounds.
    QCOMPARE(search.center().y(), bounds.center().y() - 1);
    QCOMPARE(cancel.center().y(), bounds.center().y() - 1);
    QCOMPARE(cancel.right(), bounds.right() - MXSearchFieldCell::kButtonMargin);
    // The text keeps clear of both buttons.
    QVERIFY(field.textMargins().left() > search.right() - bounds.left());
    QVERIFY(field.textMargins().right() > bounds.right() - cancel.left());

    QMenu menu;
    menu.addAction(QStringLiteral("Trends"));
    field.setSearchMenu(&menu);
    field.show();
    QSignalSpy shown(&menu, &QMenu::aboutToShow);
    // The magnifier's rect is taken again from the shown field's rect before the click.
    QTest::mouseClick(&field, Qt::LeftButton, {}, field.searchButtonRectForBounds(field.rect()).center());
    QCOMPARE(shown.size(), 1);
    menu.hide();

    field.setText(QStringLiteral("cats"));
    QSignalSpy searched(&field, &MXSearchFieldCell::searchRequested);
    // Clicking cancel while there is text must empty the field without emitting searchRequested.
    QTest::mouseClick(&field, Qt::LeftButton, {}, cancel.center());
    QVERIFY(field.text().isEmpty());
    QVERIFY(searched.isEmpty());
}

void TestSearchField::selectionLookWhileEditedInTheFrontWindow()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *field = new MXSearchFieldCell(&window);
    auto *other = new QLineEdit(&window);
    layout->addWidget(field);
    layout->addWidget(other);
    window.show();
    window.activateWindow();
    // The field's look depends on an active window, so the test waits for activation before moving
    // focus.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    // Focus goes to the other edit first, so this records the field's HighlightedText colour while
    // it is not being edited.
    const QColor plain = field->palette().color(QPalette::HighlightedText);
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    // While edited, selected text is black on the application's usual highlight colour.
    QCOMPARE(field->palette().color(QPalette::HighlightedText), QColor(Qt::black));
    QCOMPARE(field->palette().color(QPalette::Highlight), QApplication::palette().color(QPalette::Highlight));
    other->setFocus();
    QTRY_VERIFY(!field->hasFocus());
    QCOMPARE(field->palette().color(QPalette::HighlightedText), plain);
    // The unfocused colour must differ from black; otherwise the black check above would prove no
    // change.
    QVERIFY(plain != QColor(Qt::black));
}

QTEST_MAIN(TestSearchField)
#include "tst_searchfield.moc"
