#pragma once

#include <QPainterPath>
#include <QSize>
#include <QWidget>

// The background of a pop-up's content: a light panel with an arrow at the
// bottom, near its left end, that points down at the button the pop-up
// belongs to. Views shown in a pop-up stand on it; the space of the arrow
// (the lowest 20 points) is left to it.
class MXPopUpBGView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kArrowHeight = 20;
    static constexpr int kArrowHalfWidth = 20;
    static constexpr int kTipRise = 2;
    static constexpr int kPadding = 6;
    static constexpr double kStrokeWidth = 3.0;

    explicit MXPopUpBGView(QWidget *parent = nullptr);

    // The outline for a view of this size, in its own y-down coordinates.
    virtual QPainterPath outlineForSize(const QSizeF &size) const;
    // The outline for the view's size now, built once per size.
    QPainterPath drawPath() const;
    // The margins that keep content inside the panel and off the arrow.
    static QMargins contentMargins();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    mutable QPainterPath m_drawPath;
    mutable QSizeF m_pathSize;
};
