#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

// A rounded box whose background, a vertical gradient or a plain fill with a
// thin border, is rendered once into an image and reused. The image is drawn
// again only when the box's width changes: a change of height stretches the
// old one and a change of colours alone keeps it, as the title and footer
// bars never need more.
class MXGradientBox : public QWidget
{
    Q_OBJECT
public:
    explicit MXGradientBox(QWidget *parent = nullptr);

    bool hasGradient() const { return m_hasGradient; }
    void setHasGradient(bool gradient) { m_hasGradient = gradient; }
    QColor fillStartingColor() const { return m_fillStartingColor; }
    void setFillStartingColor(const QColor &color) { m_fillStartingColor = color; }
    QColor fillEndingColor() const { return m_fillEndingColor; }
    void setFillEndingColor(const QColor &color) { m_fillEndingColor = color; }
    QColor fillColor() const { return m_fillColor; }
    void setFillColor(const QColor &color) { m_fillColor = color; }
    QColor topBorderColor() const { return m_topBorderColor; }
    void setTopBorderColor(const QColor &color) { m_topBorderColor = color; }
    QColor bottomBorderColor() const { return m_bottomBorderColor; }
    void setBottomBorderColor(const QColor &color) { m_bottomBorderColor = color; }

    // Which bar the box is; kept for the window, not used in drawing.
    bool isTop() const { return m_isTop; }
    void setIsTop(bool top) { m_isTop = top; }
    bool isBottom() const { return m_isBottom; }
    void setIsBottom(bool bottom) { m_isBottom = bottom; }

    // Renders the background for the current bounds.
    void recreateBGImage();
    QImage background() const { return m_background; }
    QRect lastRect() const { return m_lastRect; }

    static constexpr double kInset = 2.0;
    static constexpr double kCornerRadius = 5.0;
    static constexpr double kBorderWidth = 0.5;
    static constexpr double kGradientAngle = 90.0;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_background;
    QRect m_lastRect;
    QColor m_fillStartingColor;
    QColor m_fillEndingColor;
    QColor m_fillColor;
    QColor m_topBorderColor;
    QColor m_bottomBorderColor;
    bool m_hasGradient = false;
    bool m_isTop = false;
    bool m_isBottom = false;
};
