#pragma once

#include "MXThemeObject.h"

#include <QColor>

#include <memory>
#include <optional>

// The colours of the themed scrollers: the knob's fill gradient and its
// opacity, the border and the arrows. Made from the built-in base file with
// the user's chosen file laid over it.
class MXScrollerTheme : public MXThemeObject
{
public:
    // The angle of a fill gradient that names none, and with no gradient.
    static constexpr int kDefaultAngle = 90;

    // The base scroller theme with the given dictionary laid over it;
    // nothing gives the base alone.
    explicit MXScrollerTheme(const std::optional<QVariantMap> &overlay = std::nullopt);
    static std::shared_ptr<MXScrollerTheme> builtIn();

    void loadTheme(const QVariantMap &dictionary) override;

    const std::optional<Gradient> &fillGradient() const { return m_fillGradient; }
    int angle() const { return m_angle; }
    float alpha() const { return m_alpha; }
    QColor borderColor() const { return m_borderColor; }
    QColor arrowColor() const { return m_arrowColor; }

private:
    std::optional<Gradient> m_fillGradient;
    int m_angle = kDefaultAngle;
    float m_alpha = 1.0f;
    QColor m_borderColor = Qt::black;
    QColor m_arrowColor = Qt::black;
};
