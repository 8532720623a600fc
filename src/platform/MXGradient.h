#pragma once

#include <QGradientStops>
#include <QLinearGradient>
#include <QRectF>

class QPainter;
class QPainterPath;

// A linear gradient laid across a shape at an angle, as the desktop platform
// draws one: the start colour on one side of the shape's bounds and the end
// colour on the other, so the whole shape is covered whatever the angle.
//
// Angles are in degrees in y-up terms (0 runs left to right, 90 bottom to
// top), because every view that draws one is unflipped; the rectangle and
// the result are in Qt's y-down widget coordinates.
class MXGradient
{
public:
    static QLinearGradient across(const QRectF &bounds, double angleDegrees, const QGradientStops &stops);
    // Fills the path with the gradient laid across the path's bounds.
    static void fillPath(QPainter &painter, const QPainterPath &path, const QGradientStops &stops,
                         double angleDegrees);
};
