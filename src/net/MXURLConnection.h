#pragma once

#include "platform/MXError.h"
#include "platform/MXURLRequest.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

class MXURLConnectionDelegate;
class QNetworkReply;

// An asynchronous web transfer with a caller-chosen identifier. It starts as
// soon as it is made and owns itself until close(), or until its delegate is
// destroyed: its creator need not keep it. It sends no cookies. The delegate
// collects the answer into the buffer with appendData(), so the connection
// holds exactly what the delegate kept. A reply that carries an HTTP status,
// any status, is an answer; transport failures (refused, reset, timed out)
// are reported as failures, and so is an answer that breaks off after its
// header (connection lost, or no more bytes within the time-out), and one
// whose body passes the request's bound, which is not read any further.
class MXURLConnection : public QObject
{
    Q_OBJECT
public:
    // The delegate must be a QObject; when it is destroyed the connection
    // closes itself.
    static MXURLConnection *start(const MXURLRequest &request, MXURLConnectionDelegate *delegate,
                                  const QString &identifier);

    void appendData(const QByteArray &bytes);
    QByteArray data() const { return m_data; }
    QString identifier() const { return m_identifier; }
    QUrl URL() const { return m_url; }
    bool isClosed() const { return m_closed; }

    // Starts the same request again as a fresh attempt with an empty buffer,
    // e.g. after it timed out.
    void start();

    // Wipes the buffer, forgets the identifier and URL, aborts a transfer that
    // is still running and lets the connection go.
    void close();

private:
    MXURLConnection(const MXURLRequest &request, MXURLConnectionDelegate *delegate, const QString &identifier);
    ~MXURLConnection() override;

    void onMetaDataChanged();
    void reportResponse();
    void onReadyRead();
    void onFinished();
    MXURLConnectionDelegate *liveDelegate() const;
    void dropReply();
    void failTooLarge();

    MXURLRequest m_request;
    MXURLConnectionDelegate *m_delegate = nullptr;
    QPointer<QObject> m_delegateObject;
    QPointer<QNetworkReply> m_reply;
    QByteArray m_data;
    // Body bytes of the current attempt, kept or not by the delegate.
    qint64 m_received = 0;
    QString m_identifier;
    QUrl m_url;
    bool m_responseSent = false;
    bool m_closed = false;
};
