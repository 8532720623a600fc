/*
 * Draws into a transparent image and keeps only the last one, handing it back while key, size and
 * pixel ratio all match.
 */
#include "MXLayerCache.h"

#include <QPainter>

QImage MXLayerCache::image(const QString &key, const QSize &size, qreal devicePixelRatio,
                           const std::function<void(QPainter &)> &draw)
{
    const QString full = key + QStringLiteral(" %1x%2@%3").arg(size.width()).arg(size.height()).arg(devicePixelRatio);
    if (full == m_key && !m_image.isNull())
        return m_image;
    // Scaled by the ratio (10x4 at 2 gives 20x8) and at least 1x1, so an empty size still gives an
    // image.
    QImage image((QSizeF(size) * devicePixelRatio).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    painter.end();
    m_key = full;
    m_image = image;
    ++m_drawn;
    return m_image;
}
