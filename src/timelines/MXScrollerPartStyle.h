#pragma once

#include <QProxyStyle>
#include <QStyleOptionSlider>

#include <functional>

// Gives a scroll bar the part geometry of its own drawing: where its slot,
// knob, pages and arrow buttons are, so that Qt hit-tests, tracks and pages
// by the same rectangles the scroller draws. Everything else is the
// application style's.
class MXScrollerPartStyle : public QProxyStyle
{
    Q_OBJECT
public:
    using PartRect = std::function<QRect(QStyle::SubControl, const QStyleOptionSlider &)>;

    MXScrollerPartStyle(int extent, int minimumKnob, PartRect partRect);

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl part,
                         const QWidget *widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;

private:
    int m_extent;
    int m_minimumKnob;
    PartRect m_partRect;
};
