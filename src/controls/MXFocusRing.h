#pragma once

#include <QtGlobal>

class QPainter;
class QPainterPath;
class QPalette;

// The ring the program's own controls draw around what has the keyboard (a
// segment, the notifications pill, a tab): one look everywhere, in the
// palette's highlight colour and at full strength even on a control drawn
// dimmed. Each control gives the shape; the ring is drawn here.
class MXFocusRing
{
public:
    static constexpr qreal kWidth = 2.0;

    // Strokes the shape as the ring; the painter is left as it was.
    static void draw(QPainter &painter, const QPainterPath &shape, const QPalette &palette);
};
