#pragma once

#include "platform/MXError.h"
#include "platform/MXURLRequest.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

class KPTwitterHTTPURLConnection;
class QNetworkReply;

// What every web call of the microblogging engine shares: the client's
// identity sent with each request, the running connections filed under their
// identifiers, and the building of query strings with escaped values.
class KPTwitterEngine : public QObject
{
    Q_OBJECT
public:
    // Name/value pairs in the order they are written.
    using Parameters = QList<QPair<QString, QString>>;

    // The delegate is held weakly; only the sign-in exchange uses it.
    explicit KPTwitterEngine(QObject *delegate, QObject *parent = nullptr);
    ~KPTwitterEngine() override;

    QObject *delegate() const { return m_delegate.data(); }

    void setClientName(const QString &name, const QString &version, const QString &url, const QString &token);
    QString clientName() const { return m_clientName; }
    QString clientVersion() const { return m_clientVersion; }
    QString clientURL() const { return m_clientURL; }
    QString clientSourceToken() const { return m_clientSourceToken; }

    // The base followed by the pairs joined by "&", each value escaped by
    // encodeString() and each name as it is; with prefixed set a "?" comes
    // before the first pair (a URL), without it none (a POST body).
    static QString queryStringWithBase(const QString &base, const Parameters &parameters, bool prefixed);
    // The value in UTF-8 with everything but letters, digits and - _ . ! ~ * ' ( )
    // percent-escaped in upper-case hexadecimal.
    static QString encodeString(const QString &text);

    // Calls started and not yet ended.
    int connectionCount() const { return int(m_connections.size()); }

protected:
    friend class KPTwitterHTTPURLConnection;

    // Called by the engine's connections, in the order header, bytes, end
    // (or failure).
    virtual void connectionDidReceiveResponse(KPTwitterHTTPURLConnection *connection, QNetworkReply *reply);
    virtual void connectionDidReceiveData(KPTwitterHTTPURLConnection *connection, const QByteArray &data);
    virtual void connectionDidFinishLoading(KPTwitterHTTPURLConnection *connection);
    virtual void connectionDidFailWithError(KPTwitterHTTPURLConnection *connection, const MXError &error);

    // Starts a call and files its connection under its identifier.
    KPTwitterHTTPURLConnection *startConnection(const MXURLRequest &request, qint32 requestType,
                                                qint32 responseType);
    // Stops the call if it still runs and forgets its connection.
    void dropConnection(KPTwitterHTTPURLConnection *connection);

private:
    QPointer<QObject> m_delegate;
    QHash<QString, KPTwitterHTTPURLConnection *> m_connections;
    QString m_clientName;
    QString m_clientVersion;
    QString m_clientURL;
    QString m_clientSourceToken;
};
