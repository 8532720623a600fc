/*
 * Paints a themed bubble once into a template image and cuts it into bottom, middle and top
 * slices, so rows of any height can reuse it. render builds the bubble geometry from the theme and
 * the list metrics and paints it into a transparent premultiplied image. It then copies three
 * horizontal bands out of that image. draw stretches the middle band between the two caps over a
 * target rectangle, and clips the caps when the target is shorter than they are.
 */
#include "MXThreePartImage.h"

#include "MXBubblePainter.h"
#include "MXListMetrics.h"
#include "core/MXTheme.h"

#include <QPainter>

namespace {

// Part of the template in widget rows: y-up [from, from + height) measured
// from its bottom.
QImage cut(const QImage &image, int from, int height)
{
    // Template offsets are in points, measured upward from the bottom. The top pixel row is
    // (template height − from − height) × ratio. For example, with a 150-point template, from 0,
    // height 10 and ratio 2, the copy starts at row 280 and takes 20 rows: the bottom band.
    const qreal ratio = image.devicePixelRatio();
    const int top = int((MXListMetrics::kTemplateHeight - from - height) * ratio);
    QImage part = image.copy(0, top, image.width(), int(height * ratio));
    // The copy is given the template's ratio so its size in points matches the band's height.
    part.setDevicePixelRatio(ratio);
    return part;
}

} // namespace

MXThreePartImage MXThreePartImage::render(const MXTheme &theme, double width, qint64 offsetMode,
                                          qreal devicePixelRatio)
{
    MXThreePartImage result;
    // A null start cap is what isNull tests, so a too-narrow width yields the empty image.
    if (width < 1.0)
        return result;
    const float b = theme.borderWidth();
    const MXListMetrics::Slices slices =
        MXListMetrics::slices(b, theme.imageSize(), theme.borderRounding(), offsetMode);

    MXBubbleGeometry::Input input;
    input.width = width;
    input.height = MXListMetrics::kTemplateBubbleHeight;
    input.borderWidth = b;
    input.cornerRadius = theme.borderRounding();
    input.tailWidth = slices.tailWidth;
    input.tailStep = slices.tailStep;
    input.leftInset = MXListMetrics::kTemplateLeftInset;
    input.rightInset = MXListMetrics::kTemplateRightInset;
    input.shadow = true;

    // Widths round up in pixels: 300.4 points at ratio 2 gives 601 pixels.
    const QSize size(int(std::ceil(width * devicePixelRatio)),
                     int(MXListMetrics::kTemplateHeight * devicePixelRatio));
    result.m_template = QImage(size, QImage::Format_ARGB32_Premultiplied);
    result.m_template.setDevicePixelRatio(devicePixelRatio);
    result.m_template.fill(Qt::transparent);
    {
        QPainter painter(&result.m_template);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The template is 150 high; the bubble is laid out in a 149-high frame
        // that sits on its bottom edge.
        MXBubblePainter::paint(painter, MXBubbleGeometry::paths(input), MXListMetrics::kTemplateHeight, theme,
                               MXBubblePainter::styleOf(theme));
    }
    result.m_startCap = cut(result.m_template, 0, slices.startHeight);
    result.m_centerFill = cut(result.m_template, slices.centerOffset, slices.centerHeight);
    result.m_endCap = cut(result.m_template, MXListMetrics::kTemplateHeight - slices.endHeight, slices.endHeight);
    return result;
}

void MXThreePartImage::draw(QPainter &painter, const QRectF &target) const
{
    if (isNull() || target.isEmpty())
        return;
    const qreal ratio = m_startCap.devicePixelRatio();
    // The end cap is the template's top band and is drawn at the target's top; the start cap is
    // its bottom band.
    const double top = m_endCap.height() / ratio;
    const double bottom = m_startCap.height() / ratio;
    const double middle = target.height() - top - bottom;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // When the target is no taller than the two caps together, no middle is drawn.
    if (middle > 0.0) {
        // The strip is the same all the way down, so one stretch equals tiling.
        painter.drawImage(QRectF(target.left(), target.top() + top, target.width(), middle), m_centerFill);
    }
    // A target shorter than the top cap shows only the cap's upper part, as much as fits.
    painter.drawImage(QRectF(target.left(), target.top(), target.width(), qMin(top, target.height())), m_endCap,
                      QRectF(0, 0, m_endCap.width(), qMin(top, target.height()) * ratio));
    // The bottom cap keeps its lowest rows. For example, with a 12-point cap in a 5-point target,
    // the source starts 7 points down. Drawn last, it covers the top cap wherever the two overlap.
    const double shown = qMin(bottom, target.height());
    painter.drawImage(QRectF(target.left(), target.bottom() - shown, target.width(), shown), m_startCap,
                      QRectF(0, (bottom - shown) * ratio, m_startCap.width(), shown * ratio));
    painter.restore();
}
