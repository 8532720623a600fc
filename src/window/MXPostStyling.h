#pragma once

#include <QList>
#include <QString>

// The composer's own styling of the text being written: which runs are tags,
// links and mentions. Positions are in the text as typed (UTF-16 code units),
// so they land on the characters the user sees. Unlike the timeline's
// linkifier it accepts any "http://" or "https://" run, also finds runs that
// start with "www.", and gives only tags a link target.
namespace MXPostStyling {

struct Span
{
    enum Kind { Tag, Link, Mention };

    Kind kind = Tag;
    qsizetype start = 0;
    qsizetype length = 0;
    // Tags only: the microblogging site's search for the tag (empty when it
    // would not be a valid address), and the tag itself as tool tip.
    QString target;
    QString toolTip;

    bool operator==(const Span &other) const = default;
};

// Every styled run, tags first, then links, then mentions, each in text order.
QList<Span> spans(const QString &text);

// "http://" and "https://" runs, then "www." runs found after the last
// scheme: each runs as the linkifier's link runs do (to white space, or to
// the next marker of its kind), is cut at a double quote and loses its
// trailing delimiters one by one.
QList<Span> links(const QString &text);

} // namespace MXPostStyling
