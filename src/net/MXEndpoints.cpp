/*
 * Resolves each host URL, credential and service name from this build's settings, or from the
 * project defaults once useProjectDefaults() has been called. Runtime overrides, kept in static
 * tables, take precedence over both. url() strips trailing slashes from whichever value it picks,
 * and domain() and serviceName() derive from it. Every setter and reset() bumps a shared counter
 * that generation() returns, so a holder of derived values can compare it to tell they may be
 * stale. The tables, the flag and the counter are function-local statics created on first use.
 */
#include "MXEndpoints.h"

#include "BuildSettings.h"

#include <QUrl>

namespace {

bool &projectDefaults()
{
    // Only useProjectDefaults() sets this, and reset() leaves it alone, so once set it stays true
    // for the rest of the run.
    static bool chosen = false;
    return chosen;
}

// This build's setting, or the project's own default in its place.
QString chosen(const char *configured, const char *projectDefault)
{
    return QString::fromUtf8(projectDefaults() ? projectDefault : configured);
}

QString builtUrl(MXEndpoints::Host host)
{
    switch (host) {
    case MXEndpoints::Api: return chosen(MURMEX_API_URL, MURMEX_API_URL_DEFAULT);
    case MXEndpoints::Search: return chosen(MURMEX_SEARCH_URL, MURMEX_SEARCH_URL_DEFAULT);
    case MXEndpoints::SignIn: return chosen(MURMEX_SIGNIN_URL, MURMEX_SIGNIN_URL_DEFAULT);
    case MXEndpoints::Web: return chosen(MURMEX_WEB_URL, MURMEX_WEB_URL_DEFAULT);
    case MXEndpoints::Graph: return chosen(MURMEX_GRAPH_URL, MURMEX_GRAPH_URL_DEFAULT);
    case MXEndpoints::Rest: return chosen(MURMEX_REST_URL, MURMEX_REST_URL_DEFAULT);
    case MXEndpoints::SocialWeb: return chosen(MURMEX_SOCIAL_WEB_URL, MURMEX_SOCIAL_WEB_URL_DEFAULT);
    case MXEndpoints::Image1: return chosen(MURMEX_IMAGE1_URL, MURMEX_IMAGE1_URL_DEFAULT);
    case MXEndpoints::Image1Upload: return chosen(MURMEX_IMAGE1_UPLOAD_URL, MURMEX_IMAGE1_UPLOAD_URL_DEFAULT);
    case MXEndpoints::Image2: return chosen(MURMEX_IMAGE2_URL, MURMEX_IMAGE2_URL_DEFAULT);
    case MXEndpoints::Image3: return chosen(MURMEX_IMAGE3_URL, MURMEX_IMAGE3_URL_DEFAULT);
    case MXEndpoints::Shortener1: return chosen(MURMEX_SHORTENER1_URL, MURMEX_SHORTENER1_URL_DEFAULT);
    case MXEndpoints::Shortener1Api: return chosen(MURMEX_SHORTENER1_API_URL, MURMEX_SHORTENER1_API_URL_DEFAULT);
    case MXEndpoints::Shortener2: return chosen(MURMEX_SHORTENER2_URL, MURMEX_SHORTENER2_URL_DEFAULT);
    case MXEndpoints::Video: return chosen(MURMEX_VIDEO_URL, MURMEX_VIDEO_URL_DEFAULT);
    case MXEndpoints::NewsShort: return chosen(MURMEX_NEWS_SHORT_URL, MURMEX_NEWS_SHORT_URL_DEFAULT);
    case MXEndpoints::HomePage: return chosen(MURMEX_HOME_PAGE_URL, MURMEX_HOME_PAGE_URL_DEFAULT);
    case MXEndpoints::DefaultAvatar: return chosen(MURMEX_DEFAULT_AVATAR_URL, MURMEX_DEFAULT_AVATAR_URL_DEFAULT);
    case MXEndpoints::Shortener1Second: return chosen(MURMEX_SHORTENER1_SECOND_URL, MURMEX_SHORTENER1_SECOND_URL_DEFAULT);
    }
    // Only a value outside the listed enumerators reaches this line, and it gets an empty URL.
    return QString();
}

QString builtCredential(MXEndpoints::Credential which)
{
    switch (which) {
    case MXEndpoints::ConsumerKey: return chosen(MURMEX_CONSUMER_KEY, MURMEX_CONSUMER_KEY_DEFAULT);
    case MXEndpoints::ConsumerSecret: return chosen(MURMEX_CONSUMER_SECRET, MURMEX_CONSUMER_SECRET_DEFAULT);
    case MXEndpoints::SocialAppId: return chosen(MURMEX_SOCIAL_APP_ID, MURMEX_SOCIAL_APP_ID_DEFAULT);
    case MXEndpoints::ShortenerLogin: return chosen(MURMEX_SHORTENER_LOGIN, MURMEX_SHORTENER_LOGIN_DEFAULT);
    case MXEndpoints::ShortenerApiKey: return chosen(MURMEX_SHORTENER_API_KEY, MURMEX_SHORTENER_API_KEY_DEFAULT);
    case MXEndpoints::Image1ApiKey: return chosen(MURMEX_IMAGE1_API_KEY, MURMEX_IMAGE1_API_KEY_DEFAULT);
    case MXEndpoints::Image2ApiKey: return chosen(MURMEX_IMAGE2_API_KEY, MURMEX_IMAGE2_API_KEY_DEFAULT);
    case MXEndpoints::DefaultBookmarkName: return chosen(MURMEX_DEFAULT_BOOKMARK_NAME, MURMEX_DEFAULT_BOOKMARK_NAME_DEFAULT);
    }
    return QString();
}

QString builtServiceName(MXEndpoints::Service which)
{
    switch (which) {
    case MXEndpoints::Image1Service: return chosen(MURMEX_IMAGE1_NAME, MURMEX_IMAGE1_NAME_DEFAULT);
    case MXEndpoints::Image2Service: return chosen(MURMEX_IMAGE2_NAME, MURMEX_IMAGE2_NAME_DEFAULT);
    case MXEndpoints::Image3Service: return chosen(MURMEX_IMAGE3_NAME, MURMEX_IMAGE3_NAME_DEFAULT);
    case MXEndpoints::Shortener1Service: return chosen(MURMEX_SHORTENER1_NAME, MURMEX_SHORTENER1_NAME_DEFAULT);
    case MXEndpoints::Shortener2Service: return chosen(MURMEX_SHORTENER2_NAME, MURMEX_SHORTENER2_NAME_DEFAULT);
    }
    return QString();
}

MXEndpoints::Host serviceHost(MXEndpoints::Service which)
{
    switch (which) {
    case MXEndpoints::Image1Service: return MXEndpoints::Image1;
    case MXEndpoints::Image2Service: return MXEndpoints::Image2;
    case MXEndpoints::Image3Service: return MXEndpoints::Image3;
    case MXEndpoints::Shortener1Service: return MXEndpoints::Shortener1;
    case MXEndpoints::Shortener2Service: return MXEndpoints::Shortener2;
    }
    // A value outside the five services falls back to Image1's host.
    return MXEndpoints::Image1;
}

QString withoutTrailingSlash(QString base)
{
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

} // namespace

QHash<int, QString> &MXEndpoints::urlOverrides()
{
    static QHash<int, QString> overrides;
    return overrides;
}

QHash<int, QString> &MXEndpoints::credentialOverrides()
{
    static QHash<int, QString> overrides;
    return overrides;
}

QHash<int, QString> &MXEndpoints::nameOverrides()
{
    static QHash<int, QString> overrides;
    return overrides;
}

QString MXEndpoints::url(Host host)
{
    const auto it = urlOverrides().constFind(host);
    // An override wins even when it is empty. setUrl() stores the value as given, and the slashes
    // are stripped here on read.
    return withoutTrailingSlash(it != urlOverrides().constEnd() ? *it : builtUrl(host));
}

QString MXEndpoints::domain(Host host)
{
    const QString base = url(host);
    const qsizetype scheme = base.indexOf(QLatin1String("://"));
    return scheme < 0 ? base : base.mid(scheme + 3);
}

QString MXEndpoints::credential(Credential which)
{
    const auto it = credentialOverrides().constFind(which);
    // Credentials are returned exactly as stored, with no stripping or trimming.
    return it != credentialOverrides().constEnd() ? *it : builtCredential(which);
}

QString MXEndpoints::serviceName(Service which)
{
    const auto it = nameOverrides().constFind(which);
    // A name that is blank after trimming, whether overridden or built, falls back to the domain
    // of the service's host.
    const QString name = (it != nameOverrides().constEnd() ? *it : builtServiceName(which)).trimmed();
    return name.isEmpty() ? domain(serviceHost(which)) : name;
}

QString MXEndpoints::bundleIdentifier()
{
    return QStringLiteral(MURMEX_BUNDLE_ID);
}

QString MXEndpoints::version()
{
    return QStringLiteral(MURMEX_VERSION);
}

int &MXEndpoints::changes()
{
    // Starts at 0 and goes up by one on each setter or reset() call.
    static int count = 0;
    return count;
}

int MXEndpoints::generation()
{
    return changes();
}

void MXEndpoints::setUrl(Host host, const QString &base)
{
    urlOverrides().insert(host, base);
    ++changes();
}

void MXEndpoints::setAllHosts(const QString &base)
{
    for (int h = Api; h <= Shortener1Second; ++h) {
        const QString path = QUrl(builtUrl(Host(h))).path();
        urlOverrides().insert(h, withoutTrailingSlash(base) + withoutTrailingSlash(path));
    }
    ++changes();
}

void MXEndpoints::setCredential(Credential which, const QString &value)
{
    credentialOverrides().insert(which, value);
    ++changes();
}

void MXEndpoints::setServiceName(Service which, const QString &name)
{
    nameOverrides().insert(which, name);
    ++changes();
}

void MXEndpoints::useProjectDefaults()
{
    projectDefaults() = true;
    // Clearing the overrides lets the project defaults take effect for every value at once.
    reset();
}

void MXEndpoints::reset()
{
    urlOverrides().clear();
    credentialOverrides().clear();
    nameOverrides().clear();
    // The counter is bumped even when no override was set.
    ++changes();
}
