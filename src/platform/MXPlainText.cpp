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
    if (std::none_of(text.cbegin(), text.cend(), isDirectionControl))
        return text;
    QString out = text;
    out.removeIf(isDirectionControl);
    return out;
}

QString MXPlainText::toolTip(const QString &text)
{
    const QString plain = withoutDirectionControls(text);
    if (!Qt::mightBeRichText(plain))
        return plain;
    return Qt::convertFromPlainText(plain, Qt::WhiteSpaceNormal);
}
