/*
 * Strokes the given path, unfilled and at full opacity, with a highlight-coloured pen kWidth wide,
 * between save and restore.
 */
#include "MXFocusRing.h"

#include <QPainter>
#include <QPainterPath>
#include <QPalette>

void MXFocusRing::draw(QPainter &painter, const QPainterPath &shape, const QPalette &palette)
{
    painter.save();
    painter.setOpacity(1.0);
    painter.setPen(QPen(palette.color(QPalette::Highlight), kWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
    painter.restore();
}
