#pragma once

#include "MXBubbleGeometry.h"

class MXTheme;
class QPainter;

// Paints a bubble with a theme: the body in the row colour under the theme's
// shadow, a hairline border, the two rim gradients, then the border at its
// full width. Paths are y-up; the painter draws in widget coordinates.
class MXBubblePainter
{
public:
    struct Style
    {
        float borderWidth = 0.0f;
        bool shadow = false;
        bool gradients = false;
        int angle = 0;
    };

    // The style a theme asks for on its own.
    static Style styleOf(const MXTheme &theme);

    static void paint(QPainter &painter, const MXBubbleGeometry::Paths &paths, double height,
                      const MXTheme &theme, const Style &style);
};
