/*
 * Draws a fixed-size row of labelled segments on a dark gradient pill and tracks one selected
 * segment and one pressed segment. The width is 52 pixels per label plus 2, so three labels give
 * 158 by 30. A segment is selected only when the mouse is pressed and released over that same
 * segment, and activated() is sent after that.
 */
#include "MXSegmentedControl.h"

#include "MXNotificationsButton.h"
#include "platform/MXGradient.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

QColor white(double level, double alpha = 1.0)
{
    // A grey of the given level, from 0 for black to 1 for white, at the given opacity.
    return QColor::fromRgbF(float(level), float(level), float(level), float(alpha));
}

constexpr double kTitleLevel = 0.85;
constexpr int kTitlePixelSize = 11;

} // namespace

MXSegmentedControl::MXSegmentedControl(const QStringList &labels, QWidget *parent)
    : QWidget(parent)
    , m_labels(labels)
{
    // The labels never change after construction, so the size is fixed once here.
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
}

QSize MXSegmentedControl::sizeHint() const
{
    return {kSegmentWidth * segmentCount() + 2, kHeight};
}

QRect MXSegmentedControl::segmentRect(int segment) const
{
    // Segments start one pixel in, which matches the 2 extra pixels in sizeHint. An index out of
    // range gives an empty rect.
    if (segment < 0 || segment >= segmentCount())
        return {};
    return QRect(1 + segment * kSegmentWidth, 0, kSegmentWidth, height());
}

void MXSegmentedControl::setSelectedSegment(int segment)
{
    // Any index outside 0 to count − 1 clears the selection.
    m_selected = segment >= 0 && segment < segmentCount() ? segment : -1;
    update();
}

void MXSegmentedControl::setSelected(bool selected, int segment)
{
    // Deselecting has an effect only when the named segment is the selected one.
    if (selected)
        setSelectedSegment(segment);
    else if (segment == m_selected)
        setSelectedSegment(-1);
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
    // Other buttons leave m_pressed at -1, so their release does nothing.
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = segmentAt(event->position().toPoint());
    update();
}

void MXSegmentedControl::mouseReleaseEvent(QMouseEvent *event)
{
    const int pressed = m_pressed;
    m_pressed = -1;
    update();
    // Releasing away from the pressed segment cancels the click.
    if (pressed < 0 || segmentAt(event->position().toPoint()) != pressed)
        return;
    setSelectedSegment(pressed);
    Q_EMIT activated();
}

void MXSegmentedControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF pill = QRectF(rect()).adjusted(1, kPillInsetY, -1, -kPillInsetY);
    QPainterPath outline;
    outline.addRoundedRect(pill, kPillRadius, kPillRadius);
    // A faint white copy of the outline, one pixel lower, draws a light edge below the pill.
    painter.fillPath(outline.translated(0, 1), white(1.0, 0.4));
    MXGradient::fillPath(painter, outline, MXNotificationsButton::pillGradient(), MXNotificationsButton::kGradientAngle);
    QFont font = painter.font();
    font.setPixelSize(kTitlePixelSize);
    font.setBold(true);
    painter.setFont(font);
    for (int i = 0; i < segmentCount(); ++i) {
        const QRectF segment = QRectF(segmentRect(i)).adjusted(0, kPillInsetY, 0, -kPillInsetY);
        if (i == m_selected || i == m_pressed) {
            QPainterPath lit;
            lit.addRoundedRect(segment.adjusted(2, 2, -2, -2), kPillRadius - 2, kPillRadius - 2);
            // The pressed shading takes priority over the selected tint when both apply.
            painter.fillPath(lit, i == m_pressed ? white(0.0, 0.35) : white(1.0, 0.18));
        }
        if (i > 0) {
            painter.setPen(QPen(white(0.1, 0.8), 1.0));
            painter.drawLine(QPointF(segment.left() + 0.5, segment.top() + 3), QPointF(segment.left() + 0.5, segment.bottom() - 3));
        }
        // Each label is drawn dark one pixel higher and then light in place, which gives an
        // engraved look.
        painter.setPen(white(0.1));
        painter.drawText(segment.translated(0, -1), Qt::AlignCenter, m_labels.at(i));
        painter.setPen(white(kTitleLevel));
        painter.drawText(segment, Qt::AlignCenter, m_labels.at(i));
    }
}
