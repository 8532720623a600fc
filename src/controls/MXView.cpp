/*
 * Paints a stored picture in place of live content and lets every mouse event pass through. In
 * top-anchored mode only the snapshot is drawn, at full width from the top, with anchoredRect
 * giving its height. Otherwise the snapshot, or the image when there is none, is stretched over
 * the whole view.
 */
#include "MXView.h"

#include <QPainter>

MXView::MXView(QWidget *parent)
    : QWidget(parent)
{
    // Clicks go to whatever lies under the view.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void MXView::setDisplayRep(const QImage &snapshot)
{
    m_displayRep = snapshot;
    update();
}

void MXView::setDisplayImage(const QImage &image)
{
    m_displayImage = image;
    update();
}

void MXView::setCentered(bool centered)
{
    m_centered = centered;
    update();
}

void MXView::setScaled(bool scaled)
{
    m_scaled = scaled;
    update();
}

QRectF MXView::anchoredRect() const
{
    double k = 1.0;
    if (m_scaled && parentWidget()) {
        // A hidden parent has an empty visible region, which leaves k at 1.
        const int visible = parentWidget()->visibleRegion().boundingRect().height();
        if (visible > 0)
            k = double(height()) / double(visible);
    }
    const float drawn = float(k) * float(m_displayRep.deviceIndependentSize().height());
    // Its top edge on the view's top edge.
    return QRectF(0.0, 0.0, width(), double(drawn));
}

void MXView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Pictures of lists are copied, not smoothed.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (m_centered) {
        if (!m_displayRep.isNull())
            painter.drawImage(anchoredRect(), m_displayRep);
        return;
    }
    if (!m_displayRep.isNull())
        painter.drawImage(QRectF(rect()), m_displayRep);
    else if (!m_displayImage.isNull())
        painter.drawImage(QRectF(rect()), m_displayImage);
}
