#pragma once

#include "MXNotificationsPopUp.h"

// The pop-up of the footer's segment button (the miner, the trends or the
// log): centred over its anchor, a little more transparent, with its arrow in
// the middle.
class MXSegmentPopUp : public MXNotificationsPopUp
{
    Q_OBJECT
public:
    static constexpr double kOpacity = 0.95;
    static constexpr int kCentreShift = 3;

    using MXNotificationsPopUp::MXNotificationsPopUp;

    QRect frameForAnchor(const QPoint &anchor, const QSize &size) const override;

protected:
    MXPopUpBGView *makeBackground() const override;
    double setUpOpacity() const override { return kOpacity; }
};
