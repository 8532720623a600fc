/*
 * Lays out and draws a dark tab bar and its tab cells. The rectangle methods place the close
 * button, icon, progress indicator, count badge and title from each cell's frame and flags, and
 * width() adds up the same parts to size a tab. drawTabBar fills and darkens the bar, draws its
 * top and bottom lines, then passes each cell outside the overflow menu to drawTabCell.
 * drawTabCell draws an outline or a divider, then an optional focus ring, then the interior. The
 * images and bold font are loaded once in the constructor; everything else is recomputed from the
 * cell on each call.
 */
#include "MXCustomTabStyle.h"

#include "controls/MXFocusRing.h"
#include "platform/MXShadow.h"
#include "timelines/MXTab.h"
#include "window/MXTabBarControl.h"

#include <QFontMetricsF>
#include <QIcon>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <cmath>
#include <numbers>

namespace {

// Top offsets inside the cell frame. When the cell is selected, the close button, indicator and
// title move up one point, but the icon moves down one point.
constexpr qreal kCloseTop = 6.0;
constexpr qreal kCloseTopSelected = 5.0;
constexpr qreal kIconTop = 5.5;
constexpr qreal kIconTopSelected = 6.5;
// Measured from the cell's right edge: with kIndicatorSide 16 this leaves 27 - 16 = 11 points to
// the indicator's right, the same as kInset on the left.
constexpr qreal kIndicatorInset = 27.0;
constexpr qreal kIndicatorTop = 5.0;
constexpr qreal kIndicatorTopSelected = 4.0;
constexpr qreal kBadgeTop = 6.0;
constexpr qreal kBadgeRadius = 7.0;
constexpr qreal kTitleTop = 6.0;
constexpr qreal kTitleTopSelected = 5.0;
constexpr qreal kGap = 4.0;
constexpr qreal kSideSpace = 6.0;
constexpr qreal kInteriorInset = 5.0;
// Grey level for the bar's top and bottom lines and for the dividers between unselected tabs.
constexpr qreal kDarkGrey = 1.0 / 3.0;

// kLineShadow is drawn under the bar's top line and the selected outline; kCountShadow is drawn
// under the count pill.
const MXShadow kLineShadow(QColor::fromRgbF(0, 0, 0, 0.65f), 4.0, QPointF(0, -1));
const MXShadow kCountShadow(QColor::fromRgbF(1, 1, 1, 0.7f), 0.5, QPointF(0, -1));

// Same level on all three channels, so white(1.0) is white, white(0.85) a light grey and
// white(kDarkGrey) a dark grey.
QColor white(qreal level, qreal alpha = 1.0)
{
    return QColor::fromRgbF(float(level), float(level), float(level), float(alpha));
}

// Renders the resource SVG at its first reported size, or at 14x14 when the icon reports no sizes.
QImage image(const QString &name)
{
    const QString path = QStringLiteral(":/images/tabbar/%1.svg").arg(name);
    const QIcon icon(path);
    const QSize size = icon.availableSizes().value(0, QSize(14, 14));
    return icon.pixmap(size).toImage();
}

// Angle in degrees as QPainterPath::arcTo expects it. For centre (0,0) and point (0,-5), atan2(5,
// 0) gives 90, the point straight above on screen.
qreal pointAngle(const QPointF &centre, const QPointF &point)
{
    // Qt counts angles counter-clockwise on screen, with y growing downward.
    return std::atan2(-(point.y() - centre.y()), point.x() - centre.x()) * 180.0 / std::numbers::pi;
}

// The platform's arc "from the current point via a corner towards a point":
// a straight line up to where a circle of the radius touches both legs of the
// corner, then the short arc along that circle.
void arcVia(QPainterPath &path, const QPointF &corner, const QPointF &towards, qreal radius)
{
    const QPointF from = path.currentPosition();
    const QLineF in(corner, from);
    const QLineF out(corner, towards);
    // A zero-length leg has no direction, so the corner is drawn sharp.
    if (in.length() <= 0 || out.length() <= 0) {
        path.lineTo(corner);
        return;
    }
    const QPointF u1 = (from - corner) / in.length();
    const QPointF u2 = (towards - corner) / out.length();
    // Rounding can push the dot product of two unit vectors just past ±1, where acos returns NaN.
    const qreal cosine = std::clamp(QPointF::dotProduct(u1, u2), -1.0, 1.0);
    const qreal theta = std::acos(cosine);
    // Straight-through or doubled-back legs have no circle touching both, so the corner stays
    // sharp.
    if (theta < 1e-6 || std::abs(theta - std::numbers::pi) < 1e-6) {
        path.lineTo(corner);
        return;
    }
    // Distance from the corner to each tangent point. For a right angle (theta 90°) and radius 3,
    // reach = 3 / tan 45° = 3, and the centre lies 3 / sin 45° ≈ 4.24 along the bisector.
    const qreal reach = radius / std::tan(theta / 2);
    const QPointF t1 = corner + u1 * reach;
    const QPointF t2 = corner + u2 * reach;
    // Sum of the two unit legs points into the corner's middle; it cannot be zero here, because
    // theta below pi was checked above.
    QPointF bisector = u1 + u2;
    bisector /= std::hypot(bisector.x(), bisector.y());
    const QPointF centre = corner + bisector * (radius / std::sin(theta / 2));
    path.lineTo(t1);
    const qreal start = pointAngle(centre, t1);
    qreal sweep = pointAngle(centre, t2) - start;
    // Wrapping into [-180, 180] makes arcTo take the short way round, whichever side of 0° the two
    // angles fall on.
    while (sweep > 180)
        sweep -= 360;
    while (sweep < -180)
        sweep += 360;
    path.arcTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), start, sweep);
}

// The area a line of this width covers, so a shadow can be cast by the shape of a stroke.
QPainterPath strokeOf(const QPainterPath &line, qreal width)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    return stroker.createStroke(line);
}

} // namespace

// All six images load once here; later calls only copy them out.
MXCustomTabStyle::MXCustomTabStyle()
    : m_close(image(QStringLiteral("TabClose_Front")))
    , m_closePressed(image(QStringLiteral("TabClose_Front_Pressed")))
    , m_closeRollover(image(QStringLiteral("TabClose_Front_Rollover")))
    , m_addTab(image(QStringLiteral("TabNewMetal")))
    , m_addTabPressed(image(QStringLiteral("TabNewMetalPressed")))
    , m_addTabRollover(image(QStringLiteral("TabNewMetalRollover")))
{
    m_boldFont.setPixelSize(kTextPixelSize);
    m_boldFont.setBold(true);
}

// ---- Geometry ----

qreal MXCustomTabStyle::closeWidth() const
{
    // Device-independent width, so a high-resolution close image does not widen the tabs.
    return m_close.deviceIndependentSize().width();
}

QRectF MXCustomTabStyle::closeButtonRectForTabCell(const MXTabBarCell &cell) const
{
    if (!cell.hasCloseButton)
        return {};
    // The close button sits kInset from the frame's left edge at its natural image size.
    const QRectF f = cell.frame;
    return QRectF(QPointF(f.x() + kInset, f.y() + (cell.isSelected() ? kCloseTopSelected : kCloseTop)),
                  m_close.deviceIndependentSize());
}

QRectF MXCustomTabStyle::iconRectForTabCell(const MXTabBarCell &cell) const
{
    if (!cell.hasIcon)
        return {};
    const QRectF f = cell.frame;
    // The icon follows the close button and a kGap when the button is shown; otherwise it takes
    // the close button's place.
    qreal x = f.x() + kInset;
    if (cell.closeButtonShows())
        x += kGap + closeWidth();
    return QRectF(x, f.y() + (cell.isSelected() ? kIconTopSelected : kIconTop), kIconSide, kIconSide);
}

QRectF MXCustomTabStyle::indicatorRectForTabCell(const MXTabBarCell &cell) const
{
    if (!cell.isProcessing)
        return {};
    const QRectF f = cell.frame;
    return QRectF(f.x() + f.width() - kIndicatorInset, f.y() + (cell.isSelected() ? kIndicatorTopSelected : kIndicatorTop),
                  kIndicatorSide, kIndicatorSide);
}

qreal MXCustomTabStyle::badgeWidth(const MXTabBarCell &cell) const
{
    // Badges are at least 20 wide. A count text 9 wide gives max(20, 17) = 20; one 30 wide gives
    // 38.
    return std::max(kBadgeMinimumWidth, attributedObjectCountValueForTabCell(cell).size.width() + kBadgePadding);
}

QRectF MXCustomTabStyle::objectCounterRectForTabCell(const MXTabBarCell &cell) const
{
    if (cell.count == 0)
        return {};
    const QRectF f = cell.frame;
    const qreal b = badgeWidth(cell);
    // Right-aligned kInset from the frame's right edge, moved a further 20 left when the indicator
    // occupies that corner.
    qreal x = f.x() + f.width() - kInset - b;
    if (cell.isProcessing)
        x -= kIndicatorSpace;
    return QRectF(x, f.y() + kBadgeTop, b, kBadgeHeight);
}

qreal MXCustomTabStyle::width(const MXTabBarCell &cell, qreal titleWidth) const
{
    // A cell with only an icon at the minimum title width gives 6 + 6 + (14 + 4 + 30) = 60. ceil
    // keeps tab widths on whole pixels.
    const qreal side = cell.closeButtonShows() ? kGap + closeWidth() + kSideSpace : kSideSpace;
    qreal inner = (cell.hasIcon ? kIconSide + kGap : 0.0) + titleWidth;
    if (cell.count > 0)
        inner += kGap + badgeWidth(cell);
    if (cell.isProcessing)
        inner += kIndicatorSpace;
    return std::ceil(kSideSpace + side + inner);
}

qreal MXCustomTabStyle::desiredWidthOfTabCell(const MXTabBarCell &cell) const
{
    return width(cell, attributedStringValueForTabCell(cell).size.width());
}

qreal MXCustomTabStyle::minimumWidthOfTabCell(const MXTabBarCell &cell) const
{
    return width(cell, kMinimumTitleWidth);
}

// ---- Texts ----

MXCustomTabStyle::StyledText MXCustomTabStyle::attributedObjectCountValueForTabCell(const MXTabBarCell &cell) const
{
    StyledText text;
    // The reader's own digit grouping: 1,234 or 1.234.
    text.text = QLocale().toString(cell.count);
    text.font = m_boldFont;
    // Negative absolute spacing pulls the count's digits slightly closer together.
    text.font.setLetterSpacing(QFont::AbsoluteSpacing, kCountKerning);
    text.color = white(0.85);
    const QFontMetricsF metrics(text.font);
    // badgeWidth uses this size to size the pill, and drawBadge uses it to centre the digits
    // inside it.
    text.size = QSizeF(metrics.horizontalAdvance(text.text), metrics.height());
    return text;
}

MXCustomTabStyle::StyledText MXCustomTabStyle::attributedStringValueForTabCell(const MXTabBarCell &cell) const
{
    StyledText text;
    text.text = cell.stringValue;
    text.font = m_boldFont;
    text.color = QColor::fromRgbF(0, 0, 0, 0.8f);
    // The shadow is more opaque on selected or highlighted tabs. A title always has a valid shadow
    // colour; the count text does not.
    text.shadowColor = white(1.0, cell.isSelected() || cell.highlighted ? 0.8 : 0.5);
    const QFontMetricsF metrics(text.font);
    text.size = QSizeF(metrics.horizontalAdvance(text.text), metrics.height());
    return text;
}

// ---- Drawing ----

void MXCustomTabStyle::drawTabBar(QPainter &painter, const MXTabBarControl &control, const QRectF &rect) const
{
    const qreal x = rect.x();
    const qreal y = rect.y();
    const qreal w = rect.width();
    const qreal h = rect.height();
    painter.save();
    // Fill the window colour first; SourceAtop then puts the 15% black only where that fill
    // already covers.
    painter.fillRect(rect, control.palette().window());
    // Darkens the window's background.
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    painter.fillRect(rect, QColor::fromRgbF(0, 0, 0, 0.15f));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

    QPainterPath top;
    // The half-point offset centres the 1-point line on one pixel row.
    top.moveTo(x, y + 0.5);
    top.lineTo(x + w, y + 0.5);
    // The shadow goes down before the line so the line stays on top of it.
    kLineShadow.drawUnder(painter, strokeOf(top, 1.0));
    painter.setPen(QPen(white(kDarkGrey), 1.0));
    painter.drawPath(top);
    painter.drawLine(QPointF(x, y + h - 0.5), QPointF(x + w, y + h - 0.5));
    // Restore before the cells so the bar's pen and composition mode do not carry over into cell
    // drawing.
    painter.restore();

    for (const MXTabBarCell &cell : control.cells()) {
        // Cells moved into the overflow menu are not drawn in the bar.
        if (!cell.isInOverflowMenu)
            drawTabCell(painter, cell, control.palette());
    }
}

void MXCustomTabStyle::drawTabCell(QPainter &painter, const MXTabBarCell &cell, const QPalette &palette) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Either outline or divider goes first; the focus ring then lies over it, and the interior
    // goes last so content stays on top.
    if (cell.isSelected())
        drawSelectedOutline(painter, cell, palette);
    else
        drawDivider(painter, cell);
    if (cell.showsFocusRing)
        drawFocusRing(painter, cell, palette);
    drawInterior(painter, cell);
    painter.restore();
}

// The selected tab's outline, closed along the top, in the highlight colour.
void MXCustomTabStyle::drawFocusRing(QPainter &painter, const MXTabBarCell &cell, const QPalette &palette) const
{
    QPainterPath ring = selectedOutline(cell);
    // A separate subpath across the top, half the ring width below the frame, closes the ring
    // along the top edge of the selected outline.
    const qreal top = cell.frame.y() + MXFocusRing::kWidth / 2.0;
    ring.moveTo(cell.frame.x() + kInteriorInset, top);
    ring.lineTo(cell.frame.right() - kInteriorInset, top);
    MXFocusRing::draw(painter, ring, palette);
}

QPainterPath MXCustomTabStyle::selectedOutline(const MXTabBarCell &cell)
{
    const qreal x = cell.frame.x();
    const qreal w = cell.frame.width();
    // For a frame at y 0 and height 22: y is 0.5, h is 19.5, and the bottom edge runs at y + h - 1
    // = 19.
    const qreal y = cell.frame.y() + 0.5;
    const qreal h = cell.frame.height() - 2.5;
    QPainterPath path;
    path.moveTo(x, y);
    // The path starts at the frame's top-left and flares into a leg 5 points in. It runs down to a
    // bottom with two rounded corners, then up and out to the top-right, each corner using
    // kCornerRadius 3.
    arcVia(path, QPointF(x + 5, y), QPointF(x + 5, y + 5), kCornerRadius);
    path.lineTo(x + 5, y + h - 6);
    arcVia(path, QPointF(x + 5, y + h - 1), QPointF(x + 10, y + h - 1), kCornerRadius);
    path.lineTo(x + w - 10, y + h - 1);
    arcVia(path, QPointF(x + w - 5, y + h - 1), QPointF(x + w - 5, y + h - 6), kCornerRadius);
    path.lineTo(x + w - 5, y + 5);
    arcVia(path, QPointF(x + w - 5, y), QPointF(x + w, y), kCornerRadius);
    return path;
}

void MXCustomTabStyle::drawSelectedOutline(QPainter &painter, const MXTabBarCell &cell, const QPalette &palette) const
{
    const qreal x = cell.frame.x();
    const qreal w = cell.frame.width();
    const qreal y = cell.frame.y() + 0.5;
    QPainterPath path = selectedOutline(cell);

    // The shadow takes the shape of a 1-point stroke of the outline, drawn before the stroke
    // itself.
    kLineShadow.drawUnder(painter, strokeOf(path, 1.0));
    painter.setPen(QPen(white(0.2, 0.95), 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);

    // Inside its outline the tab shows the plain window background.
    path.lineTo(x + w, y - 1);
    path.lineTo(x, y - 1);
    path.closeSubpath();
    painter.save();
    painter.setClipPath(path);
    painter.fillRect(cell.frame, palette.window());
    painter.restore();
}

void MXCustomTabStyle::drawDivider(QPainter &painter, const MXTabBarCell &cell) const
{
    const QRectF f = cell.frame;
    // A highlighted, unselected tab gets a 10% black wash, kept by SourceAtop to pixels already
    // painted.
    if (cell.highlighted) {
        painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        painter.fillRect(QRectF(f.x() + 1.5, f.y() + 0.5, f.width() - 1, f.height()), QColor::fromRgbF(0, 0, 0, 0.1f));
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    QPainterPath line;
    // The divider runs along the top and down the right edge; the right-edge segment is omitted
    // when the right neighbour is selected.
    line.moveTo(f.x() + 0.5, f.y() + 0.5);
    line.lineTo(f.x() + f.width() + 0.5, f.y() + 0.5);
    if (!cell.rightNeighbourSelected)
        line.lineTo(f.x() + f.width() + 0.5, f.y() + 0.5 + f.height());
    // Antialiasing is off so the half-point-offset line lands on single pixels. It is turned back
    // on afterwards because drawTabCell enabled it for the interior.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(white(kDarkGrey), 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(line);
    painter.setRenderHint(QPainter::Antialiasing);
}

QImage MXCustomTabStyle::closeImageForTabCell(const MXTabBarCell &cell) const
{
    // Pressed takes precedence over hover.
    if (cell.closeButtonPressed)
        return m_closePressed;
    if (cell.closeButtonOver)
        return m_closeRollover;
    return m_close;
}

QRectF MXCustomTabStyle::drawnCloseButtonRect(const MXTabBarCell &cell) const
{
    if (!cell.closeButtonShows())
        return {};
    // Working on an inset copy of the cell places the drawn button 5 + 11 = 16 points from the
    // frame's left edge.
    MXTabBarCell inset = cell;
    inset.frame = cell.frame.adjusted(kInteriorInset, 0, -kInteriorInset, 0);
    return closeButtonRectForTabCell(inset);
}

QRectF MXCustomTabStyle::titleRectForTabCell(const MXTabBarCell &cell) const
{
    const QRectF f = cell.frame;
    // The title starts after the close button and the icon, each followed by its gap.
    qreal p = f.x() + kInset;
    if (cell.closeButtonShows())
        p += kGap + closeWidth();
    if (cell.hasIcon)
        p += kGap + kIconSide;
    const qreal available = f.width() - 2 * kInteriorInset;
    // For a frame at x 0 and width 100 with no close button or icon: p = 11 and available = 90, so
    // width = 90 - (11 - 5) - 4 = 80.
    qreal width = available - (p - (f.x() + kInteriorInset)) - kGap;
    if (cell.isProcessing)
        width -= kIndicatorSpace;
    if (cell.count > 0)
        width -= kGap + objectCounterRectForTabCell(cell).width();
    // The title takes the full frame height and is drawn top-aligned from the title offset.
    return QRectF(p, f.y() + (cell.isSelected() ? kTitleTopSelected : kTitleTop), width, f.height());
}

void MXCustomTabStyle::drawInterior(QPainter &painter, const MXTabBarCell &cell) const
{
    if (cell.closeButtonShows()) {
        const QRectF close = drawnCloseButtonRect(cell);
        // The image is drawn at its natural size from the drawn rectangle's corner.
        painter.drawImage(close.topLeft(), closeImageForTabCell(cell));
    }
    // Smoothing and antialiasing are off so the 14-point icon is painted into its rectangle
    // without blurring.
    if (cell.hasIcon && cell.representedObject) {
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.setRenderHint(QPainter::Antialiasing, false);
        cell.representedObject->icon().paint(&painter, iconRectForTabCell(cell).toRect());
        painter.restore();
    }
    if (cell.count > 0)
        drawBadge(painter, cell);
    // The title is centred horizontally and elided by drawText when it is too wide.
    const StyledText title = attributedStringValueForTabCell(cell);
    drawText(painter, title, titleRectForTabCell(cell), Qt::AlignHCenter | Qt::AlignTop);
}

void MXCustomTabStyle::drawBadge(QPainter &painter, const MXTabBarCell &cell) const
{
    const QRectF badge = objectCounterRectForTabCell(cell);
    const qreal bx = badge.x();
    const qreal bw = badge.width();
    const qreal bh = badge.height();
    // A selected tab's badge rises one point, like its close button and title.
    const qreal my = cell.isSelected() ? badge.y() - 1 : badge.y();
    QPainterPath pill;
    // With kBadgeHeight 14 and radius 7, each end arc is a full semicircle. Each arc sweeps -180
    // degrees: the right one runs from top to bottom, the left one from bottom back to top.
    pill.moveTo(bx + kBadgeRadius, my);
    pill.lineTo(bx + bw - kBadgeRadius, my);
    pill.arcTo(QRectF(bx + bw - 2 * kBadgeRadius, my, 2 * kBadgeRadius, 2 * kBadgeRadius), 90, -180);
    pill.lineTo(bx + kBadgeRadius, my + bh);
    pill.arcTo(QRectF(bx, my, 2 * kBadgeRadius, 2 * kBadgeRadius), 270, -180);
    pill.closeSubpath();
    kCountShadow.drawUnder(painter, pill);
    painter.fillPath(pill, white(0.23, 0.7));

    const StyledText count = attributedObjectCountValueForTabCell(cell);
    // The digits are centred in the pill, then nudged a quarter point right and half a point down.
    const QRectF place(bx + (bw - count.size.width()) / 2 + 0.25, my + (bh - count.size.height()) / 2 + 0.5,
                       count.size.width(), count.size.height());
    drawText(painter, count, place, Qt::AlignLeft | Qt::AlignTop);
}

void MXCustomTabStyle::drawText(QPainter &painter, const StyledText &text, const QRectF &rect, Qt::Alignment alignment)
{
    // A rectangle squeezed to zero or negative width, as for the title of a very narrow tab, draws
    // nothing.
    if (rect.width() <= 0)
        return;
    painter.save();
    painter.setFont(text.font);
    // The extra half point keeps a text that overruns its width by a fraction from being elided.
    const QString shown = QFontMetricsF(text.font).elidedText(text.text, Qt::ElideRight, rect.width() + 0.5);
    // The shadow copy is drawn one point lower first, so the text covers all of it except the
    // bottom edge.
    if (text.shadowColor.isValid()) {
        painter.setPen(text.shadowColor);
        painter.drawText(rect.translated(0, 1), int(alignment) | Qt::TextSingleLine, shown);
    }
    painter.setPen(text.color);
    painter.drawText(rect, int(alignment) | Qt::TextSingleLine, shown);
    painter.restore();
}
