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
// came (nothing, or an answer cut off after its header).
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
    void onFinished();

    QPointer<QNetworkReply> m_reply;
    SuccessHandler m_onSuccess;
    FailureHandler m_onFailure;
};
