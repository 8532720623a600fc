/*
 * Runs a timer that moves a step counter round the ticks and repaints on each step. The static
 * paintWheel draws the wheel for any step, so other views can draw the same wheel. Starting shows
 * the widget and stopping hides it; the step is kept, so a restart goes on from where it stopped.
 */
#include "MXProgressIndicator.h"

#include <QPainter>

MXProgressIndicator::MXProgressIndicator(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(kSide, kSide);
    // Keeps its place in a layout while hidden, so nothing beside it moves.
    QSizePolicy policy = sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    setSizePolicy(policy);
    hide();
    m_timer.setInterval(kStepMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // At 80 ms a step and 12 ticks, the wheel turns once every 960 ms.
        m_step = (m_step + 1) % kTicks;
        update();
    });
}

void MXProgressIndicator::startAnimation()
{
    m_timer.start();
    show();
}

void MXProgressIndicator::stopAnimation()
{
    m_timer.stop();
    hide();
}

void MXProgressIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintWheel(painter, rect(), m_step, palette().color(QPalette::WindowText));
}

void MXProgressIndicator::paintWheel(QPainter &painter, const QRectF &rect, int step, const QColor &ink)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.center());
    // For the 16-point widget the radius is 8, so each tick is 2 wide and runs from 3.6 to 7.2
    // from the centre.
    const double radius = qMin(rect.width(), rect.height()) / 2.0;
    for (int i = 0; i < kTicks; ++i) {
        // The tick at the current step is darkest; the others fade behind it.
        const int age = (step - i + kTicks) % kTicks;
        QColor tick = ink;
        tick.setAlphaF(1.0 - 0.8 * age / double(kTicks - 1));
        painter.setPen(QPen(tick, radius / 4.0, Qt::SolidLine, Qt::RoundCap));
        // Each tick saves and restores the painter so the 30-degree rotations do not add up.
        painter.save();
        painter.rotate(360.0 * i / kTicks);
        painter.drawLine(QPointF(0, -radius * 0.45), QPointF(0, -radius * 0.9));
        painter.restore();
    }
    painter.restore();
}
