/*
 * Points the program at a local sandbox server and sets up its accounts. SandboxProcess starts the
 * sandbox program and reads its address from the first line of its output; that address is kept in
 * m_origin, the form fetchConfig takes. fetchConfig asks that address for a JSON configuration.
 * apply writes the configuration's settings into MXEndpoints through three name tables and then
 * checks that the hosts point at the sandbox. storeAccounts and removeAccounts put the configured
 * secrets into the keychain and take them out again.
 */
#include "SandboxClient.h"

#include "core/MXPreferencesController.h"
#include "net/MXEndpoints.h"
#include "platform/MXSecretKeychainStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTimer>

#include <csignal>
#include <sys/prctl.h>

namespace {

// fetchConfig gives up on a transfer that stalls this long; start waits up to kStartTimeoutMs for
// launch, and again in total for the first line.
constexpr int kConfigTimeoutMs = 10000;
constexpr int kStartTimeoutMs = 20000;

// Maps each setting name to the endpoint host it sets; apply ignores names found in none of the
// three tables.
const QHash<QString, MXEndpoints::Host> &hosts()
{
    static const QHash<QString, MXEndpoints::Host> table = {
        {QStringLiteral("MURMEX_API_URL"), MXEndpoints::Api},
        {QStringLiteral("MURMEX_SEARCH_URL"), MXEndpoints::Search},
        {QStringLiteral("MURMEX_SIGNIN_URL"), MXEndpoints::SignIn},
        {QStringLiteral("MURMEX_WEB_URL"), MXEndpoints::Web},
        {QStringLiteral("MURMEX_GRAPH_URL"), MXEndpoints::Graph},
        {QStringLiteral("MURMEX_REST_URL"), MXEndpoints::Rest},
        {QStringLiteral("MURMEX_SOCIAL_WEB_URL"), MXEndpoints::SocialWeb},
        {QStringLiteral("MURMEX_IMAGE1_URL"), MXEndpoints::Image1},
        {QStringLiteral("MURMEX_IMAGE1_UPLOAD_URL"), MXEndpoints::Image1Upload},
        {QStringLiteral("MURMEX_IMAGE2_URL"), MXEndpoints::Image2},
        {QStringLiteral("MURMEX_IMAGE3_URL"), MXEndpoints::Image3},
        {QStringLiteral("MURMEX_SHORTENER1_URL"), MXEndpoints::Shortener1},
        {QStringLiteral("MURMEX_SHORTENER1_SECOND_URL"), MXEndpoints::Shortener1Second},
        {QStringLiteral("MURMEX_SHORTENER1_API_URL"), MXEndpoints::Shortener1Api},
        {QStringLiteral("MURMEX_SHORTENER2_URL"), MXEndpoints::Shortener2},
        {QStringLiteral("MURMEX_VIDEO_URL"), MXEndpoints::Video},
        {QStringLiteral("MURMEX_NEWS_SHORT_URL"), MXEndpoints::NewsShort},
        {QStringLiteral("MURMEX_HOME_PAGE_URL"), MXEndpoints::HomePage},
        {QStringLiteral("MURMEX_DEFAULT_AVATAR_URL"), MXEndpoints::DefaultAvatar},
    };
    return table;
}

// Setting names whose string values become credentials in MXEndpoints.
const QHash<QString, MXEndpoints::Credential> &credentials()
{
    static const QHash<QString, MXEndpoints::Credential> table = {
        {QStringLiteral("MURMEX_CONSUMER_KEY"), MXEndpoints::ConsumerKey},
        {QStringLiteral("MURMEX_CONSUMER_SECRET"), MXEndpoints::ConsumerSecret},
        {QStringLiteral("MURMEX_SOCIAL_APP_ID"), MXEndpoints::SocialAppId},
        {QStringLiteral("MURMEX_SHORTENER_LOGIN"), MXEndpoints::ShortenerLogin},
        {QStringLiteral("MURMEX_SHORTENER_API_KEY"), MXEndpoints::ShortenerApiKey},
        {QStringLiteral("MURMEX_IMAGE1_API_KEY"), MXEndpoints::Image1ApiKey},
        {QStringLiteral("MURMEX_IMAGE2_API_KEY"), MXEndpoints::Image2ApiKey},
        {QStringLiteral("MURMEX_DEFAULT_BOOKMARK_NAME"), MXEndpoints::DefaultBookmarkName},
    };
    return table;
}

// Setting names that give a display name to a service.
const QHash<QString, MXEndpoints::Service> &serviceNames()
{
    static const QHash<QString, MXEndpoints::Service> table = {
        {QStringLiteral("MURMEX_IMAGE1_NAME"), MXEndpoints::Image1Service},
        {QStringLiteral("MURMEX_IMAGE2_NAME"), MXEndpoints::Image2Service},
        {QStringLiteral("MURMEX_IMAGE3_NAME"), MXEndpoints::Image3Service},
        {QStringLiteral("MURMEX_SHORTENER1_NAME"), MXEndpoints::Shortener1Service},
        {QStringLiteral("MURMEX_SHORTENER2_NAME"), MXEndpoints::Shortener2Service},
    };
    return table;
}

} // namespace

namespace SandboxClient {

QJsonObject fetchConfig(const QString &origin, QString *error)
{
    QNetworkAccessManager network;
    // Without a proxy, the request to the local address goes straight to the sandbox.
    network.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request(QUrl(origin + QStringLiteral("/_sandbox/config")));
    request.setTransferTimeout(kConfigTimeoutMs);
    // The reply is deleted when the function returns, on both the error path and the success path.
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Blocks until the reply finishes; the transfer timeout turns a silent server into a finished
    // reply with an error, so the loop always ends.
    loop.exec();
    const QJsonDocument document = QJsonDocument::fromJson(reply->readAll());
    // A network error or a body that is not a JSON object both give an empty object, with the
    // message written to error.
    if (reply->error() != QNetworkReply::NoError || !document.isObject()) {
        *error = QStringLiteral("no sandbox answers at %1: %2").arg(origin, reply->errorString());
        return {};
    }
    return document.object();
}

bool apply(const QJsonObject &config, QString *error)
{
    // A missing or non-object "settings" value gives an empty object, so nothing is set.
    const QJsonObject settings = config.value(QLatin1String("settings")).toObject();
    for (auto it = settings.constBegin(); it != settings.constEnd(); ++it) {
        // Tables are tried in order: hosts, then credentials, then service names. A non-string
        // value is written as an empty string.
        if (hosts().contains(it.key()))
            MXEndpoints::setUrl(hosts().value(it.key()), it.value().toString());
        else if (credentials().contains(it.key()))
            MXEndpoints::setCredential(credentials().value(it.key()), it.value().toString());
        else if (serviceNames().contains(it.key()))
            MXEndpoints::setServiceName(serviceNames().value(it.key()), it.value().toString());
    }
    // Every address the program knows (the last of them is the shortener's
    // second domain) must lead to the sandbox, or a part of the program
    // would go to the network after all.
    const QString origin = config.value(QLatin1String("origin")).toString();
    for (int host = MXEndpoints::Api; host <= MXEndpoints::Shortener1Second; ++host) {
        if (!MXEndpoints::url(MXEndpoints::Host(host)).startsWith(origin + QLatin1Char('/'))) {
            *error = QStringLiteral("the sandbox at %1 gives no address for the program's host number %2").arg(origin).arg(host);
            return false;
        }
    }
    return true;
}

bool storeAccounts(const QJsonObject &config, QString *error)
{
    MXSecretKeychainStore keyring;
    // No "accounts" array means nothing is stored, and the result is true.
    for (const QJsonValue &value : config.value(QLatin1String("accounts")).toArray()) {
        const QJsonObject account = value.toObject();
        // Stops at the first failure and returns false; accounts already stored stay in the
        // keychain.
        if (!keyring.store(MXPreferencesController::kKeychainService, account.value(QLatin1String("account")).toString(),
                           account.value(QLatin1String("service")).toString(),
                           account.value(QLatin1String("secret")).toString().toUtf8(), error))
            return false;
    }
    return true;
}

void removeAccounts(const QJsonObject &config)
{
    MXSecretKeychainStore keyring;
    // For each configured account name, every item found under the program's keychain service is
    // removed; search and remove errors are ignored.
    for (const QJsonValue &value : config.value(QLatin1String("accounts")).toArray()) {
        QList<MXKeychainStore::Item> items;
        keyring.search(MXPreferencesController::kKeychainService, value.toObject().value(QLatin1String("account")).toString(),
                       &items, nullptr);
        for (const MXKeychainStore::Item &item : std::as_const(items))
            keyring.remove(item, nullptr);
    }
}

} // namespace SandboxClient

SandboxProcess::SandboxProcess() = default;

// A running sandbox gets SIGTERM first; if it has not ended within 3 s it is killed, then waited
// on for up to 3 s more.
SandboxProcess::~SandboxProcess()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(3000))
            m_process->kill();
        m_process->waitForFinished(3000);
    }
}

QString SandboxProcess::program()
{
    // The path is fixed when the client is compiled, through MURMEX_SANDBOX_PROGRAM.
    return QStringLiteral(MURMEX_SANDBOX_PROGRAM);
}

bool SandboxProcess::start(QString *error, const QStringList &arguments)
{
    // Replaces any process from an earlier start.
    m_process = std::make_unique<QProcess>();
    // The sandbox's error output goes to this process's error output; its standard output stays
    // readable for the address line.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The sandbox ends with whoever started it, however that ends.
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // Caller arguments follow the three fixed ones.
    m_process->start(program(), QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--quiet")} + arguments);
    if (!m_process->waitForStarted(kStartTimeoutMs)) {
        *error = QStringLiteral("cannot start %1: %2").arg(program(), m_process->errorString());
        return false;
    }
    // Its first line names its address.
    QElapsedTimer clock;
    clock.start();
    // Waits for a whole line. It fails if the process exits, if the total wait exceeds
    // kStartTimeoutMs, or if waiting out the remaining time brings no data.
    while (!m_process->canReadLine()) {
        if (m_process->state() == QProcess::NotRunning || clock.elapsed() > kStartTimeoutMs
            || !m_process->waitForReadyRead(int(kStartTimeoutMs - clock.elapsed()))) {
            *error = QStringLiteral("the sandbox did not say where it listens");
            return false;
        }
    }
    const QString line = QString::fromUtf8(m_process->readLine()).trimmed();
    m_origin = line.mid(line.indexOf(QLatin1String("http://")));
    if (!m_origin.startsWith(QLatin1String("http://127.0.0.1:"))) {
        *error = QStringLiteral("the sandbox said \"%1\"").arg(line);
        return false;
    }
    return true;
}
