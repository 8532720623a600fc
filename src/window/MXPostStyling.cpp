#include "MXPostStyling.h"

#include "timelines/MXLinkifier.h"

namespace MXPostStyling {

namespace {

const QString kScheme = QStringLiteral("http://");
const QString kWww = QStringLiteral("www.");

Span fromMatch(Span::Kind kind, const MXLinkifier::Match &match)
{
    Span span;
    span.kind = kind;
    span.start = match.start;
    span.length = match.length;
    if (kind == Span::Tag) {
        span.target = match.target;
        span.toolTip = match.toolTip;
    }
    return span;
}

qsizetype linkLength(const QString &text, qsizetype start)
{
    qsizetype end = start;
    while (end < text.size() && !text.at(end).isSpace() && text.at(end) != QLatin1Char('"'))
        ++end;
    while (end > start && MXLinkifier::isDelimiter(text.at(end - 1)))
        --end;
    return end - start;
}

// Every run that starts with the marker from the position on; returns where
// the last marker was found, or -1.
qsizetype collectLinks(const QString &text, const QString &marker, qsizetype from, QList<Span> &found)
{
    qsizetype last = -1;
    for (qsizetype start = text.indexOf(marker, from); start >= 0; start = text.indexOf(marker, start + marker.size())) {
        last = start;
        const qsizetype length = linkLength(text, start);
        if (length <= 0)
            continue;
        Span span;
        span.kind = Span::Link;
        span.start = start;
        span.length = length;
        found.append(span);
    }
    return last;
}

} // namespace

QList<Span> links(const QString &text)
{
    QList<Span> found;
    const qsizetype lastScheme = collectLinks(text, kScheme, 0, found);
    collectLinks(text, kWww, lastScheme < 0 ? 0 : lastScheme + kScheme.size(), found);
    return found;
}

QList<Span> spans(const QString &text)
{
    QList<Span> all;
    for (const MXLinkifier::Match &tag : MXLinkifier::findTags(text))
        all.append(fromMatch(Span::Tag, tag));
    all.append(links(text));
    for (const MXLinkifier::Match &mention : MXLinkifier::findMentions(text))
        all.append(fromMatch(Span::Mention, mention));
    return all;
}

} // namespace MXPostStyling
