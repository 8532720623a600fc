/*
 * Paints a row button as nothing but its icon, stretched over the whole widget at the stored
 * opacity and dimmer while pressed; setImage and setOpacity repaint at once.
 */
#include "MXRowButton.h"

#include <QPainter>

namespace {

constexpr double kPressedDarkening = 0.6;

} // namespace

MXRowButton::MXRowButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    resize(kSize, kSize);
}

void MXRowButton::setImage(const QIcon &image)
{
    setIcon(image);
    update();
}

void MXRowButton::setOpacity(double opacity)
{
    m_opacity = opacity;
    update();
}

void MXRowButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Pressed, a like button at 0.4 paints at 0.24 (0.4 × 0.6); released, it goes back to 0.4.
    painter.setOpacity(isDown() ? m_opacity * kPressedDarkening : m_opacity);
    icon().paint(&painter, rect());
}
