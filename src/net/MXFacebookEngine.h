#pragma once

#include "MXURLConnectionDelegate.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class MXFacebookRequest;
class MXLogSink;
class MXURLConnection;

// The client of the social network: turns each request into one call to the
// Graph API or the older REST method API, authorised by the account's access
// token in the query, and hands the raw answer text to the request's
// delegate. It retries by itself, without limit: at once after a time-out,
// a while later when the service answers with nothing or its error page.
class MXFacebookEngine : public QObject, public MXURLConnectionDelegate
{
    Q_OBJECT
public:
    // The web call a request's type selects; any other type sends nothing.
    enum RequestType {
        MultiQuery = 0,
        Events = 3,
        GraphAlbums = 10,
        GraphPhotos = 11,
        Albums = 12,
        Photos = 13,
        ObjectComments = 22,
        StreamComments = 51,
        WallPost = 100,
        Comment = 101,
        Like = 102,
        MarkNotificationsRead = 107,
    };

    static constexpr int kTimeoutMs = 15000;
    // Long enough for the service to recover from what made it fail.
    static constexpr int kServerTroubleRetryMs = 60000;

    explicit MXFacebookEngine(QObject *parent = nullptr);
    ~MXFacebookEngine() override;

    void sendRequest(const std::shared_ptr<MXFacebookRequest> &request);

    QString username() const { return m_username; }
    void setUsername(const QString &username) { m_username = username; }
    QString uid() const { return m_uid; }
    void setUid(const QString &uid) { m_uid = uid; }
    QString accessToken() const { return m_accessToken; }
    void setAccessToken(const QString &accessToken) { m_accessToken = accessToken; }

    // Calls sent and not yet answered.
    int connectionCount() const { return int(m_connections.size()); }
    int requestCount() const { return int(m_requests.size()); }

    // Where failures are reported; without a sink they go to stderr.
    void setLog(MXLogSink *log);

    // Whoever tells the user that the service refused the account asks here
    // first whether the log still lacks the line: true once per refusal,
    // until the service answers well again.
    bool claimRefusalLine();

    // Tests shorten the waits; the program keeps the constants above.
    void setDelays(int timeoutMs, int serverTroubleRetryMs);

    void connectionDidReceiveResponse(MXURLConnection *connection, QNetworkReply *reply) override;
    void connectionDidReceiveData(MXURLConnection *connection, const QByteArray &data) override;
    void connectionDidFinishLoading(MXURLConnection *connection) override;
    void connectionDidFailWithError(MXURLConnection *connection, const MXError &error) override;

private:
    QString addressFor(const MXFacebookRequest &request) const;
    static bool isPost(const MXFacebookRequest &request);
    void start(const QUrl &url, bool post, const std::shared_ptr<MXFacebookRequest> &request);
    static std::optional<QString> usableAnswer(const QByteArray &body);
    void deliver(const QString &identifier, const QString &text);
    bool isRefused(const QString &identifier) const;
    void refuse(const QString &identifier);
    void retryLater(const QString &identifier);
    void restart(const QString &identifier);
    std::shared_ptr<MXFacebookRequest> take(const QString &identifier);
    void forget(const QString &identifier);
    void giveUp(const QString &identifier);
    bool hasDelegate(const QString &identifier) const;
    void logError(const QString &text) const;

    QHash<QString, QPointer<MXURLConnection>> m_connections;
    QHash<QString, std::shared_ptr<MXFacebookRequest>> m_requests;
    // The HTTP status of each call's latest attempt, once known.
    QHash<QString, int> m_statuses;
    // The refusal under way is in the log: every call of the account is
    // refused alike until the service answers well again.
    bool m_refusalTold = false;
    QString m_username;
    QString m_uid;
    QString m_accessToken;
    QPointer<MXLogSink> m_log;
    int m_timeoutMs = kTimeoutMs;
    int m_serverTroubleRetryMs = kServerTroubleRetryMs;
};
