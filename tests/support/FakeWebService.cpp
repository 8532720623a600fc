#include "FakeWebService.h"

#include "FakeSocketServer.h"
#include "FakeWebConnection.h"

#include <QHostAddress>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTimer>

#include <algorithm>

// A failed listen is only warned about; isListening and errorString let the test check.
FakeWebService::FakeWebService(QObject *parent)
    : QObject(parent)
    , m_server(new FakeSocketServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &FakeWebService::onNewConnection);
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        qWarning("FakeWebService: cannot listen on 127.0.0.1: %s",
                 qPrintable(m_server->errorString()));
}

FakeWebService::~FakeWebService()
{
    m_server->close();
    // Connections are children and go with this object; stop hearing about it.
    for (FakeWebConnection *connection : std::as_const(m_connections))
        connection->disconnect(this);
}

bool FakeWebService::isListening() const
{
    return m_server->isListening();
}

// The old listener closes first, so a failed listen leaves the service not listening at all.
bool FakeWebService::listen(quint16 port)
{
    m_server->close();
    return m_server->listen(QHostAddress::LocalHost, port);
}

QString FakeWebService::errorString() const
{
    return m_server->errorString();
}

quint16 FakeWebService::port() const
{
    return m_server->serverPort();
}

QString FakeWebService::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

QUrl FakeWebService::url(const QString &pathAndQuery) const
{
    return QUrl(baseUrl() + pathAndQuery);
}

// Both PEM blocks must read, the key as RSA; on failure any earlier configuration stays.
// VerifyNone means clients are not asked for a certificate.
bool FakeWebService::enableTls(const QByteArray &certificatePem, const QByteArray &keyPem)
{
    const QSslCertificate certificate(certificatePem, QSsl::Pem);
    const QSslKey key(keyPem, QSsl::Rsa, QSsl::Pem);
    if (certificate.isNull() || key.isNull())
        return false;
    auto configuration = std::make_unique<QSslConfiguration>(QSslConfiguration::defaultConfiguration());
    configuration->setLocalCertificate(certificate);
    configuration->setPrivateKey(key);
    configuration->setPeerVerifyMode(QSslSocket::VerifyNone);
    m_tls = std::move(configuration);
    return true;
}

QString FakeWebService::httpsBaseUrl() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(port());
}

// E.g. "GET /1/statuses.json"; the path is used exactly as passed.
QString FakeWebService::routeKey(const QByteArray &method, const QString &path)
{
    return QString::fromLatin1(method) + QLatin1Char(' ') + path;
}

void FakeWebService::setResponse(const QByteArray &method, const QString &path,
                                 const FakeResponse &response)
{
    // Queued answers for the route stay and still come before this one.
    const QString key = routeKey(method, path);
    m_handlers.remove(key);
    m_fixed.insert(key, response);
}

void FakeWebService::setHandler(const QByteArray &method, const QString &path, Handler handler)
{
    const QString key = routeKey(method, path);
    m_fixed.remove(key);
    m_handlers.insert(key, std::move(handler));
}

void FakeWebService::enqueueResponse(const QByteArray &method, const QString &path,
                                     const FakeResponse &response)
{
    m_queued[routeKey(method, path)].append(response);
}

void FakeWebService::setFallbackHandler(Handler handler)
{
    m_fallback = std::move(handler);
}

void FakeWebService::removeResponse(const QByteArray &method, const QString &path)
{
    const QString key = routeKey(method, path);
    m_fixed.remove(key);
    m_handlers.remove(key);
    m_queued.remove(key);
}

void FakeWebService::clearResponses()
{
    m_fixed.clear();
    m_handlers.clear();
    m_queued.clear();
}

void FakeWebService::setRecordingRequests(bool record)
{
    m_recording = record;
}

QList<RecordedRequest> FakeWebService::requests() const
{
    return m_requests;
}

QList<RecordedRequest> FakeWebService::requestsTo(const QByteArray &method,
                                                  const QString &path) const
{
    QList<RecordedRequest> matching;
    for (const RecordedRequest &request : m_requests) {
        if (request.method == method && request.path == path)
            matching.append(request);
    }
    return matching;
}

RecordedRequest FakeWebService::lastRequest() const
{
    return m_requests.isEmpty() ? RecordedRequest() : m_requests.constLast();
}

int FakeWebService::requestCount() const
{
    return int(m_requests.size());
}

void FakeWebService::clearRequests()
{
    m_requests.clear();
}

int FakeWebService::connectionCount() const
{
    return m_connectionCount;
}

int FakeWebService::openConnectionCount() const
{
    return int(m_connections.size());
}

int FakeWebService::streamingConnectionCount() const
{
    return int(std::count_if(m_connections.cbegin(), m_connections.cend(),
                             [](const FakeWebConnection *connection) { return connection->isStreaming(); }));
}

void FakeWebService::closeAllConnections()
{
    // A copy, since close() may emit closed at once and its slot removes the connection from
    // m_connections.
    const QSet<FakeWebConnection *> open = m_connections;
    for (FakeWebConnection *connection : open)
        connection->close();
}

void FakeWebService::onNewConnection()
{
    // One newConnection signal may stand for several sockets; each counts, whether or not it is
    // later served.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        ++m_connectionCount;
        if (m_tls)
            sniff(socket);
        else
            serve(socket);
    }
}

void FakeWebService::sniff(QTcpSocket *socket)
{
    auto *tls = qobject_cast<QSslSocket *>(socket);
    if (!tls) {
        serve(socket);
        return;
    }
    // Until it is served, the socket is ours to delete when it goes.
    auto *waiting = new QObject(tls);
    // waiting is the context of both watchers, so deleting it disconnects them together.
    connect(tls, &QAbstractSocket::disconnected, waiting, [tls] { tls->deleteLater(); });
    const auto look = [this, tls, waiting] {
        char first = 0;
        // peek leaves the byte in the socket, so a plain request reaches the parser whole; with no
        // byte yet, the next readyRead tries again.
        if (tls->peek(&first, 1) < 1)
            return;
        delete waiting;
        // A TLS record of the handshake begins with 0x16.
        if (first != 0x16) {
            serve(tls);
            return;
        }
        // handshake does the same job during the handshake and is deleted on encrypted, before the
        // socket is served.
        auto *handshake = new QObject(tls);
        connect(tls, &QAbstractSocket::disconnected, handshake, [tls] { tls->deleteLater(); });
        connect(tls, &QSslSocket::encrypted, handshake, [this, tls, handshake] {
            delete handshake;
            serve(tls);
        });
        tls->setSslConfiguration(*m_tls);
        tls->startServerEncryption();
    };
    connect(tls, &QIODevice::readyRead, waiting, look);
    // Bytes already buffered raise no new readyRead, so look runs once from the event loop.
    if (tls->bytesAvailable() > 0)
        QTimer::singleShot(0, waiting, look);
}

// The connection is a child of the service; its dispatcher reaches back through answerFor.
void FakeWebService::serve(QTcpSocket *socket)
{
    auto *connection = new FakeWebConnection(
        socket, [this](const RecordedRequest &request) { return answerFor(request); }, this);
    m_connections.insert(connection);
    connect(connection, &FakeWebConnection::closed, this,
            [this, connection] { m_connections.remove(connection); });
    connect(connection, &FakeWebConnection::streamed, this, [this](qint64 bytes) { m_streamedBytes += bytes; });
}

bool FakeWebService::hasRoute(const QString &key) const
{
    return !m_queued.value(key).isEmpty() || m_handlers.contains(key) || m_fixed.contains(key);
}

FakeResponse FakeWebService::answerFor(const RecordedRequest &request)
{
    // Recording comes before the signal, so a test reacting to requestReceived already finds the
    // request in requests().
    if (m_recording)
        m_requests.append(request);
    // A test may react by deleting the service; then there is no one to answer.
    const QPointer<FakeWebService> alive(this);
    Q_EMIT requestReceived(request);
    // The connection is a child of the service and gone too; it checks that before using this
    // empty answer.
    if (!alive)
        return {};

    QString key = routeKey(request.method, request.path);
    // HEAD borrows the GET route; the connection writes that answer without its body but still
    // announces its Content-Length.
    if (request.method == "HEAD" && !hasRoute(key))
        key = routeKey("GET", request.path);

    const auto queued = m_queued.find(key);
    if (queued != m_queued.end() && !queued->isEmpty()) {
        // The emptied queue is erased so hasRoute stops counting it: two queued answers then a
        // fixed one give the first, the second, then the fixed one thereafter.
        FakeResponse response = queued->takeFirst();
        if (queued->isEmpty())
            m_queued.erase(queued);
        return response;
    }
    const auto handler = m_handlers.constFind(key);
    if (handler != m_handlers.constEnd()) {
        // A copy, since the handler may well script the route again.
        const Handler answer = *handler;
        return answer(request);
    }
    const auto fixed = m_fixed.constFind(key);
    if (fixed != m_fixed.constEnd())
        return *fixed;
    if (m_fallback) {
        const Handler answer = m_fallback;
        return answer(request);
    }

    FakeResponse notFound;
    notFound.status = 404;
    return notFound;
}
