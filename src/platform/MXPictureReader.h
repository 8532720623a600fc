#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// Pictures from outside, decoded within a budget that fits their use. The
// size is read from the picture's header first: a picture larger than its
// use can show is scaled down (while it is read, where its format allows),
// and one whose decoding alone would take more memory than the use allows
// is refused. A few kilobytes of compressed data can stand for an image of
// a hundred megabytes; without the budget every avatar could be one.
class MXPictureReader
{
public:
    struct Budget
    {
        // The largest picture kept; a larger one is scaled down to fit.
        QSize box;
        // The most pixels decoded whole, before any scaling.
        qint64 maxSourcePixels = 0;
    };

    // Avatars, application and notification icons, album thumbnails: drawn
    // at a few dozen points at most.
    static Budget small();
    // Pictures in a row's strip: drawn at most 150 points high.
    static Budget strip();
    // A picture shown on its own (the preview, an album's photo): fitted to
    // the screen.
    static Budget screen();

    // The decoded picture, or a null image when the data is no picture or
    // passes the budget; *refusal then says why.
    static QImage read(const QByteArray &data, const Budget &budget, QString *refusal = nullptr);
    // The picture's size as its header gives it; invalid when unknown.
    static QSize size(const QByteArray &data);
};
