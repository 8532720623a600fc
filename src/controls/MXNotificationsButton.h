#pragma once

#include <QAbstractButton>
#include <QGradientStops>

// The footer's dark translucent pill that shows the social network's count of
// unread notifications, with a divider at its right edge. With the keyboard
// it is ringed in the palette's highlight colour.
class MXNotificationsButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit MXNotificationsButton(QWidget *parent = nullptr);

    // The count as text; the styled title is built from it.
    void setTitle(const QString &title);
    QString title() const { return text(); }
    // The title as drawn: font, colour and shadow of the pill.
    QFont titleFont() const;
    QColor titleColor() const;

    // The whole control's opacity: dimmed while nothing is unread.
    double opacity() const { return m_opacity; }
    void setOpacity(double opacity);

    QSize sizeHint() const override { return {kWidth, kHeight}; }
    // Whether the focus ring is drawn: the button has the keyboard.
    bool showsFocusRing() const;

    static constexpr int kWidth = 50;
    static constexpr int kHeight = 30;
    static constexpr double kPillInsetX = 5.0;
    static constexpr double kPillInsetY = 4.0;
    static constexpr double kPillRadius = 9.0;
    static constexpr double kTitleBottom = 5.0;
    static constexpr double kTitleHeight = 18.0;
    static constexpr int kTitleSize = 13;
    static constexpr double kGradientAngle = 270.0;

    static QGradientStops pillGradient();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void drawPill(QPainter &painter, const QRectF &frame) const;
    void drawDivider(QPainter &painter, const QRectF &frame) const;
    void drawTitle(QPainter &painter, const QRectF &frame) const;
    void drawFocusRing(QPainter &painter, const QRectF &frame) const;

    double m_opacity = 1.0;
};
