/*
 * Receives every request the fake web service does not handle itself and works out which site it
 * was addressed to. It hands each request to the microblogging, social or media service, or to its
 * own control pages. A finished answer may be held back by a one-shot delay, and a summary of it
 * goes into a bounded log that /requests returns. start or describe must load the world first,
 * since the world's site addresses are built from origin(), which depends on the port.
 */
#include "SandboxServer.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include <cstdio>

namespace {

// Enough to look back over the start of a session.
constexpr int kServedKept = 2000;
// A delayed answer waits at most this long.
constexpr int kLongestDelayMs = 60000;
// The microblogging API asks to wait at most this long.
constexpr int kLongestBusySecs = 3600;

// The error code of a method API answer that refuses the call, or 0.
int restErrorOf(const FakeResponse &response)
{
    // Anything but a JSON object, or an object without error_code, counts as 0, that is, no
    // refusal.
    const QJsonDocument document = QJsonDocument::fromJson(response.body);
    return document.isObject() ? document.object().value(QLatin1String("error_code")).toInt() : 0;
}

} // namespace

SandboxServer::SandboxServer(QObject *parent)
    : QObject(parent)
    , m_server(std::make_unique<FakeWebService>())
{
    // The sandbox runs for as long as the program does: keep no history.
    m_server->setRecordingRequests(false);
    // Every request falls through to answer, which is what connects the services.
    m_server->setFallbackHandler([this](const RecordedRequest &request) { return answer(request); });
}

SandboxServer::~SandboxServer() = default;

bool SandboxServer::start(quint16 port, const QByteArray &sampleData, QString *error)
{
    // A fixed port is always listened on; port 0 listens only the first time, so a second start
    // with 0 keeps the current port.
    if (port != 0 || !m_server->isListening()) {
        if (!m_server->listen(port)) {
            *error = QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(port).arg(m_server->errorString());
            return false;
        }
    }
    // Loading after listening gives the world's addresses the port actually bound, since
    // siteAddress goes through origin().
    return m_world.load(sampleData, [this](const QString &word) { return siteAddress(word); }, error);
}

bool SandboxServer::describe(quint16 port, const QByteArray &sampleData, QString *error)
{
    // describe never listens: the given port is used only to build addresses, and port() reports
    // it from then on.
    m_describedPort = port;
    return m_world.load(sampleData, [this](const QString &word) { return siteAddress(word); }, error);
}

quint16 SandboxServer::port() const
{
    // A described port takes precedence over the listening one.
    return m_describedPort != 0 ? m_describedPort : m_server->port();
}

QString SandboxServer::origin() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

QString SandboxServer::siteAddress(const QString &word) const
{
    static const QHash<QString, SandboxSites::Site> words = {
        {QStringLiteral("web"), SandboxSites::Web},           {QStringLiteral("social"), SandboxSites::SocialWeb},
        {QStringLiteral("image1"), SandboxSites::Image1},     {QStringLiteral("image2"), SandboxSites::Image2},
        {QStringLiteral("image3"), SandboxSites::Image3},     {QStringLiteral("snip"), SandboxSites::Shortener1},
        {QStringLiteral("clip"), SandboxSites::Shortener1Second}, {QStringLiteral("tiny"), SandboxSites::Shortener2},
        {QStringLiteral("video"), SandboxSites::Video},       {QStringLiteral("news"), SandboxSites::NewsShort},
        {QStringLiteral("home"), SandboxSites::HomePage},
    };
    const auto it = words.constFind(word);
    // Unknown words give an empty address; "snip", for example, gives the first shortener's
    // address under the current origin.
    return it == words.constEnd() ? QString() : SandboxSites::urlOf(*it, origin());
}

QJsonObject SandboxServer::settings() const
{
    QJsonObject settings;
    for (const SandboxSites::Entry &entry : SandboxSites::entries()) {
        // Entries with an empty setting name are skipped.
        if (*entry.setting)
            settings.insert(QLatin1String(entry.setting), SandboxSites::urlOf(entry.site, origin()));
    }
    settings.insert(QStringLiteral("MURMEX_DEFAULT_AVATAR_URL"), origin() + SandboxSites::defaultAvatarPath());
    const SandboxWorld::App &app = m_world.app();
    settings.insert(QStringLiteral("MURMEX_CONSUMER_KEY"), app.consumerKey);
    settings.insert(QStringLiteral("MURMEX_CONSUMER_SECRET"), app.consumerSecret);
    settings.insert(QStringLiteral("MURMEX_SOCIAL_APP_ID"), app.socialAppId);
    settings.insert(QStringLiteral("MURMEX_SHORTENER_LOGIN"), app.shortenerLogin);
    settings.insert(QStringLiteral("MURMEX_SHORTENER_API_KEY"), app.shortenerApiKey);
    settings.insert(QStringLiteral("MURMEX_IMAGE1_API_KEY"), app.image1ApiKey);
    settings.insert(QStringLiteral("MURMEX_IMAGE2_API_KEY"), app.image2ApiKey);
    settings.insert(QStringLiteral("MURMEX_DEFAULT_BOOKMARK_NAME"), app.defaultBookmarkName);
    settings.insert(QStringLiteral("MURMEX_IMAGE1_NAME"), app.image1Name);
    settings.insert(QStringLiteral("MURMEX_IMAGE2_NAME"), app.image2Name);
    settings.insert(QStringLiteral("MURMEX_IMAGE3_NAME"), app.image3Name);
    settings.insert(QStringLiteral("MURMEX_SHORTENER1_NAME"), app.shortener1Name);
    settings.insert(QStringLiteral("MURMEX_SHORTENER2_NAME"), app.shortener2Name);
    return settings;
}

QJsonArray SandboxServer::storedAccounts() const
{
    // The keyring's form: "tw-<screen name>" with "token,secret", and
    // "fa-<label>" with the token as the sign-in sheet keeps it.
    QJsonArray accounts;
    for (const SandboxWorld::MicroUser &user : m_world.microUsers()) {
        // Only users marked stored and holding a token appear; the microblog secret joins token
        // and token secret with a comma.
        if (user.stored && !user.token.isEmpty())
            accounts.append(QJsonObject{{QStringLiteral("service"), QStringLiteral("Twitter")},
                                        {QStringLiteral("account"), QStringLiteral("tw-") + user.screenName},
                                        {QStringLiteral("secret"), user.token + QLatin1Char(',') + user.tokenSecret}});
    }
    for (const SandboxWorld::SocialUser &user : m_world.socialUsers()) {
        if (user.stored && !user.token.isEmpty())
            accounts.append(QJsonObject{{QStringLiteral("service"), QStringLiteral("Facebook")},
                                        {QStringLiteral("account"), QStringLiteral("fa-") + user.label},
                                        {QStringLiteral("secret"), user.token}});
    }
    return accounts;
}

FakeResponse SandboxServer::answer(const RecordedRequest &request)
{
    QString rest;
    // siteOf also gives the path below the site, which becomes the call's path.
    const SandboxSites::Site site = SandboxSites::siteOf(request.path, &rest);
    const SandboxCall call{request, site, rest, origin()};
    FakeResponse response;
    switch (site) {
    case SandboxSites::Api:
    case SandboxSites::Search:
    case SandboxSites::SignIn:
    case SandboxSites::Web:
        response = m_microblog.answer(call);
        break;
    case SandboxSites::Graph:
    case SandboxSites::Rest:
    case SandboxSites::SocialWeb:
        response = m_social.answer(call);
        break;
    case SandboxSites::Control:
        response = control(call);
        break;
    case SandboxSites::None:
        // With no site, only /favicon.ico is served; every other path gets a 404.
        response = request.path == QLatin1String("/favicon.ico") ? m_media.siteIcon() : Answer::notFound(call);
        break;
    default:
        // Every site not listed above goes to the media service.
        response = m_media.answer(call);
        break;
    }
    // One delayed answer, asked for under /_sandbox/delay: computed now,
    // sent later, as a slow service would.
    if (const auto delay = m_delays.constFind(request.path); delay != m_delays.cend()) {
        // Delays are keyed by the exact request path and removed once used, so only the next
        // request to that path waits.
        response.stallMs = *delay;
        m_delays.erase(delay);
    }
    // The host as asked for: the picture host is the same server under
    // another name. Whether a token came along, never the token.
    const QString host = QString::fromLatin1(request.header("Host"));
    // Only the presence of access_token is noted, so the log holds no token.
    const bool token = request.query().hasQueryItem(QStringLiteral("access_token"));
    QJsonObject entry{{QStringLiteral("method"), QString::fromLatin1(request.method)},
                      {QStringLiteral("path"), request.path},
                      {QStringLiteral("status"), response.status},
                      {QStringLiteral("host"), host},
                      {QStringLiteral("access_token"), token}};
    // The older method API answers its refusals with a 200: keep its error
    // code, so that a refused call shows as one.
    const int refusal = site == SandboxSites::Rest ? restErrorOf(response) : 0;
    if (refusal != 0)
        entry.insert(QStringLiteral("error_code"), refusal);
    m_served.append(entry);
    // The log keeps the newest 2000 entries and drops the oldest first.
    if (m_served.size() > kServedKept)
        m_served.removeFirst();
    if (m_logging) {
        const bool elsewhere = !origin().endsWith(QLatin1String("//") + host);
        std::printf("%s %s %d%s%s\n", request.method.constData(), qPrintable(request.path), response.status,
                    refusal != 0 ? qPrintable(QStringLiteral(" error_code %1").arg(refusal)) : "",
                    elsewhere ? qPrintable(QStringLiteral(" (at %1%2)").arg(host, token ? QString() : QStringLiteral(", no token")))
                              : "");
        // Flushing makes each line appear at once, even when stdout is a pipe.
        std::fflush(stdout);
    }
    return response;
}

FakeResponse SandboxServer::control(const SandboxCall &call)
{
    if (call.path == QLatin1String("/config")) {
        return Answer::json(QJsonObject{{QStringLiteral("origin"), origin()},
                                        {QStringLiteral("settings"), settings()},
                                        {QStringLiteral("accounts"), storedAccounts()}});
    }
    if (call.path == QLatin1String("/state"))
        return Answer::json(m_world.changes());
    if (call.path == QLatin1String("/requests")) {
        QJsonArray served;
        for (const QJsonObject &entry : std::as_const(m_served))
            served.append(entry);
        return Answer::json(served);
    }
    if (call.path == QLatin1String("/clock") && call.isPost()) {
        // Moves the sandbox's clock on, so that posts kept back for later arrive.
        m_world.setClockOffset(call.query(QStringLiteral("offset")).toLongLong());
        return Answer::json(QJsonObject{{QStringLiteral("now"), m_world.now().toString(Qt::ISODate)}});
    }
    if (call.path == QLatin1String("/delay") && call.isPost()) {
        // The next answer to that path comes this much later.
        const QString path = call.query(QStringLiteral("path"));
        bool ok = false;
        const int ms = call.query(QStringLiteral("ms")).toInt(&ok);
        // The path must start with '/' and ms must be a whole number from 0 to 60000; anything
        // else gets a 400 and sets no delay.
        if (!path.startsWith(QLatin1Char('/')) || !ok || ms < 0 || ms > kLongestDelayMs)
            return Answer::json(QJsonObject{{QStringLiteral("error"), QStringLiteral("path and ms (0 to %1) are needed")
                                                                           .arg(kLongestDelayMs)}},
                                400);
        // A second delay for the same path replaces the first.
        m_delays.insert(path, ms);
        return Answer::json(QJsonObject{{QStringLiteral("path"), path}, {QStringLiteral("ms"), ms}});
    }
    if (call.path == QLatin1String("/revoke") && call.isPost()) {
        // Every stored account is refused from now on: 401 from the
        // microblogging API, error 190 from the social network.
        m_world.revokeAccessTokens();
        return Answer::json(QJsonObject{{QStringLiteral("revoked"), true}});
    }
    if (call.path == QLatin1String("/busy") && call.isPost()) {
        // For that many seconds the microblogging API asks to wait (429).
        bool ok = false;
        const int seconds = call.query(QStringLiteral("seconds")).toInt(&ok);
        if (!ok || seconds < 0 || seconds > kLongestBusySecs)
            return Answer::json(QJsonObject{{QStringLiteral("error"),
                                             QStringLiteral("seconds (0 to %1) are needed").arg(kLongestBusySecs)}},
                                400);
        // The busy period is measured on the real clock, not the world's shifted one, so /clock
        // does not move it; seconds=0 sets it to the present moment.
        const QDateTime until = QDateTime::currentDateTimeUtc().addSecs(seconds);
        m_microblog.setBusyUntil(until);
        return Answer::json(QJsonObject{{QStringLiteral("until"), until.toString(Qt::ISODate)}});
    }
    // A GET to a page that needs POST also ends here, as a 404.
    return Answer::notFound(call);
}
