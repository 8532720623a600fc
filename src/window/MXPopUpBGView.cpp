/*
 * Draws a pop-up's panel as one filled and stroked outline, a rectangle whose lowest strip holds
 * the arrow. The outline is built only when the widget's size changes, and the pop-up reuses it to
 * shape its window.
 */
#include "MXPopUpBGView.h"

#include <QPainter>

MXPopUpBGView::MXPopUpBGView(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

QMargins MXPopUpBGView::contentMargins()
{
    // The bottom margin adds the arrow's height, so content of 300 by 100 needs a panel of 312 by
    // 132.
    return {kPadding, kPadding, kPadding, kArrowHeight + kPadding};
}

QPainterPath MXPopUpBGView::outlineForSize(const QSizeF &size) const
{
    const double w = size.width();
    const double h = size.height();
    // For a 300 by 120 view the panel ends at y 100. The outline runs back along that edge to x
    // 40, down to the tip at (20, 118), and closes on the corner at (0, 100).
    const double base = h - kArrowHeight;
    QPainterPath path;
    path.moveTo(0, base);
    path.lineTo(0, 0);
    path.lineTo(w, 0);
    path.lineTo(w, base);
    path.lineTo(2 * kArrowHalfWidth, base);
    path.lineTo(kArrowHalfWidth, h - kTipRise);
    path.closeSubpath();
    return path;
}

QPainterPath MXPopUpBGView::drawPath() const
{
    if (m_pathSize != QSizeF(size())) {
        m_pathSize = size();
        m_drawPath = outlineForSize(m_pathSize);
    }
    return m_drawPath;
}

void MXPopUpBGView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = drawPath();
    painter.fillPath(path, QColor::fromRgbF(0.9f, 0.9f, 0.9f));
    painter.strokePath(path, QPen(QColor::fromRgbF(0.8f, 0.8f, 0.8f, 0.7f), kStrokeWidth));
}
