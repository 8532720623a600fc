/*
 * Paints a bubble's y-up paths onto a y-down widget painter: paint() flips each path with
 * toWidget(height) before drawing. It works in two saved painter states, so the first one's shadow
 * and fill settings end before the strokes. styleOf() copies a theme's own border width, shadow
 * and gradient choices. paint() still checks the theme itself, so a style flag whose theme value
 * is absent draws nothing for that layer.
 */
#include "MXBubblePainter.h"

#include "core/MXTheme.h"
#include "platform/MXGradient.h"
#include "platform/MXShadow.h"

#include <QPainter>
#include <QPen>

namespace {

constexpr double kHairline = 1.0;

} // namespace

MXBubblePainter::Style MXBubblePainter::styleOf(const MXTheme &theme)
{
    Style style;
    style.borderWidth = theme.borderWidth();
    style.shadow = theme.shadow().has_value();
    style.gradients = theme.gradients().has_value();
    style.angle = theme.gradients() ? theme.gradients()->angle : 0;
    return style;
}

void MXBubblePainter::paint(QPainter &painter, const MXBubbleGeometry::Paths &paths, double height,
                            const MXTheme &theme, const Style &style)
{
    const QTransform flip = MXBubbleGeometry::toWidget(height);
    const QPainterPath main = flip.map(paths.main);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Both the flag and the theme's shadow must be present before the optional is dereferenced.
    if (style.shadow && theme.shadow()) {
        const MXTheme::Shadow &s = *theme.shadow();
        MXShadow(s.color, s.blur, s.offset).drawUnder(painter, main);
    }
    painter.fillPath(main, theme.tweetBGColor());
    painter.restore();

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The hairline goes down before the rim gradients and the full border after them, so the
    // gradients lie between the two strokes.
    painter.strokePath(main, QPen(theme.borderColor(), kHairline));
    if (style.gradients && theme.gradients()) {
        const MXTheme::DoubleGradient &g = *theme.gradients();
        MXGradient::fillPath(painter, flip.map(paths.top), g.grad1.stops, style.angle);
        MXGradient::fillPath(painter, flip.map(paths.bottom), g.grad2.stops, style.angle);
    }
    if (style.borderWidth > 0.0f)
        painter.strokePath(main, QPen(theme.borderColor(), double(style.borderWidth)));
    painter.restore();
}
