// Post texts through the linkifier and the entity clean-up. Every run found
// lies inside the text, and every link target it gives parses as a URL
// under the strict rule, as the link router and the browser expect.

#include "FuzzSupport.h"

#include "timelines/MXLinkifier.h"

#include <QUrl>

namespace {

void checkMatches(const QString &text, const QList<MXLinkifier::Match> &matches, const char *kind)
{
    for (const MXLinkifier::Match &match : matches) {
        if (match.start < 0 || match.length < 0 || match.start + match.length > text.size()
            || text.mid(match.start, match.length) != match.text)
            MXFuzz::fail("a run outside the text", QString::fromLatin1(kind) + QLatin1String(": ") + match.text);
        if (match.target.isEmpty())
            continue;
        if (!MXLinkifier::isAcceptedURL(match.target) || !QUrl(match.target, QUrl::StrictMode).isValid())
            MXFuzz::fail("a link target that is no valid URL", match.target);
    }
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
    const QList<MXLinkifier::Match> urls = MXLinkifier::findURLs(text);
    checkMatches(text, urls, "URL");
    for (const MXLinkifier::Match &url : urls) {
        if (url.target != url.text)
            MXFuzz::fail("a URL whose target is not its text", url.text);
    }
    checkMatches(text, MXLinkifier::findMentions(text), "mention");
    checkMatches(text, MXLinkifier::findTags(text), "tag");
    MXLinkifier::formatIt(text);
    return 0;
}
