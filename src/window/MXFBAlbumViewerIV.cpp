/*
 * Paints one grid tile's picture. A thumbnail is shrunk only when it is too big, keeps its
 * proportions and is centred in its place. A missing thumbnail leaves a faint filled frame. draw
 * gets its geometry from fittedRect.
 */
#include "MXFBAlbumViewerIV.h"

#include <QPainter>

namespace {

const QColor kEmptyFill(0, 0, 0, 24);
const QColor kEmptyBorder(0, 0, 0, 48);

} // namespace

QRect MXFBAlbumViewerIV::fittedRect(const QSize &picture, const QRect &place)
{
    if (picture.isEmpty() || place.isEmpty())
        return QRect();
    QSize size = picture;
    // Only a picture larger than its place shrinks. A 400×200 thumbnail in a 100×100 place becomes
    // 100×50, while a 40×30 one stays 40×30.
    if (size.width() > place.width() || size.height() > place.height())
        size = picture.scaled(place.size(), Qt::KeepAspectRatio);
    // Shrinking a very thin picture can round one side down to zero, so at least one pixel is
    // kept.
    size = size.expandedTo(QSize(1, 1));
    QRect fitted(QPoint(), size);
    fitted.moveCenter(place.center());
    return fitted;
}

void MXFBAlbumViewerIV::draw(QPainter &painter, const QRect &place, const QImage &picture)
{
    if (picture.isNull()) {
        painter.save();
        painter.setPen(kEmptyBorder);
        painter.setBrush(kEmptyFill);
        // Shrinking the rectangle by one keeps the pen's one-pixel border inside the place.
        painter.drawRect(place.adjusted(0, 0, -1, -1));
        painter.restore();
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(fittedRect(picture.size(), place), picture);
    painter.restore();
}
