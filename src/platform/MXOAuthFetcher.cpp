/*
 * Runs one asynchronous fetch through to a single report. fetch() creates the fetcher as a child
 * of the context, and start() sends the request through MXNetworkAccess and connects three reply
 * signals. metaDataChanged checks the size the header announces, readyRead appends bytes within
 * the bound and counts them in m_received, and finished reads what is left and then reports.
 * fail() and the success path in onFinished() each clear the other handler and schedule
 * deleteLater() before calling their own handler.
 */
#include "MXOAuthFetcher.h"

#include "MXNetworkAccess.h"

#include <QNetworkReply>

#include <utility>

namespace {
// A status from this value up still reaches the success handler with its body, but with didSucceed
// false.
constexpr int kFirstFailingStatus = 400;
}

MXOAuthFetcher *MXOAuthFetcher::fetch(const MXOAuthRequest &request, QObject *context, SuccessHandler onSuccess,
                                      FailureHandler onFailure)
{
    auto *fetcher = new MXOAuthFetcher(context, std::move(onSuccess), std::move(onFailure));
    fetcher->start(request);
    return fetcher;
}

MXOAuthFetcher::MXOAuthFetcher(QObject *context, SuccessHandler onSuccess, FailureHandler onFailure)
    : QObject(context)
    , m_onSuccess(std::move(onSuccess))
    , m_onFailure(std::move(onFailure))
{
}

MXOAuthFetcher::~MXOAuthFetcher()
{
    dropReply();
}

void MXOAuthFetcher::dropReply()
{
    MXNetworkAccess::dropReply(m_reply, this);
}

void MXOAuthFetcher::start(const MXOAuthRequest &request)
{
    // The bound is copied before sending, and every later size check compares against this copy.
    m_bound = request.urlRequest().maximumBodySize;
    m_reply = MXNetworkAccess::send(request.urlRequest());
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &MXOAuthFetcher::onMetaDataChanged);
    connect(m_reply, &QNetworkReply::readyRead, this, &MXOAuthFetcher::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &MXOAuthFetcher::onFinished);
}

// The answer's header may announce a body past the bound.
void MXOAuthFetcher::onMetaDataChanged()
{
    if (m_reply && MXNetworkAccess::announcesMoreThan(m_reply, m_bound))
        fail(Ticket(), MXNetworkAccess::tooLarge(m_bound));
}

void MXOAuthFetcher::onReadyRead()
{
    if (!m_reply)
        return;
    const std::optional<QByteArray> bytes = MXNetworkAccess::readWithin(m_reply, m_bound, &m_received);
    if (bytes)
        m_body.append(*bytes);
    else
        fail(Ticket(), MXNetworkAccess::tooLarge(m_bound));
}

void MXOAuthFetcher::fail(const Ticket &ticket, const MXError &error)
{
    dropReply();
    // The bytes read so far are zeroed before the buffer is cleared.
    m_body.fill('\0');
    m_body.clear();
    deleteLater();
    const FailureHandler onFailure = std::move(m_onFailure);
    // With m_onSuccess cleared, a later onFinished() can no longer report success after this
    // failure.
    m_onSuccess = nullptr;
    if (onFailure)
        onFailure(ticket, error);
}

void MXOAuthFetcher::onFinished()
{
    if (!m_reply)
        return;
    // What is left of the body, which may still pass the bound.
    if (MXNetworkAccess::hasHttpStatus(m_reply)) {
        // The rest is read only when an HTTP status arrived; onReadyRead() may fail on the bound
        // and clear m_reply, which the check below catches.
        onReadyRead();
        if (!m_reply)
            return;
    }
    // m_reply is cleared first so that the other slots and dropReply() see the fetch as over; the
    // reply itself stays readable until the event loop deletes it, which the status read below
    // relies on.
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    reply->deleteLater();
    // Either no answer at all or one cut off after its header ends here as a failure with an empty
    // ticket.
    if (!MXNetworkAccess::isCompleteAnswer(reply)) {
        fail(Ticket(), MXNetworkAccess::failure(reply));
        return;
    }
    // Our work ends here. The handler runs from local copies and nothing of
    // ours is touched after it, since it may destroy the context and us
    // with it.
    deleteLater();
    const SuccessHandler onSuccess = std::move(m_onSuccess);
    m_onFailure = nullptr;
    // std::exchange leaves m_body empty, so the local copy is the only one handed to the handler.
    const QByteArray body = std::exchange(m_body, QByteArray());
    Ticket ticket;
    ticket.status = MXNetworkAccess::httpStatus(reply);
    // A status of 200 gives didSucceed true; 401 gives false, yet the body still goes to
    // onSuccess.
    ticket.didSucceed = ticket.status < kFirstFailingStatus;
    if (onSuccess)
        onSuccess(ticket, body);
}
