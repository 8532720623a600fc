/*
 * Builds a linear gradient whose two end points lie where the rectangle's extent along the angle's
 * direction begins and ends, so the first and last stops reach its far corners. fillPath lays one
 * over a path's bounding box.
 */
#include "MXGradient.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

QLinearGradient MXGradient::across(const QRectF &bounds, double angleDegrees, const QGradientStops &stops)
{
    const double radians = angleDegrees * std::numbers::pi / 180.0;
    // y-up direction turned into widget coordinates, where y grows downward.
    const QPointF direction(std::cos(radians), -std::sin(radians));
    // The rectangle's half extent along the direction. For 200×100 bounds it is 100 at 0 degrees,
    // 50 at 90, and about 106 at 45 (141.4 plus 70.7, halved).
    const double half =
        (std::abs(bounds.width() * direction.x()) + std::abs(bounds.height() * direction.y())) / 2.0;
    const QPointF centre = bounds.center();
    QLinearGradient gradient(centre - direction * half, centre + direction * half);
    gradient.setStops(stops);
    return gradient;
}

void MXGradient::fillPath(QPainter &painter, const QPainterPath &path, const QGradientStops &stops,
                          double angleDegrees)
{
    if (stops.isEmpty() || path.isEmpty())
        return;
    painter.fillPath(path, across(path.boundingRect(), angleDegrees, stops));
}
