/*
 * Turns the theme's border width b, the avatar size and offsetMode into per-row metrics, the
 * list's measuring widths and the heights of the bubble template's slices. compute gives the
 * per-row numbers. widths reads viewTextWidthModifier from a compute result, so it needs one
 * first. slices calls tailWidth, so the top slice's height depends on whether the look has a tail.
 * All of it is arithmetic on the arguments, with no shared state.
 */
#include "MXListMetrics.h"

#include "MXBubbleGeometry.h"
#include "platform/MXNumber.h"

#include <cmath>

namespace {

constexpr float kBottomMarginBase = 8.0f;
// Beside the bubble: the avatar's 52-point plate, the tail and gaps.
constexpr float kTailAvatarBase = 10.0f;
constexpr float kTailAvatarPlate = 52.0f;
constexpr float kTailTextWidthBase = 32.0f;
constexpr float kTailTextGap = 16.0f + 13.0f;
// Inside the bubble.
constexpr float kInsideAvatarBase = 10.0f;
constexpr float kInsideAvatarPlate = 48.0f;
constexpr float kInsideTextWidthBase = 19.0f;
constexpr float kInsideTextGap = 12.0f;
constexpr double kHeightPerBorder = 2.5;
constexpr double kHeightBase = 36.0;
constexpr float kDifferentialGap = 5.0f;
constexpr float kTailBase = 20.0f;
constexpr float kStartSliceBase = 25.0f;
constexpr float kCenterSliceBase = 50.0f;
constexpr double kEndSliceBase = 10.0;
constexpr double kTaillessStep = 1.0;

} // namespace

MXListMetrics MXListMetrics::compute(float b, int imageSize, qint64 offsetMode)
{
    const float s = float(imageSize);
    MXListMetrics m;
    m.viewBottomMargin = std::floor(b + kBottomMarginBase);
    if (offsetMode == kTailMode) {
        // The avatar moves left by as much as it is smaller than the 52-point plate. With b=1 and
        // s=48 this gives 10-(52-48)=6, a text width modifier of 2+32=34 and a text origin of
        // 48+29+1=78.
        m.viewAvaXOrigin = kTailAvatarBase - (kTailAvatarPlate - s);
        m.viewTextWidthModifier = 2.0f * b + kTailTextWidthBase;
        m.viewTextXOrigin = s + kTailTextGap + b;
    } else {
        // Here half the border also shifts the avatar: with b=2 and s=48 the origin is
        // (1+10)-(48-48)=11.
        m.viewAvaXOrigin = (0.5f * b + kInsideAvatarBase) - (kInsideAvatarPlate - s);
        m.viewTextWidthModifier = 2.0f * b + kInsideTextWidthBase;
        m.viewTextXOrigin = s + kInsideTextGap + b;
    }
    // Computed in double, then narrowed to float: b=1 gives 2.5+36=38.5. The final height modifier
    // takes the same value.
    m.viewTextHeightModifier = float(kHeightPerBorder * double(b) + kHeightBase);
    m.viewFinalHeightModifier = m.viewTextHeightModifier;
    return m;
}

MXListMetrics::Widths MXListMetrics::widths(double areaWidth, int imageSize) const
{
    Widths w;
    // Example: an area of 500, an image of 48 and a modifier of 34 give a current width of 483, a
    // differential of 87, a sizing width of 366 and a comment sizing width of 336.
    w.currentWidth = float(areaWidth - double(kScrollerWidth));
    w.viewDifferential = float(imageSize) + viewTextWidthModifier + kDifferentialGap;
    w.sizingWidth = w.currentWidth - w.viewDifferential - kMeasureInset;
    w.commentSizingWidth = w.sizingWidth - kMeasureInset;
    return w;
}

double MXListMetrics::tailWidth(float b, int imageSize, qint64 offsetMode)
{
    if (offsetMode != kTailMode)
        return 0.0;
    // With b=1 and s=48 the tail is floor(48+20+0.5)=68 points wide.
    return std::floor(float(imageSize) + kTailBase + 0.5f * b);
}

MXListMetrics::Slices MXListMetrics::slices(float b, int imageSize, int cornerRadius, qint64 offsetMode)
{
    Slices s;
    s.tailWidth = tailWidth(b, imageSize, offsetMode);
    s.tailStep = s.tailWidth > 0.0 ? MXBubbleGeometry::tailStep(s.tailWidth) : 0.0;
    // Without a tail, the top slice is sized as if the step were 1.
    const double endStep = s.tailWidth > 0.0 ? s.tailStep : kTaillessStep;
    // A theme may give any border width and rounding; slices of absurd
    // sizes stay absurd, but in range.
    s.startHeight = MXNumber::saturated<int>(std::floor(b + kStartSliceBase));
    s.centerOffset = MXNumber::saturated<int>(std::floor(b + kCenterSliceBase));
    s.centerHeight = kCenterFillHeight;
    // Example: b=1, corner radius 6 and no tail give floor(2+2+6+10)=20.
    s.endHeight = MXNumber::saturated<int>(
        std::floor(2.0 * endStep + 2.0 * double(b) + double(cornerRadius) + kEndSliceBase));
    return s;
}
