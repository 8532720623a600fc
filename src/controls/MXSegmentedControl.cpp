/*
 * Draws a row of labelled segments in one rounded capsule and turns clicks and keys into the
 * activated signal. Three indices drive it. m_selected is the chosen segment, drawn highlighted.
 * m_pressed is set between a mouse press and its release, and is drawn darker. m_cursor is where
 * the keyboard is; the focus ring and the accessible description read it. Every change to m_cursor
 * goes through placeKeyboard, which also repaints, and press moves the cursor, records the choice
 * unless momentary, and emits. Geometry is computed on demand from label widths: segmentRect,
 * segmentAt, sizeHint and paintEvent all build on segmentWidth.
 */
#include "MXSegmentedControl.h"

#include "MXFocusRing.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// kHeight is the fixed height sizeHint reports; kPadding is the room on each side of a label in
// segmentWidth.
constexpr int kHeight = 22;
constexpr int kPadding = 10;
constexpr double kRadius = 5.0;
constexpr double kDisabledOpacity = 0.35;

} // namespace

MXSegmentedControl::MXSegmentedControl(const QStringList &labels, bool momentary, QWidget *parent)
    : QWidget(parent)
    , m_labels(labels)
    , m_enabled(labels.size(), true)
    , m_momentary(momentary)
{
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab; a click does not take the keyboard from the field
    // the user is typing in.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Every segment starts enabled, so the keyboard starts on segment 0, or on -1 when there are
    // no labels.
    placeKeyboard(enabledFrom(0, 1));
}

void MXSegmentedControl::setSelectedSegment(int segment)
{
    // Anything out of range, -1 included, clears the choice; the keyboard then stays where it was.
    m_selected = segment >= 0 && segment < segmentCount() ? segment : -1;
    if (m_selected >= 0)
        placeKeyboard(m_selected);
    update();
}

void MXSegmentedControl::setSegmentNames(const QStringList &names)
{
    m_names = names;
    // Re-applied so the accessible description picks up the new name at once.
    placeKeyboard(m_cursor);
}

bool MXSegmentedControl::showsFocusRing() const
{
    // A cursor of -1 means no segment is enabled, so no ring is drawn even with focus.
    return hasFocus() && m_cursor >= 0;
}

void MXSegmentedControl::placeKeyboard(int segment)
{
    m_cursor = segment;
    // A screen reader says where the keyboard is.
    setAccessibleDescription(m_names.value(segment, m_labels.value(segment)));
    update();
}

bool MXSegmentedControl::isSegmentEnabled(int segment) const
{
    // value() with a false default makes -1 and out-of-range indices read as disabled, so callers
    // need no range check of their own.
    return m_enabled.value(segment, false);
}

void MXSegmentedControl::setSegmentEnabled(int segment, bool enabled)
{
    if (segment < 0 || segment >= segmentCount())
        return;
    m_enabled[segment] = enabled;
    // The search starts on the segment itself, forward first and then back. With four segments and
    // the cursor on 3 as 3 is switched off, the forward search finds nothing and the backward one
    // gives 2; with none enabled the cursor becomes -1.
    if (!enabled && segment == m_cursor) {
        // The keyboard goes on to the next segment that can be pressed.
        const int after = enabledFrom(segment, 1);
        placeKeyboard(after >= 0 ? after : enabledFrom(segment, -1));
    } else if (enabled && m_cursor < 0) {
        // When no segment was reachable, the one just enabled takes the keyboard.
        placeKeyboard(segment);
    }
    update();
}

int MXSegmentedControl::enabledFrom(int segment, int step) const
{
    // The start is included, and a start out of range returns -1 at once: Left from segment 0 asks
    // for enabledFrom(-1, -1), gets -1, and moveKeyboardTo ignores it.
    for (int i = segment; i >= 0 && i < segmentCount(); i += step) {
        if (isSegmentEnabled(i))
            return i;
    }
    return -1;
}

int MXSegmentedControl::segmentWidth(int segment) const
{
    return fontMetrics().horizontalAdvance(m_labels.value(segment)) + 2 * kPadding;
}

QSize MXSegmentedControl::sizeHint() const
{
    // One pixel more than the summed widths: labels 30 and 40 wide with padding 10 give 1 + 50 +
    // 60 = 111.
    int width = 1;
    for (int i = 0; i < segmentCount(); ++i)
        width += segmentWidth(i);
    return {width, kHeight};
}

QRect MXSegmentedControl::segmentRect(int segment) const
{
    // Segments sit left to right with no gaps, so x is the sum of all earlier widths.
    int x = 0;
    for (int i = 0; i < segment; ++i)
        x += segmentWidth(i);
    return QRect(x, 0, segmentWidth(segment), height());
}

int MXSegmentedControl::segmentAt(const QPoint &point) const
{
    // The extra pixel from sizeHint lies past the last rect, so a point there gives -1.
    for (int i = 0; i < segmentCount(); ++i) {
        if (segmentRect(i).contains(point))
            return i;
    }
    return -1;
}

void MXSegmentedControl::mousePressEvent(QMouseEvent *event)
{
    const int segment = segmentAt(event->position().toPoint());
    // A disabled segment or none under the point gives -1: no pressed shading, and the release
    // does nothing.
    m_pressed = isSegmentEnabled(segment) ? segment : -1;
    update();
}

void MXSegmentedControl::mouseReleaseEvent(QMouseEvent *event)
{
    // Cleared first, so every release ends the press even when it returns early.
    const int pressed = std::exchange(m_pressed, -1);
    update();
    // The release must land on the same segment as the press; dragging off cancels.
    if (pressed < 0 || segmentAt(event->position().toPoint()) != pressed)
        return;
    press(pressed);
}

void MXSegmentedControl::press(int segment)
{
    placeKeyboard(segment);
    // A momentary control never changes m_selected here.
    if (!m_momentary)
        m_selected = segment;
    Q_EMIT activated(segment);
}

void MXSegmentedControl::keyPressEvent(QKeyEvent *event)
{
    // Any modifier other than the keypad one passes the key on, so Shift or Ctrl with an arrow is
    // left to other handlers.
    if (event->modifiers() & ~Qt::KeypadModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left:
        // With the cursor at -1, Left searches from -2 and finds nothing, while Right searches
        // from 0.
        moveKeyboardTo(enabledFrom(m_cursor - 1, -1));
        break;
    case Qt::Key_Right:
        moveKeyboardTo(enabledFrom(m_cursor + 1, 1));
        break;
    case Qt::Key_Home:
        moveKeyboardTo(enabledFrom(0, 1));
        break;
    case Qt::Key_End:
        moveKeyboardTo(enabledFrom(segmentCount() - 1, -1));
        break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Guards the -1 cursor as well as a disabled one.
        if (isSegmentEnabled(m_cursor))
            press(m_cursor);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    // Reached only for the keys handled above; they are accepted even when nothing moved.
    event->accept();
}

// At either end the keyboard stays where it is.
void MXSegmentedControl::moveKeyboardTo(int segment)
{
    // Skipping the current segment keeps activated from being emitted again for it.
    if (segment < 0 || segment == m_cursor)
        return;
    // A chosen segment goes with the keyboard, as a tab does.
    if (!m_momentary && m_selected >= 0)
        press(segment);
    else
        placeKeyboard(segment);
}

void MXSegmentedControl::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // Focus puts the keyboard on the chosen segment if it is enabled; otherwise the cursor moves
    // only when it is on a disabled segment or -1.
    if (m_selected >= 0 && isSegmentEnabled(m_selected))
        placeKeyboard(m_selected);
    else if (!isSegmentEnabled(m_cursor))
        placeKeyboard(enabledFrom(0, 1));
    update();
}

void MXSegmentedControl::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    // Repaints so the ring goes, since showsFocusRing reads hasFocus.
    update();
}

void MXSegmentedControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the one-pixel outline on pixel centres inside the widget.
    const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath capsule;
    capsule.addRoundedRect(outline, kRadius, kRadius);
    const QPalette colours = palette();
    painter.fillPath(capsule, colours.color(QPalette::Button));
    painter.save();
    // Clipping makes the square segment fills and dividers follow the rounded ends.
    painter.setClipPath(capsule);
    for (int i = 0; i < segmentCount(); ++i) {
        const QRect box = segmentRect(i);
        // Pressed wins over chosen: Mid while held, Highlight otherwise.
        if (i == m_selected || i == m_pressed)
            painter.fillRect(box, colours.color(i == m_pressed ? QPalette::Mid : QPalette::Highlight));
        if (i > 0) {
            painter.setPen(colours.color(QPalette::Mid));
            painter.drawLine(box.topLeft(), box.bottomLeft());
        }
        // Only the label fades for a disabled segment; its fill and divider keep full opacity.
        painter.setOpacity(isSegmentEnabled(i) ? 1.0 : kDisabledOpacity);
        // Text colour follows the choice alone, so a pressed unchosen segment keeps ButtonText on
        // Mid.
        painter.setPen(colours.color(i == m_selected ? QPalette::HighlightedText : QPalette::ButtonText));
        painter.drawText(box, Qt::AlignCenter, m_labels.at(i));
        painter.setOpacity(1.0);
    }
    painter.restore();
    painter.setPen(colours.color(QPalette::Dark));
    // Drawn after restore, outside the clip, so the outline is not cut.
    painter.drawPath(capsule);
    if (showsFocusRing())
        drawFocusRing(painter, capsule);
}

// Around the whole capsule while the keyboard is on the chosen segment;
// around the segment it is on otherwise.
void MXSegmentedControl::drawFocusRing(QPainter &painter, const QPainterPath &capsule) const
{
    // Each side moves in by half of MXFocusRing::kWidth.
    const qreal inset = MXFocusRing::kWidth / 2.0;
    QPainterPath ring;
    painter.save();
    // showsFocusRing already requires the cursor to be 0 or more, so a -1 choice never matches
    // here.
    if (m_cursor == m_selected) {
        ring.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), kRadius, kRadius);
    } else {
        // Clipping keeps a square ring on the first or last segment inside the rounded ends.
        painter.setClipPath(capsule);
        ring.addRect(QRectF(segmentRect(m_cursor)).adjusted(inset, inset, -inset, -inset));
    }
    MXFocusRing::draw(painter, ring, palette());
    painter.restore();
}
