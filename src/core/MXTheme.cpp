/*
 * Builds the timeline look from two property-list dictionaries: first the built-in base theme,
 * then an optional overlay that replaces whatever groups it names. loadTheme() hands each group to
 * one loader. Each loader reads its values through the MXThemeObject readers, which turn any
 * malformed value into black, 0 or the standard font. current() gives the hub's theme or, with no
 * hub, one shared built-in instance.
 */
#include "MXTheme.h"

#include "MXMurmex.h"
#include "MXSharedMurmex.h"

#include "MXBuiltInResources.h"

namespace {

const QString kBaseFile = QStringLiteral("StandardTheme.plist");
constexpr float kSelectedGrey = 0.5f;
constexpr float kFocusedGrey = 0.667f;

QString textOf(const QVariant &value)
{
    // Any non-string value, such as a number written as the title, reads as empty.
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

} // namespace

MXTheme::MXTheme(const std::optional<QVariantMap> &overlay)
{
    // If the base file cannot be read, readBuiltIn gives an empty map: every group is then absent,
    // the shadow and row gradient stay unset, and the other fields keep their declared defaults.
    loadTheme(readBuiltIn(MXBuiltInResources::themePath(kBaseFile)));
    if (overlay)
        loadTheme(*overlay);
}

std::shared_ptr<MXTheme> MXTheme::builtIn()
{
    return std::make_shared<MXTheme>();
}

std::shared_ptr<MXTheme> MXTheme::current()
{
    // Without a running hub, or when the hub holds no theme, the fallback below is used.
    MXMurmex *hub = murmex();
    if (std::shared_ptr<MXTheme> theme = hub ? hub->currentTheme() : nullptr)
        return theme;
    // Built once, on first use, and shared by every later caller, so all rows made without a hub
    // point at the same object.
    static const std::shared_ptr<MXTheme> fallback = builtIn();
    return fallback;
}

QColor MXTheme::defaultSelectedColor()
{
    // Opaque mid grey, 0.5 in each channel; the focused grey below is lighter, at 0.667.
    return QColor::fromRgbF(kSelectedGrey, kSelectedGrey, kSelectedGrey, 1.0f);
}

QColor MXTheme::defaultFocusedColor()
{
    return QColor::fromRgbF(kFocusedGrey, kFocusedGrey, kFocusedGrey, 1.0f);
}

// Each run replaces what the dictionary names: a group that is present
// replaces all its values, missing entries inside it becoming black or 0;
// an absent group keeps what the base gave, except that an absent shadow or
// row gradient means none, and an absent "text" keeps every text style.
void MXTheme::loadTheme(const QVariantMap &dictionary)
{
    // Title and creator are read on every run, so an overlay that names neither leaves both empty
    // instead of keeping the base's.
    loadNames(dictionary);
    if (const auto image = group(dictionary, QStringLiteral("image")))
        loadImage(*image);
    if (const auto border = group(dictionary, QStringLiteral("border")))
        loadBorder(*border);
    if (const auto navBorder = group(dictionary, QStringLiteral("navBorder")))
        loadNavBorder(*navBorder);
    if (const auto background = group(dictionary, QStringLiteral("background")))
        loadBackground(*background);
    // These two loaders take the optional itself, so that an absent group can clear what the base
    // set.
    loadShadow(group(dictionary, QStringLiteral("shadow")));
    loadGradients(group(dictionary, QStringLiteral("gradients")));
    if (const auto text = group(dictionary, QStringLiteral("text")))
        loadText(*text);
}

void MXTheme::loadNames(const QVariantMap &dictionary)
{
    m_title = textOf(dictionary.value(QStringLiteral("title")));
    m_creator = textOf(dictionary.value(QStringLiteral("creator")));
}

void MXTheme::loadImage(const QVariantMap &image)
{
    m_imageSize = integer(image.value(QStringLiteral("size")));
    m_imageRounding = integer(image.value(QStringLiteral("rounding")));
}

void MXTheme::loadBorder(const QVariantMap &border)
{
    // The border group holds its own "rgb" and "alpha" beside "width" and "rounding".
    m_borderColor = color(border);
    m_borderWidth = floatNumber(border.value(QStringLiteral("width")));
    m_borderRounding = integer(border.value(QStringLiteral("rounding")));
}

void MXTheme::loadNavBorder(const QVariantMap &navBorder)
{
    // Read as bare colour texts, so the navigation borders are always opaque.
    m_navTopBorder = stringColor(navBorder.value(QStringLiteral("top")));
    m_navBotBorder = stringColor(navBorder.value(QStringLiteral("bot")));
}

void MXTheme::loadBackground(const QVariantMap &background)
{
    m_tableBGColor = color(background.value(QStringLiteral("table")));
    m_tweetBGColor = color(background.value(QStringLiteral("row")));
    m_commentBGColor = color(background.value(QStringLiteral("comment")));
    // The row states fall back to fixed greys, not to the base file's
    // colours: a user theme that names a background owns all of it.
    const auto selected = background.constFind(QStringLiteral("selectedRow"));
    // A key that is present but holds no dictionary still counts: it gives black, not the grey.
    m_selectedBGColor = selected != background.cend() ? color(*selected) : defaultSelectedColor();
    const auto focused = background.constFind(QStringLiteral("focusedRow"));
    m_focusedBGColor = focused != background.cend() ? color(*focused) : defaultFocusedColor();
}

void MXTheme::loadShadow(const std::optional<QVariantMap> &shadow)
{
    if (!shadow) {
        // Only the optional is cleared; m_shadowColor and m_shadowBlur keep whatever the base
        // gave.
        m_shadow.reset();
        return;
    }
    m_shadowColor = color(*shadow);
    m_shadowBlur = number(shadow->value(QStringLiteral("blur")));
    // The offset is fixed at (0, kShadowOffsetY); no file value can move the shadow.
    m_shadow = Shadow{m_shadowColor, m_shadowBlur, QPointF(0.0, kShadowOffsetY)};
}

void MXTheme::loadGradients(const std::optional<QVariantMap> &gradients)
{
    // An absent "gradients" clears the row gradient but leaves any navigation gradient from the
    // base in place.
    if (!gradients) {
        m_gradients.reset();
        return;
    }
    // With "gradients" present but no "rowGradient", the row gradient is cleared as well.
    if (const auto row = group(*gradients, QStringLiteral("rowGradient")))
        m_gradients = doubleGradient(*row);
    else
        m_gradients.reset();
    if (const auto nav = group(*gradients, QStringLiteral("navGradient"))) {
        // Two opaque stops at 0 and 1 with no angle; unlike the row gradient, no "alpha" is read.
        // An absent "navGradient" keeps the base's.
        m_navGradient = Gradient{{{0.0, stringColor(nav->value(QStringLiteral("start")))},
                                  {1.0, stringColor(nav->value(QStringLiteral("end")))}},
                                 std::nullopt};
    }
}

void MXTheme::loadText(const QVariantMap &text)
{
    const QVariant main = text.value(QStringLiteral("main"));
    const QVariant username = text.value(QStringLiteral("username"));
    const QVariant date = text.value(QStringLiteral("date"));
    // main, username and date are kept as variants because the comment fonts below reuse their
    // "font" names.
    m_mainAttributes = attributeDictionary(main);
    m_usernameAttributes = attributeDictionary(username);
    m_dateAttributes = attributeDictionary(date);
    m_replyAttributes = attributeDictionary(text.value(QStringLiteral("reply")));
    m_hashAttributes = attributeDictionary(text.value(QStringLiteral("hash")));
    m_linkAttributes = attributeDictionary(text.value(QStringLiteral("link")));
    m_sourceAttributes = attributeDictionary(text.value(QStringLiteral("source")));

    // A missing or malformed "self_rgb" becomes an empty map, so all three own-post colours turn
    // black.
    const QVariantMap self = dictionary(text.value(QStringLiteral("self_rgb"))).value_or(QVariantMap());
    m_mainAttributesSelf = colorDictionary(self.value(QStringLiteral("main")));
    m_usernameAttributesSelf = colorDictionary(self.value(QStringLiteral("username")));
    m_dateAttributesSelf = colorDictionary(self.value(QStringLiteral("date")));

    const QVariantMap sizes = dictionary(text.value(QStringLiteral("comment_size"))).value_or(QVariantMap());
    // Each comment font takes the family of the matching style at the size from "comment_size";
    // with no size there it falls back to kStandardFontSize, 12 points.
    m_commentMainAttributes = fontDictionary(sizes.value(QStringLiteral("main")), main);
    m_commentUsernameAttributes = fontDictionary(sizes.value(QStringLiteral("username")), username);
    m_commentDateAttributes = fontDictionary(sizes.value(QStringLiteral("date")), date);

    // Only here does an "alpha" beside the main text's "rgb" count.
    m_mainColor = color(main);
}
