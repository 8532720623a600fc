#include "MXNetworkAccess.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

#include <memory>
#include <utility>

namespace {
QNetworkAccessManager *sharedManager = nullptr;

// The property of a reply whose redirect was refused: why.
constexpr char kRefusal[] = "murmexRefusedRedirect";

bool isWebAddress(const QUrl &url)
{
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

int defaultPort(const QUrl &url)
{
    return url.scheme() == QLatin1String("https") ? 443 : 80;
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme() == b.scheme() && a.host() == b.host() && a.port(defaultPort(a)) == b.port(defaultPort(b));
}

// Where a redirect leads, for a line: the site alone, as its path and
// query may carry anything.
QString siteOf(const QUrl &url)
{
    if (!isWebAddress(url))
        return QStringLiteral("a %1: address").arg(url.scheme());
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
        .toString(QUrl::FullyEncoded);
}

QString refusal(const QString &why, const QUrl &to)
{
    return QStringLiteral("The answer redirects to %1, %2; it is not followed.").arg(siteOf(to), why);
}

bool hasToken(const QByteArray &pairs)
{
    const QUrlQuery query(QString::fromLatin1(pairs));
    return query.hasQueryItem(QStringLiteral("access_token")) || query.hasQueryItem(QStringLiteral("oauth_token"));
}
} // namespace

QNetworkAccessManager *MXNetworkAccess::manager()
{
    // All networking happens on the main thread, so one manager serves all.
    if (!sharedManager) {
        sharedManager = new QNetworkAccessManager;
        sharedManager->setAutoDeleteReplies(false);
    }
    return sharedManager;
}

void MXNetworkAccess::shutDown()
{
    QNetworkAccessManager *manager = std::exchange(sharedManager, nullptr);
    if (!manager)
        return;
    // Replies still under way are ended first, so that the thread has
    // nothing left to start while it is asked to stop. Their owners are
    // going away too and hear nothing of it.
    const auto replies = manager->findChildren<QNetworkReply *>();
    for (QNetworkReply *reply : replies) {
        reply->blockSignals(true);
        reply->abort();
    }
    delete manager;
}

void MXNetworkAccess::prepare(QNetworkRequest &request)
{
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
}

QNetworkReply *MXNetworkAccess::send(const MXURLRequest &request)
{
    QNetworkRequest prepared = request.request;
    prepare(prepared);
    // Each redirect is looked at before it is followed: Qt would carry the
    // request's headers, its credentials among them, to wherever it leads.
    prepared.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    const QByteArray method = request.method.isEmpty() ? QByteArray("GET") : request.method.toUpper();
    QNetworkReply *reply = method == "GET" && request.body.isEmpty()
        ? manager()->get(prepared)
        : manager()->sendCustomRequest(prepared, method, request.body);
    watchRedirects(reply, carriesCredentials(request));
    return reply;
}

bool MXNetworkAccess::carriesCredentials(const MXURLRequest &request)
{
    const QNetworkRequest &sent = request.request;
    return sent.hasRawHeader("Authorization") || sent.hasRawHeader("X-Verify-Credentials-Authorization")
           || hasToken(sent.url().query(QUrl::FullyEncoded).toLatin1()) || hasToken(request.body);
}

void MXNetworkAccess::watchRedirects(QNetworkReply *reply, bool credentials)
{
    const QUrl origin = reply->url();
    auto from = std::make_shared<QUrl>(origin);
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, origin, from, credentials](const QUrl &to) {
        QString refused;
        if (from->scheme() == QLatin1String("https") && to.scheme() != QLatin1String("https"))
            refused = refusal(QStringLiteral("an address that is not encrypted"), to);
        else if (credentials && !sameOrigin(origin, to))
            refused = refusal(QStringLiteral("another site than the one that holds the request's credentials"), to);
        *from = to;
        if (refused.isEmpty()) {
            Q_EMIT reply->redirectAllowed();
            return;
        }
        reply->setProperty(kRefusal, refused);
        // Ended once Qt is out of its redirect handling; the owner hears
        // of it as of a failure.
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    });
}

bool MXNetworkAccess::isRedirect(QNetworkReply *reply)
{
    switch (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()) {
    case 301:
    case 302:
    case 303:
    case 305:
    case 307:
    case 308:
        return reply->hasRawHeader("Location");
    default:
        return false;
    }
}

QString MXNetworkAccess::refusedRedirect(QNetworkReply *reply)
{
    const QString refused = reply->property(kRefusal).toString();
    if (!refused.isEmpty() || !isRedirect(reply))
        return refused;
    // Qt follows web addresses only, and fails on anything else itself.
    if (reply->error() == QNetworkReply::ProtocolUnknownError) {
        const QUrl to = reply->url().resolved(QUrl::fromEncoded(reply->rawHeader("Location")));
        return refusal(QStringLiteral("which is not a web address"), to);
    }
    return QString();
}

const QString &MXNetworkAccess::timeoutDescription()
{
    static const QString text = QStringLiteral("The request timed out.");
    return text;
}

const QString &MXNetworkAccess::unpackFailureDescription()
{
    static const QString text = QStringLiteral("The answer's compressed body could not be unpacked.");
    return text;
}

// Qt fails a body it cannot unpack with "Decompression failed: " and a
// reason that is mostly empty; the answer's header says it was packed.
bool MXNetworkAccess::failedToUnpack(QNetworkReply *reply)
{
    const QByteArray packing = reply->rawHeader("Content-Encoding").trimmed().toLower();
    return reply->error() == QNetworkReply::UnknownContentError && hasHttpStatus(reply) && !packing.isEmpty()
           && packing != "identity";
}

MXError MXNetworkAccess::failure(QNetworkReply *reply, bool abortedByUs)
{
    if (const QString refused = refusedRedirect(reply); !refused.isEmpty())
        return {MXError::kRedirectDomain, int(reply->error()), refused};
    MXError error;
    error.domain = QStringLiteral("Network");
    error.code = reply->error();
    error.description = reply->errorString();
    // A transfer time-out shows up as a cancelled operation; only our own
    // abort() is a real cancellation.
    const bool transferTimedOut = reply->error() == QNetworkReply::OperationCanceledError && !abortedByUs
                                  && reply->request().transferTimeout() > 0;
    if (reply->error() == QNetworkReply::TimeoutError || transferTimedOut)
        error.description = timeoutDescription();
    else if (failedToUnpack(reply))
        error.description = unpackFailureDescription();
    return error;
}

MXError MXNetworkAccess::tooLarge(qint64 bound)
{
    MXError error;
    error.domain = MXError::kTooLargeDomain;
    constexpr qint64 megabyte = 1024 * 1024;
    error.description = bound >= megabyte && bound % megabyte == 0
        ? QStringLiteral("The answer is larger than %1 MB.").arg(bound / megabyte)
        : QStringLiteral("The answer is larger than %1 bytes.").arg(bound);
    return error;
}

bool MXNetworkAccess::announcesMoreThan(QNetworkReply *reply, qint64 bound)
{
    if (bound <= 0)
        return false;
    // A packed body announces its packed length; the unpacked one is
    // counted as it arrives.
    bool known = false;
    const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    return known && announced > bound;
}

std::optional<QByteArray> MXNetworkAccess::readWithin(QNetworkReply *reply, qint64 bound, qint64 *received)
{
    // A reply its time-out aborted is closed: nothing is left to read.
    const qint64 available = reply->isReadable() ? reply->bytesAvailable() : 0;
    if (bound > 0 && *received + available > bound)
        return std::nullopt;
    const QByteArray bytes = available > 0 ? reply->readAll() : QByteArray();
    *received += bytes.size();
    return bytes;
}

bool MXNetworkAccess::hasHttpStatus(QNetworkReply *reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() && !isRedirect(reply);
}

bool MXNetworkAccess::isCompleteAnswer(QNetworkReply *reply)
{
    // Qt numbers the errors of the transport itself (refused, closed, timed
    // out, cancelled by the transfer time-out) below the proxy errors; errors
    // that stand for HTTP statuses come after and belong to an answer. Any
    // error under a status that is no error (a body that does not unpack)
    // means the answer did not come whole.
    const QNetworkReply::NetworkError error = reply->error();
    const bool brokeOff = error != QNetworkReply::NoError
                          && (error < QNetworkReply::ProxyConnectionRefusedError || httpStatus(reply) < 400);
    return hasHttpStatus(reply) && !brokeOff;
}

int MXNetworkAccess::httpStatus(QNetworkReply *reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

void MXNetworkAccess::dropReply(QPointer<QNetworkReply> &reply, QObject *receiver)
{
    QNetworkReply *running = reply;
    reply = nullptr;
    if (!running)
        return;
    running->disconnect(receiver);
    running->abort();
    running->deleteLater();
}
