#pragma once

#include "MXPopUpBGView.h"

// The pop-up background with its arrow in the middle of the bottom edge.
class MXSegmentBGView : public MXPopUpBGView
{
    Q_OBJECT
public:
    using MXPopUpBGView::MXPopUpBGView;

    QPainterPath outlineForSize(const QSizeF &size) const override;
};
