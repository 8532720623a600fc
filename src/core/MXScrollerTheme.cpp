#include "MXScrollerTheme.h"

#include "MXBuiltInResources.h"

#include <algorithm>

namespace {

const QString kBaseFile = QStringLiteral("Slate.plist");

} // namespace

MXScrollerTheme::MXScrollerTheme(const std::optional<QVariantMap> &overlay)
{
    loadTheme(readBuiltIn(MXBuiltInResources::scrollerPath(kBaseFile)));
    if (overlay)
        loadTheme(*overlay);
}

std::shared_ptr<MXScrollerTheme> MXScrollerTheme::builtIn()
{
    return std::make_shared<MXScrollerTheme>();
}

// Unlike the timeline theme, an absent gradient or knob does not keep the
// base file's: no gradient means a plain knob at 90 degrees, no knob group a
// fully opaque knob. An empty knob group, though, gives a transparent one.
void MXScrollerTheme::loadTheme(const QVariantMap &dictionary)
{
    if (const auto fill = group(dictionary, QStringLiteral("gradient"))) {
        m_fillGradient = gradient(*fill);
        m_angle = m_fillGradient->angle.value_or(kDefaultAngle);
    } else {
        m_fillGradient.reset();
        m_angle = kDefaultAngle;
    }
    if (const auto knob = group(dictionary, QStringLiteral("knob")))
        m_alpha = float(std::clamp(number(knob->value(QStringLiteral("alpha")), 0.0), 0.0, 1.0));
    else
        m_alpha = 1.0f;
    if (const auto border = group(dictionary, QStringLiteral("border")))
        m_borderColor = color(*border);
    if (const auto arrow = group(dictionary, QStringLiteral("arrow")))
        m_arrowColor = color(*arrow);
}
