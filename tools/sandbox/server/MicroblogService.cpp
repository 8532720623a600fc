/*
 * Plays the microblogging service: a signed REST API, the search and trends site, the OAuth 1
 * sign-in flow and a small web site, all reading and changing the shared SandboxWorld. Each API
 * call is checked for a signature, then for a busy window and the hourly per-user allowance, and
 * only then routed by path in apiAsUser; withAllowance adds the rate-limit headers on the way out.
 * The *Json methods build the service's object shapes and nest users inside statuses, messages and
 * lists. signedUser is also used from outside, by the image hosts' upload checks.
 */
#include "MicroblogService.h"

#include "HtmlPage.h"
#include "OAuth1Verifier.h"

#include <QJsonArray>
#include <QLocale>
#include <QRegularExpression>
#include <QUrlQuery>

namespace {

// Requests each signed-in user may make per clock hour before the API refuses them.
constexpr int kHourlyAllowance = 350;
// Page size when count is absent, not a number or not positive; larger values are capped at
// kMaximumCount.
constexpr int kDefaultCount = 20;
constexpr int kMaximumCount = 200;
// Longest status accepted, counted in QString UTF-16 units.
constexpr int kStatusLength = 140;
// Trend names shown per time slot; the daily and weekly answers rotate through the world's names
// from slot to slot.
constexpr int kTrendsPerSlot = 5;
constexpr int kWeeklyDays = 7;

// Message for any signature that fails on the API or on search.
const QString kAuthenticationError = QStringLiteral("Could not authenticate you.");
// The service's answer to anyone asking for a protected user's posts.
const QString kNotAuthorized = QStringLiteral("Not authorized");

// Ids are sent both as numbers and as decimal strings in the *_str fields.
QString numberText(qint64 number)
{
    return QString::number(number);
}

// The service sends post text with "<", ">" and "&" escaped.
QString escapedText(const QString &text)
{
    // & must be replaced first; done later, it would turn the & of &lt; into &amp;lt;.
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    escaped.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    escaped.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return escaped;
}

// Example: count=500 gives 200, count=0 or count=abc gives 20, count=50 gives 50.
int countOf(const SandboxCall &call, const QString &key)
{
    bool ok = false;
    const int count = call.query(key).toInt(&ok);
    return ok && count > 0 ? qMin(count, kMaximumCount) : kDefaultCount;
}

// Used where the service answers a bare JSON true or false instead of an object.
QString jsonBool(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

// The C locale keeps day and month names in English whatever the system locale, and the time is
// converted to UTC first.
QString MicroblogService::createdAt(const QDateTime &time)
{
    return QLocale::c().toString(time.toUTC(), QStringLiteral("ddd MMM dd HH:mm:ss +0000 yyyy"));
}

// Search uses a different layout, with a comma after the day name and the year before the time.
QString MicroblogService::searchCreatedAt(const QDateTime &time)
{
    return QLocale::c().toString(time.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss +0000"));
}

// Search-site paths under /trends/ go to trends, every other path there to search.
FakeResponse MicroblogService::answer(const SandboxCall &call)
{
    switch (call.site) {
    case SandboxSites::Api:
        return api(call);
    case SandboxSites::Search:
        return call.path.startsWith(QLatin1String("/trends/")) ? trends(call) : search(call);
    case SandboxSites::SignIn:
        return signIn(call);
    case SandboxSites::Web:
        return web(call);
    default:
        return Answer::notFound(call);
    }
}

// ---------------------------------------------------------------- shapes

QString MicroblogService::avatarOf(const QString &screenName, const SandboxCall &call) const
{
    // Avatar links point at the picture site's _normal variant, which the media sites draw at 48
    // pixels.
    return call.siteUrl(SandboxSites::Pictures) + QStringLiteral("/%1_normal.png").arg(screenName);
}

// Named sources become a link to a page on the home-page site with the first letter upper-cased
// for the label; empty or web stays plain web. Example: source "tool" gives an anchor to the home
// page's /tool labelled Tool.
QString MicroblogService::sourceOf(const QString &source, const SandboxCall &call) const
{
    if (source.isEmpty() || source == QLatin1String("web"))
        return QStringLiteral("web");
    const QString name = source.left(1).toUpper() + source.mid(1);
    const QString page = call.siteUrl(SandboxSites::HomePage) + QLatin1Char('/') + source.toLower();
    return QStringLiteral("<a href=\"%1\" rel=\"nofollow\">%2</a>").arg(page, name.toHtmlEscaped());
}

// Matches the author case-insensitively and keeps the world's order.
QList<SandboxWorld::Status> MicroblogService::authoredBy(const QString &user) const
{
    QList<SandboxWorld::Status> list;
    for (const SandboxWorld::Status &status : m_world.statuses()) {
        if (status.author.compare(user, Qt::CaseInsensitive) == 0)
            list.append(status);
    }
    return list;
}

QString MicroblogService::plainText(const SandboxWorld::Status &status) const
{
    // A retweet carries no text of its own: it shows as "RT @author: text" of the original, or as
    // empty text when the original is gone.
    if (!status.retweetOf)
        return status.text;
    const SandboxWorld::Status *original = m_world.status(status.retweetOf);
    return original ? QStringLiteral("RT @%1: %2").arg(original->author, original->text) : QString();
}

bool MicroblogService::mentions(const SandboxWorld::Status &status, const QString &user) const
{
    // The name is regex-escaped and must end at a word boundary, so @bob matches "@bob," but not
    // "@bobby". Retweets never count as mentions.
    const QRegularExpression name(QStringLiteral("@%1\\b").arg(QRegularExpression::escape(user)),
                                  QRegularExpression::CaseInsensitiveOption);
    return !status.retweetOf && status.text.contains(name);
}

QJsonObject MicroblogService::userJson(const SandboxWorld::MicroUser &user, const QString &viewer,
                                       const SandboxCall &call) const
{
    // Followers are counted by scanning every user's follows list on each call, so the number
    // follows any change the API makes.
    int followers = 0;
    for (const SandboxWorld::MicroUser &other : m_world.microUsers()) {
        if (other.follows.contains(user.screenName, Qt::CaseInsensitive))
            ++followers;
    }
    // following is null when there is no viewer, as in unsigned search; profile_background_color
    // drops the stored colour's first character.
    return {
        {QStringLiteral("id"), user.id},
        {QStringLiteral("id_str"), numberText(user.id)},
        {QStringLiteral("screen_name"), user.screenName},
        {QStringLiteral("name"), user.name},
        {QStringLiteral("description"), user.description},
        {QStringLiteral("location"), user.location},
        {QStringLiteral("url"), user.url.isEmpty() ? QJsonValue() : QJsonValue(user.url)},
        {QStringLiteral("profile_image_url"), avatarOf(user.screenName, call)},
        {QStringLiteral("followers_count"), followers},
        {QStringLiteral("friends_count"), int(user.follows.size())},
        {QStringLiteral("favourites_count"), int(m_world.favourites(user.screenName).size())},
        {QStringLiteral("statuses_count"), int(authoredBy(user.screenName).size())},
        {QStringLiteral("following"), viewer.isEmpty() ? QJsonValue() : QJsonValue(m_world.follows(viewer, user.screenName))},
        {QStringLiteral("protected"), user.isProtected},
        {QStringLiteral("verified"), false},
        {QStringLiteral("created_at"), createdAt(user.created)},
        {QStringLiteral("profile_background_color"), user.color.mid(1)},
    };
}

QJsonObject MicroblogService::statusJson(const SandboxWorld::Status &status, const QString &viewer,
                                         const SandboxCall &call) const
{
    // A status whose author is not a known user gets no user object.
    const SandboxWorld::MicroUser *author = m_world.microUser(status.author);
    // Reply and geo fields start as null; the reply fields are filled below only when the
    // replied-to status exists.
    QJsonObject json{
        {QStringLiteral("id"), status.id},
        {QStringLiteral("id_str"), numberText(status.id)},
        {QStringLiteral("text"), escapedText(plainText(status))},
        {QStringLiteral("source"), sourceOf(status.source, call)},
        {QStringLiteral("created_at"), createdAt(status.created)},
        {QStringLiteral("favorited"), !viewer.isEmpty() && m_world.isFavourite(viewer, status.id)},
        {QStringLiteral("truncated"), false},
        {QStringLiteral("retweeted"), false},
        {QStringLiteral("in_reply_to_status_id"), QJsonValue()},
        {QStringLiteral("in_reply_to_status_id_str"), QJsonValue()},
        {QStringLiteral("in_reply_to_user_id"), QJsonValue()},
        {QStringLiteral("in_reply_to_screen_name"), QJsonValue()},
        {QStringLiteral("geo"), QJsonValue()},
        {QStringLiteral("coordinates"), QJsonValue()},
        {QStringLiteral("place"), QJsonValue()},
        {QStringLiteral("contributors"), QJsonValue()},
    };
    if (author)
        json.insert(QStringLiteral("user"), userJson(*author, viewer, call));
    // in_reply_to_user_id stays null when the replied-to author is not a known user.
    if (const SandboxWorld::Status *replied = status.replyTo ? m_world.status(status.replyTo) : nullptr) {
        json.insert(QStringLiteral("in_reply_to_status_id"), replied->id);
        json.insert(QStringLiteral("in_reply_to_status_id_str"), numberText(replied->id));
        json.insert(QStringLiteral("in_reply_to_screen_name"), replied->author);
        if (const SandboxWorld::MicroUser *repliedAuthor = m_world.microUser(replied->author))
            json.insert(QStringLiteral("in_reply_to_user_id"), repliedAuthor->id);
    }
    // A retweet embeds the original, built by this same method, and its own source is always web
    // whatever it was posted with.
    if (status.retweetOf) {
        if (const SandboxWorld::Status *original = m_world.status(status.retweetOf))
            json.insert(QStringLiteral("retweeted_status"), statusJson(*original, viewer, call));
        json.insert(QStringLiteral("source"), sourceOf(QStringLiteral("web"), call));
    }
    return json;
}

QJsonObject MicroblogService::messageJson(const SandboxWorld::DirectMessage &message, const QString &viewer,
                                          const SandboxCall &call) const
{
    QJsonObject json{
        {QStringLiteral("id"), message.id},
        {QStringLiteral("id_str"), numberText(message.id)},
        {QStringLiteral("text"), escapedText(message.text)},
        {QStringLiteral("created_at"), createdAt(message.created)},
        {QStringLiteral("sender_screen_name"), message.from},
        {QStringLiteral("recipient_screen_name"), message.to},
    };
    // Sender and recipient objects are added only for known users; the screen names are sent
    // either way.
    if (const SandboxWorld::MicroUser *sender = m_world.microUser(message.from)) {
        json.insert(QStringLiteral("sender_id"), sender->id);
        json.insert(QStringLiteral("sender"), userJson(*sender, viewer, call));
    }
    if (const SandboxWorld::MicroUser *recipient = m_world.microUser(message.to)) {
        json.insert(QStringLiteral("recipient_id"), recipient->id);
        json.insert(QStringLiteral("recipient"), userJson(*recipient, viewer, call));
    }
    return json;
}

QJsonObject MicroblogService::listJson(const SandboxWorld::MicroList &list, const QString &viewer,
                                       const SandboxCall &call) const
{
    // Example: owner x and slug y give full_name @x/y and uri /x/y. following is true when the
    // viewer is among the list's subscribers.
    QJsonObject json{
        {QStringLiteral("id"), list.id},
        {QStringLiteral("id_str"), numberText(list.id)},
        {QStringLiteral("name"), list.name},
        {QStringLiteral("slug"), list.slug},
        {QStringLiteral("full_name"), QStringLiteral("@%1/%2").arg(list.owner, list.slug)},
        {QStringLiteral("uri"), QStringLiteral("/%1/%2").arg(list.owner, list.slug)},
        {QStringLiteral("description"), list.description},
        {QStringLiteral("mode"), QStringLiteral("public")},
        {QStringLiteral("member_count"), int(list.members.size())},
        {QStringLiteral("subscriber_count"), int(list.subscribers.size())},
        {QStringLiteral("following"), list.subscribers.contains(viewer)},
    };
    if (const SandboxWorld::MicroUser *owner = m_world.microUser(list.owner))
        json.insert(QStringLiteral("user"), userJson(*owner, viewer, call));
    return json;
}

// ---------------------------------------------------------------- signatures

std::optional<QString> MicroblogService::signedUser(const SandboxCall &call, const QString &address,
                                                    const QByteArray &authorization, QString *reason) const
{
    // Collects what OAuth signs: the method, the given base address, the raw query and, for
    // form-encoded bodies only, the body; other bodies such as multipart are left out of the
    // check.
    OAuth1Verifier::Check check;
    check.method = call.request.method;
    check.baseAddress = address;
    check.rawQuery = call.request.rawQuery;
    if (call.request.header("Content-Type").startsWith("application/x-www-form-urlencoded"))
        check.formBody = call.request.body;
    check.authorization = authorization;
    return signedUser(check, reason);
}

std::optional<QString> MicroblogService::signedUser(const OAuth1Verifier::Check &check, QString *reason) const
{
    // Access-token secrets come from the world; for an unknown token the lookup gives no secret.
    const OAuth1Verifier::Result result =
        OAuth1Verifier::verify(check, m_world.app().consumerKey, m_world.app().consumerSecret,
                               [this](const QString &token) -> std::optional<QString> {
                                   const auto access = m_world.accessToken(token);
                                   return access ? std::optional<QString>(access->secret) : std::nullopt;
                               });
    if (reason)
        *reason = result.reason;
    // A valid signature with no token, signed by the consumer alone, is not a signed-in user.
    if (!result.valid || result.token.isEmpty())
        return std::nullopt;
    // Returns the screen name the access token was issued to.
    return m_world.accessToken(result.token)->user;
}

// A protected user is closed to everyone but that user, compared case-insensitively.
bool MicroblogService::isClosedTo(const SandboxWorld::MicroUser &user, const QString &viewer)
{
    return user.isProtected && user.screenName.compare(viewer, Qt::CaseInsensitive) != 0;
}

FakeResponse MicroblogService::error(const SandboxCall &call, int status, const QString &message) const
{
    // The service names the request by its own path, "/1/...".
    const QString request = QStringLiteral("/1") + call.path;
    // Example: a call to /statuses/update.json reports request /1/statuses/update.json.
    return Answer::json(QJsonObject{{QStringLiteral("request"), request}, {QStringLiteral("error"), message}}, status);
}

// Usage is kept per viewer for the current clock hour only: the first call in a new hour clears
// every count. This method only reports usage; api does the counting. Example: 10 calls in the
// hour starting at second 3600 give Remaining 340 and Reset 7200.
FakeResponse MicroblogService::withAllowance(FakeResponse response, const QString &viewer)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const qint64 hour = now / 3600;
    if (hour != m_usedHour) {
        m_used.clear();
        m_usedHour = hour;
    }
    const int used = m_used.value(viewer);
    response.headers.emplaceBack(QByteArray("X-Ratelimit-Limit"), QByteArray::number(kHourlyAllowance));
    response.headers.emplaceBack(QByteArray("X-Ratelimit-Remaining"), QByteArray::number(qMax(0, kHourlyAllowance - used)));
    response.headers.emplaceBack(QByteArray("X-Ratelimit-Reset"), QByteArray::number((hour + 1) * 3600));
    return response;
}

// ---------------------------------------------------------------- the REST API

FakeResponse MicroblogService::api(const SandboxCall &call)
{
    QString reason;
    // The signature covers the address the client believes it called, not the sandbox path.
    // Failures are logged with the verifier's reason and answered 401, with allowance headers for
    // no user.
    const std::optional<QString> viewer = signedUser(call, call.signedAddress(), call.request.header("Authorization"), &reason);
    if (!viewer) {
        qInfo("sandbox: refused %s %s: %s", call.request.method.constData(), qPrintable(call.request.path),
              qPrintable(reason));
        return withAllowance(error(call, 401, kAuthenticationError), QString());
    }
    // While m_busyUntil is set and in the future, every signed call gets 429 without using the
    // allowance. Example: 1500 ms left gives Retry-After 2.
    if (const QDateTime now = QDateTime::currentDateTimeUtc(); m_busyUntil.isValid() && now < m_busyUntil) {
        FakeResponse busy = withAllowance(error(call, 429, QStringLiteral("Rate limit exceeded")), *viewer);
        // Whole seconds, rounded up: a client that waits that long finds
        // the service answering again.
        const qint64 seconds = (now.msecsTo(m_busyUntil) + 999) / 1000;
        busy.headers.emplaceBack(QByteArray("Retry-After"), QByteArray::number(seconds));
        return busy;
    }
    // The count rises before the check, so the 351st call in an hour is the first refused, and
    // refused calls go on counting.
    int &used = m_used[*viewer];
    ++used;
    if (used > kHourlyAllowance) {
        return withAllowance(error(call, 400, QStringLiteral("Rate limit exceeded. Clients may not make more than %1 "
                                                             "requests per hour.")
                                                  .arg(kHourlyAllowance)),
                             *viewer);
    }
    // Remaining in the headers already includes this call.
    return withAllowance(apiAsUser(call, *viewer), *viewer);
}

FakeResponse MicroblogService::apiAsUser(const SandboxCall &call, const QString &viewer)
{
    const QString &path = call.path;
    static const QRegularExpression friendship(QStringLiteral("^/friendships/(create|destroy)/([^/]+)\\.json$"));
    static const QRegularExpression favourite(QStringLiteral("^/favorites/(create|destroy)/(\\d+)\\.json$"));
    static const QRegularExpression retweet(QStringLiteral("^/statuses/retweet/(\\d+)\\.json$"));
    static const QRegularExpression show(QStringLiteral("^/statuses/show/(\\d+)\\.json$"));
    static const QRegularExpression listTimeline(QStringLiteral("^/([^/]+)/lists/([^/]+)/statuses\\.json$"));
    static const QRegularExpression ownLists(QStringLiteral("^/([^/]+)/lists(/subscriptions)?\\.json$"));

    // A copy of the world's statuses; timelines keep its order, and the retweet check below scans
    // it.
    QList<SandboxWorld::Status> all = m_world.statuses();
    // Home holds the viewer's own statuses and those of users the viewer follows; the author
    // comparison here is case-sensitive.
    if (path == QLatin1String("/statuses/home_timeline.json") || path == QLatin1String("/statuses/friends_timeline.json")) {
        QList<SandboxWorld::Status> home;
        for (const SandboxWorld::Status &status : all) {
            if (status.author == viewer || m_world.follows(viewer, status.author))
                home.append(status);
        }
        return timeline(call, viewer, home, QStringLiteral("count"));
    }
    if (path == QLatin1String("/statuses/mentions.json")) {
        QList<SandboxWorld::Status> mentioned;
        for (const SandboxWorld::Status &status : all) {
            if (mentions(status, viewer))
                mentioned.append(status);
        }
        return timeline(call, viewer, mentioned, QStringLiteral("count"));
    }
    if (path == QLatin1String("/statuses/user_timeline.json")) {
        // Without id the viewer's own timeline is shown; another user's needs that user to exist
        // and not be protected from the viewer.
        const QString who = call.query(QStringLiteral("id")).isEmpty() ? viewer : call.query(QStringLiteral("id"));
        const SandboxWorld::MicroUser *user = m_world.microUser(who);
        if (!user)
            return error(call, 404, QStringLiteral("Not found"));
        if (isClosedTo(*user, viewer))
            return error(call, 401, kNotAuthorized);
        return timeline(call, viewer, authoredBy(user->screenName), QStringLiteral("count"));
    }
    if (path == QLatin1String("/favorites.json")) {
        const QString who = call.query(QStringLiteral("id")).isEmpty() ? viewer : call.query(QStringLiteral("id"));
        const SandboxWorld::MicroUser *user = m_world.microUser(who);
        if (!user)
            return error(call, 404, QStringLiteral("Not found"));
        if (isClosedTo(*user, viewer))
            return error(call, 401, kNotAuthorized);
        QList<SandboxWorld::Status> favourites;
        // Favourites whose status no longer exists are skipped.
        for (qint64 id : m_world.favourites(user->screenName)) {
            if (const SandboxWorld::Status *status = m_world.status(id))
                favourites.append(*status);
        }
        return timeline(call, viewer, favourites, QStringLiteral("count"));
    }
    if (path == QLatin1String("/direct_messages.json")) {
        QJsonArray messages;
        // Messages stay in the world's order; since_id filters by id and count caps the answer,
        // with no paging.
        const qint64 since = call.query(QStringLiteral("since_id")).toLongLong();
        const int count = countOf(call, QStringLiteral("count"));
        for (const SandboxWorld::DirectMessage &message : m_world.directMessagesTo(viewer)) {
            if (message.id > since && messages.size() < count)
                messages.append(messageJson(message, viewer, call));
        }
        return Answer::json(messages);
    }
    if (path == QLatin1String("/friendships/exists.json")) {
        // Answers whether user_a follows user_b as a bare true or false.
        const bool exists = m_world.follows(call.query(QStringLiteral("user_a")), call.query(QStringLiteral("user_b")));
        return FakeResponse::json(jsonBool(exists).toUtf8());
    }
    if (path == QLatin1String("/saved_searches.json")) {
        QJsonArray searches;
        for (const SandboxWorld::SavedSearch &search : m_world.savedSearches(viewer)) {
            searches.append(QJsonObject{{QStringLiteral("id"), search.id},
                                        {QStringLiteral("id_str"), numberText(search.id)},
                                        {QStringLiteral("name"), search.query},
                                        {QStringLiteral("query"), search.query},
                                        {QStringLiteral("position"), QJsonValue()},
                                        {QStringLiteral("created_at"), createdAt(search.created)}});
        }
        return Answer::json(searches);
    }
    // verify_credentials describes the viewer; users/show describes screen_name and gives 404 when
    // that user is unknown.
    if (path == QLatin1String("/account/verify_credentials.json") || path == QLatin1String("/users/show.json")) {
        const QString who = path.startsWith(QLatin1String("/users")) ? call.query(QStringLiteral("screen_name")) : viewer;
        const SandboxWorld::MicroUser *user = m_world.microUser(who);
        return user ? Answer::json(userJson(*user, viewer, call)) : error(call, 404, QStringLiteral("Not found"));
    }
    // Hand-built XML with the viewer's id, screen name and escaped display name.
    if (path == QLatin1String("/account/verify_credentials.xml")) {
        const SandboxWorld::MicroUser *user = m_world.microUser(viewer);
        return FakeResponse::xml(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<user><id>%1</id>"
                                                "<screen_name>%2</screen_name><name>%3</name></user>")
                                     .arg(user->id)
                                     .arg(user->screenName, user->name.toHtmlEscaped())
                                     .toUtf8());
    }
    QRegularExpressionMatch match;
    if ((match = show.match(path)).hasMatch()) {
        const SandboxWorld::Status *status = m_world.status(match.captured(1).toLongLong());
        return status ? Answer::json(statusJson(*status, viewer, call)) : error(call, 404, QStringLiteral("Not found"));
    }
    // The list-timeline pattern is tried before ownLists, and both take any first path segment as
    // the owner.
    if ((match = listTimeline.match(path)).hasMatch())
        return listStatuses(call, viewer, match.captured(1), match.captured(2));
    if ((match = ownLists.match(path)).hasMatch())
        return lists(call, viewer, match.captured(1), !match.captured(2).isEmpty());

    // Everything below changes the service, and only a POST may.
    if (!call.isPost()) {
        // favorites/destroy.json without POST gets a specific 400; other paths left over without
        // POST get 404.
        if (path == QLatin1String("/favorites/destroy.json"))
            return error(call, 400, QStringLiteral("This method requires a POST."));
        return error(call, 404, QStringLiteral("Not found"));
    }
    if (path == QLatin1String("/statuses/update.json"))
        return update(call, viewer);
    // Recipient and text come from the user and text parameters.
    if (path == QLatin1String("/direct_messages/new.json"))
        return directMessage(call, viewer, call.param(QStringLiteral("user")), call.param(QStringLiteral("text")));
    if ((match = friendship.match(path)).hasMatch()) {
        const SandboxWorld::MicroUser *other = m_world.microUser(match.captured(2));
        if (!other)
            return error(call, 404, QStringLiteral("Not found"));
        // create follows and destroy unfollows; the answer is the other user as the viewer now
        // sees them.
        m_world.setFollowing(viewer, other->screenName, match.captured(1) == QLatin1String("create"));
        return Answer::json(userJson(*m_world.microUser(other->screenName), viewer, call));
    }
    const bool destroyFavourite = path == QLatin1String("/favorites/destroy.json");
    // Two forms: /favorites/destroy.json with the id in a parameter, and /favorites/create or
    // destroy/<id>.json. For the first, match is not filled, so the && below never reads it and
    // the flag is false.
    if (destroyFavourite || (match = favourite.match(path)).hasMatch()) {
        const qint64 id = destroyFavourite ? call.param(QStringLiteral("id")).toLongLong() : match.captured(2).toLongLong();
        const SandboxWorld::Status *status = m_world.status(id);
        if (!status)
            return error(call, 404, QStringLiteral("Not found"));
        m_world.setFavourite(viewer, id, !destroyFavourite && match.captured(1) == QLatin1String("create"));
        return Answer::json(statusJson(*m_world.status(id), viewer, call));
    }
    if ((match = retweet.match(path)).hasMatch()) {
        const qint64 id = match.captured(1).toLongLong();
        const SandboxWorld::Status *original = m_world.status(id);
        if (!original)
            return error(call, 404, QStringLiteral("Not found"));
        // One retweet per viewer per status: an existing retweet of this id by the viewer is
        // refused with 403. Retweeting a retweet shares the original it points to.
        for (const SandboxWorld::Status &status : all) {
            if (status.author == viewer && status.retweetOf == id)
                return error(call, 403, QStringLiteral("sharing is not permissable for this status (Share validations failed)"));
        }
        const qint64 originalId = original->retweetOf ? original->retweetOf : id;
        return Answer::json(statusJson(m_world.retweet(viewer, originalId), viewer, call));
    }
    if (path == QLatin1String("/saved_searches/create.json")) {
        const QString query = call.param(QStringLiteral("query"));
        // An empty query is refused with 403.
        if (query.isEmpty())
            return error(call, 403, QStringLiteral("Missing query."));
        const SandboxWorld::SavedSearch search = m_world.saveSearch(viewer, query);
        return Answer::json(QJsonObject{{QStringLiteral("id"), search.id},
                                        {QStringLiteral("name"), search.query},
                                        {QStringLiteral("query"), search.query},
                                        {QStringLiteral("created_at"), createdAt(search.created)}});
    }
    return error(call, 404, QStringLiteral("Not found"));
}

// Keeps ids above since_id and, when max_id is positive, at most max_id, then pages. Example:
// count 20 and page 3 skip the first 40 matching statuses and return the next 20; a page below 1
// or not a number counts as 1.
FakeResponse MicroblogService::timeline(const SandboxCall &call, const QString &viewer,
                                        const QList<SandboxWorld::Status> &statuses, const QString &countKey)
{
    const qint64 since = call.query(QStringLiteral("since_id")).toLongLong();
    const qint64 max = call.query(QStringLiteral("max_id")).toLongLong();
    const int count = countOf(call, countKey);
    const int page = qMax(1, call.query(QStringLiteral("page")).toInt());
    QJsonArray answer;
    int skipped = 0;
    for (const SandboxWorld::Status &status : statuses) {
        if (status.id <= since || (max > 0 && status.id > max))
            continue;
        if (skipped < (page - 1) * count) {
            ++skipped;
            continue;
        }
        if (answer.size() >= count)
            break;
        answer.append(statusJson(status, viewer, call));
    }
    return Answer::json(answer);
}

FakeResponse MicroblogService::update(const SandboxCall &call, const QString &viewer)
{
    const QString text = call.param(QStringLiteral("status"));
    // "d name text" has always been a direct message in disguise.
    static const QRegularExpression direct(QStringLiteral("^[dD] (\\S+) (.+)$"),
                                           QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = direct.match(text);
    // A direct message of this form skips the empty, length and duplicate checks below;
    // DotMatchesEverything lets its text span lines. Example: "d bob hi there" sends "hi there" to
    // bob.
    if (match.hasMatch())
        return directMessage(call, viewer, match.captured(1), match.captured(2));
    if (text.trimmed().isEmpty())
        return error(call, 403, QStringLiteral("Status is empty."));
    // Length is checked on the text as sent, not trimmed.
    if (text.size() > kStatusLength)
        return error(call, 403, QStringLiteral("Status is over %1 characters.").arg(kStatusLength));
    const QList<SandboxWorld::Status> own = authoredBy(viewer);
    // Only the first of the viewer's statuses in the world's order is compared, and a retweet
    // there never counts as a duplicate.
    if (!own.isEmpty() && own.first().text == text && !own.first().retweetOf)
        return error(call, 403, QStringLiteral("Status is a duplicate."));
    const QString source = call.param(QStringLiteral("source"));
    const qint64 replyTo = call.param(QStringLiteral("in_reply_to_status_id")).toLongLong();
    // An empty source is stored as web; a missing or unparsable in_reply_to_status_id gives 0.
    return Answer::json(statusJson(m_world.postStatus(viewer, text, source.isEmpty() ? QStringLiteral("web") : source, replyTo),
                                   viewer, call));
}

FakeResponse MicroblogService::directMessage(const SandboxCall &call, const QString &viewer, const QString &to,
                                             const QString &text)
{
    // The recipient is looked up by screen name first, then by numeric user id. Example: to "12"
    // matches the user with id 12 when no user is named 12.
    const SandboxWorld::MicroUser *recipient = m_world.microUser(to);
    if (!recipient) {
        bool isId = false;
        const qint64 id = to.toLongLong(&isId);
        for (const SandboxWorld::MicroUser &user : m_world.microUsers()) {
            if (isId && user.id == id)
                recipient = &user;
        }
    }
    if (!recipient)
        return error(call, 404, QStringLiteral("Not found"));
    if (text.trimmed().isEmpty())
        return error(call, 403, QStringLiteral("Message is empty."));
    // The recipient must follow the sender, not the other way round.
    if (!m_world.follows(recipient->screenName, viewer))
        return error(call, 403, QStringLiteral("You cannot send messages to users who are not following you."));
    return Answer::json(messageJson(m_world.sendDirectMessage(viewer, recipient->screenName, text), viewer, call));
}

FakeResponse MicroblogService::lists(const SandboxCall &call, const QString &viewer, const QString &owner,
                                     bool subscriptions)
{
    QJsonArray found;
    for (const SandboxWorld::MicroList &list : m_world.lists()) {
        // With subscriptions the owner's subscribed lists are returned, otherwise the lists the
        // owner owns; all come in one page, so every cursor is 0.
        const bool matches = subscriptions ? list.subscribers.contains(owner, Qt::CaseInsensitive)
                                           : list.owner.compare(owner, Qt::CaseInsensitive) == 0;
        if (matches)
            found.append(listJson(list, viewer, call));
    }
    return Answer::json(QJsonObject{{QStringLiteral("lists"), found},
                                    {QStringLiteral("next_cursor"), 0},
                                    {QStringLiteral("next_cursor_str"), QStringLiteral("0")},
                                    {QStringLiteral("previous_cursor"), 0},
                                    {QStringLiteral("previous_cursor_str"), QStringLiteral("0")}});
}

FakeResponse MicroblogService::listStatuses(const SandboxCall &call, const QString &viewer, const QString &owner,
                                            const QString &list)
{
    for (const SandboxWorld::MicroList &candidate : m_world.lists()) {
        // A list is named by its owner plus either its numeric id or its slug; its members'
        // statuses are paged by per_page, not count.
        if (candidate.owner.compare(owner, Qt::CaseInsensitive) != 0
            || (numberText(candidate.id) != list && candidate.slug != list))
            continue;
        QList<SandboxWorld::Status> statuses;
        for (const SandboxWorld::Status &status : m_world.statuses()) {
            if (candidate.members.contains(status.author, Qt::CaseInsensitive))
                statuses.append(status);
        }
        return timeline(call, viewer, statuses, QStringLiteral("per_page"));
    }
    return error(call, 404, QStringLiteral("Not found"));
}

// ---------------------------------------------------------------- search and trends

FakeResponse MicroblogService::search(const SandboxCall &call)
{
    if (call.path != QLatin1String("/search.json"))
        return Answer::notFound(call);
    // Search needs no sign-in, but a signature that comes with it must hold.
    QString viewer;
    const QByteArray authorization = call.request.header("Authorization");
    if (!authorization.isEmpty()) {
        const std::optional<QString> user = signedUser(call, call.signedAddress(), authorization);
        if (!user)
            return error(call, 401, kAuthenticationError);
        viewer = *user;
    }
    const QString q = call.query(QStringLiteral("q"));
    // The query splits on spaces into terms that must all hold: from:name matches the author,
    // @name matches the text or the author, and any other term is a case-insensitive substring of
    // the text. An empty query matches nothing, and retweets are never found.
    const QStringList terms = q.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const int perPage = countOf(call, QStringLiteral("rpp"));
    const int page = qMax(1, call.query(QStringLiteral("page")).toInt());
    const qint64 since = call.query(QStringLiteral("since_id")).toLongLong();

    QJsonArray results;
    int skipped = 0;
    qint64 maxId = 0;
    for (const SandboxWorld::Status &status : m_world.statuses()) {
        if (status.retweetOf || status.id <= since || terms.isEmpty())
            continue;
        bool all = true;
        for (const QString &term : terms) {
            if (term.startsWith(QLatin1String("from:")))
                all = all && status.author.compare(term.mid(5), Qt::CaseInsensitive) == 0;
            else
                all = all && (status.text.contains(term, Qt::CaseInsensitive)
                              || (term.startsWith(QLatin1Char('@')) && status.author.compare(term.mid(1), Qt::CaseInsensitive) == 0));
        }
        if (!all)
            continue;
        // maxId is the highest id of every match, including skipped ones and those past the page,
        // and it feeds refresh_url so a later call asks only for newer statuses.
        maxId = qMax(maxId, status.id);
        if (skipped < (page - 1) * perPage) {
            ++skipped;
            continue;
        }
        // Continues rather than breaks so maxId still covers every match.
        if (results.size() >= perPage)
            continue;
        const SandboxWorld::MicroUser *author = m_world.microUser(status.author);
        QJsonObject hit{
            {QStringLiteral("id"), status.id},
            {QStringLiteral("id_str"), numberText(status.id)},
            {QStringLiteral("from_user"), status.author},
            {QStringLiteral("from_user_id"), author ? author->id : 0},
            {QStringLiteral("profile_image_url"), avatarOf(status.author, call)},
            {QStringLiteral("text"), escapedText(status.text)},
            // The search service escaped its source anchors once more.
            {QStringLiteral("source"), escapedText(sourceOf(status.source, call)).replace(QLatin1Char('"'), QLatin1String("&quot;"))},
            {QStringLiteral("created_at"), searchCreatedAt(status.created)},
            {QStringLiteral("iso_language_code"), QStringLiteral("en")},
            {QStringLiteral("to_user_id"), QJsonValue()},
        };
        // to_user is set only when the replied-to status exists; to_user_id stays null.
        if (const SandboxWorld::Status *replied = status.replyTo ? m_world.status(status.replyTo) : nullptr)
            hit.insert(QStringLiteral("to_user"), replied->author);
        results.append(hit);
    }
    QUrlQuery refresh;
    refresh.addQueryItem(QStringLiteral("since_id"), numberText(maxId));
    refresh.addQueryItem(QStringLiteral("q"), q);
    // query echoes q percent-encoded, and completed_in is a constant.
    return Answer::json(QJsonObject{{QStringLiteral("results"), results},
                                    {QStringLiteral("max_id"), maxId},
                                    {QStringLiteral("since_id"), since},
                                    {QStringLiteral("refresh_url"), QLatin1Char('?') + refresh.toString(QUrl::FullyEncoded)},
                                    {QStringLiteral("results_per_page"), perPage},
                                    {QStringLiteral("page"), page},
                                    {QStringLiteral("completed_in"), 0.012},
                                    {QStringLiteral("query"), QString::fromUtf8(QUrl::toPercentEncoding(q))}});
}

FakeResponse MicroblogService::trends(const SandboxCall &call)
{
    const QStringList names = m_world.trends();
    // slot(i) takes up to kTrendsPerSlot names from index i, wrapping round. Example: with 7
    // names, slot(5) gives names 5, 6, 0, 1 and 2. With no names the loop runs zero times, so the
    // modulo is never reached.
    const auto slot = [&names](int index) {
        QJsonArray list;
        for (int i = 0; i < qMin(kTrendsPerSlot, int(names.size())); ++i) {
            const QString name = names.at((index + i) % names.size());
            list.append(QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("query"), name}});
        }
        return list;
    };
    const QDateTime now = m_world.now();
    QJsonObject trends;
    // current has one slot keyed by the world's time; daily has one per hour so far today; weekly
    // has one per day for the last seven days, starting at slot 2.
    if (call.path == QLatin1String("/trends/current.json")) {
        trends.insert(now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), slot(0));
    } else if (call.path == QLatin1String("/trends/daily.json")) {
        for (int hour = 0; hour <= now.time().hour(); ++hour) {
            // Each hour's key is built in UTC from the world's date.
            const QDateTime at(now.date(), QTime(hour, 0), Qt::UTC);
            trends.insert(at.toString(QStringLiteral("yyyy-MM-dd HH:mm")), slot(hour));
        }
    } else if (call.path == QLatin1String("/trends/weekly.json")) {
        for (int day = 0; day < kWeeklyDays; ++day)
            trends.insert(now.date().addDays(-day).toString(QStringLiteral("yyyy-MM-dd")), slot(day + 2));
    } else {
        return Answer::notFound(call);
    }
    return Answer::json(QJsonObject{{QStringLiteral("trends"), trends}, {QStringLiteral("as_of"), now.toSecsSinceEpoch()}});
}

// ---------------------------------------------------------------- sign-in

FakeResponse MicroblogService::signIn(const SandboxCall &call)
{
    // Checks the signature against request-token secrets. withRequestToken demands a token for the
    // access-token step, or none for the request-token step, and the token found is passed out.
    const auto verify = [&](bool withRequestToken, QString *token) {
        OAuth1Verifier::Check check;
        check.method = call.request.method;
        check.baseAddress = call.signedAddress();
        check.rawQuery = call.request.rawQuery;
        if (call.request.header("Content-Type").startsWith("application/x-www-form-urlencoded"))
            check.formBody = call.request.body;
        check.authorization = call.request.header("Authorization");
        const OAuth1Verifier::Result result = OAuth1Verifier::verify(
            check, m_world.app().consumerKey, m_world.app().consumerSecret,
            [this](const QString &candidate) { return m_world.requestTokenSecret(candidate); });
        *token = result.token;
        return result.valid && (withRequestToken != result.token.isEmpty());
    };

    const QString &path = call.path;
    QString token;
    if (path == QLatin1String("/oauth/request_token")) {
        if (!verify(false, &token))
            return Answer::text("Failed to validate oauth signature and token", 401);
        const QPair<QString, QString> issued = m_world.issueRequestToken();
        return Answer::text(QStringLiteral("oauth_token=%1&oauth_token_secret=%2&oauth_callback_confirmed=true")
                                .arg(issued.first, issued.second)
                                .toUtf8());
    }
    if (path == QLatin1String("/oauth/access_token")) {
        QString user;
        std::optional<QPair<QString, QString>> access;
        // A token is traded only when the call is signed with it; a successful trade gives the
        // access pair and sets user.
        if (verify(true, &token))
            access = m_world.tradeRequestToken(token, &user);
        if (!access)
            return Answer::text("Invalid / expired Token", 401);
        const SandboxWorld::MicroUser *account = m_world.microUser(user);
        return Answer::text(QStringLiteral("oauth_token=%1&oauth_token_secret=%2&user_id=%3&screen_name=%4")
                                .arg(access->first, access->second)
                                .arg(account->id)
                                .arg(account->screenName)
                                .toUtf8());
    }
    if (path == QLatin1String("/oauth/authorize") && call.isPost()) {
        const QString requestToken = call.param(QStringLiteral("oauth_token"));
        // Anything but decision=allow, or a token the world will not authorise for the chosen
        // screen_name, redirects to the denied page.
        if (call.param(QStringLiteral("decision")) != QLatin1String("allow")
            || !m_world.authorizeRequestToken(requestToken, call.param(QStringLiteral("screen_name"))))
            return Answer::redirect(call.siteUrl(SandboxSites::SignIn) + QStringLiteral("/oauth/denied"));
        // The token is percent-encoded into the query of the authorized page.
        return Answer::redirect(call.siteUrl(SandboxSites::SignIn) + QStringLiteral("/oauth/authorized?oauth_token=")
                                + QString::fromUtf8(QUrl::toPercentEncoding(requestToken)));
    }
    if (path == QLatin1String("/oauth/authorize")) {
        const QString requestToken = call.query(QStringLiteral("oauth_token"));
        // An unknown request token gets an expiry page with 401.
        if (!m_world.requestTokenSecret(requestToken)) {
            return Answer::html(HtmlPage::page(QStringLiteral("Sign-in expired"),
                                               QStringLiteral("<h1>This sign-in link has expired</h1>"
                                                              "<p>Close this sheet and add the account again.</p>")),
                                401);
        }
        // Preselects the first user marked offered, or else the first user.
        QString chosen = m_world.microUsers().first().screenName;
        for (const SandboxWorld::MicroUser &user : m_world.microUsers()) {
            if (user.offered) {
                chosen = user.screenName;
                break;
            }
        }
        QString choices;
        for (const SandboxWorld::MicroUser &user : m_world.microUsers()) {
            choices += QStringLiteral("<label><input type=\"radio\" name=\"screen_name\" value=\"%1\"%2> %3 (@%1)</label>")
                           .arg(HtmlPage::escape(user.screenName), user.screenName == chosen ? QStringLiteral(" checked") : QString(),
                                HtmlPage::escape(user.name));
        }
        // The form posts back to this same path, which the POST branch above handles.
        const QString body = QStringLiteral(
            "<h1>Authorize Murmex to use your account?</h1>"
            "<p>Murmex will be able to read your timeline, post and send messages for you.</p>"
            "<form method=\"post\" action=\"%1/oauth/authorize\">"
            "<input type=\"hidden\" name=\"oauth_token\" value=\"%2\">%3"
            "<button type=\"submit\" name=\"decision\" value=\"allow\" id=\"allow\" autofocus>Allow</button>"
            "<button type=\"submit\" name=\"decision\" value=\"deny\" id=\"deny\">Deny</button></form>"
            "<p class=\"note\">Sandbox accounts need no password.</p>")
            .arg(call.siteUrl(SandboxSites::SignIn), HtmlPage::escape(requestToken), choices);
        return Answer::html(HtmlPage::page(QStringLiteral("Authorize Murmex"), body));
    }
    if (path == QLatin1String("/oauth/authorized")) {
        return Answer::html(HtmlPage::page(QStringLiteral("Murmex is authorized"),
                                           QStringLiteral("<h1>You have allowed Murmex to use your account</h1>"
                                                          "<p>Return to Murmex to finish signing in.</p>")));
    }
    if (path == QLatin1String("/oauth/denied")) {
        return Answer::html(HtmlPage::page(QStringLiteral("Not authorized"),
                                           QStringLiteral("<h1>Murmex was not allowed to use your account</h1>"
                                                          "<p>Close this sheet to go back.</p>")));
    }
    return Answer::notFound(call);
}

// ---------------------------------------------------------------- the web site

FakeResponse MicroblogService::web(const SandboxCall &call)
{
    // Renders statuses as a list with escaped author, shown text and time, or "Nothing yet." when
    // there are none.
    const auto list = [&](const QList<SandboxWorld::Status> &statuses) {
        QString items;
        for (const SandboxWorld::Status &status : statuses) {
            items += QStringLiteral("<li><b>@%1</b> %2 <span class=\"note\">%3</span></li>")
                         .arg(HtmlPage::escape(status.author), HtmlPage::escape(plainText(status)),
                              HtmlPage::escape(createdAt(status.created)));
        }
        return items.isEmpty() ? QStringLiteral("<p>Nothing yet.</p>") : QStringLiteral("<ul>%1</ul>").arg(items);
    };
    const QString &path = call.path;
    // Search here matches the shown text, retweets included in their RT form, with no term
    // splitting; an empty q finds nothing.
    if (path == QLatin1String("/search")) {
        const QString q = call.query(QStringLiteral("q"));
        QList<SandboxWorld::Status> found;
        for (const SandboxWorld::Status &status : m_world.statuses()) {
            if (!q.isEmpty() && plainText(status).contains(q, Qt::CaseInsensitive))
                found.append(status);
        }
        return Answer::html(HtmlPage::page(QStringLiteral("Search"),
                                           QStringLiteral("<h1>Results for %1</h1>%2").arg(HtmlPage::escape(q), list(found))));
    }
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // /convo/a/b shows statuses by a that mention b and by b that mention a; authors are compared
    // case-sensitively.
    if (parts.value(0) == QLatin1String("convo") && parts.size() == 3) {
        QList<SandboxWorld::Status> exchange;
        for (const SandboxWorld::Status &status : m_world.statuses()) {
            if ((status.author == parts.at(1) && mentions(status, parts.at(2)))
                || (status.author == parts.at(2) && mentions(status, parts.at(1))))
                exchange.append(status);
        }
        return Answer::html(HtmlPage::page(QStringLiteral("Conversation"),
                                           QStringLiteral("<h1>@%1 and @%2</h1>%3")
                                               .arg(HtmlPage::escape(parts.at(1)), HtmlPage::escape(parts.at(2)), list(exchange))));
    }
    // Any other non-empty path names a user by its first segment, and unknown names get 404; the
    // root lists every status.
    if (parts.size() >= 1) {
        if (const SandboxWorld::MicroUser *user = m_world.microUser(parts.at(0))) {
            return Answer::html(HtmlPage::page(
                user->name, QStringLiteral("<h1><img src=\"%1\" width=\"48\"> %2 (@%3)</h1><p>%4</p>%5")
                                .arg(call.siteUrl(SandboxSites::Pictures) + QStringLiteral("/%1_bigger.png").arg(user->screenName),
                                     HtmlPage::escape(user->name), HtmlPage::escape(user->screenName),
                                     HtmlPage::escape(user->description), list(authoredBy(user->screenName)))));
        }
        return Answer::notFound(call);
    }
    return Answer::html(HtmlPage::page(QStringLiteral("Microblog"),
                                       QStringLiteral("<h1>What everyone is saying</h1>%1").arg(list(m_world.statuses()))));
}
