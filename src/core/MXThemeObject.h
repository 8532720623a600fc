#pragma once

#include <QBrush>
#include <QColor>
#include <QTextCharFormat>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// What the timeline theme and the scroller theme have in common: readers for
// the value forms of theme files, and loadTheme(), which each kind overrides
// to read one dictionary into itself.
//
// Theme files are the user's to edit, so every reader takes whatever the
// file holds: a value of the wrong type counts as missing and gives black,
// 0 or no font, never a failure.
class MXThemeObject
{
public:
    // Colour stops in the order the file gave them. "angle" only when the
    // file wrote one.
    struct Gradient {
        QGradientStops stops;
        std::optional<int> angle;
    };
    // The two halves of a row bubble, each from its start to its end colour.
    struct DoubleGradient {
        Gradient grad1;
        Gradient grad2;
        int angle = 0;
    };

    // A font size of 0 (or none) asks for the platform's standard size.
    static constexpr double kStandardFontSize = 12.0;

    MXThemeObject() = default;
    virtual ~MXThemeObject() = default;
    MXThemeObject(const MXThemeObject &) = default;
    MXThemeObject &operator=(const MXThemeObject &) = default;

    // Reads one dictionary, replacing what it names. This base reads nothing.
    virtual void loadTheme(const QVariantMap &dictionary);

    // {"rgb": colour text, "alpha": number (1.0 when absent)}; black when
    // there is no "rgb".
    static QColor color(const QVariant &group);
    // "r,g,b", each from 0 to 1; missing parts are 0, values outside 0..1
    // saturate (they are not read as 0..255).
    static QColor stringColor(const QVariant &text);
    // {"font", "size", "rgb"}: an opaque foreground colour and, when the
    // system knows the font, that font at that size.
    static QTextCharFormat attributeDictionary(const QVariant &style);
    // A colour text as colour-only attributes.
    static QTextCharFormat colorDictionary(const QVariant &text);
    // The font of a text style at another size, as font-only attributes; the
    // standard font when the system does not know the named one.
    static QTextCharFormat fontDictionary(const QVariant &size, const QVariant &style);
    // {"partOne": {"start", "end"}, "partTwo": {"start", "end"}, "angle"},
    // each colour group with its "loc": one gradient through the four colours.
    static Gradient gradient(const QVariant &fourStops);
    // The same shape without "loc": two gradients from start to end.
    static DoubleGradient doubleGradient(const QVariant &twoParts);

    // A number of any property-list form (or numeric text); the fallback
    // when it is none or not finite.
    static double number(const QVariant &value, double fallback = 0.0);
    // The same as a whole number, cut toward zero. A file may write any
    // number, so one beyond the range of the type gives its nearest end.
    static int integer(const QVariant &value, int fallback = 0);
    static qint64 wideInteger(const QVariant &value, qint64 fallback = 0);
    // The same as a float, held to the float range.
    static float floatNumber(const QVariant &value, float fallback = 0.0f);
    // The dictionary, or nothing when the value is no dictionary.
    static std::optional<QVariantMap> dictionary(const QVariant &value);
    // Whether the system has a font family of exactly this name.
    static bool isKnownFont(const QString &family);

protected:
    // A group of the file: its dictionary when present, nothing when absent.
    // A group of the wrong type is reported and counts as absent.
    static std::optional<QVariantMap> group(const QVariantMap &dictionary, const QString &key);
    // A built-in theme file's dictionary; empty (and reported) when it
    // cannot be read.
    static QVariantMap readBuiltIn(const QString &path);
};
