/*
 * Draws a vertical scroll bar from pictures and tells Qt where its parts are. The knob and slot
 * pictures, the background colour and the minimum knob height live in one static record that every
 * scroller reads and that each construction reloads. partRect() is the single geometry source: the
 * painting code calls it through rectForPart(), and the constructor installs a part style whose
 * callback calls it with Qt's own slider option, so the rectangles Qt hit-tests and those drawn
 * agree. Painting fills the background, then draws the slot and, when something scrolls, the knob,
 * each through its layer cache.
 */
#include "MXScroller.h"

#include "MXScrollerPartStyle.h"

#include <QPainter>
#include <QStyleOptionSlider>

#include <cmath>

namespace {

// Shared by every image scroller for the life of the program.
struct Shared
{
    // Loaded by loadImages(); the slot alone can also be loaded lazily by slotImage().
    QImage knobTop;
    QImage knobFill;
    QImage knobBottom;
    QImage slot;
    QColor background;
    // Until the pictures load, the minimum is the margin alone.
    float minimumKnobHeight = MXScroller::kKnobMargin;
};

Shared &shared()
{
    // A function-local static, built on first use and kept for the program's life.
    static Shared values;
    return values;
}

QImage picture(const char *name)
{
    return QImage(QStringLiteral(":/images/%1.png").arg(QLatin1String(name)));
}

double proportionOf(const QStyleOptionSlider &option)
{
    const double range = double(option.maximum) - option.minimum;
    // Visible share of the content: minimum 0, maximum 900, page 100 gives 100 / 1000 = 0.1; a
    // range of zero or less gives 0.
    return range > 0 ? option.pageStep / (range + option.pageStep) : 0.0;
}

double positionOf(const QStyleOptionSlider &option)
{
    const double range = double(option.maximum) - option.minimum;
    // The same slider at position 450 gives 450 / 900 = 0.5.
    return range > 0 ? (option.sliderPosition - option.minimum) / range : 0.0;
}

MXScroller::Part partFor(QStyle::SubControl control)
{
    switch (control) {
    case QStyle::SC_ScrollBarGroove:
        return MXScroller::KnobSlot;
    case QStyle::SC_ScrollBarSlider:
        return MXScroller::Knob;
    case QStyle::SC_ScrollBarSubPage:
        return MXScroller::DecrementPage;
    case QStyle::SC_ScrollBarAddPage:
        return MXScroller::IncrementPage;
    case QStyle::SC_ScrollBarSubLine:
        return MXScroller::DecrementLine;
    case QStyle::SC_ScrollBarAddLine:
        return MXScroller::IncrementLine;
    default:
        return MXScroller::NoPart;
    }
}

} // namespace

void MXScroller::drawVerticalThreePart(QPainter &painter, const QRectF &rect, const QImage &top, const QImage &fill,
                                        const QImage &bottom, double opacity)
{
    // Any null picture or an empty rectangle draws nothing.
    if (rect.isEmpty() || top.isNull() || fill.isNull() || bottom.isNull())
        return;
    painter.save();
    painter.setOpacity(opacity);
    // Caps shrink to fit a short rectangle: 30 high with a 20-point top cap gives a top of 15 and
    // at most 15 for the bottom.
    const double topHeight = std::min(double(top.height()), rect.height() / 2);
    const double bottomHeight = std::min(double(bottom.height()), rect.height() - topHeight);
    const QRectF middle(rect.x(), rect.y() + topHeight, rect.width(), rect.height() - topHeight - bottomHeight);
    // The fill is tiled downward at its own height and clipped, so the last tile is cut at the
    // start of the bottom cap.
    if (middle.height() > 0) {
        painter.save();
        painter.setClipRect(middle);
        for (double y = middle.y(); y < middle.bottom(); y += fill.height())
            painter.drawImage(QRectF(rect.x(), y, rect.width(), fill.height()), fill);
        painter.restore();
    }
    // The top cap takes its picture's top rows and the bottom cap its picture's bottom rows, so a
    // shrunk cap keeps its outer edge.
    painter.drawImage(QRectF(rect.x(), rect.y(), rect.width(), topHeight), top,
                      QRectF(0, 0, top.width(), topHeight));
    painter.drawImage(QRectF(rect.x(), rect.bottom() - bottomHeight, rect.width(), bottomHeight), bottom,
                      QRectF(0, bottom.height() - bottomHeight, bottom.width(), bottomHeight));
    painter.restore();
}

MXScroller::MXScroller(QWidget *parent)
    : QScrollBar(Qt::Vertical, parent)
{
    // Runs before the style is made, because the style's minimum knob length comes from the loaded
    // picture heights.
    loadImages();
    auto *parts = new MXScrollerPartStyle(scrollerWidth(), int(std::ceil(minimumKnobHeight())),
                                          [](QStyle::SubControl control, const QStyleOptionSlider &option) {
                                              // Qt's first and last parts have no place here.
                                              const Part part = partFor(control);
                                              // Arrow and first or last parts map to no part and
                                              // get an empty rectangle.
                                              if (part == NoPart)
                                                  return QRect();
                                              return partRect(part, QRectF(option.rect), proportionOf(option),
                                                              positionOf(option), option.orientation == Qt::Vertical)
                                                  .toAlignedRect();
                                          });
    // As a QObject child the style is deleted with the scroller.
    parts->setParent(this);
    setStyle(parts);
}

void MXScroller::loadImages()
{
    Shared &values = shared();
    values.knobTop = picture("iKnobTop");
    values.knobFill = picture("iKnobFill");
    values.knobBottom = picture("iKnobBottom");
    values.slot = picture("iKnobSlot");
    // Three pictures 6, 1 and 6 points high give 6 + 1 + 6 + 10 = 23.
    values.minimumKnobHeight =
        float(values.knobTop.height() + values.knobFill.height() + values.knobBottom.height()) + kKnobMargin;
}

QImage MXScroller::slotImage()
{
    // Loads the slot picture on its own when no scroller has been built yet.
    if (shared().slot.isNull())
        shared().slot = picture("iKnobSlot");
    return shared().slot;
}

int MXScroller::scrollerWidth()
{
    return slotImage().width() + 1;
}

void MXScroller::setBackground(const QColor &color)
{
    shared().background = color;
}

void MXScroller::setBackground(const QWidget *view)
{
    // A null view leaves the colour as it was.
    if (view)
        shared().background = view->palette().color(view->backgroundRole());
}

QColor MXScroller::background()
{
    return shared().background;
}

float MXScroller::minimumKnobHeight()
{
    return shared().minimumKnobHeight;
}

QSize MXScroller::sizeHint() const
{
    return {scrollerWidth(), QScrollBar::sizeHint().height()};
}

double MXScroller::knobProportion() const
{
    // Reads the slider's minimum, maximum, page step and position as Qt reports them, the same
    // inputs the style callback gets.
    QStyleOptionSlider option;
    initStyleOption(&option);
    return proportionOf(option);
}

double MXScroller::position() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return positionOf(option);
}

QRectF MXScroller::rectForPart(Part part) const
{
    return partRect(part, QRectF(rect()), knobProportion(), position(), isVertical());
}

QRectF MXScroller::partRect(Part part, const QRectF &bounds, double proportion, double position, bool vertical)
{
    // The slot is the bounds moved to the origin, since part rectangles are in the scroller's own
    // coordinates.
    const QRectF slot(0, 0, bounds.width(), bounds.height());
    switch (part) {
    case NoPart:
        return bounds;
    case KnobSlot:
        return slot;
    case DecrementLine:
    case IncrementLine:
        // No arrows are drawn, so the line parts take no room.
        return {};
    default:
        break;
    }
    if (!vertical) {
        // Horizontal: width 200 with proportion 0.1 gives a knob 20 wide, never under 10; position
        // 0.5 puts it at round(0.5 × 180) = 90.
        const float kw = std::max(kMinimumKnobWidth, std::round(float(proportion * slot.width())));
        const float kx = float(slot.x()) + std::round(float(position * (slot.width() - kw)));
        const QRectF knob(kx, 0, kw, slot.height());
        if (part == Knob)
            return knob;
        // The pages run from two points in to the knob and from the knob to two points past the
        // far end.
        if (part == DecrementPage)
            return QRectF(2, 0, knob.x() - 2, knob.height());
        return QRectF(knob.right(), 0, slot.width() + 2 - knob.right(), knob.height());
    }
    // Vertical: height 400 with proportion 0.1 gives 40 (above a minimum of 23); position 0.5 puts
    // its top at round(0.5 × 360) = 180.
    const float kh = std::max(minimumKnobHeight(), std::round(float(proportion * slot.height())));
    const float ky = float(slot.y()) + std::round(float(position * (slot.height() - kh)));
    const QRectF knob(0, ky, slot.width(), kh);
    if (part == Knob)
        return knob;
    if (part == DecrementPage)
        return QRectF(0, 2, knob.width(), knob.y() - 2);
    // Ends two points below the slot.
    return QRectF(0, knob.bottom(), knob.width(), slot.height() - knob.height() - (knob.y() - 2));
}

// The slot and the knob are drawn once per size into pictures.
void MXScroller::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The background is filled first, so a scroller too short for a knob still shows the shared
    // colour.
    painter.fillRect(rect(), background());
    // With a minimum of 23, a scroller 24 high gives 23 and draws only the background.
    if (height() - 2 + 1 <= minimumKnobHeight())
        return;
    drawKnobSlot(painter);
    // A proportion of 0 means nothing scrolls, so only the slot is shown.
    if (knobProportion() > 0)
        drawKnob(painter);
}

void MXScroller::drawKnobSlot(QPainter &painter)
{
    const QRectF slot = rectForPart(KnobSlot);
    const QImage &picture = shared().slot;
    // The slot picture serves as top, fill and bottom alike, laid at kSlotOpacity into a layer
    // keyed by name, size and device pixel ratio.
    painter.drawImage(slot.topLeft(), m_slot.image(QStringLiteral("slot"), slot.size().toSize(), devicePixelRatioF(),
                                                   [&](QPainter &layer) {
                                                       drawVerticalThreePart(layer, QRectF(QPointF(), slot.size()), picture,
                                                                             picture, picture, kSlotOpacity);
                                                   }));
}

void MXScroller::drawKnob(QPainter &painter)
{
    // Horizontal scrollers get the slot but no knob.
    if (!isVertical())
        return;
    const Shared &values = shared();
    const QRectF knob = rectForPart(Knob);
    painter.drawImage(knob.topLeft(), m_knob.image(QStringLiteral("knob"), knob.size().toSize(), devicePixelRatioF(),
                                                   [&](QPainter &layer) {
                                                       drawVerticalThreePart(layer, QRectF(QPointF(), knob.size()),
                                                                             values.knobTop, values.knobFill,
                                                                             values.knobBottom, kKnobOpacity);
                                                   }));
}
