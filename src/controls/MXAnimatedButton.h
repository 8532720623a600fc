#pragma once

#include <QAbstractButton>
#include <QTimer>

// The like button of a social-network row: its picture is drawn at an opacity
// of its own, 0.4 for "not liked" and 1.0 for "liked", and it can fade
// between the two by timed steps of 0.1. The opacity is kept in whole tenths,
// so a fade always stops exactly on its end value.
class MXAnimatedButton : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kSize = 16;
    static constexpr int kStepMs = 50;
    // The two resting opacities, in tenths.
    static constexpr int kFadedOutTenths = 4;
    static constexpr int kFadedInTenths = 10;
    // From this opacity on a fade runs out, below it in.
    static constexpr int kMidpointTenths = 5;

    explicit MXAnimatedButton(QWidget *parent = nullptr);

    void setImage(const QIcon &image);
    QIcon image() const { return icon(); }

    // The opacity the picture is drawn with; 0 for a new button, which draws
    // as "not liked".
    double alphaValue() const { return m_tenths / 10.0; }
    // Without animation the opacity becomes the value and shows at once.
    // With animation a fade starts whose direction the current opacity
    // decides (the value is then not used): from 0.5 on it fades out to 0.4,
    // below it fades in to 1.0. A fade already running stops where it is.
    void setValue(double value, bool animate);
    // One fade step.
    void tick();
    bool isAnimating() const { return m_animating; }
    bool decrement() const { return m_decrement; }

    QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer m_step;
    int m_tenths = 0;
    bool m_decrement = false;
    bool m_animating = false;
};
