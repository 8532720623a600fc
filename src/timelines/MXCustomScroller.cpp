/*
 * Draws a themed vertical scroll bar and gives Qt the geometry of its parts. parts() lays out the
 * slot, arrow lines, knob and page areas from the bounds, the knob proportion and position, and
 * the arrow arrangement. The style installed in the constructor answers Qt's sub-control queries
 * with that same function, so hit areas and drawing agree. paintEvent() composites three cached
 * pictures (slot, knob and arrows), keyed by text built from every colour they use. colors()
 * gathers those colours from the current timeline and scroller themes. The mouse handlers record
 * the pressed part, which gives the arrows their pressed look.
 */
#include "MXCustomScroller.h"

#include "MXScroller.h"
#include "MXScrollerPartStyle.h"
#include "MXTabHost.h"
#include "controls/MXResizeInformer.h"
#include "core/MXMurmex.h"
#include "core/MXScrollerTheme.h"
#include "core/MXSharedMurmex.h"
#include "core/MXTheme.h"
#include "platform/MXGradient.h"
#include "platform/MXUserDefaults.h"

#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionSlider>

#include <optional>

namespace {

// Settings key read once in the constructor; an empty value counts as kDoubleMax.
const QString kArrowPositionKey = QStringLiteral("AppleScrollBarVariant");
const QString kDoubleMax = QStringLiteral("DoubleMax");
constexpr double kCapTop = 15.0;
constexpr double kCapSide = 10.0;
constexpr double kNotchReach = 10.0;
constexpr double kGlyphHalfWidth = 3.5;
constexpr double kGlyphHalfHeight = 3.0;
constexpr double kPressedLight = 0.1;

// The slot picture, shared by every themed scroller; each new one loads it
// again.
QImage &sharedSlot()
{
    static QImage slot;
    return slot;
}

QColor withAlpha(QColor color, double alpha)
{
    // Replaces the colour's alpha outright rather than scaling it.
    color.setAlphaF(float(alpha));
    return color;
}

// An arc as this scroller's terms give it: angles in degrees in its y-down
// coordinates (90 points down), run through increasing angles from the first
// to the second.
void flippedArc(QPainterPath &path, const QPointF &centre, double radius, double from, double to, bool start)
{
    // The sweep is brought into (0, 360]: from 180 to 0 gives -180, which is raised to 180; equal
    // angles give a full circle.
    double sweep = to - from;
    while (sweep <= 0)
        sweep += 360;
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // Qt's angles run counter-clockwise with y up, so negating both the start and the sweep turns
    // this y-down, clockwise-by-increasing-angle system into Qt's. With start false, arcTo joins
    // the current point to the arc's start with a straight line.
    if (start)
        path.arcMoveTo(box, -from);
    path.arcTo(box, -from, -sweep);
}

double proportionOf(const QStyleOptionSlider &option)
{
    // The visible share is pageStep over range plus pageStep: minimum 0, maximum 300 and pageStep
    // 100 give 100 / 400 = 0.25. No range gives 0, which paintEvent treats as nothing to scroll.
    const double range = double(option.maximum) - option.minimum;
    return range > 0 ? option.pageStep / (range + option.pageStep) : 0.0;
}

double positionOf(const QStyleOptionSlider &option)
{
    // 0 at minimum and 1 at maximum: sliderPosition 150 in 0..300 gives 0.5. No range gives 0.
    const double range = double(option.maximum) - option.minimum;
    return range > 0 ? (option.sliderPosition - option.minimum) / range : 0.0;
}

} // namespace

// Everything one paint needs from both themes, gathered fresh by colors() for each paint.
struct MXCustomScroller::Colors
{
    QColor background;
    QColor border;
    QColor arrow;
    std::optional<QGradientStops> fill;
    double angle = MXScrollerTheme::kDefaultAngle;
    double alpha = 1.0;

    // Everything the pictures are drawn from, as text.
    QString key() const
    {
        // Joins every value that changes a picture, so a theme switch changes the text and the
        // caches draw again. Themes with equal values share pictures.
        QString text = QStringLiteral("%1 %2 %3 %4 %5").arg(background.rgba()).arg(border.rgba()).arg(arrow.rgba())
                           .arg(angle).arg(alpha);
        if (fill) {
            for (const QGradientStop &stop : *fill)
                text += QStringLiteral(" %1:%2").arg(stop.first).arg(stop.second.rgba());
        }
        return text;
    }
};

MXCustomScroller::MXCustomScroller(QWidget *parent)
    : QScrollBar(Qt::Vertical, parent)
    , m_topShadow(QColor::fromRgbF(0, 0, 0, 0.8f), 1.5, QPointF(0, -4))
    , m_botShadow(QColor::fromRgbF(0, 0, 0, 0.8f), 1.5, QPointF(0, 2))
    , m_knobShadow(QColor::fromRgbF(0, 0, 0, 0.4f), 1.0, QPointF(0, 0))
{
    sharedSlot() = QImage(QStringLiteral(":/images/iKnobSlot.png"));
    const QString position = MXUserDefaults::standard()->stringForKey(kArrowPositionKey);
    // An empty setting falls back to the arrangement with both arrows together.
    m_arrowPosition = position.isEmpty() ? kDoubleMax : position;
    // Captured by value, so the style keeps the arrangement read at construction. Each query
    // reruns parts() with the option Qt passes, using the same proportion and position helpers as
    // painting.
    const bool together = arrowsTogether();
    auto *style = new MXScrollerPartStyle(
        kWidth, kMinimumKnobHeight, [together](QStyle::SubControl control, const QStyleOptionSlider &option) {
            const Parts all = parts(QRectF(option.rect), proportionOf(option), positionOf(option), together);
            switch (control) {
            case QStyle::SC_ScrollBarGroove:
                // toAlignedRect rounds outward to the smallest integer rect that covers the float
                // one.
                return all.slot.toAlignedRect();
            case QStyle::SC_ScrollBarSlider:
                return all.knob.toAlignedRect();
            case QStyle::SC_ScrollBarSubPage:
                return all.decrementPage.toAlignedRect();
            case QStyle::SC_ScrollBarAddPage:
                return all.incrementPage.toAlignedRect();
            case QStyle::SC_ScrollBarSubLine:
                return all.decrementLine.toAlignedRect();
            case QStyle::SC_ScrollBarAddLine:
                return all.incrementLine.toAlignedRect();
            // Any other sub-control gets an empty rect.
            default:
                return QRect();
            }
        });
    // Parented to the scroller so it is deleted along with it; setStyle does not take ownership of
    // the style.
    style->setParent(this);
    setStyle(style);
}

bool MXCustomScroller::arrowsTogether() const
{
    return m_arrowPosition == kDoubleMax;
}

// ---- Geometry ----

MXCustomScroller::UsableParts MXCustomScroller::usableParts(double length)
{
    // Two 16-point arrows plus half the 15-point width make 39.5; adding the 20-point knob makes
    // 59.5. So a length of 60 gives All, 45 gives ArrowsOnly and 30 gives None.
    const double arrows = 2.0 * kArrowHeight + kWidth / 2.0;
    if (arrows + kMinimumKnobHeight <= length)
        return UsableParts::All;
    if (arrows <= length)
        return UsableParts::ArrowsOnly;
    return UsableParts::None;
}

MXCustomScroller::Parts MXCustomScroller::parts(const QRectF &bounds, double proportion, double position,
                                                bool arrowsTogether)
{
    Parts parts;
    const double w = bounds.width();
    const double h = bounds.height();
    parts.usable = usableParts(h);
    // Too short even for the arrows: the whole bounds are slot, and every other part stays an
    // empty rect.
    if (parts.usable == UsableParts::None) {
        parts.slot = QRectF(0, 0, w, h);
        return parts;
    }
    if (arrowsTogether) {
        // The slot takes the top, and the two arrow lines stack below it. For h 200, the slot
        // spans 0..168, decrement 168..184 and increment 184..200.
        parts.slot = QRectF(0, 0, w, h - 2 * kArrowHeight);
        parts.decrementLine = QRectF(0, h - 2 * kArrowHeight, w, kArrowHeight);
        parts.incrementLine = QRectF(0, h - kArrowHeight, w, kArrowHeight);
    } else {
        // One arrow line at each end with the slot between them; for h 200 the slot spans 16..184.
        parts.slot = QRectF(0, kArrowHeight, w, h - 2 * kArrowHeight);
        parts.decrementLine = QRectF(0, 0, w, kArrowHeight);
        parts.incrementLine = QRectF(0, h - kArrowHeight, w, kArrowHeight);
    }
    // With only the arrows fitting, or nothing to scroll, the knob and pages stay empty.
    if (parts.usable != UsableParts::All || proportion <= 0)
        return parts;
    const QRectF &slot = parts.slot;
    // The knob is the proportion of the slot, rounded and never below the minimum: a 168-point
    // slot at 0.25 gives 42.
    const double knobHeight = std::max(double(kMinimumKnobHeight), std::round(proportion * slot.height()));
    // The knob travels over the slot height less its own height. At position 0.5 with slot 168 and
    // knob 42, its top sits at round(0.5 * 126) = 63.
    const double knobY = slot.y() + std::round(position * (slot.height() - knobHeight));
    parts.knob = QRectF(0, knobY, w, knobHeight);
    // The pages are the slot above and below the knob; in that example they are 63 and 168 - 105 =
    // 63 high.
    parts.decrementPage = QRectF(0, slot.y(), w, knobY - slot.y());
    parts.incrementPage = QRectF(0, parts.knob.bottom(), w, slot.bottom() - parts.knob.bottom());
    return parts;
}

double MXCustomScroller::knobProportion() const
{
    QStyleOptionSlider option;
    // Fills the option from the scroll bar's current range, page step and slider position.
    initStyleOption(&option);
    return proportionOf(option);
}

MXCustomScroller::Parts MXCustomScroller::currentParts() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    // Uses the same function as the style's query, so the painted parts match Qt's hit areas up to
    // rounding.
    return parts(QRectF(rect()), proportionOf(option), positionOf(option), arrowsTogether());
}

QPainterPath MXCustomScroller::topCapPath(const QRectF &r)
{
    QPainterPath path;
    // The region between the square top edge and a half circle that bulges upward over its centre.
    // It fills the corners above the slot's rounded top end. With width 15, the centre sits 15
    // down with radius 7.5, so the arc peaks 7.5 below the top.
    flippedArc(path, QPointF(r.width() / 2, r.y() + kCapTop), r.width() / 2, 180, 0, true);
    path.lineTo(r.x() + r.width(), r.y() + kCapSide);
    path.lineTo(r.x() + r.width(), r.y());
    path.lineTo(r.x(), r.y());
    path.lineTo(r.x(), r.y() + kCapSide);
    path.closeSubpath();
    return path;
}

QPainterPath MXCustomScroller::knobPath(const QRectF &k)
{
    // The radius is nearly half the width, set 0.2 in from each side. For a 15-wide knob the
    // radius is 7.3 and the centres are 12.6 in from each end, so the pill's ends sit 5.3 inside
    // the knob rect.
    const double radius = (k.width() - 0.4) / 2;
    const double cx = k.x() + 0.2 + radius;
    const double upper = k.y() + (k.width() - 2.4);
    const double lower = k.y() + k.height() - (k.width() - 2.4);
    QPainterPath path;
    // The upper half circle runs over the top (180 to 0 through 270) and the lower one under the
    // bottom (0 to 180 through 90). arcTo joins them along the right side, and closeSubpath draws
    // the left side.
    flippedArc(path, QPointF(cx, upper), radius, 180, 0, true);
    flippedArc(path, QPointF(cx, lower), radius, 0, 180, false);
    path.closeSubpath();
    return path;
}

QPainterPath MXCustomScroller::decrementButtonPath(const QRectF &a, bool together)
{
    QPainterPath path;
    if (together) {
        // Reaches 10 points up, its upper edge a notch that takes the slot's end.
        flippedArc(path, QPointF(a.width() / 2, a.y() - kNotchReach), a.width() / 2 + 0.5, 0, 180, true);
        path.lineTo(a.x(), a.y() + a.height() - kNotchReach);
        path.lineTo(a.x(), a.y() + a.height());
        path.lineTo(a.x() + a.width(), a.y() + a.height());
        path.lineTo(a.x() + a.width(), a.y() + a.height() - kNotchReach);
    } else {
        // Placed from a.height() alone, which matches because the apart decrement line starts at y
        // 0. The centre lies 4.5 below the button with radius 7.5, so the notch rises 3 into its
        // bottom.
        flippedArc(path, QPointF(a.width() / 2, a.height() + a.width() / 2 - 3), a.width() / 2, 180, 0, true);
        path.lineTo(a.x() + a.width(), a.y() + a.height());
        path.lineTo(a.x() + a.width(), a.y());
        path.lineTo(a.x(), a.y());
        path.lineTo(a.x(), a.y() + a.height());
    }
    path.closeSubpath();
    return path;
}

QPainterPath MXCustomScroller::incrementButtonPath(const QRectF &a, bool together)
{
    QPainterPath path;
    if (together) {
        // A plain rectangle: the together increment button has no notch, since the decrement
        // button above it takes the slot's end.
        path.moveTo(a.x(), a.y());
        path.lineTo(a.x(), a.y() + a.height());
        path.lineTo(a.x() + a.width(), a.y() + a.height());
        path.lineTo(a.x() + a.width(), a.y());
    } else {
        // The half circle hangs below a centre 5.5 above the line and reaches 2 into it, notching
        // the button's top for the slot's rounded end.
        flippedArc(path, QPointF(a.width() / 2, a.y() - a.width() / 2 + 2), a.width() / 2, 0, 180, true);
        path.lineTo(a.x(), a.y());
        path.lineTo(a.x(), a.y() + a.height());
        path.lineTo(a.x() + a.width(), a.y() + a.height());
        path.lineTo(a.x() + a.width(), a.y());
    }
    path.closeSubpath();
    return path;
}

QPainterPath MXCustomScroller::arrowGlyph(const QRectF &a, bool up)
{
    // A triangle 7 wide and 6 high, centred in the line; up puts the tip above the middle. x is
    // measured from 0, as every part here starts at x 0.
    const double m = a.y() + a.height() / 2;
    const double c = a.width() / 2;
    const double tip = up ? m - kGlyphHalfHeight : m + kGlyphHalfHeight;
    const double base = up ? m + kGlyphHalfHeight : m - kGlyphHalfHeight;
    QPainterPath glyph;
    glyph.moveTo(c, tip);
    glyph.lineTo(c + kGlyphHalfWidth, base);
    glyph.lineTo(c - kGlyphHalfWidth, base);
    glyph.closeSubpath();
    return glyph;
}

// ---- Pressing ----

// Qt keeps the pressed part to itself; the arrows need it to look pressed.
void MXCustomScroller::mousePressEvent(QMouseEvent *event)
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    // Only a left press records a part. The hit test uses the installed style, so it finds the
    // part Qt itself will act on.
    m_pressedPart = event->button() == Qt::LeftButton
        ? style()->hitTestComplexControl(QStyle::CC_ScrollBar, &option, event->position().toPoint(), this)
        : QStyle::SC_None;
    // The base handler runs after the part is recorded, so Qt's own tracking starts as usual;
    // update() shows the pressed look.
    QScrollBar::mousePressEvent(event);
    update();
}

void MXCustomScroller::mouseReleaseEvent(QMouseEvent *event)
{
    // Any release clears the pressed look.
    m_pressedPart = QStyle::SC_None;
    QScrollBar::mouseReleaseEvent(event);
    update();
}

// ---- Drawing ----

MXCustomScroller::Colors MXCustomScroller::colors() const
{
    Colors colors;
    MXMurmex *hub = murmex();
    // Without a hub or a scroller theme, the built-in scroller theme is used. Without a timeline
    // theme, the background is the palette's base colour.
    const std::shared_ptr<MXTheme> theme = hub ? hub->currentTheme() : nullptr;
    std::shared_ptr<MXScrollerTheme> scroller = hub ? hub->currentScrollTheme() : nullptr;
    if (!scroller)
        scroller = MXScrollerTheme::builtIn();
    colors.background = theme ? theme->tableBGColor() : palette().color(QPalette::Base);
    if (scroller) {
        colors.border = scroller->borderColor();
        colors.arrow = scroller->arrowColor();
        if (scroller->fillGradient())
            colors.fill = scroller->fillGradient()->stops;
        colors.angle = scroller->angle();
        colors.alpha = scroller->alpha();
    }
    return colors;
}

bool MXCustomScroller::windowIsResizing() const
{
    MXTabHost *host = MXTabHost::current();
    // True only when a tab host exists and reports a live resize for this widget.
    return host && host->isLiveResizing(this);
}

// The slot with its cap, the knob and the arrow buttons are each drawn once
// into a picture and drawn again only when their size, the themes or the
// pressed arrow change: a scroll moves a picture of the knob.
void MXCustomScroller::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const Colors theme = colors();
    const Parts all = currentParts();
    const QRectF bounds(rect());
    // The arrangement goes into the key because it decides whether the slot gets its cap.
    const QString key = theme.key() + (arrowsTogether() ? QStringLiteral(" together") : QStringLiteral(" apart"));
    // The background and slot form one widget-sized picture that does not depend on the scroll
    // position.
    painter.drawImage(QPointF(0, 0), m_under.image(key, size(), devicePixelRatioF(), [&](QPainter &under) {
        drawKnobSlotInRect(under, bounds, theme);
    }));
    // Proportion 0 means nothing to scroll: neither the knob nor the arrows are drawn.
    if (knobProportion() > 0) {
        // A live resize redraws the list cheaply: no knob meanwhile.
        if (!all.knob.isEmpty() && !windowIsResizing()) {
            // The knob picture leaves kKnobMargin on every side for the shadow. The knob is drawn
            // 4 in, and the picture is placed 4 up and left of the knob. So only the knob's size
            // enters the picture, and a scroll only moves it.
            const QRectF knob(kKnobMargin, kKnobMargin, all.knob.width(), all.knob.height());
            const QSize knobSize = all.knob.size().toSize() + QSize(2 * kKnobMargin, 2 * kKnobMargin);
            painter.drawImage(all.knob.topLeft() - QPointF(kKnobMargin, kKnobMargin),
                              m_knob.image(key, knobSize, devicePixelRatioF(), [&](QPainter &pill) { drawKnob(pill, knob, theme); }));
        }
        if (all.usable != UsableParts::None) {
            // Adds the pressed part and the increment line's y, which moves when the height
            // changes.
            const QString arrows = key + QStringLiteral(" %1 %2").arg(int(m_pressedPart)).arg(all.incrementLine.y());
            painter.drawImage(QPointF(0, 0), m_arrows.image(arrows, size(), devicePixelRatioF(), [&](QPainter &buttons) {
                drawIncrementArrow(buttons, all.incrementLine, m_pressedPart == QStyle::SC_ScrollBarAddLine, theme);
                drawDecrementArrow(buttons, all.decrementLine, m_pressedPart == QStyle::SC_ScrollBarSubLine, theme);
            }));
        }
    }
    // A 1-point line along the left edge of the lowest kBottomLine points, drawn on every paint
    // outside the pictures.
    painter.setPen(QPen(theme.border, 1.0));
    painter.drawLine(QPointF(0, bounds.bottom() - kBottomLine), QPointF(0, bounds.bottom()));
}

void MXCustomScroller::drawKnobSlotInRect(QPainter &painter, const QRectF &r, const Colors &theme) const
{
    painter.fillRect(r, theme.background);
    const QImage &slot = sharedSlot();
    // Laid out with proportion 0, so the slot rect ignores scrolling. The one slot image serves as
    // all three parts.
    MXScroller::drawVerticalThreePart(painter, parts(r, 0, 0, arrowsTogether()).slot, slot, slot, slot, theme.alpha);
    if (!arrowsTogether())
        return;
    // The cap rounds and shades the slot's top end.
    const QPainterPath cap = topCapPath(r);
    painter.save();
    m_topShadow.drawUnder(painter, cap);
    // A faint tint of the border colour, then the theme gradient if there is one, at the negated
    // angle used for every fill here.
    painter.fillPath(cap, withAlpha(theme.border, 0.1));
    if (theme.fill)
        MXGradient::fillPath(painter, cap, *theme.fill, -theme.angle);
    painter.restore();
    painter.strokePath(cap, QPen(theme.border, 1.0));
}

void MXCustomScroller::drawKnob(QPainter &painter, const QRectF &knob, const Colors &theme) const
{
    const QPainterPath pill = knobPath(knob);
    // A thin stroke lies under the shadow and gradient; the 60%-alpha stroke goes on top of them.
    painter.strokePath(pill, QPen(theme.border, 0.25));
    painter.save();
    m_knobShadow.drawUnder(painter, pill);
    if (theme.fill)
        MXGradient::fillPath(painter, pill, *theme.fill, -theme.angle);
    painter.strokePath(pill, QPen(withAlpha(theme.border, 0.6), 1.0));
    painter.restore();
}

void MXCustomScroller::drawDecrementArrow(QPainter &painter, const QRectF &a, bool pressed, const Colors &theme) const
{
    const bool together = arrowsTogether();
    const QPainterPath button = decrementButtonPath(a, together);
    // Only the together layout gives the button a shadowed, tinted and bordered body. Apart
    // buttons get just the gradient and the glyph.
    if (together) {
        painter.save();
        m_botShadow.drawUnder(painter, button);
        painter.fillPath(button, withAlpha(theme.border, 0.3));
        painter.restore();
        painter.strokePath(button, QPen(theme.border, 1.0));
    }
    if (theme.fill)
        MXGradient::fillPath(painter, button, *theme.fill, -theme.angle);
    // The white press highlight shows only in the together layout.
    if (together && pressed)
        painter.fillPath(button, QColor::fromRgbF(1, 1, 1, kPressedLight));
    painter.fillPath(arrowGlyph(a, true), theme.arrow);
    if (together) {
        painter.setPen(QPen(theme.border, 1.0));
        // Drawn half a point below the button, on the seam between the decrement and increment
        // buttons.
        painter.drawLine(QPointF(0, a.y() + a.height() + 0.5), QPointF(a.width(), a.y() + a.height() + 0.5));
    }
}

void MXCustomScroller::drawIncrementArrow(QPainter &painter, const QRectF &a, bool pressed, const Colors &theme) const
{
    const bool together = arrowsTogether();
    const QPainterPath button = incrementButtonPath(a, together);
    if (together) {
        // The same body as the decrement button, without the shadow.
        painter.fillPath(button, withAlpha(theme.border, 0.3));
        painter.strokePath(button, QPen(theme.border, 1.0));
    }
    if (theme.fill)
        MXGradient::fillPath(painter, button, *theme.fill, -theme.angle);
    if (together && pressed)
        painter.fillPath(button, QColor::fromRgbF(1, 1, 1, kPressedLight));
    painter.fillPath(arrowGlyph(a, false), theme.arrow);
}
