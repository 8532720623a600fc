/*
 * Strips writing-direction controls from outside text and trims text to a length.
 * withoutDirectionControls() and answerWithoutDirectionControls() both rest on
 * isDirectionControl(); the latter also removes JSON escapes of those characters. cut(),
 * cutWithin() and cutPosition() share one cutting rule. shownName(), shownField(), menuText() and
 * toolTip() combine that stripping with cutting or escaping for display.
 */
#include "MXPlainText.h"

#include <QTextDocument>

#include <algorithm>

bool MXPlainText::isDirectionControl(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

QString MXPlainText::withoutDirectionControls(const QString &text)
{
    // Text with nothing to drop is returned as it is, without building a new string.
    if (std::none_of(text.cbegin(), text.cend(), isDirectionControl))
        return text;
    QString out = text;
    out.removeIf(isDirectionControl);
    return out;
}

namespace {

constexpr qsizetype kEscapeLength = 6; // \uXXXX

// The text at i, a backslash, starts an escape "\uXXXX" of a direction
// control.
bool escapesDirectionControl(QStringView text, qsizetype i)
{
    if (i + kEscapeLength > text.size() || text.at(i + 1) != QLatin1Char('u'))
        return false;
    bool ok = false;
    const uint code = text.mid(i + 2, 4).toUInt(&ok, 16);
    return ok && code <= 0xFFFF && MXPlainText::isDirectionControl(QChar(char16_t(code)));
}

} // namespace

QString MXPlainText::answerWithoutDirectionControls(const QString &text)
{
    // Without a backslash there can be no escape, so plain removal is enough.
    if (!text.contains(QLatin1Char('\\')))
        return withoutDirectionControls(text);
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (isDirectionControl(c))
            continue;
        // A lone backslash at the very end is kept as it is.
        if (c != QLatin1Char('\\') || i + 1 >= text.size()) {
            out.append(c);
            continue;
        }
        if (escapesDirectionControl(text, i)) {
            i += kEscapeLength - 1;
            continue;
        }
        // Any other escape is kept whole, so that its second character is
        // never taken for the start of one.
        out.append(c);
        out.append(text.at(++i));
    }
    return out;
}

qsizetype MXPlainText::cutPosition(const QString &text, qsizetype most)
{
    if (text.size() <= most)
        return text.size();
    qsizetype cut = qMax<qsizetype>(most, 0);
    // For "ab" followed by a surrogate pair at units 2 and 3, most=3 would end between the halves,
    // so the cut backs off to 2. A negative most gives 0.
    if (cut > 0 && text.at(cut - 1).isHighSurrogate())
        --cut;
    return cut;
}

QString MXPlainText::cut(const QString &text, qsizetype most)
{
    if (text.size() <= most)
        return text;
    return text.left(cutPosition(text, most)) + QChar(0x2026);
}

QString MXPlainText::cutWithin(const QString &text, qsizetype total)
{
    // With total=10, nine units are kept and the ellipsis makes ten. When a cut backs off from a
    // surrogate pair, the result is one unit shorter.
    return text.size() <= total ? text : cut(text, total - 1);
}

QString MXPlainText::shownName(const QString &name)
{
    return cut(withoutDirectionControls(name), kLongestName);
}

QString MXPlainText::shownField(const QString &text)
{
    return cut(withoutDirectionControls(text), kLongestField);
}

QString MXPlainText::menuText(const QString &name)
{
    // The doubling comes after the cut, so the item's text may exceed kLongestName by the added
    // "&" characters.
    return shownName(name).replace(QLatin1Char('&'), QLatin1String("&&"));
}

QString MXPlainText::toolTip(const QString &text)
{
    const QString plain = withoutDirectionControls(text);
    // Text that does not look like rich text is shown as it is. Anything else is converted to
    // escaped rich text, so the tool tip shows the characters rather than the markup.
    if (!Qt::mightBeRichText(plain))
        return plain;
    return Qt::convertFromPlainText(plain, Qt::WhiteSpaceNormal);
}
