#include "MXAnimatedButton.h"

#include "platform/MXTimelineDelays.h"

#include <QPainter>
#include <QPaintEvent>

#include <cmath>

namespace {

// An opacity below this is a button that was never given one.
constexpr int kUnsetTenths = 1;
// Scrolled out of sight: a visible strip this high or lower draws nothing.
constexpr int kHiddenHeight = 1;

} // namespace

MXAnimatedButton::MXAnimatedButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    resize(kSize, kSize);
    m_step.setSingleShot(true);
    connect(&m_step, &QTimer::timeout, this, &MXAnimatedButton::tick);
}

void MXAnimatedButton::setImage(const QIcon &image)
{
    setIcon(image);
    update();
}

void MXAnimatedButton::setValue(double value, bool animate)
{
    if (m_animating)
        m_step.stop();
    m_animating = true;
    m_decrement = m_tenths >= kMidpointTenths;
    if (animate) {
        tick();
        return;
    }
    m_tenths = int(std::lround(value * 10.0));
    // Shown now, not at the next unrelated redraw.
    repaint();
}

void MXAnimatedButton::tick()
{
    const int end = m_decrement ? kFadedOutTenths : kFadedInTenths;
    if (m_tenths != end)
        m_tenths += m_tenths > end ? -1 : 1;
    repaint();
    if (m_tenths != end)
        m_step.start(MXTimelineDelays::scaled(kStepMs));
}

void MXAnimatedButton::paintEvent(QPaintEvent *)
{
    if (m_tenths < kUnsetTenths) {
        m_tenths = kFadedOutTenths;
        m_decrement = false;
        m_animating = false;
    }
    if (visibleRegion().boundingRect().height() <= kHiddenHeight)
        return;
    QPainter painter(this);
    painter.setOpacity(alphaValue());
    icon().paint(&painter, rect());
}
