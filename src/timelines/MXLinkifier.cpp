#include "MXLinkifier.h"

#include "net/MXEndpoints.h"
#include "platform/MXWebAddress.h"

#include <QUrl>

#include <algorithm>
#include <optional>

namespace MXLinkifier {

namespace {

// "http" then "://" or "s://": one search finds both schemes.
const QString kHttp = QStringLiteral("http");
const QLatin1String kPlainRest("://");
const QLatin1String kSecureRest("s://");
const QString kWww = QStringLiteral("www.");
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

// From the position up to the first white space or the end of the text.
qsizetype blankOrEnd(const QString &text, qsizetype from)
{
    qsizetype end = from;
    while (end < text.size() && !text.at(end).isSpace())
        ++end;
    return end;
}

// Where a marker was found: start -1 when there is none.
struct Marker
{
    qsizetype start = -1;
    qsizetype length = 0;
};

Marker nextScheme(const QString &text, qsizetype from)
{
    for (qsizetype at = text.indexOf(kHttp, from); at >= 0; at = text.indexOf(kHttp, at + 1)) {
        const QStringView rest = QStringView(text).mid(at + kHttp.size());
        if (rest.startsWith(kPlainRest))
            return {at, kHttp.size() + kPlainRest.size()};
        if (rest.startsWith(kSecureRest))
            return {at, kHttp.size() + kSecureRest.size()};
    }
    return {};
}

Marker nextWww(const QString &text, qsizetype from)
{
    return {text.indexOf(kWww, from), kWww.size()};
}

Marker nextCharacter(const QString &text, qsizetype from, QChar marker)
{
    return {text.indexOf(marker, from), 1};
}

// One sweep over the markers from the position on: each run goes from its
// marker to the next white space or the next marker, whichever comes first.
// With nesting, the first marker of a stretch without white space runs to
// the white space instead, so a link in a link's query is found inside it.
// Every run lies within its stretch, and all but one per stretch end where
// the next begins: the runs add up to at most twice the text. The visitor
// returns false to end the sweep.
template<typename Next, typename Visit>
void sweep(const QString &text, qsizetype from, bool nesting, Next next, Visit visit)
{
    qsizetype stretchEnd = -1;
    Marker marker = next(text, from);
    while (marker.start >= 0) {
        const Marker following = next(text, marker.start + marker.length);
        const bool opensStretch = marker.start >= stretchEnd;
        if (opensStretch)
            stretchEnd = blankOrEnd(text, marker.start + marker.length);
        qsizetype end = stretchEnd;
        if (!(nesting && opensStretch) && following.start >= 0)
            end = std::min(end, following.start);
        if (!visit(Run{marker.start, end}))
            return;
        marker = following;
    }
}

template<typename Next>
QList<Run> linkRuns(const QString &text, qsizetype from, Next next)
{
    QList<Run> runs;
    sweep(text, from, true, next, [&runs](const Run &run) {
        runs.append(run);
        return runs.size() < kMaxMatches;
    });
    return runs;
}

Match matchAt(const QString &text, qsizetype start, qsizetype length)
{
    Match match;
    match.start = start;
    match.length = length;
    match.text = text.mid(start, length);
    return match;
}

// Mentions and tags: one run per marker, the candidate cut from it.
template<typename Candidate>
QList<Match> findWords(const QString &text, QChar marker, Candidate candidate)
{
    QList<Match> found;
    const auto next = [marker](const QString &in, qsizetype from) { return nextCharacter(in, from, marker); };
    sweep(text, 0, false, next, [&found, &candidate](const Run &run) {
        if (std::optional<Match> match = candidate(run))
            found.append(*match);
        return found.size() < kMaxMatches;
    });
    return found;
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

QList<Run> schemeRuns(const QString &text, qsizetype from)
{
    return linkRuns(text, from, nextScheme);
}

QList<Run> wwwRuns(const QString &text, qsizetype from)
{
    return linkRuns(text, from, nextWww);
}

qsizetype linkLength(const QString &text, const Run &run)
{
    qsizetype length = 0;
    while (run.start + length < run.end && text.at(run.start + length) != QLatin1Char('"'))
        ++length;
    while (length > 0 && isDelimiter(text.at(run.start + length - 1)))
        --length;
    return length;
}

QList<Match> findURLs(const QString &text)
{
    QList<Match> found;
    sweep(text, 0, true, nextScheme, [&text, &found](const Run &run) {
        Match match = matchAt(text, run.start, linkLength(text, run));
        if (isAcceptedURL(match.text)) {
            // "http" of a lone "http://" names no site: styled, but no link
            // to follow.
            if (MXWebAddress::isWebAddress(QUrl(match.text, QUrl::StrictMode)))
                match.target = match.text;
            found.append(match);
        }
        return found.size() < kMaxMatches;
    });
    return found;
}

QList<Match> findMentions(const QString &text)
{
    if (!text.contains(QLatin1Char('@')))
        return {};
    const QString profiles = MXEndpoints::url(MXEndpoints::Web) + QLatin1Char('/');
    return findWords(text, QLatin1Char('@'), [&text, &profiles](const Run &run) -> std::optional<Match> {
        qsizetype length = 0;
        while (run.start + length < run.end && !isDelimiter(text.at(run.start + length)))
            ++length;
        if (length <= 1)
            return std::nullopt;
        Match match = matchAt(text, run.start, length);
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
    return findWords(text, QLatin1Char('#'), [&text, &search](const Run &run) -> std::optional<Match> {
        qsizetype length = run.end - run.start;
        if (isDelimiter(text.at(run.end - 1)))
            --length;
        if (length < 2)
            return std::nullopt;
        Match match = matchAt(text, run.start, length);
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
