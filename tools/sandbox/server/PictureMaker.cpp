/*
 * Draws pictures with QPainter and returns them as PNG bytes. Every kind goes through cached,
 * which looks up a key built from all its inputs and runs the drawing lambda only on a miss. The
 * lambdas capture by reference and run inside cached before it returns. The cache grows with each
 * new name, colour and size and is never emptied, so a repeated request gets the stored bytes
 * without redrawing.
 */
#include "PictureMaker.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The buffer writes into bytes, so the encoded PNG is returned without touching a file.
    image.save(&buffer, "PNG");
    return bytes;
}

QString initialsOf(const QString &name)
{
    QString initials;
    for (const QString &word : name.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // At most two initials, from the first character of each blank-separated word when it is a
        // letter or digit: "ada lovelace" gives "AL", "- x" gives "X", and a name with none gives
        // "?". SkipEmptyParts keeps at(0) valid.
        if (initials.size() < 2 && word.at(0).isLetterOrNumber())
            initials += word.at(0).toUpper();
    }
    return initials.isEmpty() ? QStringLiteral("?") : initials;
}

void drawCentredText(QPainter &painter, const QRectF &area, const QString &text, qreal pixelSize)
{
    QFont font = painter.font();
    // Sizes under 6 pixels are raised to 6.
    font.setPixelSize(qMax(6, int(pixelSize)));
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(area, Qt::AlignCenter, text);
}

} // namespace

QColor PictureMaker::colorFor(const QString &color, const QString &name)
{
    const QColor given(color);
    if (given.isValid())
        return given;
    const QByteArray hash = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Md5);
    // Hue from the first MD5 byte scaled onto 0–359, with fixed saturation and value: a byte of
    // 128 gives hue 180. The same name always gets the same colour.
    return QColor::fromHsv(quint8(hash.at(0)) * 360 / 256, 140, 190);
}

QByteArray PictureMaker::cached(const QString &key, const std::function<QImage()> &draw)
{
    const auto it = m_cache.constFind(key);
    if (it != m_cache.constEnd())
        return *it;
    // Only a miss draws; the image is encoded once and the bytes are stored under the key.
    const QByteArray bytes = png(draw());
    m_cache.insert(key, bytes);
    return bytes;
}

QByteArray PictureMaker::avatar(const QString &name, const QColor &color, int size)
{
    return cached(QStringLiteral("avatar/%1/%2/%3").arg(name, color.name()).arg(size), [&] {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(color.lighter(160));
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient fill(0, 0, 0, size);
        fill.setColorAt(0, color.lighter(115));
        fill.setColorAt(1, color.darker(120));
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        // The disc leaves a 6% margin of the lighter fill on each side; the initials are drawn at
        // 38% of the size.
        painter.drawEllipse(QRectF(size * 0.06, size * 0.06, size * 0.88, size * 0.88));
        painter.setPen(Qt::white);
        drawCentredText(painter, QRectF(0, 0, size, size), initialsOf(name), size * 0.38);
        return image;
    });
}

QByteArray PictureMaker::photo(const QString &caption, const QColor &color, QSize size)
{
    // Each side is clamped to 16–2400 before the key is built, so a request for 5000x10 is drawn
    // and cached as 2400x16.
    size = size.boundedTo(QSize(2400, 2400)).expandedTo(QSize(16, 16));
    return cached(QStringLiteral("photo/%1/%2/%3x%4").arg(caption, color.name()).arg(size.width()).arg(size.height()), [&] {
        const qreal w = size.width();
        const qreal h = size.height();
        // Each picture its own landscape, the same one every time.
        const QByteArray seed = QCryptographicHash::hash((caption + color.name()).toUtf8(), QCryptographicHash::Md5);
        // Maps one hash byte onto [low, high]: byte 0 gives low, 255 gives high, 51 gives a fifth
        // of the way. Bytes 0 to 12 place the sun and shape the two hills.
        const auto vary = [&seed](int i, qreal low, qreal high) { return low + (high - low) * quint8(seed.at(i)) / 255.0; };
        QImage image(size, QImage::Format_RGB32);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient sky(0, 0, 0, h);
        sky.setColorAt(0, color.lighter(170));
        sky.setColorAt(1, color.lighter(120));
        painter.fillRect(image.rect(), sky);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 250, 230, 200));
        // The sun's radius follows the height only, 11% of it in both directions.
        painter.drawEllipse(QPointF(w * vary(0, 0.15, 0.85), h * vary(1, 0.15, 0.35)), h * 0.11, h * 0.11);
        QPainterPath far;
        far.moveTo(0, h * vary(2, 0.5, 0.75));
        far.cubicTo(w * 0.25, h * vary(3, 0.35, 0.6), w * 0.45, h * vary(4, 0.6, 0.8), w * 0.7, h * vary(5, 0.4, 0.6));
        far.cubicTo(w * 0.85, h * vary(6, 0.35, 0.5), w * 0.95, h * vary(7, 0.5, 0.65), w, h * vary(8, 0.45, 0.65));
        far.lineTo(w, h);
        far.lineTo(0, h);
        painter.setBrush(color.darker(110));
        painter.drawPath(far);
        QPainterPath near;
        near.moveTo(0, h * vary(9, 0.75, 0.9));
        near.cubicTo(w * 0.3, h * vary(10, 0.65, 0.8), w * 0.6, h * vary(11, 0.85, 0.98), w, h * vary(12, 0.7, 0.85));
        near.lineTo(w, h);
        near.lineTo(0, h);
        painter.setBrush(color.darker(150));
        painter.drawPath(near);
        // The caption band is the bottom 16% and is skipped below 60 pixels high; at h = 200 the
        // band is 32 pixels and the text 17.
        if (!caption.isEmpty() && h >= 60) {
            const QRectF band(0, h - h * 0.16, w, h * 0.16);
            painter.fillRect(band, QColor(0, 0, 0, 110));
            painter.setPen(Qt::white);
            drawCentredText(painter, band, caption, band.height() * 0.55);
        }
        return image;
    });
}

QByteArray PictureMaker::icon(const QString &name, const QColor &color, int size)
{
    return cached(QStringLiteral("icon/%1/%2/%3").arg(name, color.name()).arg(size), [&] {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // The corners outside the rounded square stay transparent. The square's radius is 20% of
        // the size, and the letter is the name's first character upper-cased, or none for an empty
        // name.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), size * 0.2, size * 0.2);
        painter.setPen(Qt::white);
        drawCentredText(painter, QRectF(0, 0, size, size), name.left(1).toUpper(), size * 0.7);
        return image;
    });
}

QByteArray PictureMaker::defaultAvatar(int size)
{
    return cached(QStringLiteral("default/%1").arg(size), [&] {
        QImage image(size, size, QImage::Format_RGB32);
        image.fill(QColor(0xd5, 0xdb, 0xe1));
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x94, 0xa3, 0xb8));
        painter.drawEllipse(QPointF(size / 2.0, size * 0.38), size * 0.18, size * 0.18);
        // The second circle is centred near the bottom edge, so only its upper part shows, as
        // shoulders below the head.
        painter.drawEllipse(QPointF(size / 2.0, size * 0.98), size * 0.36, size * 0.36);
        return image;
    });
}
