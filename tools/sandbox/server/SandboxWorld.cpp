/*
 * Builds the sandbox's in-memory state of both services from the sample JSON and keeps it while
 * the server's requests read and change it. load() fixes the start time first, then fills users,
 * statuses, albums, posts, links and the rest, because every age is measured from that start and
 * ids come from counters that the loaders advance in order. Reads hide entries whose time lies
 * after now(), so sample items dated ahead of the start appear once the clock reaches them. The
 * mutating methods append what they did to a change log, and changes() returns that log together
 * with the current favourites, likes and unread notifications.
 */
#include "SandboxWorld.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>

namespace {

// The service's own epoch for ids that grow with time.
constexpr qint64 kIdEpochMs = 1288834974657;
// An id holds milliseconds since the epoch above its 22 low bits, and a running sequence number in
// those low bits.
constexpr int kIdSequenceBits = 22;
// 2^22 - 1: the sequence wraps to 0 after 4194303.
constexpr qint64 kIdSequenceMask = (qint64(1) << kIdSequenceBits) - 1;
// Each loader numbers its own entries from one of these starting ids, in the order the sample
// lists them.
constexpr qint64 kFirstMicroUserId = 14001;
constexpr qint64 kFirstSocialNumber = 5000001;
constexpr qint64 kFirstAlbumNumber = 7001;
// Album and photo Graph ids are these bases plus the album's or photo's running number, written as
// decimal strings.
constexpr qint64 kAlbumGraphBase = 10150000000000000;
constexpr qint64 kPhotoGraphBase = 10150000000800000;
constexpr qint64 kFirstEventId = 330001;
constexpr qint64 kFirstThreadId = 990001;
constexpr qint64 kFirstNoteId = 440001;
constexpr qint64 kFirstListId = 4001;
constexpr qint64 kFirstSearchId = 880001;

// A missing key or a non-string value gives an empty string.
QString text(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toString();
}

QString randomHex(int bytes)
{
    // Each random byte becomes two hex digits, so randomHex(8) gives 16 characters.
    QByteArray data(bytes, Qt::Uninitialized);
    for (char &c : data)
        c = char(QRandomGenerator::global()->bounded(256));
    return QString::fromLatin1(data.toHex());
}

// The entries whose time has come, newest first by the order given.
template<typename Entry, typename Newer>
QList<Entry> arrived(const QList<Entry> &entries, const QDateTime &now, Newer newer)
{
    QList<Entry> visible;
    for (const Entry &entry : entries) {
        // An entry dated exactly now counts as arrived.
        if (entry.created <= now)
            visible.append(entry);
    }
    // The sort is stable, so entries that compare equal keep their stored order.
    std::stable_sort(visible.begin(), visible.end(), newer);
    return visible;
}

QJsonArray idArray(const QList<qint64> &ids)
{
    QJsonArray array;
    for (qint64 id : ids)
        array.append(id);
    return array;
}

} // namespace

// Writes to error without checking it, so callers must pass a valid pointer. On failure the
// world's state is left as it was, because every check runs before the first assignment.
bool SandboxWorld::load(const QByteArray &json, const Addresses &addresses, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    // An empty or broken document, or a top-level array, stops here with Qt's parse message and
    // byte offset.
    if (!document.isObject()) {
        *error = QStringLiteral("the sample data is not a JSON object: %1 at byte %2")
                     .arg(parseError.errorString())
                     .arg(parseError.offset);
        return false;
    }
    const QJsonObject root = document.object();
    // All four parts must be JSON objects, even when they are empty, or loading stops before
    // anything is stored.
    for (const char *part : {"application", "microblog", "social", "links"}) {
        if (!root.value(QLatin1String(part)).isObject()) {
            *error = QStringLiteral("the sample data has no \"%1\" part").arg(QLatin1String(part));
            return false;
        }
    }
    m_addresses = addresses;
    // This is set before any loader runs, because ago() measures every "age" from this moment.
    m_start = QDateTime::currentDateTimeUtc();
    loadApp(root.value(QLatin1String("application")).toObject());
    loadMicroblog(root.value(QLatin1String("microblog")).toObject());
    loadSocial(root.value(QLatin1String("social")).toObject());
    loadLinks(root.value(QLatin1String("links")).toObject());
    return true;
}

QDateTime SandboxWorld::now() const
{
    // m_clockOffset shifts the sandbox clock by that many seconds, so entries dated after the
    // start arrive once the shifted clock passes them.
    return QDateTime::currentDateTimeUtc().addSecs(m_clockOffset);
}

QDateTime SandboxWorld::ago(const QString &age) const
{
    // An age is an optional minus, a whole number and one unit: "2h" lies two hours before the
    // start and "-1d" one day after it.
    static const QRegularExpression form(QStringLiteral("^(-?)(\\d+)([smhd])$"));
    const QRegularExpressionMatch match = form.match(age.trimmed());
    // Anything else, an empty age or a bare number such as "10" included, stands for the start
    // itself.
    if (!match.hasMatch())
        return m_start;
    static const QHash<QString, qint64> unit = {{QStringLiteral("s"), 1},
                                                {QStringLiteral("m"), 60},
                                                {QStringLiteral("h"), 3600},
                                                {QStringLiteral("d"), 86400}};
    // Count times unit: "3h" gives 3 * 3600 = 10800 seconds.
    qint64 seconds = match.captured(2).toLongLong() * unit.value(match.captured(3));
    // Without a minus the offset counts back, so "90s" gives the start minus 90 seconds.
    if (match.captured(1).isEmpty())
        seconds = -seconds;
    return m_start.addSecs(seconds);
}

QString SandboxWorld::expand(QString text) const
{
    // "{https:name}" is the site's address written with "https://", as the
    // services write most links; the program follows it to the same site.
    static const QRegularExpression placeholder(QStringLiteral("\\{(https:)?([a-z0-9]+)\\}"));
    QRegularExpressionMatch match;
    qsizetype from = 0;
    // Each search resumes at from, so text that has already been replaced is not scanned again.
    while ((match = placeholder.match(text, from)).hasMatch()) {
        // With no address function set, or with a name it does not know, the address is empty.
        QString address = m_addresses ? m_addresses(match.captured(2)) : QString();
        if (match.hasCaptured(1) && address.startsWith(QLatin1String("http://")))
            address.insert(4, QLatin1Char('s'));
        if (address.isEmpty()) {
            // Unknown placeholders stay as written, and the search moves past them so that it
            // cannot match them again.
            from = match.capturedEnd();
            continue;
        }
        text.replace(match.capturedStart(), match.capturedLength(), address);
        // The search continues behind the inserted address, not inside it.
        from = match.capturedStart() + address.size();
    }
    return text;
}

qint64 SandboxWorld::timeId(const QDateTime &time)
{
    // Times before the id epoch are clamped to 0 milliseconds.
    const qint64 ms = qMax<qint64>(0, time.toMSecsSinceEpoch() - kIdEpochMs);
    m_timeIdSequence = (m_timeIdSequence + 1) & kIdSequenceMask;
    // A time 1000 ms after the epoch with sequence 1 gives (1000 << 22) | 1 = 4194304001. Ids from
    // different milliseconds always order by time, and within one millisecond the sequence tells
    // them apart.
    return (ms << kIdSequenceBits) | m_timeIdSequence;
}

void SandboxWorld::loadApp(const QJsonObject &app)
{
    // Absent keys leave the matching field empty.
    m_app.consumerKey = text(app, "consumer_key");
    m_app.consumerSecret = text(app, "consumer_secret");
    m_app.socialAppId = text(app, "social_app_id");
    m_app.shortenerLogin = text(app, "shortener_login");
    m_app.shortenerApiKey = text(app, "shortener_api_key");
    m_app.image1ApiKey = text(app, "image1_api_key");
    m_app.image2ApiKey = text(app, "image2_api_key");
    m_app.defaultBookmarkName = text(app, "default_bookmark_name");
    m_app.image1Name = text(app, "image1_name");
    m_app.image2Name = text(app, "image2_name");
    m_app.image3Name = text(app, "image3_name");
    m_app.shortener1Name = text(app, "shortener1_name");
    m_app.shortener2Name = text(app, "shortener2_name");
}

void SandboxWorld::loadMicroblog(const QJsonObject &data)
{
    // Users get ids 14001, 14002 and so on in the order the sample lists them.
    qint64 userId = kFirstMicroUserId;
    for (const QJsonValue &value : data.value(QLatin1String("users")).toArray()) {
        const QJsonObject object = value.toObject();
        MicroUser user;
        user.id = userId++;
        user.screenName = text(object, "screen_name");
        user.name = text(object, "name");
        user.description = text(object, "description");
        user.location = text(object, "location");
        user.url = expand(text(object, "url"));
        user.color = text(object, "color");
        for (const QJsonValue &follow : object.value(QLatin1String("follows")).toArray())
            user.follows.append(follow.toString());
        // Account ages spread from 400 to 496 days before the start. For id 14001, 14001 % 97 is
        // 33, so that user is 433 days old.
        user.created = m_start.addDays(-400 - user.id % 97);
        user.stored = object.value(QLatin1String("stored")).toBool();
        user.offered = object.value(QLatin1String("offered_at_sign_in")).toBool();
        user.isProtected = object.value(QLatin1String("protected")).toBool();
        user.token = text(object, "token");
        user.tokenSecret = text(object, "token_secret");
        // Only users with a token start out signed in. Their token is registered as an access
        // token, together with its secret and screen name.
        if (!user.token.isEmpty())
            m_accessTokens.insert(user.token, {user.tokenSecret, user.screenName});
        m_microUsers.append(user);
    }

    // Oldest first, so that replies and reposts find what they point at.
    QList<QJsonObject> statuses;
    for (const QJsonValue &value : data.value(QLatin1String("statuses")).toArray())
        statuses.append(value.toObject());
    // Equal ages keep the sample's order because the sort is stable, and since ids come from
    // creation times they also grow through this pass.
    std::stable_sort(statuses.begin(), statuses.end(), [this](const QJsonObject &a, const QJsonObject &b) {
        return ago(text(a, "age")) < ago(text(b, "age"));
    });
    // Maps each sample key to the id given to its status.
    QHash<QString, qint64> byKey;
    for (const QJsonObject &object : statuses) {
        Status status;
        status.created = ago(text(object, "age"));
        status.id = timeId(status.created);
        status.author = text(object, "by");
        status.text = expand(text(object, "text"));
        status.source = text(object, "source");
        // A key that is empty or not seen yet gives 0, which means no reply and no repost.
        status.replyTo = byKey.value(text(object, "in_reply_to"));
        status.retweetOf = byKey.value(text(object, "retweet_of"));
        // If a later status reuses a key, its id replaces the earlier one here.
        byKey.insert(text(object, "key"), status.id);
        m_statuses.append(status);
    }

    for (const QJsonValue &value : data.value(QLatin1String("direct_messages")).toArray()) {
        const QJsonObject object = value.toObject();
        DirectMessage message;
        message.created = ago(text(object, "age"));
        // Messages keep the sample's order, but timeId() still gives each one a distinct id.
        message.id = timeId(message.created);
        message.from = text(object, "from");
        message.to = text(object, "to");
        message.text = expand(text(object, "text"));
        m_directMessages.append(message);
    }

    const QJsonObject favourites = data.value(QLatin1String("favorites")).toObject();
    // Keyed by screen name. A key that names no earlier status adds id 0 to that user's list.
    for (auto it = favourites.constBegin(); it != favourites.constEnd(); ++it) {
        for (const QJsonValue &key : it.value().toArray())
            m_favourites[it.key()].append(byKey.value(key.toString()));
    }

    qint64 listId = kFirstListId;
    for (const QJsonValue &value : data.value(QLatin1String("lists")).toArray()) {
        const QJsonObject object = value.toObject();
        MicroList list;
        // The counter advances for every list, including those whose id the sample gives, so a
        // third list without an id still gets 4003.
        list.id = object.value(QLatin1String("id")).toInteger(listId++);
        list.owner = text(object, "owner");
        list.slug = text(object, "slug");
        list.name = text(object, "name");
        list.description = text(object, "description");
        for (const QJsonValue &member : object.value(QLatin1String("members")).toArray())
            list.members.append(member.toString());
        for (const QJsonValue &subscriber : object.value(QLatin1String("subscribers")).toArray())
            list.subscribers.append(subscriber.toString());
        m_lists.append(list);
    }

    qint64 searchId = kFirstSearchId;
    const QJsonObject searches = data.value(QLatin1String("saved_searches")).toObject();
    // Saved searches are keyed by owner. Their ids count up from 880001 across all owners, and
    // each is dated 30 days before the start.
    for (auto it = searches.constBegin(); it != searches.constEnd(); ++it) {
        for (const QJsonValue &query : it.value().toArray())
            m_savedSearches.append({searchId++, it.key(), query.toString(), m_start.addDays(-30)});
    }

    for (const QJsonValue &trend : data.value(QLatin1String("trends")).toArray())
        m_trends.append(trend.toString());
}

QString SandboxWorld::socialBirthday(const QString &value) const
{
    // "today, 1991" and "this month, 1984" keep the panel's birthday lists
    // filled whatever the day the sandbox runs.
    const QDate today = m_start.toLocalTime().date();
    const QStringList parts = value.split(QLatin1Char(','));
    const QString when = parts.value(0).trimmed();
    const QString year = parts.value(1).trimmed();
    QDate day;
    // Example: with the sandbox started on 15 March, "today, 1991" becomes "03/15/1991".
    if (when == QLatin1String("today"))
        day = today;
    else if (when == QLatin1String("this month"))
        day = QDate(today.year(), today.month(), today.day() == 1 ? 2 : 1);
    else
        return value;
    QString birthday = day.toString(QStringLiteral("MM/dd"));
    // Without a year, only "MM/dd" is returned.
    if (!year.isEmpty())
        birthday += QLatin1Char('/') + year;
    return birthday;
}

void SandboxWorld::loadSocial(const QJsonObject &data)
{
    for (const QJsonValue &value : data.value(QLatin1String("users")).toArray()) {
        const QJsonObject object = value.toObject();
        SocialUser user;
        // Social ids are taken from the sample as given, and a missing id becomes 0; no counter
        // numbers these users.
        user.id = object.value(QLatin1String("id")).toInteger();
        user.name = text(object, "name");
        user.color = text(object, "color");
        user.birthday = socialBirthday(text(object, "birthday"));
        for (const QJsonValue &id : object.value(QLatin1String("friends")).toArray())
            user.friends.append(id.toInteger());
        for (const QJsonValue &id : object.value(QLatin1String("likes_pages")).toArray())
            user.likedPages.append(id.toInteger());
        user.page = object.value(QLatin1String("page")).toBool();
        user.label = text(object, "label");
        user.stored = object.value(QLatin1String("stored")).toBool();
        user.offered = object.value(QLatin1String("offered_at_sign_in")).toBool();
        user.token = text(object, "token");
        // Tokens are stored exactly as written. socialUserOfToken() looks them up in that form,
        // with "|" written as "%7C".
        if (!user.token.isEmpty())
            m_socialTokens.insert(user.token, user.id);
        m_socialUsers.append(user);
    }
    for (const QJsonValue &value : data.value(QLatin1String("applications")).toArray()) {
        const QJsonObject object = value.toObject();
        m_socialApps.append({object.value(QLatin1String("id")).toInteger(), text(object, "name"), text(object, "color")});
    }

    // Albums load before posts, so photo comments take the first values of m_socialCounter, and
    // post ids and post comments continue from there.
    loadAlbums(data.value(QLatin1String("albums")).toArray());
    loadSocialPosts(data.value(QLatin1String("posts")).toArray());

    qint64 notification = 1;
    for (const QJsonValue &value : data.value(QLatin1String("notifications")).toArray()) {
        const QJsonObject object = value.toObject();
        Notification entry;
        // Notification ids run notif_1, notif_2 and so on in sample order.
        entry.id = QStringLiteral("notif_%1").arg(notification++);
        entry.recipient = object.value(QLatin1String("for")).toInteger();
        entry.sender = object.value(QLatin1String("from")).toInteger();
        entry.app = object.value(QLatin1String("app")).toInteger();
        entry.title = expand(text(object, "title"));
        entry.body = expand(text(object, "body"));
        entry.href = expand(text(object, "href"));
        entry.created = ago(text(object, "age"));
        entry.unread = object.value(QLatin1String("unread")).toBool();
        m_notifications.append(entry);
    }

    // Event ids count from 330001, thread ids from 990001 and note ids from 440001, each in sample
    // order.
    qint64 eventId = kFirstEventId;
    for (const QJsonValue &value : data.value(QLatin1String("events")).toArray()) {
        const QJsonObject object = value.toObject();
        Event event;
        event.id = eventId++;
        event.invitee = object.value(QLatin1String("for")).toInteger();
        event.name = text(object, "name");
        event.host = text(object, "host");
        event.location = text(object, "location");
        event.description = text(object, "description");
        // "starts_in" counts forward: an event in a day starts a day after the start.
        QString startsIn = text(object, "starts_in");
        // Flipping the sign turns the value into an age: "1d" becomes "-1d", one day after the
        // start, and "-2h" becomes "2h", two hours before it. An empty value becomes "-", which
        // ago() reads as the start.
        startsIn = startsIn.startsWith(QLatin1Char('-')) ? startsIn.mid(1) : QLatin1Char('-') + startsIn;
        event.start = ago(startsIn);
        // Events without "hours" last one hour.
        event.end = event.start.addSecs(3600 * object.value(QLatin1String("hours")).toInt(1));
        event.picture = object.value(QLatin1String("picture")).toBool();
        m_events.append(event);
    }

    qint64 threadId = kFirstThreadId;
    for (const QJsonValue &value : data.value(QLatin1String("threads")).toArray()) {
        const QJsonObject object = value.toObject();
        Thread thread;
        thread.id = threadId++;
        for (const QJsonValue &id : object.value(QLatin1String("with")).toArray())
            thread.participants.append(id.toInteger());
        thread.subject = text(object, "subject");
        thread.snippet = text(object, "snippet");
        thread.snippetAuthor = object.value(QLatin1String("snippet_author")).toInteger();
        // A thread's age gives the time it was last updated.
        thread.updated = ago(text(object, "age"));
        thread.unread = object.value(QLatin1String("unread")).toBool();
        m_threads.append(thread);
    }

    for (const QJsonValue &value : data.value(QLatin1String("friend_requests")).toArray()) {
        const QJsonObject object = value.toObject();
        m_friendRequests.append({object.value(QLatin1String("from")).toInteger(),
                                 object.value(QLatin1String("to")).toInteger(), ago(text(object, "age"))});
    }

    qint64 noteId = kFirstNoteId;
    for (const QJsonValue &value : data.value(QLatin1String("notes")).toArray()) {
        const QJsonObject object = value.toObject();
        m_notes.append({noteId++, object.value(QLatin1String("by")).toInteger(), text(object, "title"),
                        text(object, "content"), ago(text(object, "age"))});
    }
}

// Each comment takes the next value of the shared m_socialCounter as its id, so comment ids do not
// repeat across photos and posts.
QList<SandboxWorld::Comment> SandboxWorld::loadComments(const QJsonArray &comments)
{
    QList<Comment> list;
    for (const QJsonValue &value : comments) {
        const QJsonObject object = value.toObject();
        list.append({m_socialCounter++, object.value(QLatin1String("from")).toInteger(), expand(text(object, "text")),
                     ago(text(object, "age"))});
    }
    return list;
}

void SandboxWorld::loadAlbums(const QJsonArray &albums)
{
    // Album numbers start at 7001. Photo numbers start at 1 and run across all albums, not per
    // album.
    qint64 number = kFirstAlbumNumber;
    qint64 photoNumber = 1;
    for (const QJsonValue &value : albums) {
        const QJsonObject object = value.toObject();
        Album album;
        album.number = number++;
        album.key = text(object, "key");
        album.owner = object.value(QLatin1String("owner")).toInteger();
        // For owner 42, the first album gets aid "42_7001" and id "10150000000007001".
        album.id = QString::number(kAlbumGraphBase + album.number);
        album.aid = QStringLiteral("%1_%2").arg(album.owner).arg(album.number);
        album.name = text(object, "name");
        album.description = text(object, "description");
        album.location = text(object, "location");
        album.type = text(object, "type");
        album.created = ago(text(object, "age"));
        for (const QJsonValue &photoValue : object.value(QLatin1String("photos")).toArray()) {
            const QJsonObject photoObject = photoValue.toObject();
            Photo photo;
            photo.id = QString::number(kPhotoGraphBase + photoNumber);
            // The very first photo gets id "10150000000800001" and, with owner 42, pid "42_80001".
            photo.pid = QStringLiteral("%1_%2").arg(album.owner).arg(80000 + photoNumber);
            ++photoNumber;
            photo.key = text(photoObject, "key");
            photo.caption = text(photoObject, "caption");
            photo.color = text(photoObject, "color");
            // Photos have no age of their own and share their album's time.
            photo.created = album.created;
            photo.comments = loadComments(photoObject.value(QLatin1String("comments")).toArray());
            album.photos.append(photo);
        }
        m_albums.append(album);
    }
}

void SandboxWorld::loadSocialPosts(const QJsonArray &posts)
{
    for (const QJsonValue &value : posts) {
        const QJsonObject object = value.toObject();
        Post post;
        post.actor = object.value(QLatin1String("actor")).toInteger();
        // A post id is the actor, "_" and the next shared counter value plus 5000001.
        post.id = QStringLiteral("%1_%2").arg(post.actor).arg(m_socialCounter++ + kFirstSocialNumber);
        post.target = object.value(QLatin1String("target")).toInteger();
        post.message = expand(text(object, "message"));
        post.created = ago(text(object, "age"));
        post.app = object.value(QLatin1String("app")).toInteger();
        post.filterKey = text(object, "filter");
        // A post without a filter goes to its application's own filter, "app_" followed by the app
        // number.
        if (post.filterKey.isEmpty())
            post.filterKey = QStringLiteral("app_%1").arg(post.app);
        QJsonObject attachment = object.value(QLatin1String("attachment")).toObject();
        // Only top-level string values are expanded; nested objects and arrays are kept as given.
        for (auto it = attachment.begin(); it != attachment.end(); ++it) {
            if (it.value().isString())
                it.value() = expand(it.value().toString());
        }
        post.attachment = attachment;
        for (const QJsonValue &id : object.value(QLatin1String("likes")).toArray())
            post.likes.append(id.toInteger());
        post.comments = loadComments(object.value(QLatin1String("comments")).toArray());
        m_posts.append(post);
    }
}

void SandboxWorld::loadLinks(const QJsonObject &data)
{
    for (const QJsonValue &value : data.value(QLatin1String("short")).toArray()) {
        const QJsonObject object = value.toObject();
        // Only the target is expanded; the site and code are kept exactly as written, since
        // shortLink() compares them exactly.
        m_shortLinks.append({text(object, "site"), text(object, "code"), expand(text(object, "to"))});
    }
    for (const QJsonValue &value : data.value(QLatin1String("pictures")).toArray()) {
        const QJsonObject object = value.toObject();
        HostedPicture picture;
        picture.host = object.value(QLatin1String("host")).toInt();
        picture.id = text(object, "id");
        picture.caption = text(object, "caption");
        picture.color = text(object, "color");
        // Pictures without a size are taken to be 800 by 600.
        picture.width = object.value(QLatin1String("width")).toInt(800);
        picture.height = object.value(QLatin1String("height")).toInt(600);
        picture.redirectLoop = object.value(QLatin1String("redirect_loop")).toBool();
        m_pictures.append(picture);
    }
    for (const QJsonValue &value : data.value(QLatin1String("videos")).toArray()) {
        const QJsonObject object = value.toObject();
        m_videos.append({text(object, "id"), text(object, "title")});
    }
}

// ---------------------------------------------------------------- microblogging

const SandboxWorld::MicroUser *SandboxWorld::microUser(const QString &screenName) const
{
    // Screen names match regardless of case, and the first match wins.
    for (const MicroUser &user : m_microUsers) {
        if (user.screenName.compare(screenName, Qt::CaseInsensitive) == 0)
            return &user;
    }
    return nullptr;
}

std::optional<SandboxWorld::Token> SandboxWorld::accessToken(const QString &token) const
{
    const auto it = m_accessTokens.constFind(token);
    if (it == m_accessTokens.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<QString> SandboxWorld::requestTokenSecret(const QString &token) const
{
    // Only request tokens not yet traded are found, since tradeRequestToken() erases them.
    const auto it = m_requestTokens.constFind(token);
    if (it == m_requestTokens.constEnd())
        return std::nullopt;
    return it->secret;
}

QList<SandboxWorld::Status> SandboxWorld::statuses() const
{
    // Only statuses already created are returned, newest first by id, which follows creation time.
    return arrived(m_statuses, now(), [](const Status &a, const Status &b) { return a.id > b.id; });
}

const SandboxWorld::Status *SandboxWorld::status(qint64 id) const
{
    for (const Status &status : m_statuses) {
        if (status.id == id)
            return status.created <= now() ? &status : nullptr;
    }
    return nullptr;
}

QList<SandboxWorld::DirectMessage> SandboxWorld::directMessagesTo(const QString &user) const
{
    QList<DirectMessage> messages;
    for (const DirectMessage &message : m_directMessages) {
        // The recipient matches regardless of case, and messages dated after now() are left out.
        if (message.to.compare(user, Qt::CaseInsensitive) == 0 && message.created <= now())
            messages.append(message);
    }
    std::sort(messages.begin(), messages.end(), [](const DirectMessage &a, const DirectMessage &b) { return a.id > b.id; });
    return messages;
}

bool SandboxWorld::isFavourite(const QString &user, qint64 statusId) const
{
    // The user name must match exactly, case included, because m_favourites is keyed by the name
    // as given.
    return m_favourites.value(user).contains(statusId);
}

QList<qint64> SandboxWorld::favourites(const QString &user) const
{
    // The list is returned in stored order, which setFavourite() keeps newest first.
    return m_favourites.value(user);
}

bool SandboxWorld::follows(const QString &user, const QString &other) const
{
    // The follower's name and the followed name both compare without case, and an unknown follower
    // follows no one.
    const MicroUser *follower = microUser(user);
    return follower && follower->follows.contains(other, Qt::CaseInsensitive);
}

QList<SandboxWorld::SavedSearch> SandboxWorld::savedSearches(const QString &user) const
{
    QList<SavedSearch> searches;
    for (const SavedSearch &search : m_savedSearches) {
        // The owner must match exactly, case included.
        if (search.owner == user)
            searches.append(search);
    }
    return searches;
}

SandboxWorld::Status SandboxWorld::postStatus(const QString &author, const QString &text, const QString &source,
                                              qint64 replyTo)
{
    Status status;
    status.created = now();
    status.id = timeId(status.created);
    status.author = author;
    status.text = text;
    status.source = source;
    // A reply to a status that is unknown or not yet arrived is stored as no reply, and the change
    // log records null for it.
    status.replyTo = this->status(replyTo) ? replyTo : 0;
    m_statuses.append(status);
    noteChange(QStringLiteral("status"), {{QStringLiteral("id"), QString::number(status.id)},
                                          {QStringLiteral("by"), author},
                                          {QStringLiteral("text"), text},
                                          {QStringLiteral("in_reply_to_status_id"),
                                           status.replyTo ? QJsonValue(QString::number(status.replyTo)) : QJsonValue()}});
    return status;
}

SandboxWorld::DirectMessage SandboxWorld::sendDirectMessage(const QString &from, const QString &to, const QString &text)
{
    DirectMessage message;
    message.created = now();
    message.id = timeId(message.created);
    message.from = from;
    // Known recipients are stored under the loaded spelling of their screen name, so
    // directMessagesTo() and the change log agree on it.
    message.to = microUser(to) ? microUser(to)->screenName : to;
    message.text = text;
    m_directMessages.append(message);
    noteChange(QStringLiteral("direct_message"),
               {{QStringLiteral("from"), from}, {QStringLiteral("to"), message.to}, {QStringLiteral("text"), text}});
    return message;
}

SandboxWorld::Status SandboxWorld::retweet(const QString &user, qint64 statusId)
{
    Status status;
    status.created = now();
    status.id = timeId(status.created);
    status.author = user;
    status.retweetOf = statusId;
    m_statuses.append(status);
    noteChange(QStringLiteral("retweet"), {{QStringLiteral("by"), user}, {QStringLiteral("of"), QString::number(statusId)}});
    return status;
}

void SandboxWorld::setFavourite(const QString &user, qint64 statusId, bool favourite)
{
    // operator[] creates an empty list for a user not seen before, and changes() then reports that
    // list even after an unfavourite.
    QList<qint64> &list = m_favourites[user];
    // Removing first keeps each id only once. A new favourite goes to the front, so the list stays
    // newest first.
    list.removeAll(statusId);
    if (favourite)
        list.prepend(statusId);
    noteChange(favourite ? QStringLiteral("favourite") : QStringLiteral("unfavourite"),
               {{QStringLiteral("by"), user}, {QStringLiteral("status"), QString::number(statusId)}});
}

void SandboxWorld::setFollowing(const QString &user, const QString &other, bool following)
{
    for (MicroUser &follower : m_microUsers) {
        // Only a user whose screen name matches exactly, case included, is changed. An unknown
        // user changes nothing, but the change is still logged.
        if (follower.screenName != user)
            continue;
        // Removing before appending keeps the followed name only once and moves it to the end.
        follower.follows.removeAll(other);
        if (following)
            follower.follows.append(other);
    }
    noteChange(following ? QStringLiteral("follow") : QStringLiteral("unfollow"),
               {{QStringLiteral("by"), user}, {QStringLiteral("user"), other}});
}

SandboxWorld::SavedSearch SandboxWorld::saveSearch(const QString &user, const QString &query)
{
    // Saving the same query twice returns the first search and logs nothing.
    for (const SavedSearch &search : std::as_const(m_savedSearches)) {
        if (search.owner == user && search.query == query)
            return search;
    }
    // New ids grow with the list from 1000 above the first sample id: with three searches stored,
    // the next id is 880001 + 3 + 1000 = 881004.
    SavedSearch search{kFirstSearchId + m_savedSearches.size() + 1000, user, query, now()};
    m_savedSearches.append(search);
    noteChange(QStringLiteral("saved_search"), {{QStringLiteral("by"), user}, {QStringLiteral("query"), query}});
    return search;
}

QPair<QString, QString> SandboxWorld::issueRequestToken()
{
    // Request tokens are "rq-", the next counter value, "-" and 16 hex digits, and the secret has
    // 24 hex digits. The token's user stays empty until it is authorized.
    const QString token = QStringLiteral("rq-%1-%2").arg(++m_tokenCounter).arg(randomHex(8));
    const QString secret = randomHex(12);
    m_requestTokens.insert(token, {secret, QString()});
    return {token, secret};
}

bool SandboxWorld::authorizeRequestToken(const QString &token, const QString &user)
{
    auto it = m_requestTokens.find(token);
    // Fails for an unknown token or user, and the token then stays unauthorized.
    if (it == m_requestTokens.end() || !microUser(user))
        return false;
    // Stores the loaded spelling of the screen name, so the access token carries it as loaded.
    it->user = microUser(user)->screenName;
    return true;
}

std::optional<QPair<QString, QString>> SandboxWorld::tradeRequestToken(const QString &token, QString *user)
{
    const auto it = m_requestTokens.constFind(token);
    // Tokens not yet authorized cannot be traded. user must point to a valid string.
    if (it == m_requestTokens.constEnd() || it->user.isEmpty())
        return std::nullopt;
    *user = it->user;
    // The request token is erased before the access token is made, so each request token can be
    // traded only once.
    m_requestTokens.erase(it);
    // Access tokens are the screen name, "-access-" and 16 hex digits, with a 32-digit secret.
    const QString access = QStringLiteral("%1-access-%2").arg(*user, randomHex(8));
    const QString secret = randomHex(16);
    m_accessTokens.insert(access, {secret, *user});
    noteChange(QStringLiteral("sign_in"), {{QStringLiteral("service"), QStringLiteral("microblog")},
                                           {QStringLiteral("user"), *user}});
    return QPair<QString, QString>(access, secret);
}

// ---------------------------------------------------------------- social network

const SandboxWorld::SocialUser *SandboxWorld::socialUser(qint64 id) const
{
    for (const SocialUser &user : m_socialUsers) {
        if (user.id == id)
            return &user;
    }
    return nullptr;
}

std::optional<qint64> SandboxWorld::socialUserOfToken(const QString &token) const
{
    QString stored = token;
    // The stored form writes the separator as "%7C", so a token that arrives decoded, with "|",
    // still matches.
    stored.replace(QLatin1Char('|'), QLatin1String("%7C"));
    const auto it = m_socialTokens.constFind(stored);
    if (it == m_socialTokens.constEnd())
        return std::nullopt;
    return *it;
}

void SandboxWorld::revokeAccessTokens()
{
    // Sample tokens are cleared too, so every account must sign in again; pending request tokens
    // remain.
    m_accessTokens.clear();
    m_socialTokens.clear();
    noteChange(QStringLiteral("revoke"), {});
}

QString SandboxWorld::issueSocialToken(qint64 user)
{
    // The user's id stands between the first "-" and the "%7C" after it,
    // where the program reads it.
    const QString token = QStringLiteral("sbx-%1%7C%2").arg(user).arg(randomHex(8));
    m_socialTokens.insert(token, user);
    noteChange(QStringLiteral("sign_in"), {{QStringLiteral("service"), QStringLiteral("social")},
                                           {QStringLiteral("user"), QString::number(user)}});
    return token;
}

QList<SandboxWorld::Post> SandboxWorld::posts() const
{
    // Newest first by creation time; posts created at the same moment keep the order they were
    // stored in.
    return arrived(m_posts, now(), [](const Post &a, const Post &b) { return a.created > b.created; });
}

const SandboxWorld::Post *SandboxWorld::post(const QString &id) const
{
    for (const Post &post : m_posts) {
        if (post.id == id)
            return post.created <= now() ? &post : nullptr;
    }
    return nullptr;
}

SandboxWorld::Post *SandboxWorld::findPost(const QString &id)
{
    // Unlike post(), this also finds posts still dated after now(), and it returns them for
    // change.
    for (Post &post : m_posts) {
        if (post.id == id)
            return &post;
    }
    return nullptr;
}

const SandboxWorld::Album *SandboxWorld::album(const QString &idOrAid) const
{
    for (const Album &album : m_albums) {
        // Matches the Graph id, the aid or the sample's own key, whichever comes first in album
        // order.
        if (album.id == idOrAid || album.aid == idOrAid || album.key == idOrAid)
            return &album;
    }
    return nullptr;
}

const SandboxWorld::Photo *SandboxWorld::photo(const QString &idOrPid, const Album **inAlbum) const
{
    for (const Album &album : m_albums) {
        for (const Photo &photo : album.photos) {
            // Sets inAlbum only on a match, so on nullptr it keeps whatever the caller put there.
            if (photo.id == idOrPid || photo.pid == idOrPid || photo.key == idOrPid) {
                if (inAlbum)
                    *inAlbum = &album;
                return &photo;
            }
        }
    }
    return nullptr;
}

SandboxWorld::Photo *SandboxWorld::findPhoto(const QString &id)
{
    for (Album &album : m_albums) {
        for (Photo &photo : album.photos) {
            // Matches only the id or pid, not the sample key that photo() also accepts.
            if (photo.id == id || photo.pid == id)
                return &photo;
        }
    }
    return nullptr;
}

QList<SandboxWorld::Notification> SandboxWorld::notifications() const
{
    // All notifications, including those dated after now(), newest first; ties keep load order.
    QList<Notification> list = m_notifications;
    std::stable_sort(list.begin(), list.end(),
                     [](const Notification &a, const Notification &b) { return a.created > b.created; });
    return list;
}

SandboxWorld::Post SandboxWorld::writePost(qint64 actor, qint64 wall, const QString &message)
{
    Post post;
    post.actor = actor;
    post.id = QStringLiteral("%1_%2").arg(actor).arg(m_socialCounter++ + kFirstSocialNumber);
    // A post on the actor's own wall stores no target (0), but the change log still records the
    // wall as given.
    post.target = wall == actor ? 0 : wall;
    post.message = message;
    post.created = now();
    // Posts written here carry this fixed app number and the filter key built from it.
    post.app = 2915120374;
    post.filterKey = QStringLiteral("app_%1").arg(post.app);
    m_posts.append(post);
    noteChange(QStringLiteral("post"), {{QStringLiteral("id"), post.id},
                                        {QStringLiteral("actor"), QString::number(actor)},
                                        {QStringLiteral("wall"), QString::number(wall)},
                                        {QStringLiteral("message"), message}});
    return post;
}

std::optional<SandboxWorld::Comment> SandboxWorld::comment(const QString &postOrPhotoId, qint64 from,
                                                           const QString &text)
{
    QList<Comment> *comments = nullptr;
    // A post id is looked up first, then a photo id. An id that is neither gives nullopt and logs
    // nothing.
    if (Post *post = findPost(postOrPhotoId))
        comments = &post->comments;
    else if (Photo *photo = findPhoto(postOrPhotoId))
        comments = &photo->comments;
    if (!comments)
        return std::nullopt;
    // Takes its id from the shared m_socialCounter, as loaded comments and post ids do.
    const Comment comment{m_socialCounter++, from, text, now()};
    comments->append(comment);
    noteChange(QStringLiteral("comment"), {{QStringLiteral("on"), postOrPhotoId},
                                           {QStringLiteral("from"), QString::number(from)},
                                           {QStringLiteral("text"), text}});
    return comment;
}

bool SandboxWorld::setLike(const QString &postId, qint64 user, bool like)
{
    Post *post = findPost(postId);
    // An unknown post gives false and logs nothing.
    if (!post)
        return false;
    // Removing first keeps each user only once per post.
    post->likes.removeAll(user);
    if (like)
        post->likes.append(user);
    noteChange(like ? QStringLiteral("like") : QStringLiteral("unlike"),
               {{QStringLiteral("post"), postId}, {QStringLiteral("user"), QString::number(user)}});
    return true;
}

int SandboxWorld::markNotificationsRead(qint64 user, const QStringList &ids)
{
    int marked = 0;
    for (Notification &notification : m_notifications) {
        // Only the user's own listed notifications that are still unread are counted, so marking
        // the same ids twice returns 0 the second time.
        if (notification.recipient == user && ids.contains(notification.id) && notification.unread) {
            notification.unread = false;
            ++marked;
        }
    }
    // This is logged even when nothing was marked.
    noteChange(QStringLiteral("notifications_read"),
               {{QStringLiteral("user"), QString::number(user)}, {QStringLiteral("ids"), QJsonArray::fromStringList(ids)}});
    return marked;
}

// ---------------------------------------------------------------- links and pictures

const SandboxWorld::ShortLink *SandboxWorld::shortLink(const QString &site, const QString &code) const
{
    for (const ShortLink &link : m_shortLinks) {
        // Site and code must both match exactly, case included.
        if (link.site == site && link.code == code)
            return &link;
    }
    return nullptr;
}

SandboxWorld::ShortLink SandboxWorld::shorten(const QString &site, const QString &target)
{
    // The same target on the same site reuses its code and logs nothing.
    for (const ShortLink &link : std::as_const(m_shortLinks)) {
        if (link.site == site && link.target == target)
            return link;
    }
    // The code is "s" plus the counter plus 1295, written in base 36: with the counter at 1 this
    // is 1296, written "100", so the code is "s100".
    const ShortLink link{site, QStringLiteral("s%1").arg(QString::number(++m_linkCounter + 1295, 36)), target};
    m_shortLinks.append(link);
    noteChange(QStringLiteral("short_link"), {{QStringLiteral("site"), site},
                                              {QStringLiteral("code"), link.code},
                                              {QStringLiteral("target"), target}});
    return link;
}

const SandboxWorld::HostedPicture *SandboxWorld::hostedPicture(int host, const QString &id) const
{
    for (const HostedPicture &picture : m_pictures) {
        if (picture.host == host && picture.id == id)
            return &picture;
    }
    return nullptr;
}

SandboxWorld::HostedPicture SandboxWorld::upload(int host, const QByteArray &bytes, const QString &caption,
                                                 const QString &uploader)
{
    HostedPicture picture;
    picture.host = host;
    // With the counter at 1 this gives 46656, written "1000" in base 36, so the id is "up1000".
    // shorten() advances the same counter, so each skips the values the other took.
    picture.id = QStringLiteral("up%1").arg(QString::number(++m_linkCounter + 46655, 36));
    picture.caption = caption;
    picture.uploaded = bytes;
    picture.uploader = uploader;
    m_pictures.append(picture);
    // The log records only the byte count, not the picture bytes.
    noteChange(QStringLiteral("upload"), {{QStringLiteral("host"), host},
                                          {QStringLiteral("id"), picture.id},
                                          {QStringLiteral("caption"), caption},
                                          {QStringLiteral("by"), uploader},
                                          {QStringLiteral("bytes"), bytes.size()}});
    return picture;
}

const SandboxWorld::Video *SandboxWorld::video(const QString &id) const
{
    for (const Video &video : m_videos) {
        if (video.id == id)
            return &video;
    }
    return nullptr;
}

void SandboxWorld::noteChange(const QString &what, QJsonObject details)
{
    // Any "change" key already in details is overwritten.
    details.insert(QStringLiteral("change"), what);
    m_changes.append(details);
}

QJsonObject SandboxWorld::changes() const
{
    QJsonArray list;
    for (const QJsonObject &change : m_changes)
        list.append(change);
    QJsonObject favourites;
    // Favourite ids are written as strings, while likes below stay numbers.
    for (auto it = m_favourites.constBegin(); it != m_favourites.constEnd(); ++it) {
        QJsonArray ids;
        for (qint64 id : it.value())
            ids.append(QString::number(id));
        favourites.insert(it.key(), ids);
    }
    QJsonObject likes;
    // Every post appears here, including posts not yet arrived and posts without likes, which show
    // an empty array.
    for (const Post &post : m_posts)
        likes.insert(post.id, idArray(post.likes));
    QJsonObject unread;
    // Lists every notification by id with its unread flag, not only those still unread.
    for (const Notification &notification : m_notifications)
        unread.insert(notification.id, notification.unread);
    return {{QStringLiteral("changes"), list},
            {QStringLiteral("favorites"), favourites},
            {QStringLiteral("likes"), likes},
            {QStringLiteral("unread_notifications"), unread}};
}
