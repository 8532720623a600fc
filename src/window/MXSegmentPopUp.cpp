#include "MXSegmentPopUp.h"

#include "MXSegmentBGView.h"

QRect MXSegmentPopUp::frameForAnchor(const QPoint &anchor, const QSize &size) const
{
    return QRect(anchor.x() - size.width() / 2 + kCentreShift, anchor.y() - kAnchorRise - size.height(), size.width(),
                 size.height());
}

MXPopUpBGView *MXSegmentPopUp::makeBackground() const
{
    return new MXSegmentBGView;
}
