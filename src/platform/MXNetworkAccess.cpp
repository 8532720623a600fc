#include "MXNetworkAccess.h"

#include "MXFollowingReply.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <utility>

namespace {
QNetworkAccessManager *sharedManager = nullptr;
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
    return new MXFollowingReply(request, manager());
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
    MXError error;
    if (const auto *following = qobject_cast<const MXFollowingReply *>(reply);
        following && !following->refusal().isEmpty()) {
        error.domain = MXError::kRedirectDomain;
        error.code = reply->error();
        error.description = following->refusal();
        return error;
    }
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
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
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
