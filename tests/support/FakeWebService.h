#pragma once

#include "FakeResponse.h"
#include "RecordedRequest.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class FakeSocketServer;
class FakeWebConnection;
class QSslConfiguration;
class QTcpSocket;

// A small HTTP/1.1 server inside the test process, listening on 127.0.0.1 at
// a free port. It records every request and answers from a script kept per
// method and decoded path; anything unscripted gets an empty 404. Once given
// a certificate it also speaks https on the same port.
//
// For each request the answer is, in this order: the next queued one for the
// route, the route's handler, the route's fixed answer, the fallback handler,
// a 404. A HEAD request with no route of its own uses the GET route and gets
// no body.
class FakeWebService : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<FakeResponse(const RecordedRequest &)>;

    explicit FakeWebService(QObject *parent = nullptr);
    ~FakeWebService() override;

    bool isListening() const;
    // Listens at the given port of 127.0.0.1 instead (0: any free port);
    // false, with the reason in errorString(), when the port is taken.
    bool listen(quint16 port);
    QString errorString() const;
    quint16 port() const;
    // "http://127.0.0.1:<port>", without a trailing slash.
    QString baseUrl() const;
    // baseUrl() followed by the path and query, e.g. url("/1/statuses.json?count=5").
    QUrl url(const QString &pathAndQuery) const;

    // From now on a connection whose first byte opens a TLS handshake is
    // served over TLS with this certificate and key (PEM); plain ones stay
    // plain. False when either does not read.
    bool enableTls(const QByteArray &certificatePem, const QByteArray &keyPem);
    // "https://127.0.0.1:<port>": the same port, over TLS.
    QString httpsBaseUrl() const;

    void setResponse(const QByteArray &method, const QString &path, const FakeResponse &response);
    // Computes the answer from the request, for answers that depend on it.
    void setHandler(const QByteArray &method, const QString &path, Handler handler);
    // Successive requests to the route take successive queued answers.
    void enqueueResponse(const QByteArray &method, const QString &path,
                         const FakeResponse &response);
    // Answers every request that no route matches, for a service that
    // routes by itself (the sandbox).
    void setFallbackHandler(Handler handler);
    // Forgets the route's fixed answer, handler and queue.
    void removeResponse(const QByteArray &method, const QString &path);
    void clearResponses();

    // On by default; a long-running service turns it off so that its memory
    // does not grow with every request.
    void setRecordingRequests(bool record);
    QList<RecordedRequest> requests() const;
    QList<RecordedRequest> requestsTo(const QByteArray &method, const QString &path) const;
    // The most recent request; a default-constructed one when there is none.
    RecordedRequest lastRequest() const;
    int requestCount() const;
    void clearRequests();

    // Connections accepted since start (keep-alive shows as reuse here).
    int connectionCount() const;
    int openConnectionCount() const;
    // Filler bytes of streamed bodies (FakeResponse::streamedBodySize)
    // handed to the sockets since start.
    qint64 streamedBytes() const { return m_streamedBytes; }
    // Connections in the middle of a streamed body: neither all sent nor
    // closed by the client.
    int streamingConnectionCount() const;
    // Drops every open connection, answers not yet sent included.
    void closeAllConnections();

Q_SIGNALS:
    // A request has fully arrived; emitted before it is answered.
    void requestReceived(const RecordedRequest &request);

private:
    void onNewConnection();
    // Waits for the socket's first byte, which tells TLS from plain HTTP.
    void sniff(QTcpSocket *socket);
    void serve(QTcpSocket *socket);
    FakeResponse answerFor(const RecordedRequest &request);
    bool hasRoute(const QString &key) const;
    static QString routeKey(const QByteArray &method, const QString &path);

    FakeSocketServer *m_server;
    std::unique_ptr<QSslConfiguration> m_tls;
    QList<RecordedRequest> m_requests;
    QHash<QString, FakeResponse> m_fixed;
    QHash<QString, Handler> m_handlers;
    QHash<QString, QList<FakeResponse>> m_queued;
    Handler m_fallback;
    bool m_recording = true;
    QSet<FakeWebConnection *> m_connections;
    int m_connectionCount = 0;
    qint64 m_streamedBytes = 0;
};
