/*
 * Maps each sandbox site to its path under the one local address and to the build setting that
 * names it, and turns request paths back into sites. Every lookup scans one static table in order,
 * so the first matching entry wins.
 */
#include "SandboxSites.h"

namespace SandboxSites {

// Order matters: siteOf() returns the first entry whose path matches, and pathOf() the first entry
// with the site.
const QList<Entry> &entries()
{
    static const QList<Entry> table = {
        {Api, "MURMEX_API_URL", "/api/1"},
        {Search, "MURMEX_SEARCH_URL", "/search"},
        {SignIn, "MURMEX_SIGNIN_URL", "/signin"},
        {Web, "MURMEX_WEB_URL", "/web"},
        {Graph, "MURMEX_GRAPH_URL", "/graph"},
        {Rest, "MURMEX_REST_URL", "/rest"},
        {SocialWeb, "MURMEX_SOCIAL_WEB_URL", "/social"},
        {Image1, "MURMEX_IMAGE1_URL", "/image1.com"},
        {Image1Upload, "MURMEX_IMAGE1_UPLOAD_URL", "/upload.image1"},
        {Image2, "MURMEX_IMAGE2_URL", "/image2"},
        {Image3, "MURMEX_IMAGE3_URL", "/image3.ly"},
        {Shortener1, "MURMEX_SHORTENER1_URL", "/snip"},
        {Shortener1Second, "MURMEX_SHORTENER1_SECOND_URL", "/clip"},
        {Shortener1Api, "MURMEX_SHORTENER1_API_URL", "/api-snip"},
        {Shortener2, "MURMEX_SHORTENER2_URL", "/tiny"},
        {Video, "MURMEX_VIDEO_URL", "/video"},
        {NewsShort, "MURMEX_NEWS_SHORT_URL", "/news"},
        {HomePage, "MURMEX_HOME_PAGE_URL", "/home"},
        {Pictures, "", "/pictures"},
        {Control, "", "/_sandbox"},
    };
    return table;
}

Site siteOf(const QString &path, QString *rest)
{
    for (const Entry &entry : entries()) {
        const QLatin1String prefix(entry.path);
        // A path belongs to a site only when it equals the site's path or continues with "/":
        // "/api/1/statuses" belongs to Api, while "/socialx" belongs to no site.
        if (path == prefix || path.startsWith(prefix + QLatin1Char('/'))) {
            if (rest) {
                *rest = path.mid(prefix.size());
                // When nothing follows the site's path, as in "/api/1", the rest is "/".
                if (rest->isEmpty())
                    *rest = QStringLiteral("/");
            }
            return entry.site;
        }
    }
    // An unknown path comes back whole as the rest, with None.
    if (rest)
        *rest = path;
    return None;
}

QString pathOf(Site site)
{
    for (const Entry &entry : entries()) {
        if (entry.site == site)
            return QString::fromLatin1(entry.path);
    }
    // None gives an empty path.
    return QString();
}

QString urlOf(Site site, const QString &origin)
{
    return origin + pathOf(site);
}

QString defaultAvatarPath()
{
    return pathOf(Pictures) + QStringLiteral("/default_profile_normal.png");
}

QString pictureHost(const QString &origin)
{
    QString host = origin;
    // Origins under any other host name pass through unchanged.
    return host.replace(QLatin1String("//127.0.0.1:"), QLatin1String("//localhost:"));
}

} // namespace SandboxSites
