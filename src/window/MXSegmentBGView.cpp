#include "MXSegmentBGView.h"

QPainterPath MXSegmentBGView::outlineForSize(const QSizeF &size) const
{
    const double w = size.width();
    const double h = size.height();
    const double c = w / 2;
    const double base = h - kArrowHeight;
    QPainterPath path;
    path.moveTo(c - kArrowHalfWidth, base);
    path.lineTo(0, base);
    path.lineTo(0, 0);
    path.lineTo(w, 0);
    path.lineTo(w, base);
    path.lineTo(c + kArrowHalfWidth, base);
    path.lineTo(c, h - kTipRise);
    path.closeSubpath();
    return path;
}
