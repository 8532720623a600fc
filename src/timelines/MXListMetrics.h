#pragma once

#include <QtGlobal>

// The numbers every timeline row is laid out from, derived from the theme's
// border width b and avatar size s and from the "offsetMode" setting: 1 puts
// the avatar beside a bubble with a speech tail, any other value puts it
// inside a tail-less bubble. All in single precision, y-up, in points.
struct MXListMetrics
{
    // "offsetMode" value of the avatar-beside-the-bubble look.
    static constexpr qint64 kTailMode = 1;

    float viewBottomMargin = 0.0f;
    float viewAvaXOrigin = 0.0f;
    float viewTextXOrigin = 0.0f;
    float viewTextWidthModifier = 0.0f;
    float viewTextHeightModifier = 0.0f;
    float viewFinalHeightModifier = 0.0f;

    static MXListMetrics compute(float borderWidth, int imageSize, qint64 offsetMode);

    // The widths of a list whose tab area is areaWidth wide.
    struct Widths
    {
        // A row: the tab area less the scroller's room.
        float currentWidth = 0.0f;
        float viewDifferential = 0.0f;
        // Item texts are measured at this width, comment texts 30 narrower.
        float sizingWidth = 0.0f;
        float commentSizingWidth = 0.0f;
    };
    Widths widths(double areaWidth, int imageSize) const;

    // The shared bubble template: its size, its tail and the three slices
    // cut from it (heights in points, y-up from the template's bottom).
    struct Slices
    {
        double tailWidth = 0.0;
        double tailStep = 0.0;
        int startHeight = 0;    // bottom slice
        int centerOffset = 0;   // the middle slice starts this high
        int centerHeight = 0;
        int endHeight = 0;      // top slice
    };
    static Slices slices(float borderWidth, int imageSize, int cornerRadius, qint64 offsetMode);
    // The speech tail of an item row, 0 when the look has none.
    static double tailWidth(float borderWidth, int imageSize, qint64 offsetMode);

    static constexpr float kScrollerWidth = 17.0f;
    static constexpr float kMeasureInset = 30.0f;
    static constexpr int kTemplateHeight = 150;
    static constexpr double kTemplateBubbleHeight = 149.0;
    static constexpr double kTemplateLeftInset = 3.0;
    static constexpr double kTemplateRightInset = 2.0;
    static constexpr int kCenterFillHeight = 5;
};
