#include "MXFacebookEngine.h"

#include "MXAccountRefusal.h"
#include "MXAnswerPage.h"
#include "MXEndpoints.h"
#include "MXFacebookDelegate.h"
#include "MXFacebookRequest.h"
#include "MXLogSink.h"
#include "MXRedaction.h"
#include "MXURLConnection.h"
#include "MXURLEscaping.h"
#include "platform/MXNetworkAccess.h"
#include "platform/MXPlainText.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>
#include <QUuid>

namespace {

const QString kServerTroubleText = QStringLiteral(
    "**Error: The Facebook server seems to be experiencing problems. Will retry request in one minute.");
constexpr int kFirstErrorStatus = 400;

QString restAddress(const QString &method, const QString &query)
{
    return MXEndpoints::url(MXEndpoints::Rest) + QStringLiteral("/method/") + method + QLatin1Char('?') + query;
}

QString graphAddress(const QString &path, const QString &query)
{
    return MXEndpoints::url(MXEndpoints::Graph) + QLatin1Char('/') + path + QLatin1Char('?') + query;
}

// Qt's URL parser forgives blanks and other stray characters; an address
// that needs forgiving is not sent.
std::optional<QUrl> sendableUrl(const QString &address)
{
    static const QRegularExpression unfit(QStringLiteral("[^\\x21-\\x7e]"));
    if (address.isEmpty() || address.contains(unfit))
        return std::nullopt;
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() ? std::optional<QUrl>(url) : std::nullopt;
}

MXFacebookDelegate *delegateOf(const std::shared_ptr<MXFacebookRequest> &request)
{
    return request ? dynamic_cast<MXFacebookDelegate *>(request->delegate()) : nullptr;
}

} // namespace

MXFacebookEngine::MXFacebookEngine(QObject *parent)
    : QObject(parent)
{
}

MXFacebookEngine::~MXFacebookEngine()
{
    // Connections own themselves; without their engine they would wait for
    // ever with the token in their address.
    for (const QPointer<MXURLConnection> &connection : std::as_const(m_connections)) {
        if (connection)
            connection->close();
    }
}

void MXFacebookEngine::setLog(MXLogSink *log)
{
    m_log = log;
}

void MXFacebookEngine::setDelays(int timeoutMs, int serverTroubleRetryMs)
{
    m_timeoutMs = timeoutMs;
    m_serverTroubleRetryMs = serverTroubleRetryMs;
}

void MXFacebookEngine::sendRequest(const std::shared_ptr<MXFacebookRequest> &request)
{
    if (!request)
        return;
    if (const std::optional<QUrl> url = sendableUrl(addressFor(*request)))
        start(*url, isPost(*request), request);
}

QString MXFacebookEngine::addressFor(const MXFacebookRequest &request) const
{
    const QString token = QStringLiteral("access_token=") + m_accessToken;
    const QString json = QStringLiteral("&format=json");
    switch (request.type()) {
    case MultiQuery:
        return restAddress(QStringLiteral("FQL.multiQuery"),
                           QStringLiteral("queries=") + encodeURLLegally(request.parameters()) + u'&' + token + json);
    case Events:
        return restAddress(QStringLiteral("events.get"), token + json);
    case GraphAlbums:
        return graphAddress(request.targetID() + QStringLiteral("/albums"), token + QStringLiteral("&limit=50"));
    case GraphPhotos:
        return graphAddress(request.targetID() + QStringLiteral("/photos"), token + QStringLiteral("&limit=200"));
    case Albums:
        return restAddress(QStringLiteral("photos.getAlbums"), QStringLiteral("uid=") + request.targetID() + u'&'
                                                                   + token + json + QStringLiteral("&limit=50"));
    case Photos:
        return restAddress(QStringLiteral("photos.get"), QStringLiteral("aid=") + request.targetID() + u'&' + token
                                                             + json + QStringLiteral("&limit=200"));
    case ObjectComments:
        return restAddress(QStringLiteral("comments.get"),
                           QStringLiteral("object_id=") + request.targetID() + u'&' + token + json);
    case StreamComments:
        return restAddress(QStringLiteral("stream.getComments"),
                           QStringLiteral("post_id=") + request.objectID() + u'&' + token + json);
    case WallPost:
        return graphAddress(request.targetID() + QStringLiteral("/feed"),
                            token + QStringLiteral("&message=") + encodeQueryValue(request.parameters()));
    case Comment:
        return graphAddress(request.objectID() + QStringLiteral("/comments"),
                            token + QStringLiteral("&message=") + encodeQueryValue(request.parameters()));
    case Like:
        // The caller's suffix is empty to like and "&method=delete" to unlike.
        return graphAddress(request.objectID() + QStringLiteral("/likes"), token + request.parameters());
    case MarkNotificationsRead:
        return restAddress(QStringLiteral("notifications.markRead"),
                           QStringLiteral("notification_ids=") + encodeURLLegally(request.objectID()) + u'&' + token
                               + json);
    }
    return QString();
}

bool MXFacebookEngine::isPost(const MXFacebookRequest &request)
{
    const int type = request.type();
    return type == WallPost || type == Comment || type == Like;
}

void MXFacebookEngine::start(const QUrl &url, bool post, const std::shared_ptr<MXFacebookRequest> &request)
{
    MXURLRequest urlRequest;
    urlRequest.request = QNetworkRequest(url);
    urlRequest.request.setTransferTimeout(m_timeoutMs);
    // Everything travels in the query, posts included: they carry no body.
    urlRequest.method = post ? QByteArray("POST") : QByteArray("GET");
    const QString identifier = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    m_requests.insert(identifier, request);
    m_connections.insert(identifier, MXURLConnection::start(urlRequest, this, identifier));
}

void MXFacebookEngine::connectionDidReceiveResponse(MXURLConnection *connection, QNetworkReply *reply)
{
    m_statuses.insert(connection->identifier(), MXNetworkAccess::httpStatus(reply));
}

bool MXFacebookEngine::isRefused(const QString &identifier) const
{
    // The service refuses a token it no longer honours with a 401.
    return m_statuses.value(identifier) == MXAccountRefusal::kUnauthorized;
}

void MXFacebookEngine::connectionDidReceiveData(MXURLConnection *connection, const QByteArray &data)
{
    connection->appendData(data);
}

void MXFacebookEngine::connectionDidFinishLoading(MXURLConnection *connection)
{
    const QString identifier = connection->identifier();
    if (const std::optional<QString> text = usableAnswer(connection->data()))
        deliver(identifier, *text);
    else if (isRefused(identifier))
        refuse(identifier);
    else if (hasDelegate(identifier))
        retryLater(identifier);
    else
        forget(identifier);
}

void MXFacebookEngine::connectionDidFailWithError(MXURLConnection *connection, const MXError &error)
{
    if (error.isTimeout()) {
        restart(connection->identifier());
        return;
    }
    // An answer past the size bound is dropped whole, never read in part.
    if (error.isTooLarge())
        logError(MXAnswerPage::droppedAnswerLine(error.description));
    else
        logError(MXRedaction::withoutUrlQueries(error.description));
    giveUp(connection->identifier());
}

// Nothing is retried; keeping the call would only keep its token in
// memory. Whoever waits for it hears that it ended, with its line logged.
void MXFacebookEngine::giveUp(const QString &identifier)
{
    const std::shared_ptr<MXFacebookRequest> request = take(identifier);
    if (MXFacebookDelegate *delegate = delegateOf(request))
        delegate->requestDropped(request);
}

// An empty answer, one that is not UTF-8 or the server's error page means
// the service is in trouble rather than that the call is wrong. Error
// statuses with a body of their own are answers: delegates read the error
// codes in them. Every answer's text enters here, so direction controls
// leave it here, before any delegate reads a name or a title from it.
std::optional<QString> MXFacebookEngine::usableAnswer(const QByteArray &body)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(body);
    if (decoder.hasError() || text.isEmpty() || text.contains(QLatin1String("500 Internal Server Error")))
        return std::nullopt;
    return MXPlainText::answerWithoutDirectionControls(text);
}

void MXFacebookEngine::deliver(const QString &identifier, const QString &text)
{
    // Only an answer that the account was let in for ends a refusal; an
    // error's body, or the expired token's, says nothing of the kind.
    const int status = m_statuses.value(identifier);
    if (status < kFirstErrorStatus && !MXAccountRefusal::isFacebookRefusal(text))
        m_refusalTold = false;
    const std::shared_ptr<MXFacebookRequest> request = take(identifier);
    if (MXFacebookDelegate *delegate = delegateOf(request))
        delegate->requestSucceeded(text, request);
}

// A 401 with nothing in it is the service refusing the token, not trouble
// at the service: asking again changes nothing until the user signs in again.
void MXFacebookEngine::refuse(const QString &identifier)
{
    const std::shared_ptr<MXFacebookRequest> request = take(identifier);
    MXFacebookDelegate *delegate = delegateOf(request);
    // Nobody waits for it any more.
    if (!delegate)
        return;
    // Every call of the account is refused alike: one line until the
    // service answers well again.
    if (!delegate->requestRefused(request) && claimRefusalLine())
        logError(QStringLiteral("**Error: ") + MXAccountRefusal::notice(QStringLiteral("Facebook"), m_username));
}

bool MXFacebookEngine::claimRefusalLine()
{
    if (m_refusalTold)
        return false;
    m_refusalTold = true;
    return true;
}

void MXFacebookEngine::retryLater(const QString &identifier)
{
    logError(kServerTroubleText);
    QTimer::singleShot(m_serverTroubleRetryMs, this, [this, identifier] { restart(identifier); });
}

void MXFacebookEngine::restart(const QString &identifier)
{
    if (!hasDelegate(identifier)) {
        forget(identifier);
        return;
    }
    if (const QPointer<MXURLConnection> connection = m_connections.value(identifier))
        connection->start();
}

// Calls are tried again for as long as someone waits for the answer: a
// closed tab or window is asked for nothing more.
bool MXFacebookEngine::hasDelegate(const QString &identifier) const
{
    const std::shared_ptr<MXFacebookRequest> request = m_requests.value(identifier);
    return request && request->delegate();
}

// The call's request, no longer the engine's.
std::shared_ptr<MXFacebookRequest> MXFacebookEngine::take(const QString &identifier)
{
    std::shared_ptr<MXFacebookRequest> request = m_requests.value(identifier);
    forget(identifier);
    return request;
}

void MXFacebookEngine::forget(const QString &identifier)
{
    m_requests.remove(identifier);
    m_statuses.remove(identifier);
    if (const QPointer<MXURLConnection> connection = m_connections.take(identifier))
        connection->close();
}

void MXFacebookEngine::logError(const QString &text) const
{
    MXLogSink::logErrorTo(m_log, text);
}
