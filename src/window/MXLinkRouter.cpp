#include "MXLinkRouter.h"

#include "MXWindowController.h"
#include "net/MXEndpoints.h"
#include "platform/MXWebAddress.h"

#include <optional>
#include <utility>

namespace {

using Route = MXLinkRouter::Route;

const QLatin1String kSearch("search?q=");
const QLatin1String kConversation("/convo/");
const QLatin1String kUserIDMarker("&id=");
const QLatin1String kAlbumMarker("aid=");
// An album id the service uses for "every photo of the user".
const QLatin1String kAllPhotosAlbum("-3");
constexpr qsizetype kConversationPathStart = 7;   // behind "/convo/"

// A web scheme that names no site: the "http" the linkifier keeps of a lone
// "http://", or an address such as "https://" or "https:///x". No page,
// screen name or search stands behind it.
bool namesNoSite(const QString &text)
{
    if (text.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0
        || text.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
        return true;
    const QUrl url(text);
    return MXWebAddress::hasWebScheme(url) && url.host().isEmpty();
}

bool containsDomain(const QString &text, MXEndpoints::Host host)
{
    const QString domain = MXLinkRouter::domainOf(MXEndpoints::url(host));
    return !domain.isEmpty() && text.contains(domain);
}

// The text behind the first marker, up to the first of the stops.
QString after(const QString &text, const QString &marker, const QString &stops)
{
    const qsizetype at = text.indexOf(marker);
    if (at < 0)
        return QString();
    QString rest = text.mid(at + marker.size());
    for (const QChar stop : stops) {
        const qsizetype end = rest.indexOf(stop);
        if (end >= 0)
            rest.truncate(end);
    }
    return rest;
}

bool isDigits(const QString &text, bool signAllowed = false)
{
    if (text.isEmpty())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isDigit() && c.unicode() < 0x80)
            continue;
        if (signAllowed && i == 0 && c == QLatin1Char('-') && text.size() > 1)
            continue;
        return false;
    }
    return true;
}

Route preview(int service, const QString &value)
{
    Route route;
    if (value.isEmpty())
        return route;   // no picture to show
    route.action = Route::Preview;
    route.previewService = service;
    route.value = value;
    return route;
}

// Only web pages leave for the browser: a link's text never opens a local
// file or another program.
Route webPage(const QUrl &url)
{
    Route route;
    if (MXWebAddress::isWebAddress(url)) {
        route.action = Route::Browser;
        route.url = url;
    }
    return route;
}

QString withoutWww(const QString &host)
{
    return host.startsWith(QLatin1String("www.")) ? host.mid(4) : host;
}

// A web address on the site itself: its host (with or without "www."), its
// port, and, for a site served under a path of its own, that path. A text
// that merely holds the site's name somewhere is not on it.
bool isOnSite(const QString &text, MXEndpoints::Host host)
{
    const QUrl link(text);
    const QUrl site(MXEndpoints::url(host));
    if (!MXWebAddress::isWebAddress(link) || site.host().isEmpty())
        return false;
    if (withoutWww(link.host()).compare(withoutWww(site.host()), Qt::CaseInsensitive) != 0)
        return false;
    // Without a port of its own the site answers on the web's ports.
    const int port = link.port(-1);
    if (site.port(-1) >= 0 ? port != site.port(-1) : (port >= 0 && port != 80 && port != 443))
        return false;
    QString base = site.path(QUrl::FullyEncoded);
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QString path = link.path(QUrl::FullyEncoded);
    return base.isEmpty() || path == base || path.startsWith(base + QLatin1Char('/'));
}

// A link naming an image host shows its picture only when it is a web
// address on that host. One that is no web address at all (a local file, a
// script) opens nothing; another site's page that merely names the host is
// left to the rules after.
std::optional<Route> imageHostRoute(const QString &text, MXEndpoints::Host host, int service,
                                    const QString &value)
{
    if (isOnSite(text, host))
        return preview(service, value);
    if (!MXWebAddress::isWebAddress(QUrl(text)))
        return Route();
    return std::nullopt;
}

Route tab(qint32 kind, const QString &query)
{
    Route route;
    // An empty search or a site's bare address names nothing to ask for.
    if (query.trimmed().isEmpty())
        return route;
    route.action = Route::Tab;
    route.tabKind = kind;
    route.value = query;
    return route;
}

// A link's path on a site, decoded: behind the site's own path, when the
// site lives under one.
QString pathOf(const QString &text, MXEndpoints::Host host)
{
    QString path = QUrl(text).path(QUrl::FullyDecoded);
    QString base = QUrl(MXEndpoints::url(host)).path(QUrl::FullyDecoded);
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (!base.isEmpty() && path == base)
        path = QStringLiteral("/");
    else if (!base.isEmpty() && path.startsWith(base + QLatin1Char('/')))
        path = path.mid(base.size());
    return path;
}

// A picture's id on an image host: the path behind the host's own address,
// without its query or fragment. Taken against the configured address, so a
// host served from a local address under a path of its own works the same.
QString pictureId(const QString &text, MXEndpoints::Host host)
{
    QString path = pathOf(text, host);
    while (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    return path;
}

} // namespace

QString MXLinkRouter::domainOf(const QString &baseAddress)
{
    const QUrl base(baseAddress);
    QString host = base.host();
    if (host.startsWith(QLatin1String("www.")))
        host = host.mid(4);
    if (host.isEmpty())
        return QString();
    if (base.port() >= 0)
        host += QLatin1Char(':') + QString::number(base.port());
    // Sites served from one address under paths of their own stay apart.
    QString path = base.path(QUrl::FullyEncoded);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return host + path;
}

MXLinkRouter::Route MXLinkRouter::route(const QUrl &link)
{
    // On the whole text: in "search?q=#tag" the tag is a fragment to QUrl.
    return route(link.toString(QUrl::FullyEncoded));
}

MXLinkRouter::Route MXLinkRouter::route(const QString &s)
{
    if (namesNoSite(s))
        return Route();
    const std::pair<MXEndpoints::Host, int> imageHosts[] = {
        {MXEndpoints::Image1, 0}, {MXEndpoints::Image2, 1}, {MXEndpoints::Image3, 2}};
    for (const auto &[host, service] : imageHosts) {
        if (!containsDomain(s, host))
            continue;
        // The second host's picture is named by the whole link.
        const QString value = service == 1 ? s : pictureId(s, host);
        if (const std::optional<Route> decided = imageHostRoute(s, host, service, value))
            return *decided;
    }
    if (s.contains(kSearch)) {
        const QString query = s.mid(s.indexOf(kSearch) + kSearch.size());
        return tab(MXWindowController::SearchTab, QUrl::fromPercentEncoding(query.toUtf8()));
    }
    if (containsDomain(s, MXEndpoints::Web)) {
        const QString path = pathOf(s, MXEndpoints::Web);
        if (s.contains(kConversation))
            return tab(MXWindowController::InteractionsTab, path.mid(kConversationPathStart));
        return tab(MXWindowController::UserTab, path.mid(1));
    }
    if (containsDomain(s, MXEndpoints::SocialWeb))
        return socialRoute(s);
    return browserRoute(s, false);
}

MXLinkRouter::Route MXLinkRouter::socialRoute(const QString &s)
{
    if (s.contains(QLatin1String("/album.php")) || s.contains(QLatin1String("/photo.php"))) {
        // Ids go into addresses that carry the user's token: digits only.
        const QString user = after(s, kUserIDMarker, QStringLiteral("&#"));
        if (!s.contains(kUserIDMarker) || !isDigits(user))
            return browserRoute(s, true);
        Route route;
        route.action = Route::Albums;
        route.value = user;
        const qsizetype album = s.indexOf(kAlbumMarker);
        const qsizetype owner = s.indexOf(kUserIDMarker);
        if (album >= 0 && album < owner) {
            const QString id = s.mid(album + kAlbumMarker.size(), owner - album - kAlbumMarker.size());
            if (!isDigits(id, true))
                return browserRoute(s, true);
            if (id != kAllPhotosAlbum)
                route.albumID = id;
        }
        return route;
    }
    if (s.contains(QLatin1String("fbid")) || s.contains(QLatin1Char('?')))
        return browserRoute(s, true);
    // A plain page of the site: a user's wall when it names a user by number.
    const QString page = pathOf(s, MXEndpoints::SocialWeb).mid(1);
    if (isDigits(page))
        return tab(MXWindowController::WallTab, page);
    return webPage(QUrl(s, QUrl::StrictMode));
}

MXLinkRouter::Route MXLinkRouter::browserRoute(const QString &s, bool fallback)
{
    Route route;
    if (s.contains(QLatin1String("http://")) || s.contains(QLatin1String("https://"))
        || s.contains(QLatin1String("www."))) {
        QUrl url(s, QUrl::StrictMode);
        // "www.example.com/x" means a web page.
        if (url.scheme().isEmpty() && s.startsWith(QLatin1String("www.")))
            url = QUrl(QStringLiteral("http://") + s, QUrl::StrictMode);
        return webPage(url);
    }
    if (fallback)
        return route;
    // Anything else is taken for a screen name.
    return tab(MXWindowController::UserTab, s);
}
