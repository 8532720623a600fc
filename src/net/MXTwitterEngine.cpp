#include "MXTwitterEngine.h"

#include "KPTwitterEngineDelegate.h"
#include "KPTwitterHTTPURLConnection.h"
#include "MXAccountRefusal.h"
#include "MXAccountStore.h"
#include "MXAnswerPage.h"
#include "MXEndpoints.h"
#include "MXLogSink.h"
#include "MXRedaction.h"
#include "MXRetryAfter.h"
#include "MXTwitterAnswer.h"
// The preferences header needs QWidget complete and does not include it.
#include <QWidget>
#include "MXTwitterRequest.h"
#include "OATwitterEngineDelegate.h"
#include "platform/MXNetworkAccess.h"
#include "platform/MXOAuthRequest.h"

#include <QDateTime>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QNetworkReply>

#include <algorithm>
#include <limits>
#include <optional>

Q_LOGGING_CATEGORY(lcSignIn, "murmex.signin")

namespace {

using Parameters = KPTwitterEngine::Parameters;

const QString kClientName = QStringLiteral("Murmex");
const QString kClientVersion = QStringLiteral("1.0");
const QString kTimelineCount = QStringLiteral("40");
const QString kRecentStatusesCount = QStringLiteral("200");
const QString kServiceWord = QStringLiteral("Twitter");
const QString kUndecodableBody =
    QStringLiteral("its body is neither UTF-8 text nor a compressed body that unpacks");
constexpr int kNotModified = 304;
constexpr int kFirstErrorStatus = 400;
// The service's reason for a refusal is a line; an answer longer than this
// is not read for one.
constexpr qsizetype kMaxRefusalBytes = 4096;
// "Too many requests", and the search API's older word for it.
constexpr int kTooManyRequests = 429;
constexpr int kEnhanceYourCalm = 420;
// Answer kinds that change how an answer is read.
constexpr qint32 kDirectMessagesAnswer = 4;
constexpr qint32 kHeaderOnlyAnswer = 6;
// The access-token answer holds the token, its secret, the user id and the name.
constexpr int kAccessTokenFields = 4;

// One web call: where it goes, what it carries, and its two codes.
struct Route
{
    QString path = {};
    Parameters query = {};
    Parameters body = {};
    bool post = false;
    bool searchHost = false;
    qint32 requestKind = 0;
    qint32 answerKind = 0;
};

std::optional<Route> readRoute(const MXTwitterRequest &r, const QString &username)
{
    switch (r.type()) {
    case MXTwitterEngine::HomeTimeline:
        return Route{.path = QStringLiteral("statuses/home_timeline.json"),
                     .query = {{QStringLiteral("count"), kTimelineCount}}};
    case MXTwitterEngine::DirectMessages:
        return Route{.path = QStringLiteral("direct_messages.json"),
                     .query = {{QStringLiteral("count"), kTimelineCount}},
                     .requestKind = 2,
                     .answerKind = kDirectMessagesAnswer};
    case MXTwitterEngine::UserTimeline:
        return Route{.path = QStringLiteral("statuses/user_timeline.json"),
                     .query = {{QStringLiteral("count"), kTimelineCount}, {QStringLiteral("id"), r.userID()}}};
    case MXTwitterEngine::Favorites:
    case MXTwitterEngine::UserFavorites:
        return Route{.path = QStringLiteral("favorites.json"),
                     .query = {{QStringLiteral("id"), r.userID()}, {QStringLiteral("count"), kTimelineCount}}};
    case MXTwitterEngine::Mentions:
        return Route{.path = QStringLiteral("statuses/mentions.json"),
                     .query = {{QStringLiteral("count"), kTimelineCount}}};
    case MXTwitterEngine::ListStatuses:
        return Route{.path = r.userID() + QStringLiteral("/lists/") + r.query() + QStringLiteral("/statuses.json"),
                     .query = {{QStringLiteral("per_page"), kTimelineCount}}};
    case MXTwitterEngine::FriendshipExists:
        return Route{.path = QStringLiteral("friendships/exists.json?user_a=") + username
                             + QStringLiteral("&user_b=") + r.userID(),
                     .requestKind = 3};
    case MXTwitterEngine::Search:
    case MXTwitterEngine::UserMentionsSearch: {
        const QString q = r.type() == MXTwitterEngine::Search ? r.query() : QLatin1Char('@') + r.userID();
        return Route{.path = QStringLiteral("search.json"),
                     .query = {{QStringLiteral("q"), q}, {QStringLiteral("rpp"), kTimelineCount}},
                     .searchHost = true,
                     .requestKind = 8,
                     .answerKind = 9};
    }
    case MXTwitterEngine::UserRecentStatuses:
        return Route{.path = QStringLiteral("statuses/user_timeline.json"),
                     .query = {{QStringLiteral("count"), kRecentStatusesCount}, {QStringLiteral("id"), r.userID()}}};
    case MXTwitterEngine::SubscribedLists:
        return Route{.path = r.userID() + QStringLiteral("/lists/subscriptions.json"),
                     .requestKind = 9,
                     .answerKind = 10};
    case MXTwitterEngine::OwnLists:
        return Route{.path = r.userID() + QStringLiteral("/lists.json"), .requestKind = 9, .answerKind = 10};
    case MXTwitterEngine::SavedSearches:
        return Route{.path = QStringLiteral("saved_searches.json"), .requestKind = 9, .answerKind = 10};
    default:
        return std::nullopt;
    }
}

Parameters statusBody(const MXTwitterRequest &r)
{
    Parameters body{{QStringLiteral("status"), r.query()}};
    // The composer files the status replied to as the tweet id; the target id
    // holds the screen name replied to, which the service does not want here.
    if (!r.tweetID().isEmpty())
        body.append({QStringLiteral("in_reply_to_status_id"), r.tweetID()});
    return body;
}

std::optional<Route> writeRoute(const MXTwitterRequest &r)
{
    switch (r.type()) {
    case MXTwitterEngine::PostStatus:
        return Route{.path = QStringLiteral("statuses/update.json"), .body = statusBody(r), .requestKind = 5};
    case MXTwitterEngine::SendDirectMessage:
        return Route{.path = QStringLiteral("direct_messages/new.json"),
                     .body = {{QStringLiteral("text"), r.query()}, {QStringLiteral("user"), r.targetID()}},
                     .requestKind = 6};
    case MXTwitterEngine::Follow:
        return Route{.path = QStringLiteral("friendships/create/") + r.targetID() + QStringLiteral(".json"),
                     .requestKind = 3};
    case MXTwitterEngine::Unfollow:
        return Route{.path = QStringLiteral("friendships/destroy/") + r.targetID() + QStringLiteral(".json"),
                     .requestKind = 3};
    case MXTwitterEngine::Favorite:
        return Route{.path = QStringLiteral("favorites/create/") + r.tweetID() + QStringLiteral(".json"),
                     .requestKind = 3};
    case MXTwitterEngine::Unfavorite:
        // Changes the service like the other calls here, so it is a POST as well.
        return Route{.path = QStringLiteral("favorites/destroy.json?id=") + r.tweetID(), .requestKind = 3};
    case MXTwitterEngine::SaveSearch:
        return Route{.path = QStringLiteral("saved_searches/create.json"),
                     .body = {{QStringLiteral("query"), r.query()}},
                     .requestKind = 3,
                     .answerKind = kHeaderOnlyAnswer};
    case MXTwitterEngine::Repost:
        return Route{.path = QStringLiteral("statuses/retweet/") + r.tweetID() + QStringLiteral(".json"),
                     .requestKind = 3};
    default:
        return std::nullopt;
    }
}

std::optional<Route> routeFor(const MXTwitterRequest &r, const QString &username)
{
    if (auto route = readRoute(r, username))
        return route;
    auto route = writeRoute(r);
    if (route)
        route->post = true;
    return route;
}

Parameters sinceAndPage(const MXTwitterRequest &r)
{
    Parameters parameters;
    if (!r.updateID().isEmpty())
        parameters.append({QStringLiteral("since_id"), r.updateID()});
    if (r.page() > 0)
        parameters.append({QStringLiteral("page"), QString::number(r.page())});
    return parameters;
}

// Fields go into paths unescaped: an address that holds a blank or anything
// else a URL cannot carry is refused rather than repaired.
QUrl strictUrl(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0x7e || c.unicode() <= 0x20)
            return QUrl();
    }
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() ? url : QUrl();
}

MXError httpError(int status)
{
    MXError error;
    error.domain = QStringLiteral("HTTP");
    error.code = status;
    error.description = QStringLiteral("The operation couldn’t be completed. (HTTP error %1.)").arg(status);
    return error;
}

// Asked afresh before every callback: a delegate may go away in the one before.
KPTwitterEngineDelegate *delegateOf(const std::shared_ptr<MXTwitterRequest> &request)
{
    return dynamic_cast<KPTwitterEngineDelegate *>(request->delegate());
}

void deliverAnswer(const std::shared_ptr<MXTwitterRequest> &request, const QJsonValue &answer)
{
    KPTwitterEngineDelegate *delegate = delegateOf(request);
    if (!delegate)
        return;
    switch (request->type()) {
    case MXTwitterEngine::DirectMessages:
        delegate->directMessagesReceived(answer, request);
        break;
    case MXTwitterEngine::Search:
    case MXTwitterEngine::UserMentionsSearch:
        delegate->searchesReceived(answer, request);
        break;
    case MXTwitterEngine::Follow:
    case MXTwitterEngine::Unfollow:
        delegate->userInfoReceived(answer, request);
        break;
    case MXTwitterEngine::SubscribedLists:
    case MXTwitterEngine::OwnLists:
    case MXTwitterEngine::SavedSearches:
        delegate->indexReceived(answer, request->type());
        break;
    default:
        delegate->statusesReceived(answer, request);
    }
}

MXError tooLargeError()
{
    MXError error;
    error.domain = MXError::kTooLargeDomain;
    error.description = QStringLiteral("The answer unpacks to more than %1 MB.")
                            .arg(MXTwitterAnswer::kMaxUnpackedBytes / (1024 * 1024));
    return error;
}

std::optional<qint64> integerHeader(QNetworkReply *reply, const QByteArray &name)
{
    if (!reply->hasRawHeader(name))
        return std::nullopt;
    bool ok = false;
    const qint64 value = reply->rawHeader(name).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

MXTwitterEngine::MXTwitterEngine(QObject *delegate, QObject *parent)
    : KPTwitterEngine(delegate, parent)
    , m_consumer{MXEndpoints::credential(MXEndpoints::ConsumerKey),
                 MXEndpoints::credential(MXEndpoints::ConsumerSecret)}
{
    setClientName(kClientName, kClientVersion, MXEndpoints::url(MXEndpoints::HomePage), kClientName);
}

MXTwitterEngine::~MXTwitterEngine() = default;

void MXTwitterEngine::setLog(MXLogSink *log)
{
    m_log = log;
}

// ---- Requests ----

bool MXTwitterEngine::sendRequest(const std::shared_ptr<MXTwitterRequest> &request)
{
    if (!request)
        return false;
    const std::optional<Route> route = routeFor(*request, m_username);
    if (!route)
        return false;
    Parameters query = sinceAndPage(*request) + route->query;
    const QString base = MXEndpoints::url(route->searchHost ? MXEndpoints::Search : MXEndpoints::Api);
    const QUrl url = strictUrl(base + QLatin1Char('/') + queryStringWithBase(route->path, query, true));
    if (url.isEmpty())
        return false;

    MXOAuthRequest signedRequest(url, m_consumer, m_accessToken);
    signedRequest.setTransferTimeout(m_requestTimeoutMs);
    setClientHeaders(signedRequest);
    if (route->post) {
        signedRequest.setMethod("POST");
        signedRequest.setBody(postBody(route->body));
    }
    signedRequest.prepare();
    KPTwitterHTTPURLConnection *connection =
        startConnection(signedRequest.urlRequest(), route->requestKind, route->answerKind);
    m_requests.insert(connection->identifier(), request);
    return true;
}

void MXTwitterEngine::setClientHeaders(MXOAuthRequest &request) const
{
    request.setHeader("X-Twitter-Client", clientName().toUtf8());
    request.setHeader("X-Twitter-Client-Version", clientVersion().toUtf8());
    request.setHeader("X-Twitter-Client-URL", clientURL().toUtf8());
}

QByteArray MXTwitterEngine::postBody(const Parameters &parameters) const
{
    // Without pairs of its own the body starts with "?", as the service has
    // always been sent it.
    const QString pairs = queryStringWithBase(QString(), parameters, false);
    const QLatin1Char separator = parameters.isEmpty() ? QLatin1Char('?') : QLatin1Char('&');
    return (pairs + separator + QStringLiteral("source=") + clientSourceToken()).toUtf8();
}

// ---- Answers ----

std::shared_ptr<MXTwitterRequest> MXTwitterEngine::takeCall(KPTwitterHTTPURLConnection *connection)
{
    m_refusals.remove(connection->identifier());
    std::shared_ptr<MXTwitterRequest> request = m_requests.take(connection->identifier());
    dropConnection(connection);
    return request;
}

void MXTwitterEngine::connectionDidReceiveResponse(KPTwitterHTTPURLConnection *connection, QNetworkReply *reply)
{
    reportAllowance(reply);
    connection->resetDataLength();
    const int status = MXNetworkAccess::httpStatus(reply);
    // A refusal: its short answer says whether the credentials failed or
    // only the feed asked for is closed to the account.
    if (status == MXAccountRefusal::kUnauthorized)
        m_refusals.insert(connection->identifier());
    else if (status >= kFirstErrorStatus)
        failWithStatus(connection, status, retryAt(reply, status));
    else if (status == kNotModified || connection->responseType() == kHeaderOnlyAnswer)
        endAtHeader(connection, status);
}

void MXTwitterEngine::reportAllowance(QNetworkReply *reply) const
{
    MXLogSink *log = m_log;
    if (!log)
        return;
    if (const auto limit = integerHeader(reply, "X-Ratelimit-Limit"))
        log->setAvailable(qint32(std::clamp<qint64>(*limit, std::numeric_limits<qint32>::min(),
                                                    std::numeric_limits<qint32>::max())));
    if (const auto remaining = integerHeader(reply, "X-Ratelimit-Remaining"))
        log->remaining(*remaining);
    // A reset time that is no moment of the clock leaves the label as it was.
    if (const auto reset = integerHeader(reply, "X-Ratelimit-Reset")) {
        const QString time = clockText(QDateTime::fromSecsSinceEpoch(*reset).toLocalTime());
        if (!time.isEmpty())
            log->resets(time);
    }
}

QString MXTwitterEngine::clockText(const QDateTime &localTime)
{
    if (!localTime.isValid() || !localTime.time().isValid())
        return QString();
    const QTime time = localTime.time();
    const int hour = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    return QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(time.minute(), 2, 10, QLatin1Char('0'));
}

// Only an answer that asks to wait names a time to wait for: the reset time
// of any other answer is the meter's, not a request to keep away.
QDateTime MXTwitterEngine::retryAt(QNetworkReply *reply, int status)
{
    if (status != kTooManyRequests && status != kEnhanceYourCalm)
        return QDateTime();
    return MXRetryAfter::until(reply->rawHeader("Retry-After"), reply->rawHeader("X-Ratelimit-Reset"),
                               QDateTime::currentDateTimeUtc());
}

void MXTwitterEngine::failWithStatus(KPTwitterHTTPURLConnection *connection, int status, const QDateTime &retryAt,
                                     const QString &serviceText)
{
    const std::shared_ptr<MXTwitterRequest> request = takeCall(connection);
    if (!request)
        return;
    MXError error = httpError(status);
    error.retryAt = retryAt;
    error.serviceText = serviceText;
    if (auto *delegate = delegateOf(request))
        delegate->requestFailed(request, error);
}

bool MXTwitterEngine::isRefusal(KPTwitterHTTPURLConnection *connection) const
{
    return m_refusals.contains(connection->identifier());
}

// The refusal's answer has come, or as much of it as is read: the failure
// carries the service's reason when the answer gave one whole.
void MXTwitterEngine::failRefused(KPTwitterHTTPURLConnection *connection, const QByteArray &body)
{
    const QString reason = body.size() <= kMaxRefusalBytes ? MXTwitterAnswer::errorText(body) : QString();
    failWithStatus(connection, MXAccountRefusal::kUnauthorized, QDateTime(), reason);
}

void MXTwitterEngine::connectionDidReceiveData(KPTwitterHTTPURLConnection *connection, const QByteArray &data)
{
    if (isRefusal(connection) && connection->data().size() + data.size() > kMaxRefusalBytes) {
        failRefused(connection, QByteArray());
        return;
    }
    KPTwitterEngine::connectionDidReceiveData(connection, data);
}

void MXTwitterEngine::endAtHeader(KPTwitterHTTPURLConnection *connection, int status)
{
    const qint32 answerKind = connection->responseType();
    const std::shared_ptr<MXTwitterRequest> request = takeCall(connection);
    if (!request)
        return;
    if (auto *delegate = delegateOf(request))
        delegate->requestSucceeded(request);
    if (status != kNotModified)
        return;
    // Nothing new since the id asked about.
    KPTwitterEngineDelegate *delegate = delegateOf(request);
    if (delegate && answerKind == kDirectMessagesAnswer)
        delegate->directMessagesReceived(QJsonArray(), request);
    else if (delegate)
        delegate->statusesReceived(QJsonArray(), request);
}

void MXTwitterEngine::connectionDidFinishLoading(KPTwitterHTTPURLConnection *connection)
{
    const QByteArray body = connection->data();
    if (isRefusal(connection)) {
        failRefused(connection, body);
        return;
    }
    if (const std::shared_ptr<MXTwitterRequest> request = takeCall(connection))
        deliverBody(request, body);
}

void MXTwitterEngine::deliverBody(const std::shared_ptr<MXTwitterRequest> &request, const QByteArray &body)
{
    // A list past the largest page is cut before it is decoded: what is
    // never kept is never read either.
    const MXTwitterAnswer::Text answer = MXTwitterAnswer::text(body, MXAnswerPage::kTwitterMaximum);
    if (answer.tooLarge) {
        failTooLarge(request, tooLargeError());
        return;
    }
    if (request->type() == FriendshipExists) {
        if (auto *delegate = delegateOf(request))
            delegate->requestSucceeded(request);
        if (answer.text.isNull())
            logUnreadable(kUndecodableBody);
        if (auto *delegate = delegateOf(request))
            delegate->stringReceived(answer.text);
        return;
    }
    const QJsonValue read = readAnswer(answer, request->type());
    if (read.isUndefined() && answersWithThePost(request->type())) {
        failUnreadable(request);
        return;
    }
    if (auto *delegate = delegateOf(request))
        delegate->requestSucceeded(request);
    deliverAnswer(request, read);
}

// A post is answered with what was posted: that answer is the only word
// that the post went.
bool MXTwitterEngine::answersWithThePost(qint32 type)
{
    return type == PostStatus || type == SendDirectMessage;
}

// An unreadable answer to a post (a portal's page, an empty or cut body)
// does not say the post went: its delegate hears of a failure, whose line
// readAnswer() wrote.
void MXTwitterEngine::failUnreadable(const std::shared_ptr<MXTwitterRequest> &request)
{
    MXError error;
    error.description = QStringLiteral("The answer could not be read.");
    error.told = true;
    if (auto *delegate = delegateOf(request))
        delegate->requestFailed(request, error);
}

// The decoded answer, at most one page of it. An answer that cannot be read
// is told once and reaches the delegate as no answer: the call itself
// succeeded, and its callbacks come as for any other, but for a post
// (see answersWithThePost()).
QJsonValue MXTwitterEngine::readAnswer(const MXTwitterAnswer::Text &answer, qint32 type) const
{
    if (answer.text.isNull()) {
        logUnreadable(kUndecodableBody);
        return QJsonValue(QJsonValue::Undefined);
    }
    QString whyNot;
    const QJsonValue decoded = MXTwitterAnswer::decoded(answer.text, type, &whyNot);
    if (decoded.isUndefined()) {
        logUnreadable(whyNot);
        return decoded;
    }
    return firstPage(decoded, answer.dropped);
}

void MXTwitterEngine::logUnreadable(const QString &why) const
{
    MXLogSink::logErrorTo(m_log, MXAnswerPage::unreadableLine(kServiceWord, why));
}

// The service's real pages (40 posts, 200 at most) pass whole; a list past
// the largest page gives its newest page and one line, whether it was cut
// as text or as a list inside the answer.
QJsonValue MXTwitterEngine::firstPage(const QJsonValue &answer, qsizetype droppedAsText) const
{
    qsizetype dropped = droppedAsText;
    QJsonValue page = answer;
    if (answer.isArray()) {
        qsizetype left = 0;
        page = MXAnswerPage::take(answer.toArray(), MXAnswerPage::kTwitterMaximum, &left);
        dropped += left;
    }
    if (dropped > 0)
        MXLogSink::logErrorTo(m_log, MXAnswerPage::droppedLine(dropped, MXAnswerPage::kTwitterMaximum));
    return page;
}

void MXTwitterEngine::connectionDidFailWithError(KPTwitterHTTPURLConnection *connection, const MXError &error)
{
    // Refused all the same; only the reason was lost.
    if (isRefusal(connection)) {
        failRefused(connection, QByteArray());
        return;
    }
    const std::shared_ptr<MXTwitterRequest> request = takeCall(connection);
    if (!request)
        return;
    if (error.isTooLarge()) {
        failTooLarge(request, error);
        return;
    }
    if (auto *delegate = delegateOf(request))
        delegate->requestFailed(request, error);
}

// An answer past the size bound, as it came or once unpacked, is dropped
// whole with one line: its delegate hears of a failure, not of a part.
void MXTwitterEngine::failTooLarge(const std::shared_ptr<MXTwitterRequest> &request, const MXError &error)
{
    MXLogSink::logErrorTo(m_log, MXAnswerPage::droppedAnswerLine(error.description));
    MXError told = error;
    told.told = true;
    if (auto *delegate = delegateOf(request))
        delegate->requestFailed(request, told);
}

// ---- Sign-in exchange ----

void MXTwitterEngine::clearAccessToken()
{
    m_accessToken = MXOAuthToken();
}

void MXTwitterEngine::requestRequestToken()
{
    fetchSignIn(QStringLiteral("oauth/request_token"), MXOAuthToken(), &MXTwitterEngine::setRequestTokenWithData);
}

void MXTwitterEngine::requestAccessToken()
{
    fetchSignIn(QStringLiteral("oauth/access_token"), m_requestToken, &MXTwitterEngine::setAccessTokenWithData);
}

void MXTwitterEngine::fetchSignIn(const QString &path, const MXOAuthToken &token,
                                  void (MXTwitterEngine::*onSuccess)(const MXOAuthFetcher::Ticket &,
                                                                     const QByteArray &))
{
    MXOAuthRequest request(QUrl(MXEndpoints::url(MXEndpoints::SignIn) + QLatin1Char('/') + path), m_consumer,
                           token);
    request.setMethod("POST");
    request.setBody(QByteArray());
    request.prepare();
    // Failures of the exchange are silent, the user simply sees no page,
    // unless the answer itself was refused.
    MXOAuthFetcher::fetch(
        request, this,
        [this, onSuccess](const MXOAuthFetcher::Ticket &ticket, const QByteArray &data) {
            (this->*onSuccess)(ticket, data);
        },
        [this](const MXOAuthFetcher::Ticket &, const MXError &error) {
            if (error.isTooLarge())
                MXLogSink::logErrorTo(m_log, MXAnswerPage::droppedAnswerLine(error.description));
            else if (error.isRefusedRedirect())
                MXLogSink::logErrorTo(m_log, QStringLiteral("**Error: %1").arg(error.description));
            else
                qCDebug(lcSignIn, "sign-in step failed: %s", qPrintable(MXRedaction::redact(error.description)));
        });
}

QUrl MXTwitterEngine::authorizeURL() const
{
    if (!m_requestToken.hasKeyAndSecret())
        return QUrl();
    return QUrl(MXEndpoints::url(MXEndpoints::SignIn) + QStringLiteral("/oauth/authorize?oauth_token=")
                + encodeString(m_requestToken.key()));
}

void MXTwitterEngine::setRequestTokenWithData(const MXOAuthFetcher::Ticket &ticket, const QByteArray &data)
{
    if (!ticket.didSucceed || data.isEmpty()) {
        qCDebug(lcSignIn, "request token refused, status %d", ticket.status);
        return;
    }
    const std::optional<QString> text = MXTwitterAnswer::utf8Text(data);
    if (!text)
        return;
    m_requestToken = MXOAuthToken::fromFormEncoded(*text);
    if (auto *delegate = dynamic_cast<OATwitterEngineDelegate *>(this->delegate()))
        delegate->receivedRequestToken(this);
}

void MXTwitterEngine::setAccessTokenWithData(const MXOAuthFetcher::Ticket &ticket, const QByteArray &data)
{
    if (!ticket.didSucceed || data.isEmpty()) {
        qCDebug(lcSignIn, "access token refused, status %d", ticket.status);
        return;
    }
    const std::optional<QString> text = MXTwitterAnswer::utf8Text(data);
    if (!text)
        return;
    // Storing the account may drop this engine; it must do so later, but a
    // store that deletes at once must not take us down with it.
    const QPointer<MXTwitterEngine> alive(this);
    const QString username = usernameFromHTTPResponseBody(*text);
    if (!alive)
        return;
    m_username = username;
    m_accessToken = MXOAuthToken::fromFormEncoded(*text);
}

QString MXTwitterEngine::usernameFromHTTPResponseBody(const QString &body)
{
    storeAccount(body);
    for (const QString &field : body.split(QLatin1Char('&'))) {
        const QStringList pieces = field.split(QLatin1Char('='));
        if (pieces.size() == 2 && pieces.first() == QLatin1String("screen_name"))
            return pieces.last();
    }
    return QString();
}

void MXTwitterEngine::storeAccount(const QString &body)
{
    if (body.split(QLatin1Char('&')).size() < kAccessTokenFields)
        return;
    // Read by name: the service may send the fields in any order.
    const MXOAuthToken token = MXOAuthToken::fromFormEncoded(body);
    QString name;
    for (const auto &[field, value] : MXOAuthRequest::formPairs(body.toUtf8())) {
        if (field == QLatin1String("screen_name") && name.isEmpty())
            name = value;
    }
    if (name.isEmpty() || !token.hasKeyAndSecret())
        return;
    if (MXAccountStore *store = m_accountStore)
        store->addKeychainItem(name, token.key() + QLatin1Char(',') + token.secret(), kServiceWord);
}
