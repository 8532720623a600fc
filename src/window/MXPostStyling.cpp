#include "MXPostStyling.h"

#include "timelines/MXLinkifier.h"

namespace MXPostStyling {

namespace {

const QLatin1String kPlainScheme("http://");
const QLatin1String kSecureScheme("https://");

// Only a tag keeps the match's target and tool tip. A mention's span has neither, so it is
// coloured but opens nothing and shows no tip.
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

void appendLink(QList<Span> &found, const QString &text, const MXLinkifier::Run &run)
{
    const qsizetype length = MXLinkifier::linkLength(text, run);
    // A run the linkifier measures at zero or less leaves no span.
    if (length <= 0)
        return;
    Span span;
    span.kind = Span::Link;
    span.start = run.start;
    span.length = length;
    found.append(span);
}

} // namespace

QList<Span> links(const QString &text)
{
    QList<Span> found;
    // "www." links are looked for from just behind the last scheme on.
    qsizetype wwwFrom = 0;
    for (const MXLinkifier::Run &run : MXLinkifier::schemeRuns(text)) {
        appendLink(found, text, run);
        wwwFrom = run.start + (QStringView(text).mid(run.start).startsWith(kSecureScheme) ? kSecureScheme.size()
                                                                                          : kPlainScheme.size());
    }
    for (const MXLinkifier::Run &run : MXLinkifier::wwwRuns(text, wwwFrom))
        appendLink(found, text, run);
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
