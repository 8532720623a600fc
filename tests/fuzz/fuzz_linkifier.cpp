// Post texts through the linkifier and the entity clean-up. Every run found
// lies inside the text, and every link target it gives parses as a URL
// under the strict rule, as the link router and the browser expect.
// Each input is also fed without its white space and repeated to a long
// text: there every marker starts a run, and what is found must stay within
// the bound on matches and add up to no more than twice the text, or a post
// made of markers would cost time and memory in the square of its length.

#include "FuzzSupport.h"

#include "timelines/MXLinkifier.h"
#include "window/MXPostStyling.h"

#include <QUrl>

namespace {

// Long enough that a scan in the square of the length shows (and the old
// sum of runs passes any linear bound), short enough for many runs a second.
constexpr qsizetype kBlankFreeLength = 16 * 1024;

void checkMatches(const QString &text, const QList<MXLinkifier::Match> &matches, const char *kind)
{
    qsizetype covered = 0;
    for (const MXLinkifier::Match &match : matches) {
        if (match.start < 0 || match.length < 0 || match.start + match.length > text.size()
            || text.mid(match.start, match.length) != match.text)
            MXFuzz::fail("a run outside the text", QString::fromLatin1(kind) + QLatin1String(": ") + match.text);
        covered += match.length;
        if (match.target.isEmpty())
            continue;
        if (!MXLinkifier::isAcceptedURL(match.target) || !QUrl(match.target, QUrl::StrictMode).isValid())
            MXFuzz::fail("a link target that is no valid URL", match.target);
    }
    if (matches.size() > MXLinkifier::kMaxMatches)
        MXFuzz::fail("more matches than the bound", QString::fromLatin1(kind));
    if (covered > 2 * text.size())
        MXFuzz::fail("runs that add up to more than twice the text", QString::fromLatin1(kind));
}

void checkSpans(const QString &text)
{
    qsizetype covered = 0;
    for (const MXPostStyling::Span &span : MXPostStyling::spans(text)) {
        if (span.start < 0 || span.length <= 0 || span.start + span.length > text.size())
            MXFuzz::fail("a styled run outside the text", text.mid(span.start, 40));
        covered += span.length;
    }
    // Tags, mentions, and two link passes of at most twice the text each.
    if (covered > 6 * text.size())
        MXFuzz::fail("styled runs that add up to more than the passes can", QString::number(covered));
}

void linkify(const QString &text)
{
    const QList<MXLinkifier::Match> urls = MXLinkifier::findURLs(text);
    checkMatches(text, urls, "URL");
    // A URL leads to itself, or, naming no site ("http" of a lone
    // "http://"), nowhere.
    for (const MXLinkifier::Match &url : urls) {
        const bool namesASite = !QUrl(url.text).host().isEmpty();
        if (url.target != (namesASite ? url.text : QString()))
            MXFuzz::fail("a URL whose target is not its text", url.text);
    }
    checkMatches(text, MXLinkifier::findMentions(text), "mention");
    checkMatches(text, MXLinkifier::findTags(text), "tag");
    checkSpans(text);
}

// The input without white space, repeated to a long text.
QString blankFree(const QString &text)
{
    QString unit;
    for (const QChar c : text) {
        if (!c.isSpace())
            unit += c;
    }
    if (unit.isEmpty())
        return QString();
    QString repeated;
    repeated.reserve(kBlankFreeLength + unit.size());
    while (repeated.size() < kBlankFreeLength)
        repeated += unit;
    return repeated;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    MXFuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(MXFuzz::bytes(data, size));
    linkify(text);
    MXLinkifier::formatIt(text);
    linkify(blankFree(text));
    return 0;
}
