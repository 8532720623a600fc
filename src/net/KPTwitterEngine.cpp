/*
 * Holds the client identity sent with requests, files each running connection under its
 * identifier, and builds query strings with escaped values. startConnection() makes a connection
 * as a child of the engine and files it. The connection then reports its header, bytes and end or
 * failure through the protected callbacks. These reset and append its body and, at the end or on a
 * failure, drop it. dropConnection() unfiles the connection, cancels it and schedules its
 * deletion.
 */
#include "KPTwitterEngine.h"

#include "KPTwitterHTTPURLConnection.h"
#include "MXEndpoints.h"

#include <QUrl>

namespace {
// Marks that stay as they are in a value; everything else but letters and
// digits (and - . _ ~, which are never escaped) is escaped.
const QByteArray kUnescapedMarks = QByteArrayLiteral("!*'()");
}

KPTwitterEngine::KPTwitterEngine(QObject *delegate, QObject *parent)
    : QObject(parent)
    , m_delegate(delegate)
    , m_clientName(QStringLiteral("Murmex"))
    , m_clientVersion(QStringLiteral("1.0"))
    , m_clientURL(MXEndpoints::url(MXEndpoints::HomePage))
    , m_clientSourceToken(QStringLiteral("murmex"))
{
}

// The connections are our children: destroying them stops their transfers.
KPTwitterEngine::~KPTwitterEngine() = default;

void KPTwitterEngine::setClientName(const QString &name, const QString &version, const QString &url,
                                    const QString &token)
{
    m_clientName = name;
    m_clientVersion = version;
    m_clientURL = url;
    m_clientSourceToken = token;
}

QString KPTwitterEngine::queryStringWithBase(const QString &base, const Parameters &parameters, bool prefixed)
{
    QString result = base;
    bool first = true;
    // Example: base "b" with pairs (a, "1 2") and (c, "d") gives "b?a=1%202&c=d" when prefixed and
    // "ba=1%202&c=d" when not. With no pairs the base comes back unchanged, without a "?".
    for (const auto &[name, value] : parameters) {
        if (!first)
            result += QLatin1Char('&');
        else if (prefixed)
            result += QLatin1Char('?');
        first = false;
        result += name + QLatin1Char('=') + encodeString(value);
    }
    return result;
}

QString KPTwitterEngine::encodeString(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, kUnescapedMarks));
}

void KPTwitterEngine::connectionDidReceiveResponse(KPTwitterHTTPURLConnection *connection, QNetworkReply *reply)
{
    Q_UNUSED(reply);
    // Each new header clears the body, so bytes from an earlier response never stay in front of
    // the latest one's.
    connection->resetDataLength();
}

void KPTwitterEngine::connectionDidReceiveData(KPTwitterHTTPURLConnection *connection, const QByteArray &data)
{
    connection->appendData(data);
}

void KPTwitterEngine::connectionDidFinishLoading(KPTwitterHTTPURLConnection *connection)
{
    dropConnection(connection);
}

void KPTwitterEngine::connectionDidFailWithError(KPTwitterHTTPURLConnection *connection, const MXError &error)
{
    Q_UNUSED(error);
    dropConnection(connection);
}

KPTwitterHTTPURLConnection *KPTwitterEngine::startConnection(const MXURLRequest &request, qint32 requestType,
                                                             qint32 responseType)
{
    auto *connection = new KPTwitterHTTPURLConnection(request, this, requestType, responseType);
    m_connections.insert(connection->identifier(), connection);
    return connection;
}

void KPTwitterEngine::dropConnection(KPTwitterHTTPURLConnection *connection)
{
    // Only the connection filed under its own identifier is dropped. A second finish or failure
    // report, or an unknown connection, returns here instead of being cancelled and deleted twice.
    if (!connection || m_connections.value(connection->identifier()) != connection)
        return;
    m_connections.remove(connection->identifier());
    connection->cancel();
    // It may be reporting to us right now: let its call return first.
    connection->deleteLater();
}
