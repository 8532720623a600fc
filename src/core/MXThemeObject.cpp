/*
 * Turns the loosely typed values of a theme property list into colours, text formats, gradients
 * and numbers. Numbers all pass through number() and colours through stringColor() or color(), so
 * a wrong type or unparsable text becomes the fallback (usually 0, hence black) instead of an
 * error. The nested readers unwrap dictionaries with mapOf, which turns a non-dictionary into an
 * empty map. Only group() and readBuiltIn() log, under the "murmex.theme" category.
 */
#include "MXThemeObject.h"

#include "platform/MXNumber.h"
#include "platform/MXPropertyList.h"

#include <QFontDatabase>
#include <QLoggingCategory>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

// Enabled from info level up, so the warnings below appear by default.
Q_LOGGING_CATEGORY(lcTheme, "murmex.theme", QtInfoMsg)

namespace {

constexpr int kColourParts = 3;

double unitValue(double value)
{
    // Inputs are already finite here, because number() replaces NaN and infinities with its
    // fallback.
    return std::clamp(value, 0.0, 1.0);
}

QString textOf(const QVariant &value)
{
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

QVariantMap mapOf(const QVariant &value)
{
    return MXThemeObject::dictionary(value).value_or(QVariantMap());
}

double fontSize(const QVariant &size)
{
    const double points = MXThemeObject::number(size);
    // Zero, negative or unreadable sizes all become kStandardFontSize.
    return points > 0.0 ? points : MXThemeObject::kStandardFontSize;
}

QGradientStop stopOf(const QVariant &group, double location)
{
    // A "loc" of 1.5 becomes 1.0 and -0.2 becomes 0.0.
    return {unitValue(location), MXThemeObject::color(group)};
}

MXThemeObject::Gradient twoStops(const QVariant &part)
{
    const QVariantMap colours = mapOf(part);
    // Fixed locations 0 and 1; colours go through color(), so each end's "alpha" counts.
    return {{stopOf(colours.value(QStringLiteral("start")), 0.0), stopOf(colours.value(QStringLiteral("end")), 1.0)},
            std::nullopt};
}

std::optional<int> angleOf(const QVariantMap &gradient)
{
    const auto angle = gradient.constFind(QStringLiteral("angle"));
    if (angle == gradient.cend())
        return std::nullopt;
    // A present but non-numeric "angle" gives 0 rather than nothing.
    return MXThemeObject::integer(*angle);
}

} // namespace

void MXThemeObject::loadTheme(const QVariantMap &dictionary)
{
    Q_UNUSED(dictionary);
}

double MXThemeObject::number(const QVariant &value, double fallback)
{
    bool ok = false;
    double result = fallback;
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::Double:
    case QMetaType::Bool:
        result = value.toDouble(&ok);
        break;
    case QMetaType::QString:
        result = value.toString().toDouble(&ok);
        break;
    default:
        break;
    }
    // A NaN or infinite result from either branch gives the fallback as well.
    return ok && std::isfinite(result) ? result : fallback;
}

int MXThemeObject::integer(const QVariant &value, int fallback)
{
    return MXNumber::saturated<int>(number(value, fallback));
}

qint64 MXThemeObject::wideInteger(const QVariant &value, qint64 fallback)
{
    // Whole numbers keep their exact value; a double cannot hold every qint64.
    if (value.typeId() == QMetaType::LongLong)
        return value.toLongLong();
    // Passes through a double, so values above 2^53 lose their low digits before being bounded to
    // the qint64 range.
    if (value.typeId() == QMetaType::ULongLong)
        return MXNumber::saturated<qint64>(double(value.toULongLong()));
    return MXNumber::saturated<qint64>(number(value, double(fallback)));
}

float MXThemeObject::floatNumber(const QVariant &value, float fallback)
{
    const double result = number(value, fallback);
    // Clamping first matters: converting a double outside the float range to float is undefined
    // behaviour in C++. For example, 1e300 becomes the largest float.
    return float(std::clamp(result, double(std::numeric_limits<float>::lowest()),
                            double(std::numeric_limits<float>::max())));
}

std::optional<QVariantMap> MXThemeObject::dictionary(const QVariant &value)
{
    // Only a QVariantMap counts; a QVariantHash or a list is treated as missing.
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return value.toMap();
}

bool MXThemeObject::isKnownFont(const QString &family)
{
    // Fontconfig hands back a substitute for any name, so ask for the list
    // of real families rather than whether a font "exists".
    return !family.isEmpty() && QFontDatabase::families().contains(family);
}

QColor MXThemeObject::stringColor(const QVariant &text)
{
    // Parts are split on commas and trimmed; at most three are read and any extras are ignored.
    // For example, " 1, 0.5" gives red 1, green 0.5, blue 0, and "255,0,0" gives pure red because
    // 255 saturates to 1.
    const QStringList parts = textOf(text).split(QLatin1Char(','));
    double rgb[kColourParts] = {0.0, 0.0, 0.0};
    for (int i = 0; i < kColourParts && i < parts.size(); ++i)
        rgb[i] = unitValue(number(parts.at(i).trimmed()));
    // Always opaque; only color() sets an alpha.
    return QColor::fromRgbF(float(rgb[0]), float(rgb[1]), float(rgb[2]), 1.0f);
}

QColor MXThemeObject::color(const QVariant &group)
{
    const QVariantMap values = mapOf(group);
    QColor result = stringColor(values.value(QStringLiteral("rgb")));
    // A missing alpha defaults to 1.0, and a value of 2 is held to 1.
    result.setAlphaF(float(unitValue(number(values.value(QStringLiteral("alpha")), 1.0))));
    return result;
}

QTextCharFormat MXThemeObject::colorDictionary(const QVariant &text)
{
    QTextCharFormat attributes;
    attributes.setForeground(stringColor(text));
    return attributes;
}

QTextCharFormat MXThemeObject::attributeDictionary(const QVariant &style)
{
    const QVariantMap values = mapOf(style);
    // The colour comes from stringColor, so any "alpha" in this style is ignored.
    QTextCharFormat attributes = colorDictionary(values.value(QStringLiteral("rgb")));
    const QString family = textOf(values.value(QStringLiteral("font")));
    // An unknown or missing family drops the size too, and the format then carries colour only.
    if (isKnownFont(family)) {
        QFont font(family);
        font.setPointSizeF(fontSize(values.value(QStringLiteral("size"))));
        // FontPropertiesSpecifiedOnly writes only family and point size into the format, leaving
        // weight, style and other font properties unspecified.
        attributes.setFont(font, QTextCharFormat::FontPropertiesSpecifiedOnly);
    }
    return attributes;
}

QTextCharFormat MXThemeObject::fontDictionary(const QVariant &size, const QVariant &style)
{
    const QString family = textOf(mapOf(style).value(QStringLiteral("font")));
    QFont font;
    if (isKnownFont(family))
        font.setFamily(family);
    // The size is set even when the family is unknown, so the format always carries a size but
    // carries a family only when it is known.
    font.setPointSizeF(fontSize(size));
    QTextCharFormat attributes;
    attributes.setFont(font, QTextCharFormat::FontPropertiesSpecifiedOnly);
    return attributes;
}

MXThemeObject::Gradient MXThemeObject::gradient(const QVariant &fourStops)
{
    const QVariantMap values = mapOf(fourStops);
    Gradient result;
    for (const QString &part : {QStringLiteral("partOne"), QStringLiteral("partTwo")}) {
        const QVariantMap colours = mapOf(values.value(part));
        for (const QString &end : {QStringLiteral("start"), QStringLiteral("end")}) {
            const QVariant group = colours.value(end);
            // Four stops in a fixed order: partOne start, partOne end, partTwo start, partTwo end.
            // Each location is that group's "loc", 0 when missing and clamped to 0..1; the stops
            // are not sorted by location.
            result.stops.append(stopOf(group, number(mapOf(group).value(QStringLiteral("loc")))));
        }
    }
    result.angle = angleOf(values);
    return result;
}

MXThemeObject::DoubleGradient MXThemeObject::doubleGradient(const QVariant &twoParts)
{
    const QVariantMap values = mapOf(twoParts);
    // Without "angle" the double gradient gets 0, whereas gradient() keeps the absence.
    return {twoStops(values.value(QStringLiteral("partOne"))), twoStops(values.value(QStringLiteral("partTwo"))),
            angleOf(values).value_or(0)};
}

std::optional<QVariantMap> MXThemeObject::group(const QVariantMap &dictionary, const QString &key)
{
    const auto found = dictionary.constFind(key);
    if (found == dictionary.cend())
        return std::nullopt;
    auto values = MXThemeObject::dictionary(*found);
    if (!values)
        qCWarning(lcTheme, "Theme entry \"%s\" is not a dictionary; it is ignored.", qPrintable(key));
    return values;
}

QVariantMap MXThemeObject::readBuiltIn(const QString &path)
{
    const auto result = MXPropertyList::readFile(path);
    if (!result.ok() || result.value.typeId() != QMetaType::QVariantMap) {
        qCWarning(lcTheme, "Cannot read the built-in theme %s: %s", qPrintable(path),
                  qPrintable(result.ok() ? QStringLiteral("not a dictionary") : result.error));
        // Callers then see every group as absent.
        return {};
    }
    return result.value.toMap();
}
