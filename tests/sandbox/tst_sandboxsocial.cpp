/*
 * Runs the program's own MXFacebookEngine against one LocalSandbox started for the whole run,
 * sending typed requests with the query texts the tabs write and checking the JSON rows that come
 * back. send gives each request the shared Recorder as delegate and waits until a new text lands
 * in its list, so requests go strictly one after another. feed parses a multiquery answer, and
 * resultSet picks one named set out of it. fetch reads pictures, the sandbox request log and the
 * sign-in dialog directly, with redirects left unfollowed. init makes a fresh engine before each
 * test, but the sandbox is kept, so writes in one test can show in the answers of the tests that
 * run after it.
 */
#include "LocalSandbox.h"
#include "net/MXEndpoints.h"
#include "net/MXFacebookDelegate.h"
#include "net/MXFacebookEngine.h"
#include "net/MXFacebookRequest.h"
#include "net/MXURLConnection.h"
#include "net/MXURLConnectionDelegate.h"
#include "support/TestDownload.h"
#include "support/TestWait.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTest>
#include <QUrlQuery>

namespace {

// The signed-in viewer's id; the feed, notification and friend conditions are built from it.
const QString kViewer = QStringLiteral("100001");
// The token init gives each new engine; the error and sign-in tests replace it on their own engine
// only.
const QString kToken = QStringLiteral("sbx-100001%7Cc3d4e5f6a7b8");

// Shared by every stream query; callers append a condition and a tail such as a created_time bound
// and a LIMIT.
const QString kStreamColumns =
    QStringLiteral("SELECT post_id, actor_id, target_id, message, likes, attachment, created_time, comments FROM stream WHERE ");

// A multiquery as the tabs write one: members in order, each name and query
// in double quotes.
QString multiquery(const QList<QPair<QString, QString>> &members, const QString &separator = QStringLiteral(", "))
{
    // For example, members {a, q1} and {b, q2} give {"a":"q1", "b":"q2"} with the default
    // separator, or {"a":"q1","b":"q2"} with a bare comma.
    QStringList parts;
    for (const auto &[name, query] : members)
        parts << QStringLiteral("\"%1\":\"%2\"").arg(name, query);
    return QLatin1Char('{') + parts.join(separator) + QLatin1Char('}');
}

// The news feed's four sets: stream rows, the profiles of their actors, targets and commenters,
// the viewer's notifications, and the icons of the apps those notifications name. The later sets
// read the earlier ones by name.
QString mainFeed(const QString &condition, const QString &tail)
{
    return multiquery({
        {QStringLiteral("user_stream"), kStreamColumns + condition + tail},
        {QStringLiteral("actor_info"),
         QStringLiteral("SELECT id, name, pic_square FROM profile WHERE id IN (SELECT actor_id, target_id FROM "
                        "%23user_stream) OR id IN (SELECT fromid FROM comment WHERE post_id IN (SELECT post_id FROM "
                        "%23user_stream))")},
        {QStringLiteral("notifications"),
         QStringLiteral("SELECT notification_id, app_id, sender_id, href, title_text, body_text, created_time, is_unread "
                        "FROM notification WHERE recipient_id=%1").arg(kViewer)},
        {QStringLiteral("apps"),
         QStringLiteral(" SELECT icon_url, app_id FROM application WHERE app_id IN (SELECT app_id FROM %23notifications)")},
    });
}

// The posts of everyone the viewer has a connection to; the wall row of the filter test uses
// source_id of one person instead.
QString newsFeedCondition()
{
    return QStringLiteral("source_id IN (SELECT target_id FROM connection WHERE source_id=%1)").arg(kViewer);
}

// Keeps every answer passed to requestSucceeded in arrival order. It overrides nothing else, so an
// answer that doesn't come through that call leaves the list unchanged, and send returns empty
// after its timeout.
class Recorder : public QObject, public MXFacebookDelegate
{
public:
    QStringList texts;
    void requestSucceeded(const QString &text, const std::shared_ptr<MXFacebookRequest> &) override { texts << text; }
};

// The result set of that name in a multiquery answer.
QJsonArray resultSet(const QJsonArray &answer, const QString &name)
{
    // Scans the sets in order, and the first one with a matching name wins; an unknown name gives
    // an empty array.
    for (const QJsonValue &set : answer) {
        if (set.toObject().value(QLatin1String("name")).toString() == name)
            return set.toObject().value(QLatin1String("fql_result_set")).toArray();
    }
    return {};
}

} // namespace

// The sandbox's social network, asked through the program's own engine with
// the query texts its tabs write: every request type gets the rows and keys
// the items, the panel and the album viewer read, and likes, comments, wall
// posts and marking read change the next answers.
class TestSandboxSocial : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void newsFeedHoldsWhatItemsRead();
    void feedAsksOnlyForNewerOrOlderPosts();
    void filtersAndWallsNarrowTheFeed_data();
    void filtersAndWallsNarrowTheFeed();
    void panelQueriesAnswerEverySet();
    void eventsAndCommentsAnswer();
    void albumChainAnswersEveryStep();
    void picturesComeFromThePictureHostWithoutTheToken_data();
    void picturesComeFromThePictureHostWithoutTheToken();
    void wallPostCommentAndLikeShowNext();
    void markingReadClearsNotifications();
    void badTokenAndBadQueryGetTheServiceErrors();
    void signInDialogLandsOnTheRedirectAddress_data();
    void signInDialogLandsOnTheRedirectAddress();

private:
    QString send(int type, const QString &target = QString(), const QString &object = QString(),
                 const QString &parameters = QString());
    QJsonArray feed(const QString &text);
    QNetworkReply *fetch(const QUrl &url, const QByteArray &postBody = QByteArray());

    std::unique_ptr<LocalSandbox> m_sandbox;
    std::unique_ptr<MXFacebookEngine> m_engine;
    Recorder m_recorder;
    QNetworkAccessManager m_network;
};

void TestSandboxSocial::initTestCase()
{
    // One sandbox serves every test; if it can't start, the run stops with its error text.
    m_sandbox = std::make_unique<LocalSandbox>();
    QVERIFY2(m_sandbox->start(), qPrintable(m_sandbox->error));
    // Keeps fetch's loopback requests from going through a system proxy.
    m_network.setProxy(QNetworkProxy::NoProxy);
}

void TestSandboxSocial::cleanupTestCase()
{
    // Drops the last engine before resetting MXEndpoints; the sandbox stays in m_sandbox until the
    // test object is destroyed.
    m_engine.reset();
    MXEndpoints::reset();
}

void TestSandboxSocial::init()
{
    // A new engine per test, so a token changed by the error or sign-in tests doesn't carry over
    // into the next test.
    m_engine = std::make_unique<MXFacebookEngine>();
    m_engine->setAccessToken(kToken);
    m_recorder.texts.clear();
}

// Fills a request of the engine type given, with target, object and parameters as that type needs
// them, then waits up to ten seconds for an answer. Recorder only appends, so a size above the
// earlier one marks a fresh answer. On timeout the result is empty, and the caller's checks fail
// on it.
QString TestSandboxSocial::send(int type, const QString &target, const QString &object, const QString &parameters)
{
    auto request = std::make_shared<MXFacebookRequest>();
    request->setType(type);
    request->setTargetID(target);
    request->setObjectID(object);
    request->setParameters(parameters);
    request->setDelegate(&m_recorder);
    // Read before sendRequest, so an answer delivered during that call still counts as new.
    const qsizetype before = m_recorder.texts.size();
    m_engine->sendRequest(request);
    if (!TestWait::waitFor([&] { return m_recorder.texts.size() > before; }, 10000))
        return QString();
    return m_recorder.texts.constLast();
}

QJsonArray TestSandboxSocial::feed(const QString &text)
{
    // A multiquery answer is a JSON array of named sets; an empty or non-array text parses to an
    // empty array, in which resultSet finds nothing.
    return QJsonDocument::fromJson(send(MXFacebookEngine::MultiQuery, QString(), QString(), text).toUtf8()).array();
}

// The caller owns the returned reply, and each test wraps it in a unique_ptr. Redirects are
// manual, so tests read a 302 and its Location themselves. A reply that hasn't finished within ten
// seconds is still returned, and its status or data then fails the checks.
QNetworkReply *TestSandboxSocial::fetch(const QUrl &url, const QByteArray &postBody)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply;
    // Only the default QByteArray() means GET; any other body is posted as form data.
    if (postBody.isNull()) {
        reply = m_network.get(request);
    } else {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        reply = m_network.post(request, postBody);
    }
    TestWait::waitFor([reply] { return reply->isFinished(); }, 10000);
    return reply;
}

void TestSandboxSocial::newsFeedHoldsWhatItemsRead()
{
    const QJsonArray answer = feed(mainFeed(newsFeedCondition(), QStringLiteral(" LIMIT 30")));
    // One set for each member of mainFeed.
    QCOMPARE(answer.size(), 4);
    const QJsonArray stream = resultSet(answer, QStringLiteral("user_stream"));
    QVERIFY(stream.size() >= 8);
    QSet<QString> actors;
    // Starts at the largest value, so the first post always passes the newest-first check.
    qint64 previous = std::numeric_limits<qint64>::max();
    bool sawPictures = false;
    bool sawMoreComments = false;
    for (const QJsonValue &value : stream) {
        const QJsonObject post = value.toObject();
        QVERIFY(!post.value(QLatin1String("post_id")).toString().isEmpty());
        const qint64 time = post.value(QLatin1String("created_time")).toInteger();
        QVERIFY(time <= previous);   // newest first
        previous = time;
        // Ids come as JSON numbers and are kept as strings so they compare with the profile ids
        // gathered below.
        actors << QString::number(post.value(QLatin1String("actor_id")).toInteger());
        const QJsonObject likes = post.value(QLatin1String("likes")).toObject();
        QVERIFY(likes.contains(QLatin1String("count")) && likes.contains(QLatin1String("user_likes")));
        const QJsonObject comments = post.value(QLatin1String("comments")).toObject();
        const int count = comments.value(QLatin1String("count")).toInt();
        const QJsonArray shown = comments.value(QLatin1String("comment_list")).toArray();
        // count is the post's total, while comment_list may show only some of them; at least one
        // post must have more than it shows.
        QVERIFY(shown.size() <= count);
        sawMoreComments = sawMoreComments || count > shown.size();
        for (const QJsonValue &comment : shown)
            QVERIFY(comment.toObject().value(QLatin1String("time")).toInteger() > 0);
        const QJsonArray media = post.value(QLatin1String("attachment")).toObject().value(QLatin1String("media")).toArray();
        if (!media.isEmpty()) {
            // The first media item's src must decode as an image.
            std::unique_ptr<QNetworkReply> picture(fetch(QUrl(media.at(0).toObject().value(QLatin1String("src")).toString())));
            QVERIFY(!QImage::fromData(picture->readAll()).isNull());
            sawPictures = true;
        }
    }
    QVERIFY(sawPictures);
    QVERIFY(sawMoreComments);
    // Posts of people she is not connected to stay out of her feed.
    QVERIFY(!actors.contains(QStringLiteral("100006")));

    // Every author and commenter has a profile with a picture.
    QSet<QString> profiles;
    for (const QJsonValue &value : resultSet(answer, QStringLiteral("actor_info"))) {
        const QJsonObject profile = value.toObject();
        profiles << QString::number(profile.value(QLatin1String("id")).toInteger());
        QVERIFY(!profile.value(QLatin1String("name")).toString().isEmpty());
        QVERIFY(profile.value(QLatin1String("pic_square")).toString().startsWith(m_sandbox->server.origin()));
    }
    // QSet::contains with a set: every actor id must be among the profiles.
    QVERIFY(profiles.contains(actors));

    const QJsonArray notifications = resultSet(answer, QStringLiteral("notifications"));
    // Three notifications, two of them unread; markingReadClearsNotifications starts from the same
    // two.
    QCOMPARE(notifications.size(), 3);
    int unread = 0;
    for (const QJsonValue &value : notifications)
        unread += value.toObject().value(QLatin1String("is_unread")).toInt();
    QCOMPARE(unread, 2);
    const QJsonArray apps = resultSet(answer, QStringLiteral("apps"));
    QCOMPARE(apps.size(), 3);
    std::unique_ptr<QNetworkReply> icon(fetch(QUrl(apps.at(0).toObject().value(QLatin1String("icon_url")).toString())));
    // Only the first app's icon is fetched, and it must decode at 16 by 16.
    QCOMPARE(QImage::fromData(icon->readAll()).size(), QSize(16, 16));
}

void TestSandboxSocial::feedAsksOnlyForNewerOrOlderPosts()
{
    const QJsonArray all = resultSet(feed(mainFeed(newsFeedCondition(), QStringLiteral(" LIMIT 30"))), QStringLiteral("user_stream"));
    // Example: with posts at times t0 > t1 > t2 > t3 …, a bound of t2 gives t0 and t1 as newer (2)
    // and everything after t2 as older (size − 3), so both counts also show that the bound itself
    // is excluded.
    const qint64 third = all.at(2).toObject().value(QLatin1String("created_time")).toInteger();
    const QJsonArray newer = resultSet(
        feed(mainFeed(newsFeedCondition(), QStringLiteral(" AND created_time > %1 LIMIT 30").arg(third))),
        QStringLiteral("user_stream"));
    QCOMPARE(newer.size(), 2);
    const QJsonArray older = resultSet(
        feed(mainFeed(newsFeedCondition(), QStringLiteral(" AND created_time < %1 LIMIT 30").arg(third))),
        QStringLiteral("user_stream"));
    QCOMPARE(older.size(), all.size() - 3);
    // LIMIT cuts the stream set to its first two rows.
    const QJsonArray limited = resultSet(feed(mainFeed(newsFeedCondition(), QStringLiteral(" LIMIT 2"))), QStringLiteral("user_stream"));
    QCOMPARE(limited.size(), 2);
}

void TestSandboxSocial::filtersAndWallsNarrowTheFeed_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("expected");   // a text one of the posts holds
    QTest::addColumn<QString>("absent");     // a text none holds
    // In each row, the absent text is one that another row expects, so each filter must shut out a
    // post that another filter keeps.
    QTest::newRow("status updates") << "filter_key='app_2915120374'" << "peace offering" << "Today's crust";
    QTest::newRow("pages") << "filter_key='pp'" << "Thursday's route" << "peace offering";
    QTest::newRow("photos") << "filter_key='app_2305272732'" << "Today's crust" << "peace offering";
    QTest::newRow("Dalia's wall") << "source_id=100004" << "Your herons made it" << "Today's crust";
}

void TestSandboxSocial::filtersAndWallsNarrowTheFeed()
{
    QFETCH(QString, condition);
    QFETCH(QString, expected);
    QFETCH(QString, absent);
    // Only the stream set is asked for, and its whole serialized JSON is searched, so the texts
    // can match any field and not only message.
    const QJsonArray stream = resultSet(feed(multiquery({{QStringLiteral("user_stream"), kStreamColumns + condition + QStringLiteral(" LIMIT 30")}})),
                                        QStringLiteral("user_stream"));
    const QString text = QString::fromUtf8(QJsonDocument(stream).toJson());
    QVERIFY(text.contains(expected));
    QVERIFY(!text.contains(absent));
}

void TestSandboxSocial::panelQueriesAnswerEverySet()
{
    // Joined with a bare comma, unlike mainFeed, so the sandbox is checked against both
    // separators.
    const QString messages = multiquery(
        {{QStringLiteral("mailbox"), QStringLiteral("SELECT folder_id, name, unread_count FROM mailbox_folder WHERE folder_id=0")},
         {QStringLiteral("messages"), QStringLiteral("SELECT thread_id,subject,updated_time,snippet,snippet_author,unread FROM thread "
                                                     "WHERE folder_id=0 LIMIT 20")},
         {QStringLiteral("requests"), QStringLiteral("SELECT uid_from FROM friend_request WHERE uid_to=%1").arg(kViewer)},
         {QStringLiteral("actor_info"), QStringLiteral("SELECT id, name FROM profile WHERE id IN (SELECT snippet_author FROM "
                                                       "%23messages) OR id IN (SELECT uid_from FROM %23requests)")}},
        QStringLiteral(","));
    const QJsonArray answer = feed(messages);
    // The sets come in the order of the query text.
    QCOMPARE(answer.at(0).toObject().value(QLatin1String("name")).toString(), QStringLiteral("mailbox"));
    QCOMPARE(answer.at(3).toObject().value(QLatin1String("name")).toString(), QStringLiteral("actor_info"));
    QCOMPARE(resultSet(answer, QStringLiteral("mailbox")).at(0).toObject().value(QLatin1String("unread_count")).toInt(), 2);
    QCOMPARE(resultSet(answer, QStringLiteral("messages")).size(), 3);
    QCOMPARE(resultSet(answer, QStringLiteral("requests")).at(0).toObject().value(QLatin1String("uid_from")).toInteger(), 100006);
    // actor_info merges the thread snippet authors with the senders of friend requests.
    QCOMPARE(resultSet(answer, QStringLiteral("actor_info")).size(), 4);

    const QString birthdays = multiquery({{QStringLiteral("birthdays"),
                                           QStringLiteral("SELECT uid, name, birthday_date FROM user WHERE uid IN (SELECT uid2 FROM friend "
                                                          "WHERE uid1=%1)").arg(kViewer)}});
    const QJsonArray friends = resultSet(feed(birthdays), QStringLiteral("birthdays"));
    QCOMPARE(friends.size(), 4);
    // birthday_date is compared by prefix. Example: on 03/14, a row "03/14…" counts toward both
    // today and this month, while "03/02…" counts only toward this month. The expected 1 and 2
    // depend on the sandbox's birthdays being laid out around the current date.
    const QString today = QDate::currentDate().toString(QStringLiteral("MM/dd"));
    int todays = 0;
    int thisMonth = 0;
    for (const QJsonValue &row : friends) {
        const QString date = row.toObject().value(QLatin1String("birthday_date")).toString();
        todays += date.startsWith(today) ? 1 : 0;
        thisMonth += date.startsWith(today.left(2)) ? 1 : 0;
    }
    QCOMPARE(todays, 1);
    QCOMPARE(thisMonth, 2);
}

void TestSandboxSocial::eventsAndCommentsAnswer()
{
    const QJsonArray events = QJsonDocument::fromJson(send(MXFacebookEngine::Events).toUtf8()).array();
    QCOMPARE(events.size(), 3);
    int future = 0;
    for (const QJsonValue &event : events) {
        QVERIFY(!event.toObject().value(QLatin1String("name")).toString().isEmpty());
        // Counts events whose start is after now; two of the three must be upcoming.
        future += event.toObject().value(QLatin1String("start_time")).toInteger() > QDateTime::currentSecsSinceEpoch() ? 1 : 0;
    }
    QCOMPARE(future, 2);

    // The comments tab asks for all of a post's comments.
    const QJsonArray stream = resultSet(feed(mainFeed(newsFeedCondition(), QStringLiteral(" LIMIT 30"))), QStringLiteral("user_stream"));
    QJsonObject busiest;
    // Keeps the last post with exactly five comments; if there is none, busiest stays empty and
    // the check below fails.
    for (const QJsonValue &post : stream) {
        if (post.toObject().value(QLatin1String("comments")).toObject().value(QLatin1String("count")).toInt() == 5)
            busiest = post.toObject();
    }
    QVERIFY(!busiest.isEmpty());
    // StreamComments takes the post id as its object and answers with every comment, not the
    // shortened list shown in the feed.
    const QJsonArray comments = QJsonDocument::fromJson(
        send(MXFacebookEngine::StreamComments, QString(), busiest.value(QLatin1String("post_id")).toString()).toUtf8()).array();
    QCOMPARE(comments.size(), 5);
    QCOMPARE(comments.at(0).toObject().value(QLatin1String("text")).toString(), QStringLiteral("The second one! The light!"));
}

void TestSandboxSocial::albumChainAnswersEveryStep()
{
    // The album viewer's chain: Graph albums, REST albums, photos, comments.
    const QJsonArray albums = QJsonDocument::fromJson(send(MXFacebookEngine::GraphAlbums, kViewer).toUtf8())
                                  .object().value(QLatin1String("data")).toArray();
    QCOMPARE(albums.size(), 2);
    QCOMPARE(albums.at(0).toObject().value(QLatin1String("name")).toString(), QStringLiteral("Profile Pictures"));
    const QJsonObject trams = albums.at(1).toObject();
    QCOMPARE(trams.value(QLatin1String("count")).toInt(), 4);
    // Asks for the second album's Graph picture address directly with the token; fetch doesn't
    // follow the redirect, so its status and Location can be checked.
    std::unique_ptr<QNetworkReply> cover(fetch(QUrl(MXEndpoints::url(MXEndpoints::Graph) + QLatin1Char('/')
                                                     + trams.value(QLatin1String("id")).toString() + QStringLiteral("/picture?access_token=") + kToken)));
    QCOMPARE(cover->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 302);
    // To the picture host, without the token.
    const QString location = QString::fromUtf8(cover->rawHeader("Location"));
    QVERIFY2(location.startsWith(SandboxSites::pictureHost(m_sandbox->server.origin()) + QStringLiteral("/pictures/photo/")),
             qPrintable(location));
    QVERIFY(!location.contains(QLatin1String("token")));

    // REST albums are keyed by aid rather than by the Graph id; the profile album's aid then lists
    // its photos.
    const QJsonArray rows = QJsonDocument::fromJson(send(MXFacebookEngine::Albums, kViewer).toUtf8()).array();
    QString profileAid;
    for (const QJsonValue &row : rows) {
        if (row.toObject().value(QLatin1String("name")).toString() == QLatin1String("Profile Pictures"))
            profileAid = row.toObject().value(QLatin1String("aid")).toString();
    }
    QVERIFY(!profileAid.isEmpty());
    const QJsonArray restPhotos = QJsonDocument::fromJson(send(MXFacebookEngine::Photos, profileAid).toUtf8()).array();
    QCOMPARE(restPhotos.size(), 2);
    QVERIFY(!restPhotos.at(0).toObject().value(QLatin1String("src_big")).toString().isEmpty());

    // Graph photos are looked up by the album's Graph id; the first photo's source must decode at
    // 720 by 480.
    const QJsonArray photos = QJsonDocument::fromJson(send(MXFacebookEngine::GraphPhotos, trams.value(QLatin1String("id")).toString()).toUtf8())
                                  .object().value(QLatin1String("data")).toArray();
    QCOMPARE(photos.size(), 4);
    const QJsonObject first = photos.at(0).toObject();
    QCOMPARE(first.value(QLatin1String("name")).toString(), QStringLiteral("Graça stop"));
    std::unique_ptr<QNetworkReply> full(fetch(QUrl(first.value(QLatin1String("source")).toString())));
    QCOMPARE(QImage::fromData(full->readAll()).size(), QSize(720, 480));
    const QJsonArray comments =
        QJsonDocument::fromJson(send(MXFacebookEngine::ObjectComments, first.value(QLatin1String("id")).toString()).toUtf8()).array();
    QCOMPARE(comments.size(), 1);
    QCOMPARE(comments.at(0).toObject().value(QLatin1String("fromid")).toInteger(), 100003);
}

void TestSandboxSocial::picturesComeFromThePictureHostWithoutTheToken_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("picture");   // its path on the picture host

    // Built from the sandbox's own world, so the album row uses the album's real id and its first
    // photo's id. QTest runs this after initTestCase has started the sandbox, and a missing album
    // fails the test.
    const SandboxWorld::Album *trams = m_sandbox->server.world().album(QStringLiteral("lisbon-trams"));
    QVERIFY(trams && !trams->photos.isEmpty());
    QTest::newRow("album cover") << trams->id << QStringLiteral("/pictures/photo/%1_s.png").arg(trams->photos.first().id);
    QTest::newRow("header avatar") << kViewer << QStringLiteral("/pictures/social/100001_q.png");
    QTest::newRow("invite icon") << "100004" << "/pictures/social/100004_q.png";
    // An id the world doesn't know still gets a picture: the default profile image.
    QTest::newRow("nobody known") << "999" << "/pictures/default_profile_normal.png";
}

// The service's address of a picture carries the token; it redirects to
// the picture host, another site, which the program asks without it.
void TestSandboxSocial::picturesComeFromThePictureHostWithoutTheToken()
{
    QFETCH(QString, id);
    QFETCH(QString, picture);
    // The path the sandbox logs for the Graph request, without the query or host.
    const QString graphPath = SandboxSites::pathOf(SandboxSites::Graph) + QLatin1Char('/') + id + QStringLiteral("/picture");
    TestDownload download;
    // Goes through the program's MXURLConnection, which has to follow the redirect itself for the
    // download to hold image bytes.
    MXURLConnection::start(MXURLRequest::get(QUrl(MXEndpoints::url(MXEndpoints::Graph) + QLatin1Char('/') + id
                                                  + QStringLiteral("/picture?access_token=") + kToken),
                                             15000),
                           &download, QStringLiteral("picture"));
    QVERIFY(TestWait::waitFor([&] { return download.done; }, 10000));
    QVERIFY2(download.failure.isEmpty(), qPrintable(download.failure));
    QVERIFY(!QImage::fromData(download.data).isNull());

    // The sandbox's log of the requests it served. The last two entries are taken as this test's
    // Graph request and the picture fetch it led to, so no other request may reach the sandbox
    // between them.
    std::unique_ptr<QNetworkReply> reply(fetch(QUrl(m_sandbox->url(QStringLiteral("/_sandbox/requests")))));
    const QJsonArray served = QJsonDocument::fromJson(reply->readAll()).array();
    QVERIFY(served.size() >= 2);
    const QJsonObject asked = served.at(served.size() - 2).toObject();
    const QJsonObject fetched = served.at(served.size() - 1).toObject();
    const QString port = QString::number(m_sandbox->server.port());
    QCOMPARE(asked.value(QLatin1String("path")).toString(), graphPath);
    QCOMPARE(asked.value(QLatin1String("status")).toInt(), 302);
    QCOMPARE(asked.value(QLatin1String("host")).toString(), QStringLiteral("127.0.0.1:") + port);
    // In the log, access_token is a flag that tells whether the request carried a token.
    QVERIFY(asked.value(QLatin1String("access_token")).toBool());
    QCOMPARE(fetched.value(QLatin1String("path")).toString(), picture);
    QCOMPARE(fetched.value(QLatin1String("status")).toInt(), 200);
    QCOMPARE(fetched.value(QLatin1String("host")).toString(), QStringLiteral("localhost:") + port);
    QVERIFY(!fetched.value(QLatin1String("access_token")).toBool());
}

void TestSandboxSocial::wallPostCommentAndLikeShowNext()
{
    // A status of her own, and a post on a friend's wall.
    QVERIFY(send(MXFacebookEngine::WallPost, QStringLiteral("me"), QString(), QStringLiteral("Bread & trams + 100% joy #yes"))
                .contains(QLatin1String("\"id\"")));
    QVERIFY(send(MXFacebookEngine::WallPost, QStringLiteral("100002"), QString(), QStringLiteral("Thanks for the loaf"))
                .contains(QLatin1String("\"id\"")));
    // Newest first: the post on the friend's wall, sent last, is at 0, the own status is at 1 with
    // a null target, and the post at 2 was the newest before these two.
    QJsonArray stream = resultSet(feed(mainFeed(newsFeedCondition(), QStringLiteral(" LIMIT 30"))), QStringLiteral("user_stream"));
    QCOMPARE(stream.at(1).toObject().value(QLatin1String("message")).toString(), QStringLiteral("Bread & trams + 100% joy #yes"));
    QVERIFY(stream.at(1).toObject().value(QLatin1String("target_id")).isNull());
    const QJsonObject onWall = stream.at(0).toObject();
    QCOMPARE(onWall.value(QLatin1String("target_id")).toInteger(), 100002);

    const QString postId = stream.at(2).toObject().value(QLatin1String("post_id")).toString();
    const int comments = stream.at(2).toObject().value(QLatin1String("comments")).toObject().value(QLatin1String("count")).toInt();
    // A Comment answer holds the post id, and a Like answer is the text true.
    QVERIFY(send(MXFacebookEngine::Comment, QString(), postId, QStringLiteral("Lovely & warm")).contains(postId));
    QCOMPARE(send(MXFacebookEngine::Like, QString(), postId), QStringLiteral("true"));

    // Reloads the feed and finds the post by its id rather than by position.
    stream = resultSet(feed(mainFeed(newsFeedCondition(), QStringLiteral(" LIMIT 30"))), QStringLiteral("user_stream"));
    QJsonObject post;
    for (const QJsonValue &value : stream) {
        if (value.toObject().value(QLatin1String("post_id")).toString() == postId)
            post = value.toObject();
    }
    const QJsonObject commentsNow = post.value(QLatin1String("comments")).toObject();
    QCOMPARE(commentsNow.value(QLatin1String("count")).toInt(), comments + 1);
    QCOMPARE(commentsNow.value(QLatin1String("comment_list")).toArray().last().toObject().value(QLatin1String("text")).toString(),
             QStringLiteral("Lovely & warm"));
    QCOMPARE(post.value(QLatin1String("likes")).toObject().value(QLatin1String("user_likes")).toBool(), true);

    // Unliking uses the Like type with &method=delete as its parameters; the sandbox's world is
    // then read directly to see that the viewer's id has left the post's likes.
    QCOMPARE(send(MXFacebookEngine::Like, QString(), postId, QStringLiteral("&method=delete")), QStringLiteral("true"));
    QVERIFY(!m_sandbox->server.world().post(postId)->likes.contains(100001));
}

void TestSandboxSocial::markingReadClearsNotifications()
{
    QStringList unread;
    // QTest runs the slots in declaration order, so this comes after the news-feed test has
    // counted the same two unread notifications. After it, no notification is unread for the rest
    // of the run.
    for (const QJsonValue &value : resultSet(feed(mainFeed(newsFeedCondition(), QStringLiteral(" LIMIT 30"))), QStringLiteral("notifications"))) {
        if (value.toObject().value(QLatin1String("is_unread")).toInt() > 0)
            unread << value.toObject().value(QLatin1String("notification_id")).toString();
    }
    QCOMPARE(unread.size(), 2);
    // Both ids go in one call, joined by commas.
    QCOMPARE(send(MXFacebookEngine::MarkNotificationsRead, QString(), unread.join(QLatin1Char(','))), QStringLiteral("true"));
    for (const QJsonValue &value : resultSet(feed(mainFeed(newsFeedCondition(), QStringLiteral(" LIMIT 30"))), QStringLiteral("notifications")))
        QCOMPARE(value.toObject().value(QLatin1String("is_unread")).toInt(), 0);
}

void TestSandboxSocial::badTokenAndBadQueryGetTheServiceErrors()
{
    // The viewer's token form with a different secret; the error text must not echo it back.
    m_engine->setAccessToken(QStringLiteral("sbx-100001%7Cforged"));
    QString answer = send(MXFacebookEngine::MultiQuery, QString(), QString(), mainFeed(newsFeedCondition(), QString()));
    QVERIFY(answer.contains(QLatin1String("error_code")));
    QVERIFY(answer.contains(QLatin1String("OAuth 2.0")));
    QVERIFY(!answer.contains(QLatin1String("forged")));
    // A Like is refused under the same token, as an OAuthException text.
    QVERIFY(send(MXFacebookEngine::Like, QString(), QStringLiteral("100002_5000002")).contains(QLatin1String("OAuthException")));

    m_engine->setAccessToken(kToken);
    // With the good token back, a query cut off after WHERE gets 601 and an unknown column gets
    // 602.
    answer = send(MXFacebookEngine::MultiQuery, QString(), QString(),
                  multiquery({{QStringLiteral("broken"), QStringLiteral("SELECT post_id FROM stream WHERE")}}));
    QVERIFY(answer.contains(QLatin1String("\"error_code\":601")));
    answer = send(MXFacebookEngine::MultiQuery, QString(), QString(),
                  multiquery({{QStringLiteral("unknown"), QStringLiteral("SELECT colour FROM stream")}}));
    QVERIFY(answer.contains(QLatin1String("\"error_code\":602")));

    // The request log keeps the refusals that came inside a 200, and only them.
    send(MXFacebookEngine::MultiQuery, QString(), QString(), mainFeed(newsFeedCondition(), QString()));
    std::unique_ptr<QNetworkReply> reply(fetch(QUrl(m_sandbox->url(QStringLiteral("/_sandbox/requests")))));
    QList<int> codes;
    for (const QJsonValue &entry : QJsonDocument::fromJson(reply->readAll()).array()) {
        if (entry.toObject().value(QLatin1String("path")).toString().endsWith(QLatin1String("/FQL.multiQuery")))
            codes << entry.toObject().value(QLatin1String("error_code")).toInt();
    }
    QVERIFY(codes.size() >= 4);
    QCOMPARE(codes.mid(codes.size() - 4), (QList<int>{190, 601, 602, 0}));
}

void TestSandboxSocial::signInDialogLandsOnTheRedirectAddress_data()
{
    QTest::addColumn<QString>("clientId");
    QTest::addColumn<QString>("decision");
    QTest::addColumn<QString>("landing");   // what the address after the dialog holds
    // A known client that is allowed lands with a token fragment for the chosen user. A denied one
    // lands with an error query. An unknown client gets no page, which the empty landing marks.
    QTest::newRow("allowed") << "100000000000042" << "allow" << "#access_token=sbx-100006%7C";
    QTest::newRow("denied") << "100000000000042" << "deny" << "?error_reason=user_denied";
    QTest::newRow("unknown application") << "999" << "allow" << "";
}

void TestSandboxSocial::signInDialogLandsOnTheRedirectAddress()
{
    QFETCH(QString, clientId);
    QFETCH(QString, decision);
    QFETCH(QString, landing);
    // The redirect address is on the SocialWeb endpoint, and the dialog is on the Graph endpoint.
    const QString redirect = MXEndpoints::url(MXEndpoints::SocialWeb) + QStringLiteral("/connect/login_success.html");
    // The sheet's address, with the redirect address and scope unescaped.
    const QString dialog = MXEndpoints::url(MXEndpoints::Graph) + QStringLiteral("/oauth/authorize?client_id=") + clientId
        + QStringLiteral("&redirect_uri=") + redirect + QStringLiteral("&type=user_agent&display=popup&scope=user_photos,read_stream");
    std::unique_ptr<QNetworkReply> page(fetch(QUrl(dialog)));
    // Only the unknown-client row has an empty landing; for it, just the 400 is checked.
    if (landing.isEmpty()) {
        QCOMPARE(page->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 400);
        return;
    }
    QCOMPARE(page->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    // The page must show the scope that was asked for.
    QVERIFY(page->readAll().contains("read_stream"));

    // Posts the dialog's form as that user's choice; fetch doesn't follow the redirect, so the
    // landing is read from Location.
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("client_id"), clientId);
    form.addQueryItem(QStringLiteral("redirect_uri"), redirect);
    form.addQueryItem(QStringLiteral("user"), QStringLiteral("100006"));
    form.addQueryItem(QStringLiteral("decision"), decision);
    std::unique_ptr<QNetworkReply> answer(
        fetch(QUrl(MXEndpoints::url(MXEndpoints::Graph) + QStringLiteral("/oauth/authorize")), form.toString(QUrl::FullyEncoded).toUtf8()));
    const QString location = QString::fromUtf8(answer->rawHeader("Location"));
    QVERIFY2(location.startsWith(redirect + landing), qPrintable(location));
    if (decision != QLatin1String("allow"))
        return;
    // The token, as the sheet stores it, opens the new account's feed.
    m_engine->setAccessToken(location.mid(location.indexOf(QLatin1String("#access_token=")) + 14));
    const QJsonArray notes = feed(multiquery({{QStringLiteral("self"), QStringLiteral("SELECT name, id FROM profile WHERE id=100006")}}));
    QCOMPARE(resultSet(notes, QStringLiteral("self")).at(0).toObject().value(QLatin1String("name")).toString(), QStringLiteral("Noor Haddad"));
}

// The test class is declared in this file with Q_OBJECT, so its moc output is included at the end.
QTEST_MAIN(TestSandboxSocial)
#include "tst_sandboxsocial.moc"
