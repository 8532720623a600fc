#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Everything the sandbox's two services hold: the sample data read from one
// file, and every change the program makes by posting, replying, messaging,
// favouriting, following, liking, commenting and marking read. It lives in
// memory only; each start begins again from the file.
class SandboxWorld
{
public:
    struct App
    {
        QString consumerKey;
        QString consumerSecret;
        QString socialAppId;
        QString shortenerLogin;
        QString shortenerApiKey;
        QString image1ApiKey;
        QString image2ApiKey;
        QString defaultBookmarkName;
        // What the program's pop-ups call the image hosts and shorteners.
        QString image1Name;
        QString image2Name;
        QString image3Name;
        QString shortener1Name;
        QString shortener2Name;
    };

    // ---- microblogging service ----
    struct MicroUser
    {
        qint64 id = 0;
        QString screenName;
        QString name;
        QString description;
        QString location;
        QString url;
        QString color;
        QStringList follows;
        QDateTime created;
        // The account stored in the keyring at the start, when set, with
        // the access token the data gives it.
        bool stored = false;
        QString token;
        QString tokenSecret;
        // Chosen already on the sign-in page, so that accepting it adds a new account.
        bool offered = false;
        // Her timeline and favourites are hers alone: anyone else is
        // answered 401 "Not authorized".
        bool isProtected = false;
    };

    struct Status
    {
        qint64 id = 0;
        QString author;
        QString text;
        QString source;
        QDateTime created;
        qint64 replyTo = 0;
        qint64 retweetOf = 0;
    };

    struct DirectMessage
    {
        qint64 id = 0;
        QString from;
        QString to;
        QString text;
        QDateTime created;
    };

    struct MicroList
    {
        qint64 id = 0;
        QString owner;
        QString slug;
        QString name;
        QString description;
        QStringList members;
        QStringList subscribers;
    };

    struct SavedSearch
    {
        qint64 id = 0;
        QString owner;
        QString query;
        QDateTime created;
    };

    struct Token
    {
        QString secret;
        QString user;
    };

    // ---- social network ----
    struct SocialUser
    {
        qint64 id = 0;
        QString name;
        QString color;
        // "MM/dd/yyyy" or "MM/dd", as the service writes birthdays; empty for pages.
        QString birthday;
        QList<qint64> friends;
        QList<qint64> likedPages;
        bool page = false;
        // Keyring label and token of the account stored at the start.
        QString label;
        bool stored = false;
        QString token;
        // Chosen already in the sign-in dialog.
        bool offered = false;
    };

    struct Comment
    {
        qint64 id = 0;
        qint64 from = 0;
        QString text;
        QDateTime time;
    };

    struct Post
    {
        QString id;
        qint64 actor = 0;
        qint64 target = 0;
        QString message;
        QDateTime created;
        qint64 app = 0;
        QString filterKey;
        // The attachment as the data file gives it; the service turns it
        // into the stream's form when it answers.
        QJsonObject attachment;
        QList<qint64> likes;
        QList<Comment> comments;
    };

    struct Photo
    {
        QString id;       // Graph id
        QString pid;      // REST id
        QString key;
        QString caption;
        QString color;
        QDateTime created;
        QList<Comment> comments;
    };

    struct Album
    {
        QString id;       // Graph id
        QString aid;      // REST id
        qint64 number = 0;// the album's number in its web address
        QString key;
        qint64 owner = 0;
        QString name;
        QString description;
        QString location;
        QString type;
        QDateTime created;
        QList<Photo> photos;
    };

    struct Notification
    {
        QString id;
        qint64 recipient = 0;
        qint64 sender = 0;
        qint64 app = 0;
        QString title;
        QString body;
        QString href;
        QDateTime created;
        bool unread = false;
    };

    struct Event
    {
        qint64 id = 0;
        qint64 invitee = 0;
        QString name;
        QString host;
        QString location;
        QString description;
        QDateTime start;
        QDateTime end;
        bool picture = false;
    };

    struct Thread
    {
        qint64 id = 0;
        QList<qint64> participants;
        QString subject;
        QString snippet;
        qint64 snippetAuthor = 0;
        QDateTime updated;
        bool unread = false;
    };

    struct FriendRequest
    {
        qint64 from = 0;
        qint64 to = 0;
        QDateTime time;
    };

    struct Note
    {
        qint64 id = 0;
        qint64 by = 0;
        QString title;
        QString content;
        QDateTime created;
    };

    struct SocialApp
    {
        qint64 id = 0;
        QString name;
        QString color;
    };

    // ---- links and pictures ----
    struct ShortLink
    {
        QString site;     // "snip", "clip", "tiny" or "news"
        QString code;
        QString target;   // the long address, placeholders filled in
    };

    struct HostedPicture
    {
        int host = 0;     // 1, 2 or 3
        QString id;
        QString caption;
        QString color;
        int width = 0;
        int height = 0;
        // The file's bytes for an uploaded picture; empty for drawn ones.
        QByteArray uploaded;
        QString uploader;
        // Its pictures redirect to themselves, round and round, as a
        // broken host may.
        bool redirectLoop = false;
    };

    struct Video
    {
        QString id;
        QString title;
    };

    // Expands "{web}" and its kin into the sites' addresses.
    using Addresses = std::function<QString(const QString &site)>;

    // Reads the sample data; false with the reason when the file is not a
    // sample-data file. The addresses fill the data's placeholders.
    bool load(const QByteArray &json, const Addresses &addresses, QString *error);

    QDateTime now() const;
    // Moves the sandbox's clock, for tests of posts that arrive later.
    void setClockOffset(qint64 seconds) { m_clockOffset = seconds; }
    // Every access token given out so far stops working, as when the user
    // revokes the application or the sign-in expires: each account must
    // sign in again.
    void revokeAccessTokens();

    const App &app() const { return m_app; }

    // ---- microblogging: reading ----
    const QList<MicroUser> &microUsers() const { return m_microUsers; }
    const MicroUser *microUser(const QString &screenName) const;
    std::optional<Token> accessToken(const QString &token) const;
    std::optional<QString> requestTokenSecret(const QString &token) const;
    // Every status whose time has come, newest first.
    QList<Status> statuses() const;
    const Status *status(qint64 id) const;
    QList<DirectMessage> directMessagesTo(const QString &user) const;
    bool isFavourite(const QString &user, qint64 statusId) const;
    QList<qint64> favourites(const QString &user) const;
    bool follows(const QString &user, const QString &other) const;
    QList<MicroList> lists() const { return m_lists; }
    QList<SavedSearch> savedSearches(const QString &user) const;
    QStringList trends() const { return m_trends; }

    // ---- microblogging: changes ----
    Status postStatus(const QString &author, const QString &text, const QString &source, qint64 replyTo);
    DirectMessage sendDirectMessage(const QString &from, const QString &to, const QString &text);
    Status retweet(const QString &user, qint64 statusId);
    void setFavourite(const QString &user, qint64 statusId, bool favourite);
    void setFollowing(const QString &user, const QString &other, bool following);
    SavedSearch saveSearch(const QString &user, const QString &query);
    // Sign-in: a request token, its authorisation by a user, and its trade
    // for an access token (once).
    QPair<QString, QString> issueRequestToken();
    bool authorizeRequestToken(const QString &token, const QString &user);
    std::optional<QPair<QString, QString>> tradeRequestToken(const QString &token, QString *user);

    // ---- social network: reading ----
    const QList<SocialUser> &socialUsers() const { return m_socialUsers; }
    const SocialUser *socialUser(qint64 id) const;
    // The user a token belongs to, read from the token as the program
    // stores it ("%7C") or as it arrives decoded ("|").
    std::optional<qint64> socialUserOfToken(const QString &token) const;
    QList<Post> posts() const;
    const Post *post(const QString &id) const;
    const QList<Album> &albums() const { return m_albums; }
    const Album *album(const QString &idOrAid) const;
    const Photo *photo(const QString &idOrPid, const Album **album = nullptr) const;
    QList<Notification> notifications() const;
    QList<Event> events() const { return m_events; }
    QList<Thread> threads() const { return m_threads; }
    QList<FriendRequest> friendRequests() const { return m_friendRequests; }
    QList<Note> notes() const { return m_notes; }
    QList<SocialApp> socialApps() const { return m_socialApps; }

    // ---- social network: changes ----
    Post writePost(qint64 actor, qint64 wall, const QString &message);
    std::optional<Comment> comment(const QString &postOrPhotoId, qint64 from, const QString &text);
    bool setLike(const QString &postId, qint64 user, bool like);
    int markNotificationsRead(qint64 user, const QStringList &ids);
    QString issueSocialToken(qint64 user);

    // ---- links and pictures ----
    QList<ShortLink> shortLinks() const { return m_shortLinks; }
    const ShortLink *shortLink(const QString &site, const QString &code) const;
    ShortLink shorten(const QString &site, const QString &target);
    const HostedPicture *hostedPicture(int host, const QString &id) const;
    HostedPicture upload(int host, const QByteArray &bytes, const QString &caption, const QString &uploader);
    const Video *video(const QString &id) const;

    // What the program has changed since the start, for tests and scripts.
    QJsonObject changes() const;

private:
    QDateTime ago(const QString &age) const;
    QString expand(QString text) const;
    QString socialBirthday(const QString &text) const;
    void loadApp(const QJsonObject &app);
    void loadMicroblog(const QJsonObject &data);
    void loadSocial(const QJsonObject &data);
    void loadSocialPosts(const QJsonArray &posts);
    void loadAlbums(const QJsonArray &albums);
    void loadLinks(const QJsonObject &data);
    QList<Comment> loadComments(const QJsonArray &comments);
    // Ids of statuses and messages grow with their time, as the service's
    // do, so that "since" a post means "after" it.
    qint64 timeId(const QDateTime &time);
    Post *findPost(const QString &id);
    Photo *findPhoto(const QString &id);

    Addresses m_addresses;
    QDateTime m_start;
    qint64 m_clockOffset = 0;
    App m_app;

    QList<MicroUser> m_microUsers;
    QList<Status> m_statuses;
    QList<DirectMessage> m_directMessages;
    QHash<QString, QList<qint64>> m_favourites;
    QList<MicroList> m_lists;
    QList<SavedSearch> m_savedSearches;
    QStringList m_trends;
    QHash<QString, Token> m_accessTokens;
    QHash<QString, Token> m_requestTokens;

    QList<SocialUser> m_socialUsers;
    // Every token given out, as the program stores it ("%7C"), to its user.
    QHash<QString, qint64> m_socialTokens;
    QList<Post> m_posts;
    QList<Album> m_albums;
    QList<Notification> m_notifications;
    QList<Event> m_events;
    QList<Thread> m_threads;
    QList<FriendRequest> m_friendRequests;
    QList<Note> m_notes;
    QList<SocialApp> m_socialApps;

    QList<ShortLink> m_shortLinks;
    QList<HostedPicture> m_pictures;
    QList<Video> m_videos;

    qint64 m_timeIdSequence = 0;
    qint64 m_socialCounter = 0;
    qint64 m_tokenCounter = 0;
    qint64 m_linkCounter = 0;

    // The program's changes, in order.
    QList<QJsonObject> m_changes;
    void noteChange(const QString &what, QJsonObject details);
};
