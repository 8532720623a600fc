#pragma once

#include "KPTwitterEngine.h"
#include "MXTwitterAnswer.h"
#include "platform/MXOAuthConsumer.h"
#include "platform/MXOAuthFetcher.h"
#include "platform/MXOAuthToken.h"

#include <QHash>
#include <QSet>
#include <QJsonValue>
#include <QPointer>
#include <QUrl>

#include <memory>

class MXAccountStore;
class MXLogSink;
class MXOAuthRequest;
class MXTwitterRequest;
class QDateTime;

// The client of the microblogging service's REST API. sendRequest() turns a
// request record into one signed web call chosen by the record's type; the
// answer goes back to the record's delegate (KPTwitterEngineDelegate). The
// engine never retries: its callers do.
//
// The same class drives the sign-in exchange (request token, authorisation
// page, access token) for its own delegate (OATwitterEngineDelegate) and
// stores the new account at its end.
class MXTwitterEngine : public KPTwitterEngine
{
    Q_OBJECT
public:
    // The request types: each selects one web call and one callback.
    enum RequestType : qint32 {
        HomeTimeline = 1,
        DirectMessages = 3,
        UserTimeline = 4,
        Favorites = 5,
        Mentions = 6,
        ListStatuses = 10,
        FriendshipExists = 20,
        Search = 50,
        UserMentionsSearch = 51,
        UserFavorites = 52,
        UserRecentStatuses = 54,
        PostStatus = 100,
        SendDirectMessage = 101,
        Follow = 102,
        Unfollow = 103,
        Favorite = 104,
        Unfavorite = 105,
        SaveSearch = 110,
        Repost = 111,
        SubscribedLists = 501,
        OwnLists = 502,
        SavedSearches = 503,
    };

    static constexpr int kRequestTimeoutMs = 10000;

    explicit MXTwitterEngine(QObject *delegate, QObject *parent = nullptr);
    ~MXTwitterEngine() override;

    // Starts the call for the request, signed with the current access token.
    // A type without a call, or an address that is not a valid URL, sends
    // nothing, calls nothing back and answers false.
    bool sendRequest(const std::shared_ptr<MXTwitterRequest> &request);

    QString username() const { return m_username; }
    void setUsername(const QString &username) { m_username = username; }
    MXOAuthToken accessToken() const { return m_accessToken; }
    void setAccessToken(const MXOAuthToken &token) { m_accessToken = token; }
    MXOAuthConsumer consumer() const { return m_consumer; }
    void setConsumer(const MXOAuthConsumer &consumer) { m_consumer = consumer; }
    MXOAuthToken requestToken() const { return m_requestToken; }
    void setRequestToken(const MXOAuthToken &token) { m_requestToken = token; }

    // Requests running, each until its answer has been delivered.
    int requestCount() const { return int(m_requests.size()); }

    // How long a call may go without progress before it fails as timed out.
    int requestTimeout() const { return m_requestTimeoutMs; }
    void setRequestTimeout(int ms) { m_requestTimeoutMs = ms; }

    // Where the request allowance goes; stderr has nothing of it.
    void setLog(MXLogSink *log);
    // Where a signed-in account is stored; nothing is stored without one.
    // The store must outlive the engine or be unset first.
    void setAccountStore(MXAccountStore *store) { m_accountStore = store; }

    // The sign-in exchange, in this order.
    void clearAccessToken();
    void requestRequestToken();
    // The authorisation page for the request token, for the user's browser
    // view; empty until a request token with key and secret has arrived.
    QUrl authorizeURL() const;
    void requestAccessToken();

    // The reset time of the allowance as a 12-hour clock without AM/PM.
    static QString clockText(const QDateTime &localTime);

    // Hands a whole body to the request's delegate as the answer to its
    // call, as the end of the call does: read, bounded, decoded for the
    // request's type, cut to one page. Whoever reads recorded answers
    // without a connection feeds them here.
    void deliverBody(const std::shared_ptr<MXTwitterRequest> &request, const QByteArray &body);

protected:
    void connectionDidReceiveResponse(KPTwitterHTTPURLConnection *connection, QNetworkReply *reply) override;
    void connectionDidReceiveData(KPTwitterHTTPURLConnection *connection, const QByteArray &data) override;
    void connectionDidFinishLoading(KPTwitterHTTPURLConnection *connection) override;
    void connectionDidFailWithError(KPTwitterHTTPURLConnection *connection, const MXError &error) override;

private:
    void setClientHeaders(MXOAuthRequest &request) const;
    QByteArray postBody(const Parameters &parameters) const;
    std::shared_ptr<MXTwitterRequest> takeCall(KPTwitterHTTPURLConnection *connection);
    void reportAllowance(QNetworkReply *reply) const;
    void endAtHeader(KPTwitterHTTPURLConnection *connection, int status);
    static QDateTime retryAt(QNetworkReply *reply, int status);
    void failWithStatus(KPTwitterHTTPURLConnection *connection, int status, const QDateTime &retryAt,
                        const QString &serviceText = QString());
    // The call was answered 401 and its answer, the reason, is on its way.
    bool isRefusal(KPTwitterHTTPURLConnection *connection) const;
    void failRefused(KPTwitterHTTPURLConnection *connection, const QByteArray &body);
    void failTooLarge(const std::shared_ptr<MXTwitterRequest> &request, const MXError &error);
    static bool answersWithThePost(qint32 type);
    void failUnreadable(const std::shared_ptr<MXTwitterRequest> &request);
    QJsonValue readAnswer(const MXTwitterAnswer::Text &answer, qint32 type) const;
    void logUnreadable(const QString &why) const;
    QJsonValue firstPage(const QJsonValue &answer, qsizetype droppedAsText) const;

    void setRequestTokenWithData(const MXOAuthFetcher::Ticket &ticket, const QByteArray &data);
    void setAccessTokenWithData(const MXOAuthFetcher::Ticket &ticket, const QByteArray &data);
    void fetchSignIn(const QString &path, const MXOAuthToken &token,
                     void (MXTwitterEngine::*onSuccess)(const MXOAuthFetcher::Ticket &, const QByteArray &));
    QString usernameFromHTTPResponseBody(const QString &body);
    void storeAccount(const QString &body);

    MXOAuthConsumer m_consumer;
    MXOAuthToken m_requestToken;
    MXOAuthToken m_accessToken;
    QHash<QString, std::shared_ptr<MXTwitterRequest>> m_requests;
    // Calls answered 401 whose answer is still being read.
    QSet<QString> m_refusals;
    QString m_username;
    int m_requestTimeoutMs = kRequestTimeoutMs;
    QPointer<MXLogSink> m_log;
    MXAccountStore *m_accountStore = nullptr;
};
