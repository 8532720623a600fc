#include "MXSegmentedControl.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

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
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void MXSegmentedControl::setSelectedSegment(int segment)
{
    m_selected = segment >= 0 && segment < segmentCount() ? segment : -1;
    update();
}

bool MXSegmentedControl::isSegmentEnabled(int segment) const
{
    return m_enabled.value(segment, false);
}

void MXSegmentedControl::setSegmentEnabled(int segment, bool enabled)
{
    if (segment < 0 || segment >= segmentCount())
        return;
    m_enabled[segment] = enabled;
    update();
}

int MXSegmentedControl::segmentWidth(int segment) const
{
    return fontMetrics().horizontalAdvance(m_labels.value(segment)) + 2 * kPadding;
}

QSize MXSegmentedControl::sizeHint() const
{
    int width = 1;
    for (int i = 0; i < segmentCount(); ++i)
        width += segmentWidth(i);
    return {width, kHeight};
}

QRect MXSegmentedControl::segmentRect(int segment) const
{
    int x = 0;
    for (int i = 0; i < segment; ++i)
        x += segmentWidth(i);
    return QRect(x, 0, segmentWidth(segment), height());
}

int MXSegmentedControl::segmentAt(const QPoint &point) const
{
    for (int i = 0; i < segmentCount(); ++i) {
        if (segmentRect(i).contains(point))
            return i;
    }
    return -1;
}

void MXSegmentedControl::mousePressEvent(QMouseEvent *event)
{
    const int segment = segmentAt(event->position().toPoint());
    m_pressed = isSegmentEnabled(segment) ? segment : -1;
    update();
}

void MXSegmentedControl::mouseReleaseEvent(QMouseEvent *event)
{
    const int pressed = std::exchange(m_pressed, -1);
    update();
    if (pressed < 0 || segmentAt(event->position().toPoint()) != pressed)
        return;
    if (!m_momentary)
        m_selected = pressed;
    Q_EMIT activated(pressed);
}

void MXSegmentedControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath capsule;
    capsule.addRoundedRect(outline, kRadius, kRadius);
    const QPalette colours = palette();
    painter.fillPath(capsule, colours.color(QPalette::Button));
    painter.save();
    painter.setClipPath(capsule);
    for (int i = 0; i < segmentCount(); ++i) {
        const QRect box = segmentRect(i);
        if (i == m_selected || i == m_pressed)
            painter.fillRect(box, colours.color(i == m_pressed ? QPalette::Mid : QPalette::Highlight));
        if (i > 0) {
            painter.setPen(colours.color(QPalette::Mid));
            painter.drawLine(box.topLeft(), box.bottomLeft());
        }
        painter.setOpacity(isSegmentEnabled(i) ? 1.0 : kDisabledOpacity);
        painter.setPen(colours.color(i == m_selected ? QPalette::HighlightedText : QPalette::ButtonText));
        painter.drawText(box, Qt::AlignCenter, m_labels.at(i));
        painter.setOpacity(1.0);
    }
    painter.restore();
    painter.setPen(colours.color(QPalette::Dark));
    painter.drawPath(capsule);
}
