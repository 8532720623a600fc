#pragma once

#include <QList>
#include <QString>

// Finds the links, @mentions and #tags of a post's text, and cleans the few
// HTML entities and tags the microblogging service leaves in its texts. Pure
// functions over plain text: positions and lengths are in UTF-16 code units,
// the units the text storage and the link attributes use.
namespace MXLinkifier {

// One linkable run of the text.
struct Match
{
    qsizetype start = 0;
    qsizetype length = 0;
    // The run itself: the URL, "@name" or "#tag".
    QString text;
    // Where a click goes; empty when the address would not be a valid URL,
    // or names no site (the run keeps its style and still counts as found).
    QString target;
    // The tool tip shown over mentions and tags; empty for URLs.
    QString toolTip;

    bool operator==(const Match &other) const = default;
};

// The most matches of one kind a text gives. Real posts hold a handful; a
// text made of nothing but markers ("@a@a@a...") stops being linked there,
// so that one post cannot fill the row, the miner and the memory with them.
inline constexpr qsizetype kMaxMatches = 200;

// Where a link candidate starts (its "http://", "https://" or "www.") and
// where its run ends, before the cut at a double quote and the trimming.
struct Run
{
    qsizetype start = 0;
    qsizetype end = 0;

    bool operator==(const Run &other) const = default;
};

// The characters that end a mention and that are trimmed off links and tags:
// - : ; ! " , . ' ? / > )
bool isDelimiter(QChar c);

// Whether the text may stand as a link target: plain ASCII from the URL
// character set of RFC 3986, "%" only before two hexadecimal digits, at most
// one "#", and a valid URL to Qt's strict parser.
bool isAcceptedURL(const QString &text);

// The runs of the links that start with "http://" or "https://" from the
// position on, in text order, at most kMaxMatches of them. A run ends at white
// space; it also ends at the next scheme, except for the first link of a
// stretch without white space, which may hold further links in its query. So
// every character is looked at a bounded number of times, however many
// schemes a text strings together.
QList<Run> schemeRuns(const QString &text, qsizetype from = 0);

// The same for links that start with "www.".
QList<Run> wwwRuns(const QString &text, qsizetype from = 0);

// The length of a link run cut before its first double quote and without its
// trailing delimiters. "http://" alone keeps "http".
qsizetype linkLength(const QString &text, const Run &run);

// Every "http://" and "https://" link, in text order. A link ends as its run
// (see schemeRuns), is cut before a double quote, and loses its trailing
// delimiters one by one. Links the URL rule refuses are left out; one that
// names no site ("http" of a lone "http://") is found without a target.
QList<Match> findURLs(const QString &text);

// Every "@name", in text order, cut before its first delimiter and before the
// next "@"; a lone "@" is no mention. The target is the profile page on the
// microblogging site.
QList<Match> findMentions(const QString &text);

// Every "#tag", in text order, ending before the next "#", with one trailing
// delimiter dropped; a lone "#" is no tag. The target is the site's search for
// the tag, "#" included.
QList<Match> findTags(const QString &text);

// The text with "&gt;", "&lt;", "<b>", "</b>", doubled line breaks and
// "&quot;" turned into plain text, in that order; a null text gives "".
QString formatIt(const QString &text);

// A post's text as the service sends it, with "<", ">" and "&" escaped,
// turned back into what was written: "&lt;", "&gt;" and then "&amp;".
QString decodeTextEntities(const QString &text);

} // namespace MXLinkifier
