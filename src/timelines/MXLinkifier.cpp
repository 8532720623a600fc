#include "MXLinkifier.h"

#include "net/MXEndpoints.h"

#include <QUrl>

#include <optional>

namespace MXLinkifier {

namespace {

const QString kScheme = QStringLiteral("http://");
const QLatin1String kDelimiters("-:;!\",.'?!/>)");
const QLatin1String kURLCharacters("-._~:/?#[]@!$&'()*+,;=%");

bool isURLCharacter(QChar c)
{
    if (c.unicode() > 0x7e)
        return false;
    const char ascii = char(c.unicode());
    return (ascii >= 'a' && ascii <= 'z') || (ascii >= 'A' && ascii <= 'Z') || (ascii >= '0' && ascii <= '9')
        || kURLCharacters.contains(QLatin1Char(ascii));
}

bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

bool percentSignsAreEscapes(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('%'))
            continue;
        if (i + 2 >= text.size())
            return false;
        if (!isHexDigit(text.at(i + 1)) || !isHexDigit(text.at(i + 2)))
            return false;
    }
    return true;
}

// The rules of an accepted URL that need no parser.
bool hasURLShape(const QString &text)
{
    if (text.isEmpty() || text.count(QLatin1Char('#')) > 1)
        return false;
    for (const QChar c : text) {
        if (!isURLCharacter(c))
            return false;
    }
    return percentSignsAreEscapes(text);
}

// Pages of the microblogging site are its base address and a name from the
// text: the base is a valid address, so the name decides.
QString sitePageOrEmpty(const QString &base, const QString &path)
{
    const QString page = base + path;
    return isAcceptedURL(page) ? page : QString();
}

// From the start up to the first white space or the end of the text.
qsizetype runEnd(const QString &text, qsizetype from)
{
    qsizetype end = from;
    while (end < text.size() && !text.at(end).isSpace())
        ++end;
    return end;
}

// Each scan goes on just behind the marker it found, so a marker inside a
// run that was found (a URL in a URL's query) is found again.
template<typename Candidate>
QList<Match> scan(const QString &text, const QString &marker, Candidate candidate)
{
    QList<Match> found;
    qsizetype position = 0;
    while (true) {
        const qsizetype start = text.indexOf(marker, position);
        if (start < 0)
            break;
        position = start + marker.size();
        if (std::optional<Match> match = candidate(start, runEnd(text, position)))
            found.append(*match);
    }
    return found;
}

Match matchAt(const QString &text, qsizetype start, qsizetype length)
{
    Match match;
    match.start = start;
    match.length = length;
    match.text = text.mid(start, length);
    return match;
}

} // namespace

bool isDelimiter(QChar c)
{
    return kDelimiters.contains(c);
}

bool isAcceptedURL(const QString &text)
{
    // The shape rule alone lets through hosts that no URL can have (a label
    // over 63 characters, a "'" in the host); the strict parser has the last
    // word, as for every address the program sends.
    return hasURLShape(text) && QUrl(text, QUrl::StrictMode).isValid();
}

QList<Match> findURLs(const QString &text)
{
    return scan(text, kScheme, [&text](qsizetype start, qsizetype end) -> std::optional<Match> {
        qsizetype length = 0;
        while (start + length < end && text.at(start + length) != QLatin1Char('"'))
            ++length;
        while (length > 0 && isDelimiter(text.at(start + length - 1)))
            --length;
        Match match = matchAt(text, start, length);
        if (!isAcceptedURL(match.text))
            return std::nullopt;
        match.target = match.text;
        return match;
    });
}

QList<Match> findMentions(const QString &text)
{
    if (!text.contains(QLatin1Char('@')))
        return {};
    const QString profiles = MXEndpoints::url(MXEndpoints::Web) + QLatin1Char('/');
    return scan(text, QStringLiteral("@"), [&text, &profiles](qsizetype start, qsizetype end) -> std::optional<Match> {
        qsizetype length = 0;
        while (start + length < end && !isDelimiter(text.at(start + length)))
            ++length;
        if (length <= 1)
            return std::nullopt;
        Match match = matchAt(text, start, length);
        match.toolTip = match.text.mid(1);
        match.target = sitePageOrEmpty(profiles, match.toolTip);
        return match;
    });
}

QList<Match> findTags(const QString &text)
{
    if (!text.contains(QLatin1Char('#')))
        return {};
    const QString search = MXEndpoints::url(MXEndpoints::Web) + QStringLiteral("/search?q=");
    return scan(text, QStringLiteral("#"), [&text, &search](qsizetype start, qsizetype end) -> std::optional<Match> {
        qsizetype length = end - start;
        if (isDelimiter(text.at(start + length - 1)))
            --length;
        if (length < 2)
            return std::nullopt;
        Match match = matchAt(text, start, length);
        match.toolTip = match.text;
        match.target = sitePageOrEmpty(search, match.text);
        return match;
    });
}

QString formatIt(const QString &text)
{
    if (text.isNull())
        return QStringLiteral("");
    static const QList<QPair<QString, QString>> kReplacements = {
        {QStringLiteral("&gt;"), QStringLiteral(">")},
        {QStringLiteral("&lt;"), QStringLiteral("<")},
        {QStringLiteral("<b>"), QString()},
        {QStringLiteral("</b>"), QString()},
        {QStringLiteral("\n\n"), QStringLiteral(" ")},
        {QStringLiteral("\r\n"), QStringLiteral(" ")},
        {QStringLiteral("\n\r"), QStringLiteral(" ")},
        {QStringLiteral("\r\r"), QStringLiteral(" ")},
        {QStringLiteral("&quot;"), QStringLiteral("\"")},
    };
    QString cleaned = text;
    for (const auto &[from, to] : kReplacements) {
        // Most service texts hold none of these; a look for the first
        // character is much cheaper than a search for the whole pattern.
        if (cleaned.contains(from.front()))
            cleaned.replace(from, to);
    }
    return cleaned;
}

QString decodeTextEntities(const QString &text)
{
    if (!text.contains(QLatin1Char('&')))
        return text;
    QString decoded = text;
    decoded.replace(QLatin1String("&lt;"), QLatin1String("<"));
    decoded.replace(QLatin1String("&gt;"), QLatin1String(">"));
    // Last, so that an escaped entity ("&amp;lt;") stays an entity's text.
    decoded.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return decoded;
}

} // namespace MXLinkifier
