#include "MXFollowingReply.h"

#include "MXNetworkAccess.h"
#include "MXRedirectRule.h"

#include <QNetworkAccessManager>

namespace {

// The attributes of a hop's answer that callers read.
constexpr QNetworkRequest::Attribute kAnswerAttributes[] = {
    QNetworkRequest::HttpStatusCodeAttribute,
    QNetworkRequest::HttpReasonPhraseAttribute,
    QNetworkRequest::ConnectionEncryptedAttribute,
    QNetworkRequest::Http2WasUsedAttribute,
};

constexpr qint64 kReadAhead = 1024 * 1024;

// Refused, reset, timed out, cancelled: the transport failed, whatever
// status came before.
bool isTransportError(QNetworkReply::NetworkError error)
{
    return error != QNetworkReply::NoError && error < QNetworkReply::ProxyConnectionRefusedError;
}

} // namespace

MXFollowingReply::MXFollowingReply(const MXURLRequest &request, QObject *parent)
    : QNetworkReply(parent)
{
    setRequest(request.request);
    setUrl(request.request.url());
    open(QIODevice::ReadOnly);
    startBudget(request.request.transferTimeout());
    send(request);
}

void MXFollowingReply::startBudget(int timeoutMs)
{
    if (timeoutMs <= 0)
        return;
    m_budget.setSingleShot(true);
    m_budget.setInterval(timeoutMs);
    connect(&m_budget, &QTimer::timeout, this, &MXFollowingReply::onBudgetSpent);
    m_budget.start();
}

void MXFollowingReply::onBudgetSpent()
{
    if (isFinished() || m_presented)
        return;
    dropHop();
    end(QNetworkReply::TimeoutError, MXNetworkAccess::timeoutDescription());
}

void MXFollowingReply::onHopUploadProgress(qint64 sent)
{
    // The request's own body going out is the call at work, as it is for
    // the transfer time-out of a single hop.
    if (sent > 0 && m_budget.isActive())
        m_budget.start();
}

MXFollowingReply::~MXFollowingReply()
{
    if (m_hop) {
        m_hop->disconnect(this);
        delete m_hop;
    }
}

void MXFollowingReply::send(const MXURLRequest &request)
{
    m_sent = request;
    QNetworkRequest prepared = request.request;
    MXNetworkAccess::prepare(prepared);
    // Each redirect comes back here, to be looked at before it is followed.
    prepared.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    const QByteArray method = request.method.isEmpty() ? QByteArray("GET") : request.method.toUpper();
    QNetworkAccessManager *manager = MXNetworkAccess::manager();
    QNetworkReply *hop = method == "GET" && request.body.isEmpty()
        ? manager->get(prepared)
        : manager->sendCustomRequest(prepared, method, request.body);
    hop->setParent(this);
    // Qt reads no further ahead of what is taken than this: a body that is
    // not wanted stops there until the hop is dropped, however fast it comes.
    hop->setReadBufferSize(kReadAhead);
    m_hop = hop;
    connect(hop, &QNetworkReply::metaDataChanged, this, &MXFollowingReply::onHopMetaData);
    connect(hop, &QNetworkReply::readyRead, this, &MXFollowingReply::onHopReadyRead);
    connect(hop, &QNetworkReply::finished, this, &MXFollowingReply::onHopFinished);
    connect(hop, &QNetworkReply::uploadProgress, this, &MXFollowingReply::onHopUploadProgress);
}

void MXFollowingReply::dropHop()
{
    QNetworkReply *hop = m_hop;
    m_hop = nullptr;
    if (!hop)
        return;
    hop->disconnect(this);
    // It may be inside its own signal: it goes once out of it, and not with
    // this reply, which its owner may delete at once.
    hop->setParent(parent());
    hop->abort();
    hop->deleteLater();
}

void MXFollowingReply::abort()
{
    if (isFinished())
        return;
    dropHop();
    end(QNetworkReply::OperationCanceledError, QStringLiteral("Operation canceled"));
}

qint64 MXFollowingReply::bytesAvailable() const
{
    const qint64 waiting = m_presented && m_hop && m_hop->isReadable() ? m_hop->bytesAvailable() : 0;
    return QNetworkReply::bytesAvailable() + waiting;
}

qint64 MXFollowingReply::readData(char *data, qint64 maxSize)
{
    if (m_presented && m_hop && m_hop->isReadable() && m_hop->bytesAvailable() > 0)
        return m_hop->read(data, maxSize);
    return isFinished() ? -1 : 0;
}

void MXFollowingReply::takeAttributes()
{
    for (const QNetworkRequest::Attribute attribute : kAnswerAttributes)
        setAttribute(attribute, m_hop->attribute(attribute));
    for (const RawHeaderPair &header : m_hop->rawHeaderPairs())
        setRawHeader(header.first, header.second);
    setUrl(m_hop->url());
}

void MXFollowingReply::present()
{
    // The answer's body has the transfer time-out of its own hop.
    m_budget.stop();
    m_presented = true;
    takeAttributes();
    Q_EMIT metaDataChanged();
}

bool MXFollowingReply::redirect()
{
    const int status = m_hop->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!MXRedirectRule::isRedirect(status))
        return false;
    // Qt keeps only the status of a header it could not read (a field past
    // its bound, a Location of a megabyte), and would then wait for a body
    // with no end: the call ends here, as nothing is known of where to go.
    if (m_hop->rawHeaderPairs().isEmpty()) {
        dropHop();
        fail(QNetworkReply::ProtocolFailure, MXRedirectRule::unreadableHeader(status));
        return true;
    }
    if (!m_hop->hasRawHeader("Location"))
        return false;
    const QByteArray location = m_hop->rawHeader("Location");
    dropHop();
    if (m_redirects == MXRedirectRule::kMaximumRedirects) {
        fail(QNetworkReply::TooManyRedirectsError, MXRedirectRule::tooManyRedirects());
        return true;
    }
    const MXRedirectRule::Step step = MXRedirectRule::follow(m_sent, status, location);
    if (!step.isFollowed()) {
        fail(step.error, step.refusal);
        return true;
    }
    ++m_redirects;
    send(step.next);
    return true;
}

void MXFollowingReply::onHopMetaData()
{
    if (m_presented) {
        takeAttributes();
        Q_EMIT metaDataChanged();
        return;
    }
    const QVariant status = m_hop->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || redirect())
        return;
    if (MXRedirectRule::isAnswer(status.toInt())) {
        present();
        return;
    }
    // An interim status waits for the header that follows it. Any other
    // answers nothing, and nobody would read its body, which could be of
    // any size: the call ends at its header.
    if (!MXRedirectRule::isInterim(status.toInt())) {
        dropHop();
        fail(QNetworkReply::ProtocolFailure, MXRedirectRule::noAnswer(status.toInt()));
    }
}

void MXFollowingReply::onHopReadyRead()
{
    if (m_presented)
        Q_EMIT readyRead();
}

void MXFollowingReply::onHopFinished()
{
    if (!m_presented && !settleAtEnd())
        return;
    if (m_presented)
        takeAttributes();
    // The hop stays, with what is left of its body to read.
    m_hop->disconnect(this);
    end(m_hop->error(), m_hop->errorString());
}

bool MXFollowingReply::settleAtEnd()
{
    const QVariant status = m_hop->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Refused, reset, timed out, or broken before any status: the hop's own
    // failure is the call's.
    const QNetworkReply::NetworkError error = m_hop->error();
    if (isTransportError(error) || (!status.isValid() && error != QNetworkReply::NoError))
        return true;
    if (status.isValid() && redirect())
        return false;
    if (status.isValid() && MXRedirectRule::isAnswer(status.toInt())) {
        const QPointer<MXFollowingReply> alive(this);
        present();
        return alive && m_hop;
    }
    dropHop();
    fail(QNetworkReply::ProtocolFailure, MXRedirectRule::noAnswer(status.toInt()));
    return false;
}

void MXFollowingReply::fail(QNetworkReply::NetworkError error, const QString &line)
{
    m_refusal = line;
    end(error, line);
}

void MXFollowingReply::end(QNetworkReply::NetworkError error, const QString &text)
{
    m_budget.stop();
    if (error != QNetworkReply::NoError)
        setError(error, text);
    setFinished(true);
    const QPointer<MXFollowingReply> alive(this);
    if (error != QNetworkReply::NoError)
        Q_EMIT errorOccurred(error);
    if (alive)
        Q_EMIT finished();
}
