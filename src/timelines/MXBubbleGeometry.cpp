#include "MXBubbleGeometry.h"

#include <cmath>

namespace {

// A quarter circle drawn as the platform draws one: a cubic whose control
// points lie this fraction of the radius along the tangents.
constexpr double kQuarterCircle = 0.5522847498;
// The rim bands are the border plus this many points high.
constexpr double kBandExtra = 2.0;
constexpr double kBottomGap = 1.0;
constexpr double kShadowBottomGap = 3.0;
constexpr double kHeightLoss = 3.0;
constexpr double kShadowHeightLoss = 5.0;

// From the current point (a tangent point of the corner) round the corner to
// the other tangent point. The corner is where the two straight edges would
// meet; a concave arc about centre C from A to B has its corner at A + B - C.
void quarter(QPainterPath &path, const QPointF &corner, const QPointF &to)
{
    const QPointF from = path.currentPosition();
    path.cubicTo(from + (corner - from) * kQuarterCircle, to + (corner - to) * kQuarterCircle, to);
}

// Platform "arc from point to point": a line to the first tangent point, then
// the quarter circle that turns the corner.
void turnCorner(QPainterPath &path, const QPointF &corner, const QPointF &end, double radius)
{
    const QPointF from = path.currentPosition();
    const QPointF in = from - corner;
    const double length = std::hypot(in.x(), in.y());
    const QPointF tangent = length > 0.0 ? corner + in * (radius / length) : corner;
    path.lineTo(tangent);
    const QPointF out = end - corner;
    const double outLength = std::hypot(out.x(), out.y());
    const QPointF second = outLength > 0.0 ? corner + out * (radius / outLength) : corner;
    quarter(path, corner, second);
}

void concave(QPainterPath &path, const QPointF &centre, const QPointF &to)
{
    quarter(path, path.currentPosition() + to - centre, to);
}

} // namespace

MXBubbleGeometry::Edges MXBubbleGeometry::edges(const Input &input)
{
    const double hb = double(input.borderWidth) / 2.0;
    Edges e;
    e.left = input.leftInset + hb + input.tailWidth;
    e.right = input.width - hb - input.rightInset;
    e.bottom = hb + (input.shadow ? kShadowBottomGap : kBottomGap);
    e.height = input.height - double(input.borderWidth) - (input.shadow ? kShadowHeightLoss : kHeightLoss);
    e.top = e.bottom + e.height;
    return e;
}

MXBubbleGeometry::Paths MXBubbleGeometry::paths(const Input &input)
{
    const Edges e = edges(input);
    return {outline(input, e), topBand(input, e), bottomBand(input, e)};
}

QPainterPath MXBubbleGeometry::outline(const Input &input, const Edges &e)
{
    const double r = input.cornerRadius;
    QPainterPath path;
    if (input.tailWidth <= 0.0) {
        path.addRoundedRect(QRectF(e.left, e.bottom, e.right - e.left, e.height), r, r);
        return path;
    }
    const double t = input.tailStep;
    // The tail hangs from h - r, measured from the frame's bottom edge.
    path.moveTo(e.left, e.height - r);
    path.lineTo(e.left - t, e.height - r - t);
    path.lineTo(e.left, e.height - r - 2.0 * t);
    path.lineTo(e.left, e.bottom + r);
    turnCorner(path, {e.left, e.bottom}, {e.left + r, e.bottom}, r);
    path.lineTo(e.right - r, e.bottom);
    turnCorner(path, {e.right, e.bottom}, {e.right, e.bottom + r}, r);
    path.lineTo(e.right, e.top - r);
    turnCorner(path, {e.right, e.top}, {e.right - r, e.top}, r);
    path.lineTo(e.left + r, e.top);
    turnCorner(path, {e.left, e.top}, {e.left, e.top - r}, r);
    path.closeSubpath();
    return path;
}

QPainterPath MXBubbleGeometry::topBand(const Input &input, const Edges &e)
{
    const double r = input.cornerRadius;
    const double hb = double(input.borderWidth) / 2.0;
    const double band = double(input.borderWidth) + kBandExtra;
    const double left = e.left + hb;
    const double right = e.right - hb;
    const double top = e.top - hb;
    QPainterPath path;
    path.moveTo(right, top - r);
    turnCorner(path, {right, top}, {right - r, top}, r);
    path.lineTo(left + r, top);
    turnCorner(path, {left, top}, {left, top - r}, r);
    path.lineTo(left, top - band - r);
    concave(path, {left + r, top - band - r}, {left + r, top - band});
    path.lineTo(right - r, top - band);
    concave(path, {right - r, top - band - r}, {right, top - band - r});
    path.closeSubpath();
    return path;
}

QPainterPath MXBubbleGeometry::bottomBand(const Input &input, const Edges &e)
{
    const double r = input.cornerRadius;
    const double hb = double(input.borderWidth) / 2.0;
    const double band = double(input.borderWidth) + kBandExtra;
    const double left = e.left + hb;
    const double right = e.right - hb;
    const double bottom = e.bottom + hb;
    QPainterPath path;
    path.moveTo(left, bottom + r);
    turnCorner(path, {left, bottom}, {left + r, bottom}, r);
    path.lineTo(right - r, bottom);
    turnCorner(path, {right, bottom}, {right, bottom + r}, r);
    path.lineTo(right, bottom + band + r);
    concave(path, {right - r, bottom + band + r}, {right - r, bottom + band});
    path.lineTo(left + r, bottom + band);
    concave(path, {left + r, bottom + band + r}, {left, bottom + band + r});
    path.closeSubpath();
    return path;
}

QTransform MXBubbleGeometry::toWidget(double height)
{
    return QTransform(1.0, 0.0, 0.0, -1.0, 0.0, height);
}
