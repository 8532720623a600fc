#pragma once

#include <QTimer>
#include <QWidget>

class QPainter;

// The spinning progress indicator of the composer and the picture preview: a
// wheel of ticks that turns while something loads. It hides while stopped.
class MXProgressIndicator : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSide = 16;
    static constexpr int kTicks = 12;
    static constexpr int kStepMs = 80;

    explicit MXProgressIndicator(QWidget *parent = nullptr);

    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return m_timer.isActive(); }

    QSize sizeHint() const override { return {kSide, kSide}; }

    // The wheel at a step of its turn, for views that draw one themselves.
    static void paintWheel(QPainter &painter, const QRectF &rect, int step, const QColor &ink);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer m_timer;
    int m_step = 0;
};
