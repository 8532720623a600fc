#include "MXURLEscaping.h"

#include <QUrl>

namespace {

// Characters that may stand in a URL as they are, and "%+#", which callers
// may have placed there on purpose.
bool mayStandInURL(char c)
{
    static const QByteArray kept("!*'()-._~;/?:@&=+$,%#");
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || kept.contains(c);
}

} // namespace

// Written out by hand: Qt's percent encoder escapes "%" whatever it is told.
QString encodeURLLegally(const QString &text)
{
    static const char hex[] = "0123456789ABCDEF";
    QString escaped;
    for (const char c : text.toUtf8()) {
        if (mayStandInURL(c)) {
            escaped.append(QLatin1Char(c));
            continue;
        }
        const auto byte = static_cast<unsigned char>(c);
        escaped.append(QLatin1Char('%')).append(QLatin1Char(hex[byte >> 4])).append(QLatin1Char(hex[byte & 0xF]));
    }
    return escaped;
}

QString encodeQueryValue(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, ":/"));
}
