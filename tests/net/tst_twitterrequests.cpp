/*
 * Checks what MXTwitterEngine puts on the wire for each request type. It sends to two fake web
 * services, one standing in for every API host and one for the search host, and reads back the
 * single HTTP request that arrives. init points MXEndpoints at the fakes, sets consumer
 * credentials, a home page and an access token, and builds a fresh engine and recording delegate.
 * cleanup tears these down, engine first, and resets the endpoint table. A Fields value describes
 * each row's request, and sendAndRecord turns it into a request, sends it and waits for one
 * arrival.
 */
#include "TwitterEngineRecorder.h"

#include "net/MXEndpoints.h"
#include "net/MXTwitterEngine.h"
#include "support/FakeWebService.h"
#include "support/TestWait.h"

#include <QTest>

namespace {

// The engine sends this value in the X-Twitter-Client-URL header, which everyTypeMakesItsCall
// checks.
const QString kHomePage = QStringLiteral("https://home.example/murmex");
// The key of this token must appear as oauth_token in each Authorization header.
const MXOAuthToken kAccessToken(QStringLiteral("1234-accesskey"), QStringLiteral("accesssecret"));

// The fields a row fills in: type, userID, query, targetID, tweetID,
// updateID and page.
struct Fields
{
    // Every member has a default, so rows use designated initializers that name only what they
    // need; Fields{.type = 503}, for example, leaves every text empty and the page at 0.
    qint32 type = 0;
    QString userID = {};
    QString query = {};
    QString targetID = {};
    QString tweetID = {};
    QString updateID = {};
    qint32 page = 0;
};

// Each setter is called even for empty fields, so a row that leaves a field out sends it as empty
// or zero.
std::shared_ptr<MXTwitterRequest> requestFrom(const Fields &fields, QObject *delegate)
{
    auto request = twitterRequest(fields.type, delegate);
    request->setUserID(fields.userID);
    request->setQuery(fields.query);
    request->setTargetID(fields.targetID);
    request->setTweetID(fields.tweetID);
    request->setUpdateID(fields.updateID);
    request->setPage(fields.page);
    return request;
}

// "name=value" for each pair of the query, decoded, sorted: the order of the
// pairs carries no meaning.
QStringList decodedQuery(const QByteArray &rawQuery)
{
    // A raw query such as "count=40&since_id=9" yields {"count=40", "since_id=9"}. Each part is
    // decoded whole, so a '?' left inside a value stays part of that value.
    QStringList pairs;
    for (const QByteArray &part : rawQuery.split('&')) {
        // Empty parts are skipped, so an empty query gives an empty list rather than one blank
        // entry; POST rows rely on this when they expect no query.
        if (!part.isEmpty())
            pairs << QString::fromUtf8(QByteArray::fromPercentEncoding(part));
    }
    pairs.sort();
    return pairs;
}

} // namespace

// Registering Fields as a metatype lets it be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(Fields)

class TestTwitterRequests : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void everyTypeMakesItsCall_data();
    void everyTypeMakesItsCall();
    void valuesAreEscapedOnTheWire_data();
    void valuesAreEscapedOnTheWire();
    void sendsNothing_data();
    void sendsNothing();
    void signsWithTheTokenHeldWhenSent();

private:
    // Returns a default RecordedRequest when the engine refuses the request or nothing arrives in
    // time, so the row's comparisons then fail on empty values.
    RecordedRequest sendAndRecord(const Fields &fields);

    // The fake for every API host except search.
    std::unique_ptr<FakeWebService> m_api;
    // The fake for the search host only.
    std::unique_ptr<FakeWebService> m_search;
    std::unique_ptr<MXTwitterEngine> m_engine;
    std::unique_ptr<TwitterEngineRecorder> m_delegate;
};

void TestTwitterRequests::init()
{
    m_api = std::make_unique<FakeWebService>();
    m_search = std::make_unique<FakeWebService>();
    // All hosts go to m_api first, and then search alone is moved. Run in the other order,
    // setAllHosts would overwrite the search address.
    MXEndpoints::setAllHosts(m_api->baseUrl());
    MXEndpoints::setUrl(MXEndpoints::Search, m_search->baseUrl());
    MXEndpoints::setUrl(MXEndpoints::HomePage, kHomePage);
    // The consumer key and secret, with the access token below, are what the engine signs each
    // call with.
    MXEndpoints::setCredential(MXEndpoints::ConsumerKey, QStringLiteral("consumerkey"));
    MXEndpoints::setCredential(MXEndpoints::ConsumerSecret, QStringLiteral("consumersecret"));
    m_delegate = std::make_unique<TwitterEngineRecorder>();
    // The engine is built after the endpoint table is filled.
    m_engine = std::make_unique<MXTwitterEngine>(nullptr);
    m_engine->setAccessToken(kAccessToken);
    // The username "me" shows up as user_a in the friendship call.
    m_engine->setUsername(QStringLiteral("me"));
}

void TestTwitterRequests::cleanup()
{
    // The engine goes first, while the delegate and the fake services it talks to still exist.
    m_engine.reset();
    m_delegate.reset();
    m_api.reset();
    m_search.reset();
    MXEndpoints::reset();
}

RecordedRequest TestTwitterRequests::sendAndRecord(const Fields &fields)
{
    // A refused request never reaches the network, so there is nothing to wait for.
    if (!m_engine->sendRequest(requestFrom(fields, m_delegate.get())))
        return RecordedRequest();
    // Exactly one arrival is awaited across both services, whichever host the type uses.
    if (!TestWait::waitFor([&] { return m_api->requestCount() + m_search->requestCount() == 1; }))
        return RecordedRequest();
    // Whichever service holds the one arrival supplies the record.
    return m_api->requestCount() == 1 ? m_api->lastRequest() : m_search->lastRequest();
}

void TestTwitterRequests::everyTypeMakesItsCall_data()
{
    QTest::addColumn<Fields>("fields");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<bool>("searchHost");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("query");
    QTest::addColumn<QByteArray>("body");

    // Reused in the rows below: the HTTP method names and the body of a POST whose only parameter
    // is the source.
    const QByteArray get = "GET";
    const QByteArray post = "POST";
    // The body of such a POST is exactly this text, leading '?' included.
    const QByteArray bare = "?source=Murmex";
    // The home timeline always asks for 40 entries. Since no update ID or page is set here,
    // neither parameter is sent.
    QTest::newRow("1 home timeline") << Fields{.type = 1} << get << false << "/1/statuses/home_timeline.json"
                                     << QStringList{"count=40"} << QByteArray();
    // An update ID becomes since_id, and a nonzero page becomes page. decodedQuery sorts the
    // pairs, so their order on the wire does not matter.
    QTest::newRow("1 since id and page") << Fields{.type = 1, .updateID = "123", .page = 2} << get << false
                                         << "/1/statuses/home_timeline.json"
                                         << QStringList{"count=40", "page=2", "since_id=123"} << QByteArray();
    QTest::newRow("3 direct messages") << Fields{.type = 3, .updateID = "9"} << get << false
                                       << "/1/direct_messages.json" << QStringList{"count=40", "since_id=9"}
                                       << QByteArray();
    // The user ID is sent as the parameter "id".
    QTest::newRow("4 user timeline") << Fields{.type = 4, .userID = "alice"} << get << false
                                     << "/1/statuses/user_timeline.json" << QStringList{"count=40", "id=alice"}
                                     << QByteArray();
    QTest::newRow("5 favourites") << Fields{.type = 5, .userID = "alice"} << get << false << "/1/favorites.json"
                                  << QStringList{"count=40", "id=alice"} << QByteArray();
    // Types 5 and 52 make the same call to the same path.
    QTest::newRow("52 a user's favourites") << Fields{.type = 52, .userID = "bob"} << get << false
                                            << "/1/favorites.json" << QStringList{"count=40", "id=bob"}
                                            << QByteArray();
    // A page is sent even without an update ID.
    QTest::newRow("6 mentions") << Fields{.type = 6, .page = 3} << get << false << "/1/statuses/mentions.json"
                                << QStringList{"count=40", "page=3"} << QByteArray();
    // A list call puts the user ID and the query into the path and sends per_page instead of
    // count.
    QTest::newRow("10 list") << Fields{.type = 10, .userID = "alice", .query = "7788"} << get << false
                             << "/1/alice/lists/7788/statuses.json" << QStringList{"per_page=40"} << QByteArray();
    // The engine's own username is user_a and the request's user ID is user_b.
    QTest::newRow("20 friendship") << Fields{.type = 20, .userID = "bob"} << get << false
                                   << "/1/friendships/exists.json" << QStringList{"user_a=me", "user_b=bob"}
                                   << QByteArray();
    // A since id lands behind a second "?", inside the last value.
    QTest::newRow("20 friendship, since id") << Fields{.type = 20, .userID = "bob", .updateID = "7"} << get << false
                                             << "/1/friendships/exists.json"
                                             << QStringList{"user_a=me", "user_b=bob?since_id=7"} << QByteArray();
    // Search goes to the search host with rpp rather than count. The blank reads back as a blank
    // once the query is decoded.
    QTest::newRow("50 search") << Fields{.type = 50, .query = "two words"} << get << true << "/search.json"
                               << QStringList{"q=two words", "rpp=40"} << QByteArray();
    // The query is '@' followed by the user ID, sent to the search host.
    QTest::newRow("51 mentions of a user") << Fields{.type = 51, .userID = "alice", .updateID = "55"} << get
                                           << true << "/search.json"
                                           << QStringList{"q=@alice", "rpp=40", "since_id=55"} << QByteArray();
    // Type 54 asks for 200 entries instead of 40.
    QTest::newRow("54 recent statuses") << Fields{.type = 54, .userID = "alice"} << get << false
                                        << "/1/statuses/user_timeline.json" << QStringList{"count=200", "id=alice"}
                                        << QByteArray();
    // POST parameters go in the body, not the query, with source last. The body is compared raw,
    // so its escaping and order are fixed.
    QTest::newRow("100 post") << Fields{.type = 100, .query = "Hello world"} << post << false
                              << "/1/statuses/update.json" << QStringList{}
                              << QByteArray("status=Hello%20world&source=Murmex");
    // A reply adds in_reply_to_status_id from the tweet ID; the target ID does not appear in the
    // body.
    QTest::newRow("100 reply") << Fields{.type = 100, .query = "@bob yes", .targetID = "bob",
                                         .tweetID = "123456789012345678"}
                               << post << false << "/1/statuses/update.json" << QStringList{}
                               << QByteArray("status=%40bob%20yes&in_reply_to_status_id=123456789012345678"
                                             "&source=Murmex");
    QTest::newRow("101 direct message") << Fields{.type = 101, .query = "hi", .targetID = "bob"} << post << false
                                        << "/1/direct_messages/new.json" << QStringList{}
                                        << QByteArray("text=hi&user=bob&source=Murmex");
    // Follow and unfollow put the target ID into the path and send the bare body.
    QTest::newRow("102 follow") << Fields{.type = 102, .targetID = "bob"} << post << false
                                << "/1/friendships/create/bob.json" << QStringList{} << bare;
    QTest::newRow("103 unfollow") << Fields{.type = 103, .targetID = "bob"} << post << false
                                  << "/1/friendships/destroy/bob.json" << QStringList{} << bare;
    // Favouriting puts the tweet ID into the path.
    QTest::newRow("104 favourite") << Fields{.type = 104, .tweetID = "555"} << post << false
                                   << "/1/favorites/create/555.json" << QStringList{} << bare;
    // Un-favouriting instead sends the tweet ID as a query parameter, with the bare body.
    QTest::newRow("105 un-favourite") << Fields{.type = 105, .tweetID = "555"} << post << false
                                      << "/1/favorites/destroy.json" << QStringList{"id=555"} << bare;
    // The '&' in the query is escaped as "%26", so the saved search stays one pair rather than
    // splitting at it.
    QTest::newRow("110 save a search") << Fields{.type = 110, .query = "cats & dogs"} << post << false
                                       << "/1/saved_searches/create.json" << QStringList{}
                                       << QByteArray("query=cats%20%26%20dogs&source=Murmex");
    QTest::newRow("111 repost") << Fields{.type = 111, .tweetID = "555"} << post << false
                                << "/1/statuses/retweet/555.json" << QStringList{} << bare;
    // The three index calls send no parameters at all, so their query list is empty.
    QTest::newRow("501 subscribed lists") << Fields{.type = 501, .userID = "alice"} << get << false
                                          << "/1/alice/lists/subscriptions.json" << QStringList{} << QByteArray();
    QTest::newRow("502 own lists") << Fields{.type = 502, .userID = "alice"} << get << false
                                   << "/1/alice/lists.json" << QStringList{} << QByteArray();
    QTest::newRow("503 saved searches") << Fields{.type = 503} << get << false << "/1/saved_searches.json"
                                        << QStringList{} << QByteArray();
}

void TestTwitterRequests::everyTypeMakesItsCall()
{
    QFETCH(Fields, fields);
    QFETCH(QByteArray, method);
    QFETCH(bool, searchHost);
    QFETCH(QString, path);
    QFETCH(QStringList, query);
    QFETCH(QByteArray, body);

    const RecordedRequest sent = sendAndRecord(fields);
    // Exactly one of the two hosts got the call.
    QCOMPARE(m_search->requestCount(), searchHost ? 1 : 0);
    QCOMPARE(m_api->requestCount(), searchHost ? 0 : 1);
    QCOMPARE(sent.method, method);
    QCOMPARE(sent.path, path);
    // The query is compared decoded and sorted, so only the set of pairs counts.
    QCOMPARE(decodedQuery(sent.rawQuery), query);
    QCOMPARE(sent.body, body);
    // Every call names the client, its version and its home page.
    QCOMPARE(sent.header("X-Twitter-Client"), QByteArray("Murmex"));
    QCOMPARE(sent.header("X-Twitter-Client-Version"), QByteArray("1.0"));
    QCOMPARE(sent.header("X-Twitter-Client-URL"), kHomePage.toUtf8());
    // Every call is OAuth-signed with the access token from init, and none carries a cookie.
    QVERIFY(sent.header("Authorization").startsWith("OAuth "));
    QVERIFY(sent.header("Authorization").contains("oauth_token=\"1234-accesskey\""));
    QVERIFY(!sent.hasHeader("Cookie"));
    // Only a POST declares a form-encoded body.
    if (method == "POST")
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
}

void TestTwitterRequests::valuesAreEscapedOnTheWire_data()
{
    QTest::addColumn<Fields>("fields");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<bool>("inBody");
    // One search query mixes a blank, '&', '+', '@' and é, and each must arrive escaped.
    QTest::newRow("search words") << Fields{.type = 50, .query = "a b&c+d@é"}
                                  << QByteArray("q=a%20b%26c%2Bd%40%C3%A9") << false;
    QTest::newRow("user in a query") << Fields{.type = 4, .userID = "a b"} << QByteArray("id=a%20b") << false;
    // The status is checked in the POST body, where '=', ';', '/' and '?' must all be escaped.
    QTest::newRow("status") << Fields{.type = 100, .query = "x=1; y/2?"} << QByteArray("status=x%3D1%3B%20y%2F2%3F")
                            << true;
}

void TestTwitterRequests::valuesAreEscapedOnTheWire()
{
    QFETCH(Fields, fields);
    QFETCH(QByteArray, expected);
    QFETCH(bool, inBody);
    const RecordedRequest sent = sendAndRecord(fields);
    // The rows say whether to look in the body or in the raw query.
    const QByteArray where = inBody ? sent.body : sent.rawQuery;
    // The raw text is split at '&' and must contain the exact escaped pair. An unescaped '&'
    // inside a value would split it and fail the check. The raw text is printed on failure.
    QVERIFY2(where.split('&').contains(expected), where.constData());
}

void TestTwitterRequests::sendsNothing_data()
{
    QTest::addColumn<Fields>("fields");
    // Types without a call: 0, 2 and 999 are unknown, while 106 and 500 have log labels but still
    // send nothing.
    QTest::newRow("type 0") << Fields{.type = 0};
    QTest::newRow("type 2") << Fields{.type = 2};
    QTest::newRow("type 106 (no call)") << Fields{.type = 106, .tweetID = "5"};
    QTest::newRow("type 500 (no call)") << Fields{.type = 500};
    QTest::newRow("type 999") << Fields{.type = 999};
    // A value with a blank, where it would go into a path or the friendship test, makes the engine
    // refuse the whole request.
    QTest::newRow("blank in a list owner") << Fields{.type = 10, .userID = "al ice", .query = "1"};
    QTest::newRow("blank in a follow target") << Fields{.type = 102, .targetID = "bob smith"};
    QTest::newRow("blank in a favourite id") << Fields{.type = 104, .tweetID = "1 2"};
    QTest::newRow("blank in the friendship test") << Fields{.type = 20, .userID = "b ob"};
    // A non-ASCII user ID is refused for the own-lists call.
    QTest::newRow("non-ASCII list owner") << Fields{.type = 502, .userID = "josé"};
}

void TestTwitterRequests::sendsNothing()
{
    QFETCH(Fields, fields);
    // A refused request makes sendRequest return false and leaves no request or connection behind.
    QVERIFY(!m_engine->sendRequest(requestFrom(fields, m_delegate.get())));
    QCOMPARE(m_engine->requestCount(), 0);
    QCOMPARE(m_engine->connectionCount(), 0);
    // A good call after it is the only one that arrives.
    const RecordedRequest sent = sendAndRecord(Fields{.type = 503});
    QCOMPARE(sent.path, QStringLiteral("/1/saved_searches.json"));
    // The short pause gives any stray call from the refused request time to arrive before the
    // count is taken.
    TestWait::settle(50);
    QCOMPARE(m_api->requestCount() + m_search->requestCount(), 1);
    // Waits until the good call has fully ended, so every event it causes has been recorded.
    QVERIFY(TestWait::waitFor([&] { return m_engine->requestCount() == 0; }));
    // Every delegate event belongs to type 503, so the refused request caused no callback, not
    // even a failure.
    for (const auto &event : m_delegate->events)
        QCOMPARE(event.request->type(), 503);
}

void TestTwitterRequests::signsWithTheTokenHeldWhenSent()
{
    // The stalled answer keeps the first call open while the token is changed.
    FakeResponse slow = FakeResponse::json("[]");
    slow.stallMs = 200;
    m_api->setResponse("GET", QStringLiteral("/1/statuses/mentions.json"), slow);
    m_engine->sendRequest(requestFrom(Fields{.type = 6}, m_delegate.get()));
    m_engine->setAccessToken(MXOAuthToken(QStringLiteral("other-key"), QStringLiteral("other-secret")));
    // The second request is sent after the token change.
    m_engine->sendRequest(requestFrom(Fields{.type = 6}, m_delegate.get()));
    // Four events mean both calls ended, two events each.
    QVERIFY(TestWait::waitFor([&] { return m_delegate->events.size() == 4; }));
    const auto sent = m_api->requests();
    QCOMPARE(sent.size(), 2);
    // The first call keeps the old key and the second uses the new one, so each call is signed
    // with the token held when it was sent.
    QVERIFY(sent.at(0).header("Authorization").contains("oauth_token=\"1234-accesskey\""));
    QVERIFY(sent.at(1).header("Authorization").contains("oauth_token=\"other-key\""));
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, enough for the fake services and
// network calls.
QTEST_GUILESS_MAIN(TestTwitterRequests)
#include "tst_twitterrequests.moc"
