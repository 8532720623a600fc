#include "MXPictureReader.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>

namespace {

// 4096 x 4096: more than any avatar, icon or strip picture needs decoded
// whole; larger ones are read scaled where the format allows.
constexpr qint64 kSmallSourcePixels = qint64(4096) * 4096;
// Qt's own limit (128 MB of 32-bit pixels): a picture shown on its own may
// be as large as Qt reads at all.
constexpr qint64 kScreenSourcePixels = qint64(128) * 1024 * 1024 / 4;
constexpr int kSmallSide = 256;
constexpr int kStripSide = 1024;
// The box of a screen picture when no screen is known.
constexpr int kFallbackScreenSide = 2048;

int megabytesFor(qint64 pixels)
{
    return int(qMin<qint64>((pixels * 4 + (1 << 20) - 1) >> 20, 1 << 30));
}

} // namespace

MXPictureReader::Budget MXPictureReader::small()
{
    return {QSize(kSmallSide, kSmallSide), kSmallSourcePixels};
}

MXPictureReader::Budget MXPictureReader::strip()
{
    return {QSize(kStripSide, kStripSide), kSmallSourcePixels};
}

MXPictureReader::Budget MXPictureReader::screen()
{
    QSize box(kFallbackScreenSide, kFallbackScreenSide);
    if (const QScreen *shown = QGuiApplication::primaryScreen())
        box = (QSizeF(shown->geometry().size()) * shown->devicePixelRatio()).toSize();
    return {box, kScreenSourcePixels};
}

QSize MXPictureReader::size(const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return reader.size();
}

QImage MXPictureReader::read(const QByteArray &data, const Budget &budget, QString *refusal)
{
    auto refuse = [refusal](const QString &why) {
        if (refusal)
            *refusal = why;
        return QImage();
    };
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // JPEG alone is decoded at a fraction of its size; the other formats
    // that take a scaled size decode whole first and scale after.
    const bool scalesWhileReading = reader.format() == "jpeg";
    if (size.isValid()) {
        const qint64 pixels = qint64(size.width()) * size.height();
        if (pixels > budget.maxSourcePixels && !scalesWhileReading)
            return refuse(QStringLiteral("%1 x %2 pixels is more than a picture of this kind may have")
                              .arg(size.width())
                              .arg(size.height()));
        if (size.width() > budget.box.width() || size.height() > budget.box.height())
            reader.setScaledSize(size.scaled(budget.box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    }
    // A format that does not tell its size first is held to the budget by
    // the memory it may take.
    reader.setAllocationLimit(megabytesFor(budget.maxSourcePixels));
    QImage picture = reader.read();
    if (picture.isNull())
        return refuse(reader.errorString());
    // A header that lied about the size still gives no more than the box.
    if (picture.width() > budget.box.width() || picture.height() > budget.box.height())
        picture = picture.scaled(budget.box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return picture;
}
