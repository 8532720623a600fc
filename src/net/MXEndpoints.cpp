#include "MXEndpoints.h"

#include "BuildSettings.h"

#include <QUrl>

namespace {

QString builtUrl(MXEndpoints::Host host)
{
    switch (host) {
    case MXEndpoints::Api: return QStringLiteral(MURMEX_API_URL);
    case MXEndpoints::Search: return QStringLiteral(MURMEX_SEARCH_URL);
    case MXEndpoints::SignIn: return QStringLiteral(MURMEX_SIGNIN_URL);
    case MXEndpoints::Web: return QStringLiteral(MURMEX_WEB_URL);
    case MXEndpoints::Graph: return QStringLiteral(MURMEX_GRAPH_URL);
    case MXEndpoints::Rest: return QStringLiteral(MURMEX_REST_URL);
    case MXEndpoints::SocialWeb: return QStringLiteral(MURMEX_SOCIAL_WEB_URL);
    case MXEndpoints::Image1: return QStringLiteral(MURMEX_IMAGE1_URL);
    case MXEndpoints::Image1Upload: return QStringLiteral(MURMEX_IMAGE1_UPLOAD_URL);
    case MXEndpoints::Image2: return QStringLiteral(MURMEX_IMAGE2_URL);
    case MXEndpoints::Image3: return QStringLiteral(MURMEX_IMAGE3_URL);
    case MXEndpoints::Shortener1: return QStringLiteral(MURMEX_SHORTENER1_URL);
    case MXEndpoints::Shortener1Api: return QStringLiteral(MURMEX_SHORTENER1_API_URL);
    case MXEndpoints::Shortener2: return QStringLiteral(MURMEX_SHORTENER2_URL);
    case MXEndpoints::Video: return QStringLiteral(MURMEX_VIDEO_URL);
    case MXEndpoints::NewsShort: return QStringLiteral(MURMEX_NEWS_SHORT_URL);
    case MXEndpoints::HomePage: return QStringLiteral(MURMEX_HOME_PAGE_URL);
    case MXEndpoints::DefaultAvatar: return QStringLiteral(MURMEX_DEFAULT_AVATAR_URL);
    case MXEndpoints::Shortener1Second: return QStringLiteral(MURMEX_SHORTENER1_SECOND_URL);
    }
    return QString();
}

QString builtCredential(MXEndpoints::Credential which)
{
    switch (which) {
    case MXEndpoints::ConsumerKey: return QStringLiteral(MURMEX_CONSUMER_KEY);
    case MXEndpoints::ConsumerSecret: return QStringLiteral(MURMEX_CONSUMER_SECRET);
    case MXEndpoints::SocialAppId: return QStringLiteral(MURMEX_SOCIAL_APP_ID);
    case MXEndpoints::ShortenerLogin: return QStringLiteral(MURMEX_SHORTENER_LOGIN);
    case MXEndpoints::ShortenerApiKey: return QStringLiteral(MURMEX_SHORTENER_API_KEY);
    case MXEndpoints::Image1ApiKey: return QStringLiteral(MURMEX_IMAGE1_API_KEY);
    case MXEndpoints::Image2ApiKey: return QStringLiteral(MURMEX_IMAGE2_API_KEY);
    case MXEndpoints::DefaultBookmarkName: return QStringLiteral(MURMEX_DEFAULT_BOOKMARK_NAME);
    }
    return QString();
}

QString builtServiceName(MXEndpoints::Service which)
{
    switch (which) {
    case MXEndpoints::Image1Service: return QStringLiteral(MURMEX_IMAGE1_NAME);
    case MXEndpoints::Image2Service: return QStringLiteral(MURMEX_IMAGE2_NAME);
    case MXEndpoints::Image3Service: return QStringLiteral(MURMEX_IMAGE3_NAME);
    case MXEndpoints::Shortener1Service: return QStringLiteral(MURMEX_SHORTENER1_NAME);
    case MXEndpoints::Shortener2Service: return QStringLiteral(MURMEX_SHORTENER2_NAME);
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
    return it != credentialOverrides().constEnd() ? *it : builtCredential(which);
}

QString MXEndpoints::serviceName(Service which)
{
    const auto it = nameOverrides().constFind(which);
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

void MXEndpoints::reset()
{
    urlOverrides().clear();
    credentialOverrides().clear();
    nameOverrides().clear();
    ++changes();
}
