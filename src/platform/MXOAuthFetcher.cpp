#include "MXOAuthFetcher.h"

#include "MXNetworkAccess.h"

#include <QNetworkReply>

namespace {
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
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void MXOAuthFetcher::start(const MXOAuthRequest &request)
{
    m_reply = MXNetworkAccess::send(request.urlRequest());
    connect(m_reply, &QNetworkReply::finished, this, &MXOAuthFetcher::onFinished);
}

void MXOAuthFetcher::onFinished()
{
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    reply->deleteLater();
    // Our work ends here. The handlers run from local copies and nothing of
    // ours is touched after them, since they may destroy the context and us
    // with it.
    deleteLater();
    const SuccessHandler onSuccess = std::move(m_onSuccess);
    const FailureHandler onFailure = std::move(m_onFailure);
    Ticket ticket;
    if (!MXNetworkAccess::isCompleteAnswer(reply)) {
        if (onFailure)
            onFailure(ticket, MXNetworkAccess::failure(reply));
        return;
    }
    ticket.status = MXNetworkAccess::httpStatus(reply);
    ticket.didSucceed = ticket.status < kFirstFailingStatus;
    if (onSuccess)
        onSuccess(ticket, reply->readAll());
}
