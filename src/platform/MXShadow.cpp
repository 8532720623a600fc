/*
 * Casts a shape's shadow. drawUnder paints the path's coverage into an alpha mask at device
 * resolution. blur smooths that mask with three rounds of a row pass followed by a column pass.
 * The mask then cuts the shadow colour to shape, and the result is drawn over the shifted, widened
 * area.
 */
#include "MXShadow.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <vector>

namespace {

constexpr int kBoxPasses = 3;
constexpr int kFixedShift = 16;

// Sum / window without a division per pixel.
struct Average
{
    quint32 scale;
    // A rounded-up fixed-point reciprocal of the window 2r+1. For r = 1 it is 65536/3 + 1 = 21846,
    // so a full window gives 765 * 21846 >> 16 = 255; the clamp catches any overshoot.
    explicit Average(int radius) : scale((1u << kFixedShift) / quint32(2 * radius + 1) + 1u) {}
    uchar operator()(quint32 sum) const { return uchar(qMin<quint32>(255u, (sum * scale) >> kFixedShift)); }
};

// One box pass along each row; values outside count as transparent.
void blurRows(QImage &mask, int radius, std::vector<uchar> &line)
{
    const Average average(radius);
    const int width = mask.width();
    line.resize(size_t(width));
    for (int y = 0; y < mask.height(); ++y) {
        uchar *row = mask.scanLine(y);
        std::copy(row, row + width, line.begin());
        quint32 sum = 0;
        // Pixel 0's window is [-r, r], and the half that lies outside the row adds nothing.
        for (int x = 0; x <= radius && x < width; ++x)
            sum += line[size_t(x)];
        for (int x = 0; x < width; ++x) {
            row[x] = average(sum);
            // Slides the window one step: the entering pixel is added only while it lies inside
            // the row, and the leaving one is removed only once it was added.
            if (x + radius + 1 < width)
                sum += line[size_t(x + radius + 1)];
            if (x - radius >= 0)
                sum -= line[size_t(x - radius)];
        }
    }
}

// One box pass down every column at once, row by row, which keeps to the
// order the pixels lie in memory.
void blurColumns(QImage &mask, int radius, std::vector<uchar> &copy, std::vector<quint32> &sums)
{
    const Average average(radius);
    const int width = mask.width();
    const int height = mask.height();
    const qsizetype stride = mask.bytesPerLine();
    // Every row is copied first, because rows already overwritten with blurred values must still
    // be subtracted as they were before the pass.
    copy.assign(mask.constBits(), mask.constBits() + stride * height);
    sums.assign(size_t(width), 0);
    auto add = [&](int y, int sign) {
        const uchar *row = copy.data() + y * stride;
        for (int x = 0; x < width; ++x)
            sums[size_t(x)] += quint32(sign) * row[x];
    };
    for (int y = 0; y <= radius && y < height; ++y)
        add(y, 1);
    for (int y = 0; y < height; ++y) {
        uchar *row = mask.scanLine(y);
        for (int x = 0; x < width; ++x)
            row[x] = average(sums[size_t(x)]);
        if (y + radius + 1 < height)
            add(y + radius + 1, 1);
        if (y - radius >= 0)
            add(y - radius, -1);
    }
}

} // namespace

void MXShadow::blur(QImage &mask, int radius)
{
    if (radius < 1 || mask.isNull())
        return;
    // The passes take each byte as one pixel's coverage, so any other format is converted to one
    // alpha byte per pixel first.
    if (mask.format() != QImage::Format_Alpha8)
        mask = mask.convertToFormat(QImage::Format_Alpha8);
    std::vector<uchar> scratch;
    std::vector<quint32> sums;
    for (int pass = 0; pass < kBoxPasses; ++pass) {
        blurRows(mask, radius, scratch);
        blurColumns(mask, radius, scratch, sums);
    }
}

void MXShadow::drawUnder(QPainter &painter, const QPainterPath &path) const
{
    if (!m_color.isValid() || m_color.alpha() == 0 || path.isEmpty())
        return;
    // Three box passes of radius r spread about as far as the platform's
    // blur radius 2r does.
    const int radius = int(std::ceil(m_blurRadius / 2.0));
    // Three passes of radius r spread the blur about 3r, so the area grows by 3r plus one pixel. A
    // blur radius of 5 gives r = 3 and a margin of 10.
    const int margin = 3 * radius + 1;
    const QPointF shift(m_offset.x(), -m_offset.y());
    const QRectF area = path.boundingRect().translated(shift).adjusted(-margin, -margin, margin, margin);
    // The mask and the blur work in device pixels, so at ratio 2 an r of 3 blurs by 6 pixels.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QSize pixels = (area.size() * ratio).toSize();
    // The shape's coverage alone is blurred, then coloured.
    QImage mask(pixels, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter canvas(&mask);
        canvas.setRenderHint(QPainter::Antialiasing);
        canvas.scale(ratio, ratio);
        // Puts the area's top-left corner at the mask's origin and moves the shape by the offset
        // within it.
        canvas.translate(-area.topLeft() + shift);
        canvas.fillPath(path, Qt::black);
    }
    blur(mask, int(std::lround(radius * ratio)));
    QImage shadow(pixels, QImage::Format_ARGB32_Premultiplied);
    shadow.fill(m_color);
    {
        QPainter colour(&shadow);
        // DestinationIn keeps the colour only where, and only as much as, the blurred mask covers.
        colour.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        colour.drawImage(0, 0, mask);
    }
    shadow.setDevicePixelRatio(ratio);
    painter.drawImage(area.topLeft(), shadow);
}
