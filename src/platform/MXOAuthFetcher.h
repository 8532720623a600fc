#pragma once

#include "MXError.h"
#include "MXOAuthRequest.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QNetworkReply;

// Fetches one signed request asynchronously and reports once: success with a
// ticket and the answer's bytes when the service answered (any status; the
// ticket tells whether it was a success), or failure when no whole answer
// came (nothing, or an answer cut off after its header). An answer whose
// body passes the request's bound is not read any further and fails as too
// large.
// The fetcher belongs to the context object: destroying the context cancels
// the fetch and nothing is reported.
class MXOAuthFetcher : public QObject
{
    Q_OBJECT
public:
    struct Ticket
    {
        int status = 0;
        // The service accepted the call: a status below 400.
        bool didSucceed = false;
    };
    using SuccessHandler = std::function<void(const Ticket &, const QByteArray &)>;
    using FailureHandler = std::function<void(const Ticket &, const MXError &)>;

    static MXOAuthFetcher *fetch(const MXOAuthRequest &request, QObject *context, SuccessHandler onSuccess,
                                 FailureHandler onFailure);

    ~MXOAuthFetcher() override;

private:
    MXOAuthFetcher(QObject *context, SuccessHandler onSuccess, FailureHandler onFailure);
    void start(const MXOAuthRequest &request);
    void onMetaDataChanged();
    void onReadyRead();
    void onFinished();
    void dropReply();
    // Ends the fetch with the failure, once: nothing of ours is touched
    // after the handler, which may destroy the context and us with it.
    void fail(const Ticket &ticket, const MXError &error);

    QPointer<QNetworkReply> m_reply;
    QByteArray m_body;
    qint64 m_bound = 0;
    qint64 m_received = 0;
    SuccessHandler m_onSuccess;
    FailureHandler m_onFailure;
};
