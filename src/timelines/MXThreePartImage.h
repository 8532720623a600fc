#pragma once

#include <QImage>

#include <memory>

class MXTheme;
class QPainter;
class QRectF;

// The bubble every item row stands on, drawn once per theme, width and look
// into a 150-point template and cut into three slices: the bottom, a
// five-point middle strip and the top. A row of any height draws the top and
// bottom slices at its edges and repeats the middle one between them.
class MXThreePartImage
{
public:
    MXThreePartImage() = default;

    // Draws the template for a row of that width with the theme; a width
    // below one point gives the empty image.
    static MXThreePartImage render(const MXTheme &theme, double width, qint64 offsetMode, qreal devicePixelRatio);

    bool isNull() const { return m_startCap.isNull(); }
    // Bottom, middle and top slices, each as wide as the template.
    QImage startCap() const { return m_startCap; }
    QImage centerFill() const { return m_centerFill; }
    QImage endCap() const { return m_endCap; }
    QImage templateImage() const { return m_template; }

    // Tiles the slices over the rectangle, stretched to its width.
    void draw(QPainter &painter, const QRectF &target) const;

private:
    QImage m_template;
    QImage m_startCap;
    QImage m_centerFill;
    QImage m_endCap;
};
