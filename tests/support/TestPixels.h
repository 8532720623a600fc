#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

#include <cstdlib>

// Looking for a drawn colour in a picture of a widget: a ring, a mark.
namespace TestPixels {

// How many pixels of the picture are the colour, near enough (antialiased
// edges blend it a little), outside the area left out.
inline int countOf(const QImage &image, const QColor &colour, const QRect &leftOut = QRect())
{
    int found = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (leftOut.contains(x, y))
                continue;
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green())
                    + std::abs(c.blue() - colour.blue())
                < 60)
                ++found;
        }
    }
    return found;
}

} // namespace TestPixels
