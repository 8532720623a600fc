/*
 * Proxies the application style of the same name and overrides two answers: scroll-bar part
 * rectangles come from the stored callback, and the scroll-bar extent and minimum slider length
 * from the two stored numbers.
 */
#include "MXScrollerPartStyle.h"

#include <QApplication>

MXScrollerPartStyle::MXScrollerPartStyle(int extent, int minimumKnob, PartRect partRect)
    : QProxyStyle(QApplication::style()->name())
    , m_extent(extent)
    , m_minimumKnob(minimumKnob)
    , m_partRect(std::move(partRect))
{
}

QRect MXScrollerPartStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl part,
                                          const QWidget *widget) const
{
    // Any other complex control, or an option that is not a slider option, goes to the base style.
    if (control == CC_ScrollBar) {
        if (const auto *slider = qstyleoption_cast<const QStyleOptionSlider *>(option))
            return m_partRect(part, *slider);
    }
    return QProxyStyle::subControlRect(control, option, part, widget);
}

int MXScrollerPartStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    switch (metric) {
    case PM_ScrollBarExtent:
        return m_extent;
    case PM_ScrollBarSliderMin:
        return m_minimumKnob;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}
