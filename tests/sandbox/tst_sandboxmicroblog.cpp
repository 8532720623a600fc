/*
 * Starts the sandbox inside the test process and drives its microblog service through the
 * program's own MXTwitterEngine. A TwitterEngineRecorder serves as the delegate of each request
 * and records every callback, and send() returns the last one. A plain QNetworkAccessManager
 * handles what needs no signing: pages, pictures, trends, and the /_sandbox control endpoints that
 * set a delay, a busy spell or a revocation. initTestCase makes a temporary home, starts the
 * sandbox and builds the hub and list controller that turn answers into items. init gives each
 * test function and data row a fresh recorder and an engine signed as ada. All functions share one
 * sandbox world, so posts, follows, favourites and saved searches persist into later functions,
 * and the revocation must run last.
 */
#include "LocalSandbox.h"
#include "core/MXBookmark.h"
#include "core/MXCollectionController.h"
#include "core/MXMurmex.h"
#include "net/MXAccountStore.h"
#include "net/MXEndpoints.h"
#include "net/MXTwitterEngine.h"
#include "net/OATwitterEngineDelegate.h"
#include "net/TwitterEngineRecorder.h"
#include "platform/MXUserDefaults.h"
#include "support/TempHome.h"
#include "support/TestWait.h"
#include "timelines/MXListController.h"
#include "timelines/MXListObjectController.h"
#include "timelines/MXTwitterDate.h"

#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTest>
#include <QUrlQuery>

namespace {

const QString kViewer = QStringLiteral("ada");
// The viewer's token and secret as the sandbox stores them. Requests signed with them succeed
// until /revoke.
const QString kToken = QStringLiteral("ada-access-7f3c9e2a1b");
const QString kTokenSecret = QStringLiteral("ada-secret-4d8e0f6b2c9a");
// Beyond what a double holds exactly: ids must travel as 64-bit integers.
constexpr qint64 kBeyondDoubles = qint64(1) << 53;

} // namespace

// The sandbox's microblogging service, asked through the program's own
// engine: every request type the program sends gets the answer its readers
// expect, signatures are checked, and the program's changes show in later
// answers.
class TestSandboxMicroblog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void everyAddressLeadsToTheSandbox();
    void defaultBookmarkOpensTheUserItNames();
    void readsGiveWhatItemsShow_data();
    void readsGiveWhatItemsShow();
    void textsCarrySecureAddressesOfTheSites();
    void indexesNameListsAndSearches_data();
    void indexesNameListsAndSearches();
    void sinceIdGivesOnlyNewer();
    void postedStatusAndReplyShowNext();
    void directMessageNeedsAFollower();
    void followFavouriteRepostAndSaveChangeWhatFollows();
    void protectedUserIsClosedToOthers_data();
    void protectedUserIsClosedToOthers();
    void badSignaturesGetThe401Answer_data();
    void badSignaturesGetThe401Answer();
    void trendsAnswerEveryStage_data();
    void trendsAnswerEveryStage();
    void signInExchangeGivesANewAccount();
    void picturesAndPagesAnswer_data();
    void picturesAndPagesAnswer();
    void delayHoldsBackTheNextAnswerOnly();
    void busyAsksToWaitWithRetryAfter();
    // Last: no token works after it.
    void revokedTokensAreRefusedByBothServices();

private:
    TwitterEngineRecorder::Event send(const std::shared_ptr<MXTwitterRequest> &request);
    std::shared_ptr<MXTwitterRequest> request(qint32 type);
    QNetworkReply *get(const QString &url);
    int control(const QString &pathAndQuery);

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<LocalSandbox> m_sandbox;
    std::unique_ptr<MXMurmex> m_hub;
    std::unique_ptr<MXTwitterEngine> m_engine;
    std::unique_ptr<TwitterEngineRecorder> m_recorder;
    std::unique_ptr<MXListController> m_list;
    QNetworkAccessManager m_network;
};

void TestSandboxMicroblog::initTestCase()
{
    // The temporary home comes before anything that writes settings. The sandbox starts before the
    // hub, so the hub sees the endpoints and accounts that were applied.
    m_home = std::make_unique<TempHome>();
    m_sandbox = std::make_unique<LocalSandbox>();
    QVERIFY2(m_sandbox->start(), qPrintable(m_sandbox->error));
    // Items are made as a tab makes them, so a hub without main tabs stands by.
    MXUserDefaults::resetStandard();
    MXUserDefaults::standard()->setObject(QStringLiteral("twitterTab"), 0);
    MXUserDefaults::standard()->setObject(QStringLiteral("facebookTab"), 0);
    m_hub = std::make_unique<MXMurmex>();
    m_list = std::make_unique<MXListController>(nullptr);
    m_network.setProxy(QNetworkProxy::NoProxy);
}

void TestSandboxMicroblog::cleanupTestCase()
{
    // The list and the engine go before the hub. Endpoints and defaults are reset last, once
    // nothing still uses them.
    m_list.reset();
    m_engine.reset();
    m_hub.reset();
    MXEndpoints::reset();
    MXUserDefaults::resetStandard();
}

void TestSandboxMicroblog::init()
{
    // The recorder is made first, because request() hands it to each request as its delegate. The
    // engine is rebuilt each time so that a consumer or token changed by one row does not carry
    // over.
    m_recorder = std::make_unique<TwitterEngineRecorder>();
    m_engine = std::make_unique<MXTwitterEngine>(nullptr);
    m_engine->setAccessToken(MXOAuthToken(kToken, kTokenSecret));
    m_engine->setUsername(kViewer);
}

std::shared_ptr<MXTwitterRequest> TestSandboxMicroblog::request(qint32 type)
{
    // Builds a request of the given engine type, with the current recorder as its delegate.
    return twitterRequest(type, m_recorder.get());
}

// Sends the request and answers its last callback.
TwitterEngineRecorder::Event TestSandboxMicroblog::send(const std::shared_ptr<MXTwitterRequest> &request)
{
    // Clearing the recorder first means only this request's callbacks count. If the engine refuses
    // to send, an empty Event is returned, and so is one after a 10-second timeout with nothing
    // recorded.
    m_recorder->events.clear();
    if (!m_engine->sendRequest(request))
        return {};
    TestWait::waitFor([this] { return m_engine->requestCount() == 0; }, 10000);
    return m_recorder->events.isEmpty() ? TwitterEngineRecorder::Event() : m_recorder->events.constLast();
}

// An unsigned GET that waits up to 10 seconds. The caller owns the reply.
QNetworkReply *TestSandboxMicroblog::get(const QString &url)
{
    QNetworkReply *reply = m_network.get(QNetworkRequest(QUrl(url)));
    TestWait::waitFor([reply] { return reply->isFinished(); }, 10000);
    return reply;
}

void TestSandboxMicroblog::everyAddressLeadsToTheSandbox()
{
    QString error;
    // The configuration the server hands a client must carry the same settings as the running
    // server.
    const QJsonObject config = SandboxClient::fetchConfig(m_sandbox->server.origin(), &error);
    QVERIFY2(!config.isEmpty(), qPrintable(error));
    QCOMPARE(config.value(QLatin1String("settings")).toObject(), m_sandbox->server.settings());
    // Relies on the Host enum's order: every host from Api through Shortener1Second must lie under
    // the sandbox origin.
    for (int host = MXEndpoints::Api; host <= MXEndpoints::Shortener1Second; ++host)
        QVERIFY(MXEndpoints::url(MXEndpoints::Host(host)).startsWith(m_sandbox->server.origin() + QLatin1Char('/')));
    QCOMPARE(MXEndpoints::credential(MXEndpoints::ConsumerKey), m_sandbox->server.world().app().consumerKey);
    // The stored accounts are in the keyring's form.
    const QJsonArray accounts = config.value(QLatin1String("accounts")).toArray();
    QCOMPARE(accounts.size(), 2);
    // The first account's secret is the token and secret joined by a comma, the same form the
    // sign-in test splits later.
    QCOMPARE(accounts.at(0).toObject().value(QLatin1String("secret")).toString(), kToken + QLatin1Char(',') + kTokenSecret);
    // The second account's secret contains the same "-100001%7C" text as the social feed token
    // used by the revocation test.
    QVERIFY(accounts.at(1).toObject().value(QLatin1String("secret")).toString().contains(QLatin1String("-100001%7C")));
}

// The bookmark a new user starts with is titled with a person's name; in the
// sandbox its screen name is that person's.
void TestSandboxMicroblog::defaultBookmarkOpensTheUserItNames()
{
    const MXBookmark bookmark = MXCollectionController::defaultBookmark();
    QVERIFY(!bookmark.query().isEmpty());
    QFile file(QStringLiteral(MURMEX_SANDBOX_DATA));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QString name;
    // Looks in the sample data for the user whose screen_name equals the bookmark's query, and
    // takes that user's display name.
    const QJsonArray users = QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String("microblog")).toObject()
                                 .value(QLatin1String("users")).toArray();
    for (const QJsonValue &user : users) {
        if (user.toObject().value(QLatin1String("screen_name")).toString() == bookmark.query())
            name = user.toObject().value(QLatin1String("name")).toString();
    }
    QVERIFY2(!name.isEmpty(), qPrintable(bookmark.query()));
    QCOMPARE(bookmark.title(), name + QStringLiteral("'s Timeline"));
}

void TestSandboxMicroblog::readsGiveWhatItemsShow_data()
{
    QTest::addColumn<qint32>("type");
    QTest::addColumn<QString>("userID");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("callback");
    QTest::addColumn<QString>("mustHold");   // a text one of the items shows
    QTest::addColumn<QString>("author");     // who posted every item, when set

    QTest::newRow("home timeline") << qint32(MXTwitterEngine::HomeTimeline) << "" << "" << "statusesReceived"
                                   << "Last loaves out of the oven" << "";
    QTest::newRow("direct messages") << qint32(MXTwitterEngine::DirectMessages) << "" << "" << "directMessagesReceived"
                                     << "Thursday 7pm, bring a torch." << "";
    QTest::newRow("user timeline") << qint32(MXTwitterEngine::UserTimeline) << "bruno" << "" << "statusesReceived"
                                   << "Starter is 11 years old today" << "bruno";
    QTest::newRow("favourites") << qint32(MXTwitterEngine::Favorites) << "ada" << "" << "statusesReceived"
                                << "staircase that goes nowhere" << "";
    QTest::newRow("mentions") << qint32(MXTwitterEngine::Mentions) << "ada" << "" << "statusesReceived"
                              << "running club Thursday" << "";
    QTest::newRow("list") << qint32(MXTwitterEngine::ListStatuses) << "ada" << "4101" << "statusesReceived"
                          << "Seed swap on Saturday" << "";
    QTest::newRow("search") << qint32(MXTwitterEngine::Search) << "" << "#lisbon" << "searchesReceived"
                            << "The 28 tram at dawn" << "";
    QTest::newRow("mentions search") << qint32(MXTwitterEngine::UserMentionsSearch) << "bruno" << "" << "searchesReceived"
                                     << "your crust, as promised" << "";
    // dalia's favourites include a post by ada, so here the poster is ada, not the user asked
    // about.
    QTest::newRow("user favourites") << qint32(MXTwitterEngine::UserFavorites) << "dalia" << "" << "statusesReceived"
                                     << "The 28 tram at dawn" << "ada";
    QTest::newRow("recent statuses") << qint32(MXTwitterEngine::UserRecentStatuses) << "ada" << "" << "statusesReceived"
                                     << "found it, the broa was gone" << "ada";
}

void TestSandboxMicroblog::readsGiveWhatItemsShow()
{
    QFETCH(qint32, type);
    QFETCH(QString, userID);
    QFETCH(QString, query);
    QFETCH(QString, callback);
    QFETCH(QString, mustHold);
    QFETCH(QString, author);
    auto sent = request(type);
    sent->setUserID(userID);
    sent->setQuery(query);
    const TwitterEngineRecorder::Event event = send(sent);
    QCOMPARE(event.name, callback);
    const QJsonArray answer = event.answer.toArray();
    QVERIFY(!answer.isEmpty());

    bool held = false;
    for (const QJsonValue &value : answer) {
        const QJsonObject dictionary = value.toObject();
        // Ids come as numbers beyond what a double keeps, and as text too.
        const qint64 id = dictionary.value(QLatin1String("id")).toInteger();
        QVERIFY(id > kBeyondDoubles);
        QCOMPARE(QString::number(id), dictionary.value(QLatin1String("id_str")).toString());
        QVERIFY(MXTwitterDate::createTwitterDate(dictionary.value(QLatin1String("created_at")).toString()).isValid());

        // Each answer must build into a list item with a name, a user id and a date, the way a tab
        // builds it.
        MXListObjectController item(m_list.get(), dictionary);
        QVERIFY(!item.name().isEmpty());
        QVERIFY(!item.userID().isEmpty());
        QVERIFY(item.hasDate());
        // The poster, who for a repost is not the author of the text.
        if (!author.isEmpty())
            QCOMPARE(dictionary.value(QLatin1String("user")).toObject().value(QLatin1String("screen_name")).toString(), author);
        // It is enough for any one item of the answer to show mustHold.
        held = held || item.textContent().string().contains(mustHold);
    }
    QVERIFY2(held, qPrintable(mustHold));
}

// "{https:name}" in the sample data is the site's own address written with
// "https://": the program links it and follows it to the same site.
void TestSandboxMicroblog::textsCarrySecureAddressesOfTheSites()
{
    auto sent = request(MXTwitterEngine::UserTimeline);
    sent->setUserID(QStringLiteral("chen"));
    QString text;
    // Keeps the text of the last of chen's posts that contains "staircase again".
    for (const QJsonValue &value : send(sent).answer.toArray()) {
        const QString one = value.toObject().value(QLatin1String("text")).toString();
        if (one.contains(QLatin1String("staircase again")))
            text = one;
    }
    const auto secure = [](MXEndpoints::Host host) {
        const QString plain = MXEndpoints::url(host);   // the sandbox answers on http
        return QStringLiteral("https") + plain.mid(plain.indexOf(QLatin1Char(':')));
    };
    // The trailing space and ')' show where each address ends inside the text.
    QVERIFY2(text.contains(secure(MXEndpoints::Image3) + QStringLiteral("/k9dd ")), qPrintable(text));
    QVERIFY2(text.contains(secure(MXEndpoints::Shortener1) + QStringLiteral("/m4ps)")), qPrintable(text));
    MXListObjectController item(m_list.get(), QJsonObject{{QStringLiteral("text"), text}});
    QCOMPARE(item.textContent().anchorAt(text.indexOf(QLatin1String("https://"))),
             secure(MXEndpoints::Image3) + QStringLiteral("/k9dd"));
}

void TestSandboxMicroblog::indexesNameListsAndSearches_data()
{
    QTest::addColumn<qint32>("type");
    QTest::addColumn<QStringList>("names");
    // Names are expected in the order the service sends them.
    QTest::newRow("own lists") << qint32(MXTwitterEngine::OwnLists) << QStringList{"bakers", "friends"};
    QTest::newRow("subscribed lists") << qint32(MXTwitterEngine::SubscribedLists) << QStringList{"runners"};
    QTest::newRow("saved searches") << qint32(MXTwitterEngine::SavedSearches) << QStringList{"#sourdough", "night train"};
}

void TestSandboxMicroblog::indexesNameListsAndSearches()
{
    QFETCH(qint32, type);
    QFETCH(QStringList, names);
    auto sent = request(type);
    sent->setUserID(kViewer);
    const TwitterEngineRecorder::Event event = send(sent);
    QCOMPARE(event.name, QStringLiteral("indexReceived"));
    QStringList found;
    for (const QJsonValue &value : event.answer.toArray()) {
        found << value.toObject().value(QLatin1String("name")).toString();
        QVERIFY(value.toObject().contains(QLatin1String("id")));
        // Saved searches have no owning user. Lists must name theirs.
        if (type != MXTwitterEngine::SavedSearches) {
            QVERIFY(!value.toObject().value(QLatin1String("user")).toObject().value(QLatin1String("screen_name")).toString().isEmpty());
        }
    }
    QCOMPARE(found, names);
}

void TestSandboxMicroblog::sinceIdGivesOnlyNewer()
{
    const TwitterEngineRecorder::Event first = send(request(MXTwitterEngine::HomeTimeline));
    const QJsonArray all = first.answer.toArray();
    QVERIFY(all.size() > 3);
    auto since = request(MXTwitterEngine::HomeTimeline);
    since->setUpdate(true);
    // The home timeline comes newest first, so a since id taken from the third post leaves exactly
    // the two posts above it.
    since->setUpdateID(QString::number(all.at(2).toObject().value(QLatin1String("id")).toInteger()));
    const QJsonArray newer = send(since).answer.toArray();
    QCOMPARE(newer.size(), 2);
    QCOMPARE(newer.at(0).toObject(), all.at(0).toObject());

    // Posts the data keeps back arrive when their time comes.
    since->setUpdateID(QString::number(all.at(0).toObject().value(QLatin1String("id")).toInteger()));
    // Nothing is newer than the newest post until the sandbox clock moves on.
    QVERIFY(send(since).answer.toArray().isEmpty());
    // Moving the clock 10 minutes ahead releases two held-back posts. The offset goes back to 0
    // straight away so later functions see the normal timeline.
    m_sandbox->server.world().setClockOffset(10 * 60);
    const QJsonArray later = send(since).answer.toArray();
    m_sandbox->server.world().setClockOffset(0);
    QCOMPARE(later.size(), 2);
    QVERIFY(later.at(1).toObject().value(QLatin1String("text")).toString().contains(QLatin1String("too many photos of clouds")));
}

void TestSandboxMicroblog::postedStatusAndReplyShowNext()
{
    const QJsonArray before = send(request(MXTwitterEngine::HomeTimeline)).answer.toArray();
    // The reply targets the newest home post. Its in_reply_to fields must point back to that post
    // and to dalia.
    const QString replied = QString::number(before.at(0).toObject().value(QLatin1String("id")).toInteger());

    auto post = request(MXTwitterEngine::PostStatus);
    // The text mixes '&', '+', '%', accented letters and an emoji, which exercises the encoding of
    // the signed post body. Of these, the service escapes only '&'.
    post->setQuery(QStringLiteral("Café & crème + 🍞 at 100%, see you @dalia"));
    post->setTweetID(replied);
    TwitterEngineRecorder::Event event = send(post);
    QCOMPARE(event.name, QStringLiteral("statusesReceived"));
    const QJsonObject posted = event.answer.toObject();
    QCOMPARE(posted.value(QLatin1String("in_reply_to_status_id")).toInteger(),
             before.at(0).toObject().value(QLatin1String("id")).toInteger());
    QCOMPARE(posted.value(QLatin1String("in_reply_to_screen_name")).toString(), QStringLiteral("dalia"));
    // Escaped as the service escapes text: the program decodes it.
    QCOMPARE(posted.value(QLatin1String("text")).toString(), QStringLiteral("Café &amp; crème + 🍞 at 100%, see you @dalia"));

    const QJsonArray after = send(request(MXTwitterEngine::HomeTimeline)).answer.toArray();
    QCOMPARE(after.at(0).toObject().value(QLatin1String("id")), posted.value(QLatin1String("id")));
    MXListObjectController item(m_list.get(), after.at(0).toObject());
    // The new post heads the home timeline, and its item shows the reply target.
    QCOMPARE(item.other(), QStringLiteral(" reply to dalia"));

    // The service refuses a status too long or posted twice.
    event = send(post);
    QCOMPARE(event.name, QStringLiteral("requestFailed"));
    QVERIFY(event.error.description.contains(QLatin1String("HTTP error 403")));
    post->setQuery(QString(141, QLatin1Char('x')));
    QCOMPARE(send(post).name, QStringLiteral("requestFailed"));
}

void TestSandboxMicroblog::directMessageNeedsAFollower()
{
    auto message = request(MXTwitterEngine::SendDirectMessage);
    message->setQuery(QStringLiteral("Two loaves on Friday, please"));
    message->setTargetID(QStringLiteral("bruno"));
    QCOMPARE(send(message).name, QStringLiteral("statusesReceived"));
    // The message is stored in the sandbox world, addressed to bruno and sent from the viewer.
    const QList<SandboxWorld::DirectMessage> toBruno = m_sandbox->server.world().directMessagesTo(QStringLiteral("bruno"));
    QCOMPARE(toBruno.first().text, QStringLiteral("Two loaves on Friday, please"));
    QCOMPARE(toBruno.first().from, kViewer);

    // gus follows nobody, so he cannot be written to.
    message->setTargetID(QStringLiteral("gus"));
    const TwitterEngineRecorder::Event refused = send(message);
    QCOMPARE(refused.name, QStringLiteral("requestFailed"));
    QVERIFY(refused.error.description.contains(QLatin1String("HTTP error 403")));
}

void TestSandboxMicroblog::followFavouriteRepostAndSaveChangeWhatFollows()
{
    auto exists = request(MXTwitterEngine::FriendshipExists);
    exists->setUserID(QStringLiteral("noor"));
    // The friendship check answers bare text, so the recorder's text is compared rather than a
    // JSON answer.
    QCOMPARE(send(exists).text, QStringLiteral("false"));

    auto follow = request(MXTwitterEngine::Follow);
    follow->setTargetID(QStringLiteral("noor"));
    TwitterEngineRecorder::Event event = send(follow);
    QCOMPARE(event.name, QStringLiteral("userInfoReceived"));
    // Follow and unfollow each answer the user object with "following" changed. Each change shows
    // in the next friendship check.
    QCOMPARE(event.answer.toObject().value(QLatin1String("following")).toBool(), true);
    QCOMPARE(send(exists).text, QStringLiteral("true"));
    auto unfollow = request(MXTwitterEngine::Unfollow);
    unfollow->setTargetID(QStringLiteral("noor"));
    QCOMPARE(send(unfollow).answer.toObject().value(QLatin1String("following")).toBool(), false);
    QCOMPARE(send(exists).text, QStringLiteral("false"));

    // Favouriting and unfavouriting the newest home post each answer the post with "favorited"
    // toggled.
    const QJsonObject newest = send(request(MXTwitterEngine::HomeTimeline)).answer.toArray().at(0).toObject();
    const QString id = QString::number(newest.value(QLatin1String("id")).toInteger());
    auto favourite = request(MXTwitterEngine::Favorite);
    favourite->setTweetID(id);
    QCOMPARE(send(favourite).answer.toObject().value(QLatin1String("favorited")).toBool(), true);
    auto unfavourite = request(MXTwitterEngine::Unfavorite);
    unfavourite->setTweetID(id);
    QCOMPARE(send(unfavourite).answer.toObject().value(QLatin1String("favorited")).toBool(), false);

    // The repost takes the second home post. Its answer wraps the original under retweeted_status,
    // and the repost then heads the home timeline.
    const QJsonObject bruno = send(request(MXTwitterEngine::HomeTimeline)).answer.toArray().at(1).toObject();
    auto repost = request(MXTwitterEngine::Repost);
    repost->setTweetID(QString::number(bruno.value(QLatin1String("id")).toInteger()));
    event = send(repost);
    QCOMPARE(event.answer.toObject().value(QLatin1String("retweeted_status")).toObject().value(QLatin1String("id")),
             bruno.value(QLatin1String("id")));
    MXListObjectController reposted(m_list.get(), send(request(MXTwitterEngine::HomeTimeline)).answer.toArray().at(0).toObject());
    // The item of a repost names the viewer who reposted it.
    QCOMPARE(reposted.other(), QStringLiteral("RT by Ada Quill"));

    auto save = request(MXTwitterEngine::SaveSearch);
    save->setQuery(QStringLiteral("#trains"));
    // A saved search answers with a plain success, and it then comes last among the saved
    // searches.
    QCOMPARE(send(save).name, QStringLiteral("requestSucceeded"));
    auto searches = request(MXTwitterEngine::SavedSearches);
    QCOMPARE(send(searches).answer.toArray().last().toObject().value(QLatin1String("query")).toString(),
             QStringLiteral("#trains"));
}

void TestSandboxMicroblog::protectedUserIsClosedToOthers_data()
{
    QTest::addColumn<qint32>("type");
    QTest::newRow("timeline") << qint32(MXTwitterEngine::UserTimeline);
    QTest::newRow("favourites") << qint32(MXTwitterEngine::UserFavorites);
    QTest::newRow("recent statuses") << qint32(MXTwitterEngine::UserRecentStatuses);
}

// ines protects her posts: the account sees a post that names her, and the
// service answers her timeline and favourites as it did for a protected
// user, 401 "Not authorized", without failing the account itself.
void TestSandboxMicroblog::protectedUserIsClosedToOthers()
{
    QFETCH(qint32, type);
    auto sent = request(type);
    sent->setUserID(QStringLiteral("ines"));
    const TwitterEngineRecorder::Event event = send(sent);
    QCOMPARE(event.name, QStringLiteral("requestFailed"));
    // The service's code and its own text are both handed on in the error, beside the engine's
    // HTTP description.
    QCOMPARE(event.error.code, 401);
    QVERIFY(event.error.description.contains(QLatin1String("HTTP error 401")));
    QCOMPARE(event.error.serviceText, QStringLiteral("Not authorized"));

    // Reachable from the account's home timeline, whose posts still come.
    const QJsonArray home = send(request(MXTwitterEngine::HomeTimeline)).answer.toArray();
    bool named = false;
    for (const QJsonValue &status : home)
        named = named || status.toObject().value(QLatin1String("text")).toString().contains(QLatin1String("@ines "));
    QVERIFY(named);
    // After ines's 401, the engine still fetches another user's timeline: the refusal did not fail
    // the account.
    auto profile = request(MXTwitterEngine::UserTimeline);
    profile->setUserID(QStringLiteral("dalia"));
    QCOMPARE(send(profile).name, QStringLiteral("statusesReceived"));
}

void TestSandboxMicroblog::badSignaturesGetThe401Answer_data()
{
    QTest::addColumn<QString>("consumerSecret");
    QTest::addColumn<QString>("token");
    QTest::newRow("wrong consumer secret") << "not-the-secret" << kToken;
    QTest::newRow("unknown token") << QString() << "someone-elses-token";
    QTest::newRow("no account") << QString() << QString();
}

void TestSandboxMicroblog::badSignaturesGetThe401Answer()
{
    QFETCH(QString, consumerSecret);
    QFETCH(QString, token);
    // An empty consumer secret leaves the engine's own consumer in place. The token is always
    // replaced, and a null token stands for no account at all.
    if (!consumerSecret.isEmpty())
        m_engine->setConsumer(MXOAuthConsumer{m_engine->consumer().key, consumerSecret});
    m_engine->setAccessToken(MXOAuthToken(token, kTokenSecret));
    const TwitterEngineRecorder::Event event = send(request(MXTwitterEngine::HomeTimeline));
    QCOMPARE(event.name, QStringLiteral("requestFailed"));
    QVERIFY(event.error.description.contains(QLatin1String("HTTP error 401")));

    // The service's own answer names the request and what went wrong.
    QNetworkRequest raw(QUrl(MXEndpoints::url(MXEndpoints::Api) + QStringLiteral("/statuses/home_timeline.json")));
    std::unique_ptr<QNetworkReply> reply(get(raw.url().toString()));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 401);
    const QJsonObject body = QJsonDocument::fromJson(reply->readAll()).object();
    QCOMPARE(body.value(QLatin1String("error")).toString(), QStringLiteral("Could not authenticate you."));
    QCOMPARE(body.value(QLatin1String("request")).toString(), QStringLiteral("/1/statuses/home_timeline.json"));
}

void TestSandboxMicroblog::trendsAnswerEveryStage_data()
{
    QTest::addColumn<QString>("stage");
    QTest::addColumn<QString>("keyForm");
    // The keys are dates for weekly trends, dates with minutes for daily ones, and dates with
    // seconds for current ones.
    QTest::newRow("weekly") << "weekly" << "^\\d{4}-\\d{2}-\\d{2}$";
    QTest::newRow("daily") << "daily" << "^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}$";
    QTest::newRow("current") << "current" << "^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$";
}

void TestSandboxMicroblog::trendsAnswerEveryStage()
{
    QFETCH(QString, stage);
    QFETCH(QString, keyForm);
    // The trends are fetched unsigned, as a plain connection does.
    std::unique_ptr<QNetworkReply> reply(get(MXEndpoints::url(MXEndpoints::Search) + QStringLiteral("/trends/%1.json").arg(stage)));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    const QJsonObject trends = QJsonDocument::fromJson(reply->readAll()).object().value(QLatin1String("trends")).toObject();
    QVERIFY(!trends.isEmpty());
    for (auto it = trends.constBegin(); it != trends.constEnd(); ++it) {
        QVERIFY2(QRegularExpression(keyForm).match(it.key()).hasMatch(), qPrintable(it.key()));
        QVERIFY(!it.value().toArray().isEmpty());
        QVERIFY(!it.value().toArray().at(0).toObject().value(QLatin1String("query")).toString().isEmpty());
    }
    if (stage == QLatin1String("weekly"))
        QCOMPARE(trends.size(), 7);
}

// The sign-in sheet's part in the exchange: it hears of the request token
// and keeps the account the engine stores.
class SignInWatcher : public QObject, public OATwitterEngineDelegate, public MXAccountStore
{
public:
    int requestTokens = 0;
    QString account;
    QString password;

    void receivedRequestToken(MXTwitterEngine *) override { ++requestTokens; }
    // Records the account attribute built from the name and service, along with the secret, and
    // reports success.
    bool addKeychainItem(const QString &name, const QString &secret, const QString &service) override
    {
        account = accountAttribute(name, service);
        password = secret;
        return true;
    }
};

void TestSandboxMicroblog::signInExchangeGivesANewAccount()
{
    // The three steps as the sign-in sheet drives them, with the user's
    // consent given through the form of the authorisation page.
    SignInWatcher watcher;
    MXTwitterEngine engine(&watcher);
    engine.setAccountStore(&watcher);
    // Clearing the token makes the exchange start with no account signed in.
    engine.clearAccessToken();
    engine.requestRequestToken();
    QVERIFY(TestWait::waitFor([&] { return watcher.requestTokens == 1; }, 10000));
    const QUrl page = engine.authorizeURL();
    QVERIFY(page.isValid());
    std::unique_ptr<QNetworkReply> shown(get(page.toString()));
    QCOMPARE(shown->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    // The authorisation page's form offers noor as the account to approve.
    QVERIFY(shown->readAll().contains("value=\"noor\""));

    // The consent is posted as a form naming the request token, the account and "allow". Manual
    // redirects keep the Location header readable.
    QUrlQuery consent;
    consent.addQueryItem(QStringLiteral("oauth_token"), engine.requestToken().key());
    consent.addQueryItem(QStringLiteral("screen_name"), QStringLiteral("noor"));
    consent.addQueryItem(QStringLiteral("decision"), QStringLiteral("allow"));
    QNetworkRequest form(QUrl(MXEndpoints::url(MXEndpoints::SignIn) + QStringLiteral("/oauth/authorize")));
    form.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    form.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    std::unique_ptr<QNetworkReply> answer(m_network.post(form, consent.toString(QUrl::FullyEncoded).toUtf8()));
    QVERIFY(TestWait::waitFor([&] { return answer->isFinished(); }));
    // The page after the consent names the token again, which is what tells
    // the sheet to close.
    QVERIFY(answer->header(QNetworkRequest::LocationHeader).toUrl().toString().contains(QLatin1String("oauth_token=")));

    // Trades the approved request token. The engine stores the new account through the watcher as
    // "tw-noor" and takes noor as its username.
    engine.requestAccessToken();
    QVERIFY(TestWait::waitFor([&] { return !watcher.account.isEmpty(); }, 10000));
    QCOMPARE(watcher.account, QStringLiteral("tw-noor"));
    QCOMPARE(engine.username(), QStringLiteral("noor"));
    // The stored secret is "token,secret". The sandbox world maps its first part to noor.
    const QString token = watcher.password.section(QLatin1Char(','), 0, 0);
    QCOMPARE(m_sandbox->server.world().accessToken(token)->user, QStringLiteral("noor"));

    // A request token is traded once.
    watcher.account.clear();
    engine.requestAccessToken();
    TestWait::settle(300);
    QVERIFY(watcher.account.isEmpty());
}

void TestSandboxMicroblog::picturesAndPagesAnswer_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("type");
    QTest::newRow("avatar") << "/pictures/chen_normal.png" << QByteArray("image/png");
    QTest::newRow("bigger avatar") << "/pictures/chen_bigger.png" << QByteArray("image/png");
    QTest::newRow("default avatar") << "/pictures/default_profile_normal.png" << QByteArray("image/png");
    QTest::newRow("profile page") << "/web/bruno" << QByteArray("text/html");
    QTest::newRow("search page") << "/web/search?q=%23lisbon" << QByteArray("text/html");
}

void TestSandboxMicroblog::picturesAndPagesAnswer()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, type);
    std::unique_ptr<QNetworkReply> reply(get(m_sandbox->url(path)));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    // Only the type's prefix is compared, so a charset parameter after it does not matter. PNG
    // bodies must also decode.
    QVERIFY(reply->header(QNetworkRequest::ContentTypeHeader).toByteArray().startsWith(type));
    const QByteArray body = reply->readAll();
    if (type == "image/png")
        QVERIFY(!QImage::fromData(body).isNull());
}

void TestSandboxMicroblog::delayHoldsBackTheNextAnswerOnly()
{
    // Posts to /_sandbox/delay and returns the status. ms must be present and path must name a
    // real path, or the answer is 400.
    auto post = [this](const QString &query) {
        QNetworkReply *reply = m_network.post(QNetworkRequest(QUrl(m_sandbox->url(QStringLiteral("/_sandbox/delay?") + query))),
                                              QByteArray());
        TestWait::waitFor([reply] { return reply->isFinished(); }, 10000);
        reply->deleteLater();
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    };
    // Holds back the next user_timeline answer by 3000 ms.
    QCOMPARE(post(QStringLiteral("path=/api/1/statuses/user_timeline.json&ms=3000")), 200);
    QCOMPARE(post(QStringLiteral("path=/api/1/statuses/user_timeline.json")), 400);
    QCOMPARE(post(QStringLiteral("path=nothing&ms=10")), 400);

    auto timeline = request(MXTwitterEngine::UserTimeline);
    timeline->setUserID(QStringLiteral("chen"));
    QElapsedTimer clock;
    clock.start();
    const QJsonArray slow = send(timeline).answer.toArray();
    // A coarse timer may fire up to 5 % early.
    QVERIFY2(clock.elapsed() >= 2800, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!slow.isEmpty());
    // The one after it comes at once, with the same posts.
    clock.restart();
    QCOMPARE(send(timeline).answer.toArray(), slow);
    // The second answer comes well under the delay, which shows the delay was used up by one
    // answer.
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
}

int TestSandboxMicroblog::control(const QString &pathAndQuery)
{
    // Posts an empty body to /_sandbox plus the given path and query, and returns the HTTP status.
    // The reply is deleted once control returns to the event loop.
    QNetworkReply *reply = m_network.post(QNetworkRequest(QUrl(m_sandbox->url(QStringLiteral("/_sandbox") + pathAndQuery))),
                                          QByteArray());
    TestWait::waitFor([reply] { return reply->isFinished(); }, 10000);
    reply->deleteLater();
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

void TestSandboxMicroblog::busyAsksToWaitWithRetryAfter()
{
    // seconds must be a number, or the answer is 400.
    QCOMPARE(control(QStringLiteral("/busy?seconds=soon")), 400);
    QCOMPARE(control(QStringLiteral("/busy?seconds=2")), 200);
    auto timeline = request(MXTwitterEngine::HomeTimeline);
    const TwitterEngineRecorder::Event refused = send(timeline);
    QCOMPARE(refused.name, QStringLiteral("requestFailed"));
    QCOMPARE(refused.error.code, 429);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // A 2-second busy spell gives 429, with a retry time after now and at most 3 seconds away: the
    // 2 seconds plus a second of slack.
    QVERIFY2(refused.error.retryAt > now && refused.error.retryAt <= now.addSecs(3),
             qPrintable(refused.error.retryAt.toString(Qt::ISODate)));
    // Once the retry time has passed, the same request must succeed.
    QVERIFY(TestWait::waitFor([&] { return QDateTime::currentDateTimeUtc() >= refused.error.retryAt; }, 5000));
    const TwitterEngineRecorder::Event after = send(timeline);
    QVERIFY2(after.name == QLatin1String("statusesReceived"), qPrintable(QString::number(after.error.code)));
}

void TestSandboxMicroblog::revokedTokensAreRefusedByBothServices()
{
    // The social service's feed, asked with the stored social account's token.
    const QString feed = MXEndpoints::url(MXEndpoints::Rest)
                         + QStringLiteral("/method/events.get?format=json&access_token=sbx-100001%7Cc3d4e5f6a7b8");
    QNetworkReply *before = get(feed);
    QVERIFY(!before->readAll().contains("error_code"));
    before->deleteLater();
    QCOMPARE(send(request(MXTwitterEngine::HomeTimeline)).name, QStringLiteral("statusesReceived"));

    // /revoke invalidates the tokens of both services together. The microblog answers 401, and the
    // social feed answers error 190 with the OAuth 2.0 message.
    QCOMPARE(control(QStringLiteral("/revoke")), 200);
    const TwitterEngineRecorder::Event refused = send(request(MXTwitterEngine::HomeTimeline));
    QCOMPARE(refused.name, QStringLiteral("requestFailed"));
    QCOMPARE(refused.error.code, 401);
    QNetworkReply *after = get(feed);
    const QJsonObject answer = QJsonDocument::fromJson(after->readAll()).object();
    after->deleteLater();
    QCOMPARE(answer.value(QLatin1String("error_code")).toInt(), 190);
    QCOMPARE(answer.value(QLatin1String("error_msg")).toString(), QStringLiteral("Invalid OAuth 2.0 Access Token"));
}

QTEST_MAIN(TestSandboxMicroblog)
#include "tst_sandboxmicroblog.moc"
