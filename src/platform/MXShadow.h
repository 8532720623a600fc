#pragma once

#include <QColor>
#include <QPointF>

class QImage;
class QPainter;
class QPainterPath;

// The soft shadow the desktop platform casts under a filled shape: the shape
// in the shadow colour, moved by the offset and blurred by the radius.
// Offsets are in y-up units, as theme files give them: (0, -2) falls two
// points below the shape.
class MXShadow
{
public:
    MXShadow() = default;
    MXShadow(const QColor &color, double blurRadius, const QPointF &offset)
        : m_color(color), m_blurRadius(blurRadius), m_offset(offset)
    {
    }

    QColor color() const { return m_color; }
    double blurRadius() const { return m_blurRadius; }
    QPointF offset() const { return m_offset; }

    // Draws the shadow of the path (in the painter's y-down coordinates);
    // the caller fills the shape itself afterwards.
    void drawUnder(QPainter &painter, const QPainterPath &path) const;

    // Blurs an alpha mask in place, three box passes per direction, which
    // comes close to the platform's Gaussian shadow.
    static void blur(QImage &mask, int radius);

private:
    QColor m_color;
    double m_blurRadius = 0.0;
    QPointF m_offset;
};
