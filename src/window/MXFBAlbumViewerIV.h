#pragma once

#include <QImage>
#include <QRect>

class QPainter;

// The picture of one grid tile: the thumbnail scaled to fit its place with
// its proportions kept, or an empty frame while there is none.
class MXFBAlbumViewerIV
{
public:
    // Where a picture of this size stands inside the place: as large as fits,
    // never larger than itself, centred.
    static QRect fittedRect(const QSize &picture, const QRect &place);
    static void draw(QPainter &painter, const QRect &place, const QImage &picture);
};
