/*
 * Paints a rounded box from a cached image, filled with a two-stop gradient or a flat colour and
 * stroked with a border. The cache is rebuilt when it is empty or when the width has changed since
 * the last build.
 */
#include "MXGradientBox.h"

#include "platform/MXGradient.h"

#include <QPainter>
#include <QPainterPath>

MXGradientBox::MXGradientBox(QWidget *parent)
    : QWidget(parent)
{
}

void MXGradientBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    // A change of height alone keeps the old image, which drawImage then scales to the new rect.
    if (m_background.isNull() || width() != m_lastRect.width())
        recreateBGImage();
    painter.drawImage(QRectF(rect()), m_background);
}

void MXGradientBox::recreateBGImage()
{
    m_lastRect = rect();
    const qreal ratio = devicePixelRatioF();
    // Sized in device pixels to stay sharp at the screen's pixel ratio, and at least 1x1 so a
    // zero-size widget still gets an image.
    m_background = QImage((QSizeF(size()) * ratio).toSize().expandedTo(QSize(1, 1)),
                          QImage::Format_ARGB32_Premultiplied);
    m_background.setDevicePixelRatio(ratio);
    m_background.fill(Qt::transparent);
    QPainter painter(&m_background);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(kInset, kInset, -kInset, -kInset), kCornerRadius, kCornerRadius);
    if (m_hasGradient)
        MXGradient::fillPath(painter, path, {{0.0, m_fillStartingColor}, {1.0, m_fillEndingColor}}, kGradientAngle);
    else
        painter.fillRect(rect(), m_fillColor);
    QPen border(m_bottomBorderColor, kBorderWidth);
    border.setJoinStyle(Qt::RoundJoin);
    painter.strokePath(path, border);
}
