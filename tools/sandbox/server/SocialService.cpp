/*
 * Answers every call the sandbox routes to the social network's four sites: Graph calls,
 * "/method/" REST calls, the OAuth sign-in dialog on the Graph site, and plain web pages. answer()
 * picks the handler from the call's site, and most handlers first turn the access_token parameter
 * into a viewer id through SandboxWorld, rejecting the call when the world knows no such token.
 * The row builders turn the world's users, posts, albums, photos, comments, notifications and
 * threads into the JSON shapes the program reads. tables() exposes the same rows by name to the
 * Fql runner, built afresh on each lookup from the world's current state. Writes such as posting,
 * commenting, liking, marking read and issuing a token go back into the shared world, so a later
 * read sees them.
 */
#include "SocialService.h"

#include "HtmlPage.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QUrl>

namespace {

// Each of the two limits is both the default count and the ceiling that limitOf allows, for albums
// and photos in both the REST and the Graph answers.
constexpr int kAlbumLimit = 50;
constexpr int kPhotoLimit = 200;
// A stream row carries only this many of a post's latest comments, while its count still gives the
// full number.
constexpr int kCommentsShown = 2;
// Used both as the REST error code for a missing or unknown token and as the "code" in every Graph
// error body, whatever that body's HTTP status.
constexpr int kInvalidToken = 190;
constexpr int kUnknownMethod = 3;
constexpr int kMissingParameter = 100;

// The dialog accepts only a redirect_uri that starts with the web site's address followed by this
// path, and web() answers this path with a success page.
const QString kLandingPage = QStringLiteral("/connect/login_success.html");

// Converts to UTC before formatting and then writes the offset as a literal "+0000". For example,
// 14:05:09 at UTC+2 becomes "...T12:05:09+0000".
QString isoTime(const QDateTime &time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'+0000'"));
}

// Reads the call's "limit" and keeps it only when it parses as a positive integer, capped at the
// fallback. With a fallback of 200, limit=10 gives 10, limit=500 gives 200, and limit=0 or "abc"
// gives 200.
int limitOf(const SandboxCall &call, int fallback)
{
    bool ok = false;
    const int limit = call.query(QStringLiteral("limit")).toInt(&ok);
    return ok && limit > 0 ? qMin(limit, fallback) : fallback;
}

} // namespace

// On the Graph site, paths under "/oauth/" belong to the sign-in dialog and everything else goes
// to the Graph API. A site this service does not serve gets not found.
FakeResponse SocialService::answer(const SandboxCall &call)
{
    switch (call.site) {
    case SandboxSites::Graph:
        return call.path.startsWith(QLatin1String("/oauth/")) ? dialog(call) : graph(call);
    case SandboxSites::Rest:
        return rest(call);
    case SandboxSites::SocialWeb:
        return web(call);
    default:
        return Answer::notFound(call);
    }
}

// Reads the token with call.query, so only a token in the address counts here. An unknown or
// absent token gives nullopt, which rest() and graph() turn into an error.
std::optional<qint64> SocialService::viewerOf(const SandboxCall &call) const
{
    return m_world.socialUserOfToken(call.query(QStringLiteral("access_token")));
}

// Falls back to the id written as a number when no user has it, so names in rows and pages are
// never empty, even for unknown ids.
QString SocialService::nameOf(qint64 id) const
{
    const SandboxWorld::SocialUser *user = m_world.socialUser(id);
    return user ? user->name : QString::number(id);
}

// ---------------------------------------------------------------- pictures and links

QString SocialService::squarePicture(qint64 id, const SandboxCall &call) const
{
    // For id 42 this gives the picture site's address followed by "/social/42_q.png". picture()
    // builds the same form with "large" in place of "q".
    return call.siteUrl(SandboxSites::Pictures) + QStringLiteral("/social/%1_q.png").arg(id);
}

QString SocialService::appIcon(qint64 app, const SandboxCall &call) const
{
    return call.siteUrl(SandboxSites::Pictures) + QStringLiteral("/app/%1.png").arg(app);
}

// Built from the photo's Graph id, not its REST pid, with "n" for the big picture and "s" for the
// small one.
QString SocialService::photoPicture(const SandboxWorld::Photo &photo, const SandboxCall &call, bool big) const
{
    return call.siteUrl(SandboxSites::Pictures) + QStringLiteral("/photo/%1_%2.png").arg(photo.id, big ? "n" : "s");
}

QString SocialService::albumLink(const SandboxWorld::Album &album, const SandboxCall &call) const
{
    // The web address uses the album's number and its owner, not its Graph id or its REST aid.
    return call.siteUrl(SandboxSites::SocialWeb) + QStringLiteral("/album.php?aid=%1&id=%2").arg(album.number).arg(album.owner);
}

QString SocialService::photoLink(const SandboxWorld::Photo &photo, const SandboxWorld::Album &album,
                                 const SandboxCall &call) const
{
    // Uses the photo's REST pid together with the owner of the album that holds it.
    return call.siteUrl(SandboxSites::SocialWeb) + QStringLiteral("/photo.php?pid=%1&id=%2").arg(photo.pid).arg(album.owner);
}

// ---------------------------------------------------------------- rows

QJsonObject SocialService::commentRow(const SandboxWorld::Comment &comment, const QString &on, const SandboxCall &) const
{
    // The comment's id prefixes the object's id, so a comment numbered 3 on "10_7" gets "10_7_3".
    // post_id and object_id both hold that object, whether it is a post or a photo, and the Graph
    // comments edge answers with ids in the same form.
    return {{QStringLiteral("fromid"), comment.from},
            {QStringLiteral("time"), comment.time.toSecsSinceEpoch()},
            {QStringLiteral("text"), comment.text},
            {QStringLiteral("id"), QStringLiteral("%1_%2").arg(on).arg(comment.id)},
            {QStringLiteral("post_id"), on},
            {QStringLiteral("object_id"), on}};
}

// Copies only name, caption, description and href from the post's stored attachment. It keeps an
// icon only in the "app:N" form, turned into that app's icon address. Without fb_object_type the
// attachment stops there. When a type is given but its "album" names no known album, the type
// stays and fb_object_id and media are left out.
QJsonObject SocialService::attachmentOf(const SandboxWorld::Post &post, const SandboxCall &call) const
{
    const QJsonObject given = post.attachment;
    if (given.isEmpty())
        return {};
    QJsonObject attachment;
    for (const char *key : {"name", "caption", "description", "href"}) {
        if (given.contains(QLatin1String(key)))
            attachment.insert(QLatin1String(key), given.value(QLatin1String(key)));
    }
    const QString icon = given.value(QLatin1String("icon")).toString();
    // "app:77" gives app 77, because mid(4) drops the four characters of "app:".
    if (icon.startsWith(QLatin1String("app:")))
        attachment.insert(QStringLiteral("icon"), appIcon(icon.mid(4).toLongLong(), call));
    const QString type = given.value(QLatin1String("fb_object_type")).toString();
    if (type.isEmpty())
        return attachment;
    attachment.insert(QStringLiteral("fb_object_type"), type);
    // The stored value may be either the album's Graph id or its REST aid, since both are looked
    // up through the same call.
    const SandboxWorld::Album *album = m_world.album(given.value(QLatin1String("album")).toString());
    if (!album)
        return attachment;
    attachment.insert(QStringLiteral("fb_object_id"), album->id);
    // Only an album attachment is filled in from the album itself, and values the data file gave
    // for name and href win over it.
    if (type == QLatin1String("album")) {
        if (!attachment.contains(QStringLiteral("name")))
            attachment.insert(QStringLiteral("name"), album->name);
        if (!attachment.contains(QStringLiteral("href")))
            attachment.insert(QStringLiteral("href"), albumLink(*album, call));
    }
    // Once an album is found, media is always present, even empty. Photo keys that name no photo
    // are skipped, so media may hold fewer entries than the data lists.
    QJsonArray media;
    for (const QJsonValue &key : given.value(QLatin1String("photos")).toArray()) {
        const SandboxWorld::Album *in = nullptr;
        // The lookup also reports, through its second argument, the album that holds the photo.
        // That album supplies the aid, owner and link below, which may differ from the
        // attachment's own album.
        const SandboxWorld::Photo *photo = m_world.photo(key.toString(), &in);
        if (!photo)
            continue;
        media.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("photo")},
                                 {QStringLiteral("alt"), photo->caption},
                                 {QStringLiteral("href"), photoLink(*photo, *in, call)},
                                 {QStringLiteral("src"), photoPicture(*photo, call, false)},
                                 {QStringLiteral("photo"), QJsonObject{{QStringLiteral("aid"), in->aid},
                                                                      {QStringLiteral("pid"), photo->pid},
                                                                      {QStringLiteral("owner"), in->owner}}}});
    }
    attachment.insert(QStringLiteral("media"), media);
    return attachment;
}

// Builds one row of the stream table as the viewer sees it. "friends" lists only likers in the
// viewer's friend list and stays empty when the viewer is no known user, while "user_likes" tells
// whether the viewer is among the likers.
QJsonObject SocialService::streamRow(const SandboxWorld::Post &post, qint64 viewer, const SandboxCall &call) const
{
    QJsonArray friendsWhoLike;
    const SandboxWorld::SocialUser *me = m_world.socialUser(viewer);
    for (qint64 id : post.likes) {
        if (me && me->friends.contains(id))
            friendsWhoLike.append(id);
    }
    QJsonArray shown;
    // Picks the trailing comments. With 5 comments, first is 3, so comments 3 and 4 are shown.
    // With 1 comment, first is clamped to 0 and that comment is shown.
    const qsizetype first = qMax<qsizetype>(0, post.comments.size() - kCommentsShown);
    for (qsizetype i = first; i < post.comments.size(); ++i)
        shown.append(commentRow(post.comments.at(i), post.id, call));

    // A post on one's own wall has target 0, which becomes a null target_id, and its source_id
    // falls back to the actor. The permalink keeps everything after the id's first underscore, so
    // "10_7" links as ".../10/posts/7". updated_time simply repeats created_time, and only the
    // post's author may remove its comments.
    QJsonObject row{
        {QStringLiteral("post_id"), post.id},
        {QStringLiteral("actor_id"), post.actor},
        {QStringLiteral("target_id"), post.target ? QJsonValue(post.target) : QJsonValue()},
        {QStringLiteral("source_id"), post.target ? post.target : post.actor},
        {QStringLiteral("viewer_id"), viewer},
        {QStringLiteral("app_id"), post.app},
        {QStringLiteral("filter_key"), post.filterKey},
        {QStringLiteral("message"), post.message},
        {QStringLiteral("created_time"), post.created.toSecsSinceEpoch()},
        {QStringLiteral("updated_time"), post.created.toSecsSinceEpoch()},
        {QStringLiteral("permalink"), call.siteUrl(SandboxSites::SocialWeb) + QStringLiteral("/%1/posts/%2")
                                          .arg(post.actor).arg(post.id.section(QLatin1Char('_'), 1))},
        {QStringLiteral("likes"), QJsonObject{{QStringLiteral("href"), call.siteUrl(SandboxSites::SocialWeb)
                                                                          + QStringLiteral("/social_graph.php?node_id=") + post.id},
                                              {QStringLiteral("count"), int(post.likes.size())},
                                              {QStringLiteral("sample"), QJsonArray()},
                                              {QStringLiteral("friends"), friendsWhoLike},
                                              {QStringLiteral("user_likes"), post.likes.contains(viewer)},
                                              {QStringLiteral("can_like"), true}}},
        {QStringLiteral("comments"), QJsonObject{{QStringLiteral("can_remove"), post.actor == viewer},
                                                 {QStringLiteral("can_post"), true},
                                                 {QStringLiteral("count"), int(post.comments.size())},
                                                 {QStringLiteral("comment_list"), shown}}},
    };
    // The attachment key is left out entirely rather than sent as an empty object when there is
    // nothing to attach.
    const QJsonObject attachment = attachmentOf(post, call);
    if (!attachment.isEmpty())
        row.insert(QStringLiteral("attachment"), attachment);
    return row;
}

// Returns a lookup from table name to rows for the Fql runner. Names match without regard to case,
// and every lookup rebuilds its rows from the world at that moment. The lambda holds a reference
// to call, so it must be used only while that call is alive, as rest() does by handing it straight
// to Fql.
Fql::Tables SocialService::tables(qint64 viewer, const SandboxCall &call) const
{
    return [this, viewer, &call](const QString &name) -> std::optional<Fql::Table> {
        Fql::Table table;
        const QString table_name = name.toLower();
        // The stream table holds every post, not just the viewer's. Only viewer-dependent columns
        // such as likes.friends, likes.user_likes and comments.can_remove change with the viewer.
        if (table_name == QLatin1String("stream")) {
            table.columns = {QStringLiteral("post_id"), QStringLiteral("actor_id"), QStringLiteral("target_id"),
                             QStringLiteral("source_id"), QStringLiteral("viewer_id"), QStringLiteral("app_id"),
                             QStringLiteral("filter_key"), QStringLiteral("message"), QStringLiteral("created_time"),
                             QStringLiteral("updated_time"), QStringLiteral("permalink"), QStringLiteral("likes"),
                             QStringLiteral("comments"), QStringLiteral("attachment")};
            for (const SandboxWorld::Post &post : m_world.posts())
                table.rows.append(streamRow(post, viewer, call));
        } else if (table_name == QLatin1String("profile") || table_name == QLatin1String("user")) {
            table.columns = {QStringLiteral("id"), QStringLiteral("uid"), QStringLiteral("name"),
                             QStringLiteral("pic_square"), QStringLiteral("url"), QStringLiteral("type"),
                             QStringLiteral("birthday_date")};
            for (const SandboxWorld::SocialUser &user : m_world.socialUsers()) {
                // "profile" lists users and pages alike, whereas "user" skips pages, though both
                // share the same columns.
                if (table_name == QLatin1String("user") && user.page)
                    continue;
                QJsonObject row{{QStringLiteral("id"), user.id},
                                {QStringLiteral("uid"), user.id},
                                {QStringLiteral("name"), user.name},
                                {QStringLiteral("pic_square"), squarePicture(user.id, call)},
                                {QStringLiteral("url"), call.siteUrl(SandboxSites::SocialWeb)
                                                            + QStringLiteral("/profile.php?id=%1").arg(user.id)},
                                {QStringLiteral("type"), user.page ? QStringLiteral("page") : QStringLiteral("user")},
                                {QStringLiteral("birthday_date"),
                                 user.birthday.isEmpty() ? QJsonValue() : QJsonValue(user.birthday)}};
                table.rows.append(row);
            }
        } else if (table_name == QLatin1String("comment")) {
            table.columns = {QStringLiteral("post_id"), QStringLiteral("object_id"), QStringLiteral("fromid"),
                             QStringLiteral("time"), QStringLiteral("text"), QStringLiteral("id")};
            for (const SandboxWorld::Post &post : m_world.posts()) {
                for (const SandboxWorld::Comment &comment : post.comments)
                    table.rows.append(commentRow(comment, post.id, call));
            }
        } else if (table_name == QLatin1String("connection")) {
            // Each user gets one row for themselves, one per friend with type "user", and one per
            // liked page with type "page". A query joining connection to stream therefore finds
            // friends' posts, page posts and the user's own.
            table.columns = {QStringLiteral("source_id"), QStringLiteral("target_id"), QStringLiteral("target_type")};
            for (const SandboxWorld::SocialUser &user : m_world.socialUsers()) {
                // A feed shows one's own posts too.
                QList<qint64> targets = QList<qint64>{user.id} + user.friends;
                for (qint64 target : std::as_const(targets))
                    table.rows.append(QJsonObject{{QStringLiteral("source_id"), user.id},
                                                  {QStringLiteral("target_id"), target},
                                                  {QStringLiteral("target_type"), QStringLiteral("user")}});
                for (qint64 page : user.likedPages)
                    table.rows.append(QJsonObject{{QStringLiteral("source_id"), user.id},
                                                  {QStringLiteral("target_id"), page},
                                                  {QStringLiteral("target_type"), QStringLiteral("page")}});
            }
        } else if (table_name == QLatin1String("friend")) {
            // Written once per entry in each user's friend list. A friendship appears in both
            // directions only if both users list each other.
            table.columns = {QStringLiteral("uid1"), QStringLiteral("uid2")};
            for (const SandboxWorld::SocialUser &user : m_world.socialUsers()) {
                for (qint64 other : user.friends)
                    table.rows.append(QJsonObject{{QStringLiteral("uid1"), user.id}, {QStringLiteral("uid2"), other}});
            }
        } else if (table_name == QLatin1String("notification")) {
            table.columns = {QStringLiteral("notification_id"), QStringLiteral("sender_id"), QStringLiteral("recipient_id"),
                             QStringLiteral("created_time"), QStringLiteral("updated_time"), QStringLiteral("title_text"),
                             QStringLiteral("title_html"), QStringLiteral("body_text"), QStringLiteral("body_html"),
                             QStringLiteral("href"), QStringLiteral("app_id"), QStringLiteral("is_unread"),
                             QStringLiteral("is_hidden")};
            // All notifications go in, for every recipient, and any filtering is left to the
            // query. The html columns are the escaped text and is_hidden is always 0.
            for (const SandboxWorld::Notification &entry : m_world.notifications()) {
                table.rows.append(QJsonObject{
                    {QStringLiteral("notification_id"), entry.id},
                    {QStringLiteral("sender_id"), entry.sender},
                    {QStringLiteral("recipient_id"), entry.recipient},
                    {QStringLiteral("created_time"), entry.created.toSecsSinceEpoch()},
                    {QStringLiteral("updated_time"), entry.created.toSecsSinceEpoch()},
                    {QStringLiteral("title_text"), entry.title},
                    {QStringLiteral("title_html"), HtmlPage::escape(entry.title)},
                    {QStringLiteral("body_text"), entry.body},
                    {QStringLiteral("body_html"), HtmlPage::escape(entry.body)},
                    {QStringLiteral("href"), entry.href.isEmpty() ? QJsonValue() : QJsonValue(entry.href)},
                    {QStringLiteral("app_id"), entry.app},
                    {QStringLiteral("is_unread"), entry.unread ? 1 : 0},
                    {QStringLiteral("is_hidden"), 0}});
            }
        } else if (table_name == QLatin1String("application")) {
            table.columns = {QStringLiteral("app_id"), QStringLiteral("icon_url"), QStringLiteral("display_name")};
            for (const SandboxWorld::SocialApp &app : m_world.socialApps())
                table.rows.append(QJsonObject{{QStringLiteral("app_id"), app.id},
                                              {QStringLiteral("icon_url"), appIcon(app.id, call)},
                                              {QStringLiteral("display_name"), app.name}});
        } else if (table_name == QLatin1String("mailbox_folder")) {
            // Always a single Inbox row, folder 0, whose counts cover only threads the viewer
            // takes part in. Three such threads with one unread give unread_count 1 and
            // total_count 3.
            table.columns = {QStringLiteral("folder_id"), QStringLiteral("name"), QStringLiteral("unread_count"),
                             QStringLiteral("total_count"), QStringLiteral("viewer_id")};
            int unread = 0;
            int total = 0;
            for (const SandboxWorld::Thread &thread : m_world.threads()) {
                if (thread.participants.contains(viewer)) {
                    ++total;
                    unread += thread.unread ? 1 : 0;
                }
            }
            table.rows.append(QJsonObject{{QStringLiteral("folder_id"), 0},
                                          {QStringLiteral("name"), QStringLiteral("Inbox")},
                                          {QStringLiteral("unread_count"), unread},
                                          {QStringLiteral("total_count"), total},
                                          {QStringLiteral("viewer_id"), viewer}});
        } else if (table_name == QLatin1String("thread")) {
            table.columns = {QStringLiteral("thread_id"), QStringLiteral("folder_id"), QStringLiteral("subject"),
                             QStringLiteral("updated_time"), QStringLiteral("snippet"), QStringLiteral("snippet_author"),
                             QStringLiteral("unread"), QStringLiteral("message_count"), QStringLiteral("recipients"),
                             QStringLiteral("viewer_id")};
            // A copy is sorted so the most recently updated threads come first. Threads without
            // the viewer are skipped, and every row claims two messages whatever the thread holds.
            QList<SandboxWorld::Thread> threads = m_world.threads();
            std::sort(threads.begin(), threads.end(),
                      [](const SandboxWorld::Thread &a, const SandboxWorld::Thread &b) { return a.updated > b.updated; });
            for (const SandboxWorld::Thread &thread : std::as_const(threads)) {
                if (!thread.participants.contains(viewer))
                    continue;
                QJsonArray recipients;
                for (qint64 id : thread.participants)
                    recipients.append(id);
                table.rows.append(QJsonObject{{QStringLiteral("thread_id"), thread.id},
                                              {QStringLiteral("folder_id"), 0},
                                              {QStringLiteral("subject"), thread.subject},
                                              {QStringLiteral("updated_time"), thread.updated.toSecsSinceEpoch()},
                                              {QStringLiteral("snippet"), thread.snippet},
                                              {QStringLiteral("snippet_author"), thread.snippetAuthor},
                                              {QStringLiteral("unread"), thread.unread ? 1 : 0},
                                              {QStringLiteral("message_count"), 2},
                                              {QStringLiteral("recipients"), recipients},
                                              {QStringLiteral("viewer_id"), viewer}});
            }
        } else if (table_name == QLatin1String("friend_request")) {
            table.columns = {QStringLiteral("uid_from"), QStringLiteral("uid_to"), QStringLiteral("time"),
                             QStringLiteral("message"), QStringLiteral("unread")};
            // Every friend request is listed as unread with an empty message, whoever it is
            // addressed to.
            for (const SandboxWorld::FriendRequest &request : m_world.friendRequests())
                table.rows.append(QJsonObject{{QStringLiteral("uid_from"), request.from},
                                              {QStringLiteral("uid_to"), request.to},
                                              {QStringLiteral("time"), request.time.toSecsSinceEpoch()},
                                              {QStringLiteral("message"), QString()},
                                              {QStringLiteral("unread"), 1}});
        } else if (table_name == QLatin1String("note")) {
            table.columns = {QStringLiteral("note_id"), QStringLiteral("uid"), QStringLiteral("title"),
                             QStringLiteral("content"), QStringLiteral("created_time"), QStringLiteral("updated_time")};
            for (const SandboxWorld::Note &note : m_world.notes())
                table.rows.append(QJsonObject{{QStringLiteral("note_id"), note.id},
                                              {QStringLiteral("uid"), note.by},
                                              {QStringLiteral("title"), note.title},
                                              {QStringLiteral("content"), note.content},
                                              {QStringLiteral("created_time"), note.created.toSecsSinceEpoch()},
                                              {QStringLiteral("updated_time"), note.created.toSecsSinceEpoch()}});
        } else {
            // Any name not handled above is not a table, and a nullopt here tells the runner so.
            return std::nullopt;
        }
        return table;
    };
}

// ---------------------------------------------------------------- REST

FakeResponse SocialService::restError(const SandboxCall &call, int code, const QString &message) const
{
    // The REST API reports errors in a 200 answer, naming the call's
    // arguments but the token.
    QJsonArray arguments;
    // Lists each query parameter, fully decoded and in order, except access_token. The method name
    // then goes in front, taken from the path with its case kept: "/method/fql.query" gives
    // "fql.query" as section 2 after the leading empty section and "method". No status is passed,
    // so the error travels in an ordinary answer.
    for (const auto &item : call.request.query().queryItems(QUrl::FullyDecoded)) {
        if (item.first != QLatin1String("access_token"))
            arguments.append(QJsonObject{{QStringLiteral("key"), item.first}, {QStringLiteral("value"), item.second}});
    }
    arguments.prepend(QJsonObject{{QStringLiteral("key"), QStringLiteral("method")},
                                  {QStringLiteral("value"), call.path.section(QLatin1Char('/'), 2)}});
    return Answer::json(QJsonObject{{QStringLiteral("error_code"), code},
                                    {QStringLiteral("error_msg"), message},
                                    {QStringLiteral("request_args"), arguments}});
}

// Only events whose invitee is the viewer are listed. pic_small and pic_big are the same address,
// or empty strings when the event has no picture. update_time is set seven days before the start,
// and every event is typed "Party".
QJsonArray SocialService::events(qint64 viewer, const SandboxCall &call) const
{
    QJsonArray list;
    for (const SandboxWorld::Event &event : m_world.events()) {
        if (event.invitee != viewer)
            continue;
        const QString picture = event.picture
            ? call.siteUrl(SandboxSites::Pictures) + QStringLiteral("/event/%1.png").arg(event.id)
            : QString();
        list.append(QJsonObject{{QStringLiteral("eid"), event.id},
                                {QStringLiteral("name"), event.name},
                                {QStringLiteral("host"), event.host},
                                {QStringLiteral("description"), event.description},
                                {QStringLiteral("location"), event.location},
                                {QStringLiteral("start_time"), event.start.toSecsSinceEpoch()},
                                {QStringLiteral("end_time"), event.end.toSecsSinceEpoch()},
                                {QStringLiteral("pic_small"), picture},
                                {QStringLiteral("pic_big"), picture},
                                {QStringLiteral("event_type"), QStringLiteral("Party")},
                                {QStringLiteral("update_time"), event.start.addDays(-7).toSecsSinceEpoch()}});
    }
    return list;
}

// Handles only paths under "/method/". The rest of the path is lowercased, so "/method/FQL.Query"
// and "/method/fql.query" reach the same branch. The token check comes before the method is even
// looked at, so an unknown method with a bad token answers 190, not 3.
FakeResponse SocialService::rest(const SandboxCall &call)
{
    if (!call.path.startsWith(QLatin1String("/method/")))
        return Answer::notFound(call);
    const QString method = call.path.mid(8).toLower();
    const std::optional<qint64> viewer = viewerOf(call);
    if (!viewer)
        return restError(call, kInvalidToken, QStringLiteral("Invalid OAuth 2.0 Access Token"));

    if (method == QLatin1String("fql.multiquery") || method == QLatin1String("fql.query")) {
        const bool multi = method == QLatin1String("fql.multiquery");
        // A multiquery reads "queries" and a single query reads "query". The error message names
        // "queries" in both cases.
        const QString text = call.query(multi ? QStringLiteral("queries") : QStringLiteral("query"));
        if (text.isEmpty())
            return restError(call, kMissingParameter, QStringLiteral("The parameter queries is required"));
        Fql::Error error;
        if (multi) {
            const std::optional<QJsonArray> sets = Fql::runMulti(text, tables(*viewer, call), &error);
            // A failed query reports the code and message the Fql runner put into error, through
            // the same REST error form.
            return sets ? Answer::json(*sets) : restError(call, error.code, error.message);
        }
        const std::optional<Fql::Table> table = Fql::run(text, tables(*viewer, call), &error);
        if (!table)
            return restError(call, error.code, error.message);
        // A single query answers with a bare array of row objects and not the table's column list.
        QJsonArray rows;
        for (const QJsonObject &row : table->rows)
            rows.append(row);
        return Answer::json(rows);
    }
    if (method == QLatin1String("events.get"))
        return Answer::json(events(*viewer, call));
    if (method == QLatin1String("photos.getalbums")) {
        // With no uid the viewer's own albums are listed. A uid that is not a number becomes 0,
        // which matches no owner and gives an empty array.
        const qint64 owner = call.query(QStringLiteral("uid")).isEmpty() ? *viewer : call.query(QStringLiteral("uid")).toLongLong();
        QJsonArray albums;
        for (const SandboxWorld::Album &album : m_world.albums()) {
            // The limit is checked for every album, so the loop runs over all albums but stops
            // appending once the array is full. The order is the world's album order.
            if (album.owner == owner && albums.size() < limitOf(call, kAlbumLimit))
                albums.append(albumRest(album, call));
        }
        return Answer::json(albums);
    }
    if (method == QLatin1String("photos.get")) {
        // The aid parameter may hold either id form, since it goes through the same lookup as
        // attachments. An unknown album answers an empty array, not an error.
        const SandboxWorld::Album *album = m_world.album(call.query(QStringLiteral("aid")));
        QJsonArray photos;
        if (album) {
            for (const SandboxWorld::Photo &photo : album->photos) {
                if (photos.size() < limitOf(call, kPhotoLimit))
                    photos.append(photoRest(photo, *album, call));
            }
        }
        return Answer::json(photos);
    }
    if (method == QLatin1String("comments.get") || method == QLatin1String("stream.getcomments")) {
        // comments.get reads object_id and stream.getcomments reads post_id. Photos are searched
        // before posts, so an id that names both answers with the photo's comments. An id that
        // names neither answers error 100.
        const QString on = call.query(method == QLatin1String("comments.get") ? QStringLiteral("object_id")
                                                                              : QStringLiteral("post_id"));
        QList<SandboxWorld::Comment> comments;
        if (const SandboxWorld::Photo *photo = m_world.photo(on))
            comments = photo->comments;
        else if (const SandboxWorld::Post *post = m_world.post(on))
            comments = post->comments;
        else
            return restError(call, kMissingParameter, QStringLiteral("Invalid parameter: no such object"));
        QJsonArray rows;
        for (const SandboxWorld::Comment &comment : std::as_const(comments))
            rows.append(commentRow(comment, on, call));
        return Answer::json(rows);
    }
    if (method == QLatin1String("notifications.markread")) {
        // Empty pieces are dropped, so "1,,2" marks "1" and "2", while an empty or all-comma value
        // counts as missing. The answer is "true" whatever markNotificationsRead reports.
        const QStringList ids = call.query(QStringLiteral("notification_ids")).split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (ids.isEmpty())
            return restError(call, kMissingParameter, QStringLiteral("The parameter notification_ids is required"));
        m_world.markNotificationsRead(*viewer, ids);
        return FakeResponse::json("true");
    }
    // Reached only with a valid token, so code 3 always means the method itself is unknown.
    return restError(call, kUnknownMethod, QStringLiteral("Unknown method"));
}

// The cover is the album's first photo, given by its pid, or an empty string for an empty album.
// "modified" repeats the creation time.
QJsonObject SocialService::albumRest(const SandboxWorld::Album &album, const SandboxCall &call) const
{
    return {{QStringLiteral("aid"), album.aid},
            {QStringLiteral("object_id"), album.id},
            {QStringLiteral("owner"), album.owner},
            {QStringLiteral("cover_pid"), album.photos.isEmpty() ? QString() : album.photos.first().pid},
            {QStringLiteral("name"), album.name},
            {QStringLiteral("description"), album.description},
            {QStringLiteral("location"), album.location},
            {QStringLiteral("size"), int(album.photos.size())},
            {QStringLiteral("link"), albumLink(album, call)},
            {QStringLiteral("type"), album.type},
            {QStringLiteral("created"), album.created.toSecsSinceEpoch()},
            {QStringLiteral("modified"), album.created.toSecsSinceEpoch()}};
}

QJsonObject SocialService::photoRest(const SandboxWorld::Photo &photo, const SandboxWorld::Album &album,
                                     const SandboxCall &call) const
{
    // src and src_small are both the small picture. Only src_big points to the "n" size.
    return {{QStringLiteral("pid"), photo.pid},
            {QStringLiteral("aid"), album.aid},
            {QStringLiteral("owner"), album.owner},
            {QStringLiteral("object_id"), photo.id},
            {QStringLiteral("src"), photoPicture(photo, call, false)},
            {QStringLiteral("src_small"), photoPicture(photo, call, false)},
            {QStringLiteral("src_big"), photoPicture(photo, call, true)},
            {QStringLiteral("link"), photoLink(photo, album, call)},
            {QStringLiteral("caption"), photo.caption},
            {QStringLiteral("created"), photo.created.toSecsSinceEpoch()}};
}

// ---------------------------------------------------------------- Graph

FakeResponse SocialService::graphError(int status, const QString &message) const
{
    // The HTTP status varies with the failure, 400 or 404, but the body always says OAuthException
    // with code kInvalidToken.
    return Answer::json(QJsonObject{{QStringLiteral("error"), QJsonObject{{QStringLiteral("message"), message},
                                                                           {QStringLiteral("type"), QStringLiteral("OAuthException")},
                                                                           {QStringLiteral("code"), kInvalidToken}}}},
                        status);
}

QJsonObject SocialService::albumGraph(const SandboxWorld::Album &album, const SandboxCall &call) const
{
    // The owner's id is given as a string, as Graph ids are here, and the cover is named by the
    // first photo's Graph id, or an empty string when there are no photos.
    return {{QStringLiteral("id"), album.id},
            {QStringLiteral("from"), QJsonObject{{QStringLiteral("name"), nameOf(album.owner)},
                                                 {QStringLiteral("id"), QString::number(album.owner)}}},
            {QStringLiteral("name"), album.name},
            {QStringLiteral("description"), album.description},
            {QStringLiteral("location"), album.location},
            {QStringLiteral("link"), albumLink(album, call)},
            {QStringLiteral("cover_photo"), album.photos.isEmpty() ? QString() : album.photos.first().id},
            {QStringLiteral("count"), int(album.photos.size())},
            {QStringLiteral("type"), album.type},
            {QStringLiteral("created_time"), isoTime(album.created)},
            {QStringLiteral("updated_time"), isoTime(album.created)}};
}

QJsonObject SocialService::photoGraph(const SandboxWorld::Photo &photo, const SandboxWorld::Album &album,
                                      const SandboxCall &call) const
{
    // Width and height are fixed at 720 by 480 whatever the picture is. "name" is added only for a
    // photo with a caption, so an uncaptioned photo has no name key at all.
    QJsonObject json{{QStringLiteral("id"), photo.id},
                     {QStringLiteral("from"), QJsonObject{{QStringLiteral("name"), nameOf(album.owner)},
                                                          {QStringLiteral("id"), QString::number(album.owner)}}},
                     {QStringLiteral("picture"), photoPicture(photo, call, false)},
                     {QStringLiteral("source"), photoPicture(photo, call, true)},
                     {QStringLiteral("width"), 720},
                     {QStringLiteral("height"), 480},
                     {QStringLiteral("link"), photoLink(photo, album, call)},
                     {QStringLiteral("icon"), appIcon(2305272732, call)},
                     {QStringLiteral("created_time"), isoTime(photo.created)}};
    if (!photo.caption.isEmpty())
        json.insert(QStringLiteral("name"), photo.caption);
    return json;
}

// The address with the token leads to the picture on the picture host,
// another site, which the token does not reach.
FakeResponse SocialService::picture(const SandboxCall &call, const QString &id)
{
    // type=large asks for the "large" size, and any other value or none asks for "q".
    const QString size = call.query(QStringLiteral("type")) == QLatin1String("large") ? QStringLiteral("large")
                                                                                        : QStringLiteral("q");
    // Rebuilds the address on the picture host by keeping what follows the first
    // call.origin.size() characters of url. Every url passed in is expected to begin with an
    // address of that length.
    const auto onPictureHost = [&call](const QString &url) {
        return Answer::redirect(SandboxSites::pictureHost(call.origin) + url.mid(call.origin.size()));
    };
    // An album is tried first, and its picture is its first photo's small picture. An album
    // without photos falls through to the user check and, failing that, to the default avatar.
    if (const SandboxWorld::Album *album = m_world.album(id)) {
        if (!album->photos.isEmpty())
            return onPictureHost(photoPicture(album->photos.first(), call, false));
    }
    // For a known user id this redirects to the user's picture in the requested size. Any other
    // id, including a text id that parses to 0, gets the default avatar.
    if (m_world.socialUser(id.toLongLong()))
        return onPictureHost(call.siteUrl(SandboxSites::Pictures) + QStringLiteral("/social/%1_%2.png").arg(id, size));
    return onPictureHost(call.origin + SandboxSites::defaultAvatarPath());
}

FakeResponse SocialService::graph(const SandboxCall &call)
{
    const QStringList parts = call.path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The "<id>/picture" path is served before the token check, so it answers with no token at
    // all.
    if (parts.size() == 2 && parts.at(1) == QLatin1String("picture"))
        return picture(call, parts.at(0));
    const std::optional<qint64> viewer = viewerOf(call);
    if (!viewer)
        return graphError(400, QStringLiteral("Invalid OAuth access token."));
    if (parts.isEmpty())
        return Answer::notFound(call);
    // "me" becomes the viewer's own id, so "me/albums" and "<own id>/albums" answer alike.
    const QString id = parts.at(0) == QLatin1String("me") ? QString::number(*viewer) : parts.at(0);
    const QString edge = parts.value(1);

    // Writes go only through three edges, feed, comments and likes. Any other edge in a POST,
    // including none, is an unknown edge.
    if (call.isPost()) {
        const QString message = call.param(QStringLiteral("message"));
        if (edge == QLatin1String("feed")) {
            // The wall must be a known user or page and the message must hold more than
            // whitespace. The new post is written by the viewer onto that wall.
            const SandboxWorld::SocialUser *wall = m_world.socialUser(id.toLongLong());
            if (!wall)
                return graphError(404, QStringLiteral("(#803) Some of the aliases you requested do not exist: %1").arg(id));
            if (message.trimmed().isEmpty())
                return graphError(400, QStringLiteral("(#100) Missing message or attachment"));
            return Answer::json(QJsonObject{{QStringLiteral("id"), m_world.writePost(*viewer, wall->id, message).id}});
        }
        if (edge == QLatin1String("comments")) {
            if (message.trimmed().isEmpty())
                return graphError(400, QStringLiteral("(#100) Missing message"));
            // The id may name a post or a photo. An unknown one makes comment() return nullopt,
            // which becomes a 404.
            const std::optional<SandboxWorld::Comment> comment = m_world.comment(id, *viewer, message);
            if (!comment)
                return graphError(404, QStringLiteral("(#100) Unknown object: %1").arg(id));
            return Answer::json(QJsonObject{{QStringLiteral("id"), QStringLiteral("%1_%2").arg(id).arg(comment->id)}});
        }
        if (edge == QLatin1String("likes")) {
            // A "method" parameter equal to "delete" in any case removes the viewer's like, and
            // anything else adds it. setLike reports false for an unknown post, which becomes a
            // 404.
            const bool unlike = call.param(QStringLiteral("method")).compare(QLatin1String("delete"), Qt::CaseInsensitive) == 0;
            if (!m_world.setLike(id, *viewer, !unlike))
                return graphError(404, QStringLiteral("(#100) Unknown object: %1").arg(id));
            return FakeResponse::json("true");
        }
        return graphError(400, QStringLiteral("(#100) Unknown edge: %1").arg(edge));
    }

    // The owner is compared as text with the id, so a non-numeric id matches no album and answers
    // an empty list rather than an error.
    if (edge == QLatin1String("albums")) {
        QJsonArray data;
        for (const SandboxWorld::Album &album : m_world.albums()) {
            if (QString::number(album.owner) == id && data.size() < limitOf(call, kAlbumLimit))
                data.append(albumGraph(album, call));
        }
        return Answer::json(QJsonObject{{QStringLiteral("data"), data}});
    }
    if (edge == QLatin1String("photos")) {
        // Here the id must name an album, by Graph id or aid. Unlike the REST photos.get, an
        // unknown album is a 404.
        const SandboxWorld::Album *album = m_world.album(id);
        if (!album)
            return graphError(404, QStringLiteral("(#803) Unknown album: %1").arg(id));
        QJsonArray data;
        for (const SandboxWorld::Photo &photo : album->photos) {
            if (data.size() < limitOf(call, kPhotoLimit))
                data.append(photoGraph(photo, *album, call));
        }
        return Answer::json(QJsonObject{{QStringLiteral("data"), data}});
    }
    // A bare id answers only for users and pages, with id, name and profile link. Any other id,
    // such as a post's, falls through to the unknown-path error.
    if (edge.isEmpty()) {
        if (const SandboxWorld::SocialUser *user = m_world.socialUser(id.toLongLong()))
            return Answer::json(QJsonObject{{QStringLiteral("id"), QString::number(user->id)},
                                            {QStringLiteral("name"), user->name},
                                            {QStringLiteral("link"), call.siteUrl(SandboxSites::SocialWeb)
                                                                         + QStringLiteral("/profile.php?id=%1").arg(user->id)}});
    }
    return graphError(404, QStringLiteral("(#803) Unknown path: %1").arg(call.path));
}

// ---------------------------------------------------------------- sign-in dialog

FakeResponse SocialService::dialog(const SandboxCall &call)
{
    // The same checks on client_id and redirect_uri run for both the page (GET) and the user's
    // answer (POST).
    if (call.path != QLatin1String("/oauth/authorize"))
        return Answer::notFound(call);
    const QString landing = call.siteUrl(SandboxSites::SocialWeb) + kLandingPage;
    const QString clientId = call.param(QStringLiteral("client_id"));
    const QString redirect = call.param(QStringLiteral("redirect_uri"));
    // The client_id must equal the application's social app id from the sample data. Anything else
    // gets an error page with status 400 instead of a redirect.
    if (clientId != m_world.app().socialAppId) {
        return Answer::html(HtmlPage::page(QStringLiteral("Error"),
                                           QStringLiteral("<h1>An error occurred</h1><p>Invalid client_id: this "
                                                          "application is not known to the sandbox.</p>")),
                            400);
    }
    // A redirect_uri that merely starts with the landing address passes, so extra query text after
    // it is allowed.
    if (!redirect.startsWith(landing)) {
        return Answer::html(HtmlPage::page(QStringLiteral("Error"),
                                           QStringLiteral("<h1>An error occurred</h1><p>The redirect_uri is not "
                                                          "one this application may use.</p>")),
                            400);
    }

    if (call.isPost()) {
        // The chosen radio button arrives as "user". A refusal, or a user id the world does not
        // know, sends the error back in the query string, while success puts the token in the
        // fragment after "#", with expires_in=0.
        const qint64 user = call.param(QStringLiteral("user")).toLongLong();
        if (call.param(QStringLiteral("decision")) != QLatin1String("allow") || !m_world.socialUser(user)) {
            return Answer::redirect(redirect + QStringLiteral("?error_reason=user_denied&error=access_denied"
                                                              "&error_description=The+user+denied+your+request."));
        }
        return Answer::redirect(redirect + QStringLiteral("#access_token=") + m_world.issueSocialToken(user)
                                + QStringLiteral("&expires_in=0"));
    }

    // Settles on the first offered non-page user, or the first non-page user when none is offered.
    // With A not offered and B and C both offered, A is taken first, B replaces it because B is
    // offered and A is not, and C is passed over because B is already offered.
    qint64 chosen = 0;
    for (const SandboxWorld::SocialUser &user : m_world.socialUsers()) {
        if (!user.page && (!chosen || user.offered) && !(chosen && m_world.socialUser(chosen)->offered))
            chosen = user.id;
    }
    QString choices;
    for (const SandboxWorld::SocialUser &user : m_world.socialUsers()) {
        if (user.page)
            continue;
        // Every non-page user becomes a radio button, and only the chosen one is checked. Names
        // are escaped, while ids go in as numbers.
        choices += QStringLiteral("<label><input type=\"radio\" name=\"user\" value=\"%1\"%2> %3</label>")
                       .arg(user.id)
                       .arg(user.id == chosen ? QStringLiteral(" checked") : QString(), HtmlPage::escape(user.name));
    }
    QString scope;
    // Each comma-separated permission becomes its own escaped list item, and empty pieces are
    // skipped.
    for (const QString &permission : call.query(QStringLiteral("scope")).split(QLatin1Char(','), Qt::SkipEmptyParts))
        scope += QStringLiteral("<li>%1</li>").arg(HtmlPage::escape(permission));
    // The form posts back to the same dialog path on the Graph site. client_id and redirect_uri
    // ride along as hidden fields so the POST passes the same checks, and the pressed button
    // supplies "decision".
    const QString body = QStringLiteral(
        "<h1>Murmex would like to connect to your account</h1>"
        "<form method=\"post\" action=\"%1/oauth/authorize\">"
        "<input type=\"hidden\" name=\"client_id\" value=\"%2\">"
        "<input type=\"hidden\" name=\"redirect_uri\" value=\"%3\">%4"
        "<p class=\"note\">It asks for:</p><ul class=\"scope\">%5</ul>"
        "<button type=\"submit\" name=\"decision\" value=\"allow\" id=\"allow\" autofocus>Allow</button>"
        "<button type=\"submit\" name=\"decision\" value=\"deny\" id=\"deny\">Don't Allow</button></form>")
        .arg(call.siteUrl(SandboxSites::Graph), HtmlPage::escape(clientId), HtmlPage::escape(redirect), choices, scope);
    return Answer::html(HtmlPage::page(QStringLiteral("Connect Murmex"), body));
}

// ---------------------------------------------------------------- web site

FakeResponse SocialService::web(const SandboxCall &call)
{
    const QString &path = call.path;
    // The redirect after sign-in lands here. The token or error travels in the address, so the
    // page itself shows only a success message.
    if (path == kLandingPage) {
        return Answer::html(HtmlPage::page(QStringLiteral("Success"),
                                           QStringLiteral("<h1>Success</h1><p class=\"note\">You may close this window.</p>")));
    }
    // Lists, in the world's post order, every post the user wrote or that was written on the
    // user's wall, with the author's name before each message.
    const auto wall = [&](qint64 id) {
        QString items;
        for (const SandboxWorld::Post &post : m_world.posts()) {
            if (post.actor == id || post.target == id)
                items += QStringLiteral("<li><b>%1</b> %2</li>").arg(HtmlPage::escape(nameOf(post.actor)),
                                                                     HtmlPage::escape(post.message));
        }
        return QStringLiteral("<h1><img src=\"%1\" width=\"50\"> %2</h1><ul>%3</ul>")
            .arg(squarePicture(id, call), HtmlPage::escape(nameOf(id)), items);
    };
    // A path that is only digits, such as "/42", shows the same wall as "/profile.php?id=42".
    static const QRegularExpression digits(QStringLiteral("^/(\\d+)$"));
    const QRegularExpressionMatch number = digits.match(path);
    if (path == QLatin1String("/profile.php") || number.hasMatch()) {
        const qint64 id = number.hasMatch() ? number.captured(1).toLongLong() : call.query(QStringLiteral("id")).toLongLong();
        // Unknown ids, including a missing or non-numeric id, which becomes 0, are not found
        // rather than an empty wall.
        if (!m_world.socialUser(id))
            return Answer::notFound(call);
        return Answer::html(HtmlPage::page(nameOf(id), wall(id)));
    }
    // The three photo paths show the same page: all albums of the owner in the "id" parameter. An
    // unknown owner still gets a page, with no albums and the number as the name.
    if (path == QLatin1String("/photos.php") || path == QLatin1String("/album.php") || path == QLatin1String("/photo.php")) {
        const qint64 owner = call.query(QStringLiteral("id")).toLongLong();
        QString pictures;
        for (const SandboxWorld::Album &album : m_world.albums()) {
            if (album.owner != owner)
                continue;
            pictures += QStringLiteral("<h2>%1</h2>").arg(HtmlPage::escape(album.name));
            for (const SandboxWorld::Photo &photo : album.photos)
                pictures += QStringLiteral("<img src=\"%1\" title=\"%2\"> ").arg(photoPicture(photo, call, false),
                                                                                HtmlPage::escape(photo.caption));
        }
        return Answer::html(HtmlPage::page(QStringLiteral("Photos"),
                                           QStringLiteral("<h1>Photos of %1</h1>%2").arg(HtmlPage::escape(nameOf(owner)), pictures)));
    }
    if (path == QLatin1String("/event.php")) {
        for (const SandboxWorld::Event &event : m_world.events()) {
            // The eid parameter is compared as text with the event's number, so "007" does not
            // match event 7. No match is not found.
            if (QString::number(event.id) == call.query(QStringLiteral("eid")))
                return Answer::html(HtmlPage::page(event.name, QStringLiteral("<h1>%1</h1><p>%2</p><p>%3</p>")
                                                                   .arg(HtmlPage::escape(event.name),
                                                                        HtmlPage::escape(event.location),
                                                                        HtmlPage::escape(event.description))));
        }
        return Answer::notFound(call);
    }
    // The "sk" parameter is checked on any path not handled above, so "/?sk=messages" and
    // "/home.php?sk=ff" both reach these pages.
    const QString section = call.query(QStringLiteral("sk"));
    if (section == QLatin1String("messages"))
        return Answer::html(HtmlPage::page(QStringLiteral("Messages"), QStringLiteral("<h1>Messages</h1><p>Your inbox.</p>")));
    if (section == QLatin1String("ff"))
        return Answer::html(HtmlPage::page(QStringLiteral("Friend requests"),
                                           QStringLiteral("<h1>Friend requests</h1><p>People who want to be your friend.</p>")));
    // Everything after "/pages/" is shown, escaped, as the page's heading, whether or not such a
    // page exists in the data.
    if (path.startsWith(QLatin1String("/pages/")))
        return Answer::html(HtmlPage::page(QStringLiteral("Page"),
                                           QStringLiteral("<h1>%1</h1><p>A page of the social network.</p>")
                                               .arg(HtmlPage::escape(path.mid(7)))));
    if (path == QLatin1String("/"))
        return Answer::html(HtmlPage::page(QStringLiteral("Social network"),
                                           QStringLiteral("<h1>Welcome</h1><p>The sandbox's social network.</p>")));
    return Answer::notFound(call);
}
