/*
 * Drives the engine against a local fake web service and checks both what it sends and how it
 * reacts to each kind of answer. init points the Graph and method endpoints at the fake service
 * under /graph and /rest, then gives a fresh engine a fixed token and a log; cleanup tears these
 * down and resets the endpoints. Each test queues answers on the service, sends requests built by
 * makeRequest with a Recorder as delegate, and waits on the event loop until the recorder or the
 * log shows an outcome. It then compares the recorded requests, delivered texts and logged lines,
 * and most tests end by checking that the engine holds no connection or request.
 */
#include "core/MXLogController.h"
#include "net/MXEndpoints.h"
#include "net/MXFacebookDelegate.h"
#include "net/MXFacebookEngine.h"
#include "net/MXFacebookRequest.h"
#include "net/MXURLEscaping.h"
#include "platform/MXURLRequest.h"
#include "support/FakeWebService.h"
#include "support/TestAnswers.h"
#include "support/TestWait.h"

#include <QElapsedTimer>
#include <QTest>

// QFETCH and addColumn need FakeResponse known to the meta-type system, because
// refusalIsLoggedOncePerRefusal_data passes whole answers as a data column.
Q_DECLARE_METATYPE(FakeResponse)

#include <memory>

namespace {

// Every expected query embeds this token as its Latin-1 bytes and compares raw bytes.
// refusedConnectionIsLoggedOnceAndDropped checks that it never appears in a log line.
const QString kToken = QStringLiteral("SECRET.TOKEN-42");
// The exact line the engine logs each time server trouble makes it schedule a retry;
// serverTroubleIsRetriedAfterTheDelay expects it once per failed attempt.
const QString kServerTroubleLine = QStringLiteral(
    "**Error: The Facebook server seems to be experiencing problems. Will retry request in one minute.");

// A delegate that only records what it hears. Inheriting QObject lets a Recorder pointer be passed
// where makeRequest takes a QObject pointer.
class Recorder : public QObject, public MXFacebookDelegate
{
public:
    // Tests wait on this list growing to learn that a call finished with an answer.
    QStringList texts;
    // Kept in step with texts, so requests[i] is the request whose answer is texts[i]; tests check
    // it is the very shared_ptr they sent.
    QList<std::shared_ptr<MXFacebookRequest>> requests;
    QList<std::shared_ptr<MXFacebookRequest>> refusals;
    // Whether it tells the user of a refusal itself.
    bool tellsRefusals = false;

    void requestSucceeded(const QString &text, const std::shared_ptr<MXFacebookRequest> &request) override
    {
        texts.append(text);
        requests.append(request);
    }
    // Returning true tells the engine that the delegate reports the refusal itself, so the engine
    // logs nothing; emptyRefusalIsNoServerTrouble checks both settings.
    bool requestRefused(const std::shared_ptr<MXFacebookRequest> &request) override
    {
        refusals.append(request);
        return tellsRefusals;
    }
};

// Sets every field, leaving empty strings by default, so each test names only the fields its type
// reads. type is a plain int so tests can also pass codes the engine does not know.
std::shared_ptr<MXFacebookRequest> makeRequest(int type, QObject *delegate, const QString &targetID = QString(),
                                               const QString &objectID = QString(),
                                               const QString &parameters = QString())
{
    auto request = std::make_shared<MXFacebookRequest>();
    request->setType(type);
    request->setDelegate(delegate);
    request->setTargetID(targetID);
    request->setObjectID(objectID);
    request->setParameters(parameters);
    return request;
}

} // namespace

class TestFacebookEngine : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void encodeURLLegallyKeepsReservedCharacters_data();
    void encodeURLLegallyKeepsReservedCharacters();
    void encodeQueryValueKeepsTypedTextWhole_data();
    void encodeQueryValueKeepsTypedTextWhole();
    void everyTypeSendsItsExactQuery_data();
    void everyTypeSendsItsExactQuery();
    void tokenTravelsAsStored();
    void fqlTextWithEscapedHashArrivesUnchanged();
    void wallPostArrivesWhole();
    void serverTroubleIsRetriedAfterTheDelay();
    void stalledAnswerIsRetriedAtOnce();
    void errorStatusBodyIsDeliveredOnce();
    void emptyRefusalIsNoServerTrouble_data();
    void emptyRefusalIsNoServerTrouble();
    void refusalIsLoggedOncePerRefusal_data();
    void refusalIsLoggedOncePerRefusal();
    void refusedConnectionIsLoggedOnceAndDropped();
    void answerPastTheBoundIsDroppedWithOneLine_data();
    void answerPastTheBoundIsDroppedWithOneLine();
    void nothingIsSentForUnknownTypesOrBadAddresses_data();
    void nothingIsSentForUnknownTypesOrBadAddresses();
    void answerForVanishedDelegateStillClearsTheCall();
    void retriesStopWhenTheDelegateIsGone_data();
    void retriesStopWhenTheDelegateIsGone();

private:
    void expectIdle(const MXFacebookEngine &engine);
    // What the engine logged, without the time in front of each line.
    QStringList logged() const;

    // The service must exist first because init builds both endpoints from its baseUrl.
    std::unique_ptr<FakeWebService> m_service;
    std::unique_ptr<MXLogController> m_log;
    std::unique_ptr<MXFacebookEngine> m_engine;
};

void TestFacebookEngine::init()
{
    m_service = std::make_unique<FakeWebService>();
    QVERIFY(m_service->isListening());
    // Distinct paths show which of the two APIs a call went to.
    MXEndpoints::setUrl(MXEndpoints::Graph, m_service->baseUrl() + QStringLiteral("/graph"));
    MXEndpoints::setUrl(MXEndpoints::Rest, m_service->baseUrl() + QStringLiteral("/rest"));
    m_log = std::make_unique<MXLogController>();
    m_engine = std::make_unique<MXFacebookEngine>();
    // Set before any request is sent, because every expected query in these tests holds kToken.
    m_engine->setAccessToken(kToken);
    m_engine->setLog(m_log.get());
}

void TestFacebookEngine::cleanup()
{
    // The reverse of init's order: the engine goes first, since setLog handed it a raw pointer to
    // the log owned here.
    m_engine.reset();
    m_log.reset();
    m_service.reset();
    // Endpoints are global state, changed by init and by setAllHosts in
    // refusedConnectionIsLoggedOnceAndDropped. Resetting them here keeps one test's addresses out
    // of the next.
    MXEndpoints::reset();
}

// No open connection and no pending request: the engine has let go of the call, whatever the
// outcome was.
void TestFacebookEngine::expectIdle(const MXFacebookEngine &engine)
{
    QCOMPARE(engine.connectionCount(), 0);
    QCOMPARE(engine.requestCount(), 0);
}

QStringList TestFacebookEngine::logged() const
{
    QStringList texts;
    // section(" | ", 1) keeps everything from the first separator on, so a message that itself
    // holds " | " stays whole.
    for (const QString &line : m_log->lines())
        texts.append(line.section(QStringLiteral(" | "), 1));
    return texts;
}

// encodeURLLegally escapes only characters that may not appear in an address at all: blanks,
// quotes, braces, other unsafe marks, and non-ASCII as UTF-8 bytes. Reserved delimiters and '%'
// pass through, so %23 stays %23 and even a bare "%m" is kept. For example, {"q":"x"} becomes
// %7B%22q%22:%22x%22%7D with the colon kept.
void TestFacebookEngine::encodeURLLegallyKeepsReservedCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("blank") << "a b" << "a%20b";
    QTest::newRow("json") << R"({"q":"x"})" << "%7B%22q%22:%22x%22%7D";
    QTest::newRow("pre-escaped hash") << "%23tag" << "%23tag";
    QTest::newRow("reserved and %+#") << "a&b=c+d#e?f/g:h;i@j$k,l%m" << "a&b=c+d#e?f/g:h;i@j$k,l%m";
    QTest::newRow("marks") << "!*'()-._~" << "!*'()-._~";
    QTest::newRow("unsafe") << "<>\\^`|[]" << "%3C%3E%5C%5E%60%7C%5B%5D";
    QTest::newRow("non-ASCII") << QStringLiteral("caf\u00e9") << "caf%C3%A9";
}

void TestFacebookEngine::encodeURLLegallyKeepsReservedCharacters()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(encodeURLLegally(text), expected);
}

// encodeQueryValue, by contrast, escapes every separator so that typed text stays a single query
// value: "a&b+c 100%" becomes a%26b%2Bc%20100%25. In the link row only ':', '/' and '.' survive,
// and the marks ! * ' ( ) are escaped too.
void TestFacebookEngine::encodeQueryValueKeepsTypedTextWhole_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("separators") << "a&b+c 100%" << "a%26b%2Bc%20100%25";
    QTest::newRow("blank") << "hi there" << "hi%20there";
    QTest::newRow("link") << "http://x.y/p?q=1#f" << "http://x.y/p%3Fq%3D1%23f";
    QTest::newRow("marks") << "ok!*'()" << "ok%21%2A%27%28%29";
    QTest::newRow("non-ASCII") << QStringLiteral("caf\u00e9") << "caf%C3%A9";
}

void TestFacebookEngine::encodeQueryValueKeepsTypedTextWhole()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(encodeQueryValue(text), expected);
}

// One row per request type the engine knows, giving the method, path and exact raw query the
// service must see. The rows fix the engine's order: an ID parameter first for method calls, then
// access_token, then format=json on /rest calls and a limit on album and photo lists. Posts put
// the message after the token.
void TestFacebookEngine::everyTypeSendsItsExactQuery_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("targetID");
    QTest::addColumn<QString>("objectID");
    QTest::addColumn<QString>("parameters");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("rawQuery");

    // The token bytes exactly as they appear, unescaped, in every row.
    const QByteArray t = kToken.toLatin1();
    // The FQL text goes through the lax escaping, so ':', '=' and the parentheses of me() stay as
    // they are while blanks, quotes and braces are escaped.
    QTest::newRow("multiquery") << 0 << "" << "" << R"fql({"a":"SELECT uid FROM user WHERE uid = me()"})fql"
                                << QByteArray("GET") << "/rest/method/FQL.multiQuery"
                                << "queries=%7B%22a%22:%22SELECT%20uid%20FROM%20user%20WHERE%20uid%20=%20me()%22%7D"
                                   "&access_token=" + t + "&format=json";
    QTest::newRow("events") << 3 << "" << "" << "" << QByteArray("GET") << "/rest/method/events.get"
                            << "access_token=" + t + "&format=json";
    QTest::newRow("graph albums") << 10 << "100001" << "" << "" << QByteArray("GET") << "/graph/100001/albums"
                                  << "access_token=" + t + "&limit=50";
    QTest::newRow("graph photos") << 11 << "200002" << "" << "" << QByteArray("GET") << "/graph/200002/photos"
                                  << "access_token=" + t + "&limit=200";
    QTest::newRow("rest albums") << 12 << "100001" << "" << "" << QByteArray("GET") << "/rest/method/photos.getAlbums"
                                 << "uid=100001&access_token=" + t + "&format=json&limit=50";
    QTest::newRow("rest photos") << 13 << "300003_44" << "" << "" << QByteArray("GET") << "/rest/method/photos.get"
                                 << "aid=300003_44&access_token=" + t + "&format=json&limit=200";
    QTest::newRow("object comments") << 22 << "400004" << "" << "" << QByteArray("GET")
                                     << "/rest/method/comments.get"
                                     << "object_id=400004&access_token=" + t + "&format=json";
    QTest::newRow("stream comments") << 51 << "" << "100001_555" << "" << QByteArray("GET")
                                     << "/rest/method/stream.getComments"
                                     << "post_id=100001_555&access_token=" + t + "&format=json";
    // Posts put the typed text in message through the strict escaping, which turns '!' into %21 in
    // the comment row. The body still stays empty.
    QTest::newRow("wall post") << 100 << "100001" << "" << "hello world" << QByteArray("POST") << "/graph/100001/feed"
                               << "access_token=" + t + "&message=hello%20world";
    QTest::newRow("comment") << 101 << "" << "100001_555" << "nice one!" << QByteArray("POST")
                             << "/graph/100001_555/comments" << "access_token=" + t + "&message=nice%20one%21";
    QTest::newRow("like") << 102 << "" << "100001_555" << "" << QByteArray("POST") << "/graph/100001_555/likes"
                          << "access_token=" + t;
    // Same type as like, but the parameters text is appended to the query untouched, so
    // "&method=delete" adds a second parameter instead of being escaped.
    QTest::newRow("unlike") << 102 << "" << "100001_555" << "&method=delete" << QByteArray("POST")
                            << "/graph/100001_555/likes" << "access_token=" + t + "&method=delete";
    // The ID list keeps its commas while the blank becomes %20, the same lax escaping the FQL text
    // gets.
    QTest::newRow("mark read") << 107 << "" << "notif_1,notif_2 x" << "" << QByteArray("GET")
                               << "/rest/method/notifications.markRead"
                               << "notification_ids=notif_1,notif_2%20x&access_token=" + t + "&format=json";
}

// Sends one request and checks that exactly one call reached the service with the row's method,
// path and query, no body and no Cookie header. It also checks that the delegate received the body
// once, together with the same request object.
void TestFacebookEngine::everyTypeSendsItsExactQuery()
{
    QFETCH(int, type);
    QFETCH(QString, targetID);
    QFETCH(QString, objectID);
    QFETCH(QString, parameters);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, rawQuery);

    m_service->setResponse(method, path, FakeResponse::json(R"({"answer":1})"));
    Recorder delegate;
    const auto request = makeRequest(type, &delegate, targetID, objectID, parameters);
    m_engine->sendRequest(request);
    // The engine holds the call from sendRequest until its answer has been handled.
    QCOMPARE(m_engine->requestCount(), 1);
    QVERIFY(TestWait::waitFor([&] { return !delegate.texts.isEmpty(); }));

    QCOMPARE(m_service->requestCount(), 1);
    const RecordedRequest sent = m_service->lastRequest();
    QCOMPARE(sent.method, method);
    QCOMPARE(sent.path, path);
    QCOMPARE(sent.rawQuery, rawQuery);
    QVERIFY(sent.body.isEmpty());
    QVERIFY(!sent.hasHeader("Cookie"));
    QCOMPARE(delegate.texts, QStringList{QStringLiteral(R"({"answer":1})")});
    QCOMPARE(delegate.requests.first(), request);
    expectIdle(*m_engine);
    // A good answer writes nothing to the log.
    QVERIFY(logged().isEmpty());
}

void TestFacebookEngine::tokenTravelsAsStored()
{
    // The sign-in stores the token with the rest of its answer; it goes out
    // as stored.
    m_engine->setAccessToken(QStringLiteral("ABC123&expires_in=0"));
    m_service->setResponse("GET", QStringLiteral("/rest/method/events.get"), FakeResponse::json("[]"));
    Recorder delegate;
    m_engine->sendRequest(makeRequest(MXFacebookEngine::Events, &delegate));
    QVERIFY(TestWait::waitFor([&] { return !delegate.texts.isEmpty(); }));
    // The '&' in the stored token is not escaped, so the query reads as access_token=ABC123, then
    // expires_in=0, then format=json.
    QCOMPARE(m_service->lastRequest().rawQuery, QByteArray("access_token=ABC123&expires_in=0&format=json"));
}

void TestFacebookEngine::fqlTextWithEscapedHashArrivesUnchanged()
{
    const QString path = QStringLiteral("/rest/method/FQL.multiQuery");
    m_service->setResponse("GET", path, FakeResponse::json("[]"));
    Recorder delegate;
    // The caller's text already holds %23, and the lax escaping leaves '%' alone, so the raw query
    // carries %23 and not %2523.
    const QString fql = QStringLiteral(R"({"q":"SELECT post_id FROM stream WHERE message = '%23tag'"})");
    m_engine->sendRequest(makeRequest(MXFacebookEngine::MultiQuery, &delegate, {}, {}, fql));
    QVERIFY(TestWait::waitFor([&] { return !delegate.texts.isEmpty(); }));

    const RecordedRequest sent = m_service->lastRequest();
    QCOMPARE(sent.rawQuery, "queries=%7B%22q%22:%22SELECT%20post_id%20FROM%20stream%20WHERE%20message%20=%20'%23tag'"
                            "%22%7D&access_token=" + kToken.toLatin1() + "&format=json");
    // The caller escaped its "#" beforehand so that it cannot end the
    // address; the service reads it back as the "#" the caller meant.
    QCOMPARE(sent.queryValue(QStringLiteral("queries")),
             QStringLiteral(R"({"q":"SELECT post_id FROM stream WHERE message = '#tag'"})"));
}

void TestFacebookEngine::wallPostArrivesWhole()
{
    const QString path = QStringLiteral("/graph/100001/feed");
    m_service->setResponse("POST", path, FakeResponse::json(R"({"id":"100001_9"})"));
    Recorder delegate;
    // This text holds every query separator. Strict escaping keeps it one value, so the query has
    // exactly two items and message decodes back to the typed text.
    m_engine->sendRequest(makeRequest(MXFacebookEngine::WallPost, &delegate, QStringLiteral("100001"), {},
                                      QStringLiteral("a&b+c 100%")));
    QVERIFY(TestWait::waitFor([&] { return !delegate.texts.isEmpty(); }));

    const RecordedRequest sent = m_service->lastRequest();
    QCOMPARE(sent.rawQuery, "access_token=" + kToken.toLatin1() + "&message=a%26b%2Bc%20100%25");
    QCOMPARE(sent.query().queryItems().size(), 2);
    QCOMPARE(sent.queryValue(QStringLiteral("message")), QStringLiteral("a&b+c 100%"));
}

void TestFacebookEngine::serverTroubleIsRetriedAfterTheDelay()
{
    const int retryMs = 250;
    // A 5000 ms time-out never fires here, so only the 250 ms retry delay paces the attempts.
    m_engine->setDelays(5000, retryMs);
    const QString path = QStringLiteral("/rest/method/events.get");
    // Three kinds of trouble in turn (an empty body, bytes that are not UTF-8, and a 500 with an
    // HTML page); each one is logged and retried, and the fourth answer is good.
    m_service->enqueueResponse("GET", path, FakeResponse::json(""));
    m_service->enqueueResponse("GET", path, FakeResponse::text("\xff\xfe not UTF-8"));
    m_service->enqueueResponse("GET", path,
                               FakeResponse::withBody("text/html", "<h1>500 Internal Server Error</h1>", 500));
    m_service->enqueueResponse("GET", path, FakeResponse::json("[1]"));
    Recorder delegate;
    const auto request = makeRequest(MXFacebookEngine::Events, &delegate);
    QElapsedTimer clock;
    clock.start();
    m_engine->sendRequest(request);

    // Once the first trouble line appears, only one request has gone out: the retry waits for its
    // delay instead of going out at once.
    QVERIFY(TestWait::waitFor([&] { return logged().size() == 1; }));
    QCOMPARE(m_service->requestCount(), 1);   // no retry before the delay
    QCOMPARE(m_engine->requestCount(), 1);     // the call stays while it waits
    QVERIFY(TestWait::waitFor([&] { return !delegate.texts.isEmpty(); }));
    // Three retry delays lie between the four attempts, so at least 3 × 250 = 750 ms must have
    // passed.
    QVERIFY(clock.elapsed() >= 3 * retryMs);

    QCOMPARE(logged(), QStringList(3, kServerTroubleLine));
    const QList<RecordedRequest> sent = m_service->requests();
    QCOMPARE(sent.size(), 4);
    for (const RecordedRequest &attempt : sent) {
        QCOMPARE(attempt.method, QByteArray("GET"));
        // Every retry repeats the first attempt's target byte for byte.
        QCOMPARE(attempt.rawTarget, sent.first().rawTarget);
    }
    QCOMPARE(delegate.texts, QStringList{QStringLiteral("[1]")});
    QCOMPARE(delegate.requests.first(), request);
    expectIdle(*m_engine);
}

void TestFacebookEngine::stalledAnswerIsRetriedAtOnce()
{
    // The long retry delay shows that a time-out does not wait for it.
    m_engine->setDelays(300, MXFacebookEngine::kServerTroubleRetryMs);
    const QString path = QStringLiteral("/graph/100001_555/comments");
    FakeResponse stalled = FakeResponse::json(R"({"id":"stalled"})");
    // The first answer stalls 3000 ms, ten times the 300 ms time-out. The 2500 ms wait below is
    // shorter than that stall, so success within it means the engine gave up on the stalled answer
    // and sent again.
    stalled.stallMs = 3000;
    m_service->enqueueResponse("POST", path, stalled);
    m_service->enqueueResponse("POST", path, FakeResponse::json(R"({"id":"1"})"));
    Recorder delegate;
    const auto request = makeRequest(MXFacebookEngine::Comment, &delegate, {}, QStringLiteral("100001_555"),
                                     QStringLiteral("hi"));
    m_engine->sendRequest(request);

    QVERIFY(TestWait::waitFor([&] { return !delegate.texts.isEmpty(); }, 2500));
    const QList<RecordedRequest> sent = m_service->requestsTo("POST", path);
    QCOMPARE(sent.size(), 2);
    // The repeat carries the same query, and a time-out writes no line.
    QCOMPARE(sent.at(1).rawQuery, sent.at(0).rawQuery);
    QCOMPARE(delegate.texts, QStringList{QStringLiteral(R"({"id":"1"})")});
    QCOMPARE(delegate.requests.first(), request);
    QVERIFY(logged().isEmpty());
    expectIdle(*m_engine);
}

void TestFacebookEngine::errorStatusBodyIsDeliveredOnce()
{
    m_engine->setDelays(5000, 50);
    // A 400 whose body is a JSON error counts as an answer, not as trouble: the body reaches the
    // delegate once, and nothing is retried or logged. The 300 ms settle spans six 50 ms retry
    // delays, so any retry would have shown up.
    const QByteArray body = R"({"error_code":190,"error_msg":"Invalid OAuth 2.0 access token"})";
    const QString path = QStringLiteral("/rest/method/FQL.multiQuery");
    m_service->setResponse("GET", path, FakeResponse::json(body, 400));
    Recorder delegate;
    m_engine->sendRequest(makeRequest(MXFacebookEngine::MultiQuery, &delegate, {}, {}, QStringLiteral("{}")));
    QVERIFY(TestWait::waitFor([&] { return !delegate.texts.isEmpty(); }));
    TestWait::settle(300);

    QCOMPARE(delegate.texts, QStringList{QString::fromUtf8(body)});
    QCOMPARE(m_service->requestCount(), 1);
    QVERIFY(logged().isEmpty());
    expectIdle(*m_engine);
}

void TestFacebookEngine::emptyRefusalIsNoServerTrouble_data()
{
    QTest::addColumn<bool>("delegateTells");
    QTest::newRow("the asker tells") << true;
    QTest::newRow("the engine tells") << false;
}

// A 401 with nothing in it refuses the token: the asker hears of it, nothing
// is asked again, and the engine logs one line for the outage when the asker
// says nothing.
void TestFacebookEngine::emptyRefusalIsNoServerTrouble()
{
    QFETCH(bool, delegateTells);
    m_engine->setDelays(5000, 50);
    m_engine->setUsername(QStringLiteral("carol"));
    const QString path = QStringLiteral("/rest/method/events.get");
    m_service->setResponse("GET", path, FakeResponse::json("", 401));
    Recorder delegate;
    delegate.tellsRefusals = delegateTells;
    const auto first = makeRequest(MXFacebookEngine::Events, &delegate);
    const auto second = makeRequest(MXFacebookEngine::Events, &delegate);
    // Both calls go out before either is refused, which shows the refusal line is written once,
    // not once per call.
    m_engine->sendRequest(first);
    m_engine->sendRequest(second);
    QVERIFY(TestWait::waitFor([&] { return delegate.refusals.size() == 2; }));
    TestWait::settle(300);   // six retry delays

    // Each call was asked only once, because a refusal is never retried.
    QCOMPARE(m_service->requestCount(), 2);
    QVERIFY(delegate.refusals.contains(first) && delegate.refusals.contains(second));
    QVERIFY(delegate.texts.isEmpty());
    const QString line = QStringLiteral("**Error: Facebook refused the account carol: its sign-in has expired or was "
                                        "revoked. Sign in again in Preferences ▸ Accounts.");
    // When the delegate tells the user itself, the log stays empty; otherwise the engine writes
    // one line naming the username set above.
    QCOMPARE(logged(), delegateTells ? QStringList() : QStringList{line});
    expectIdle(*m_engine);

    // The service answers again; a later refusal is another outage.
    m_service->setResponse("GET", path, FakeResponse::json("[1]"));
    m_engine->sendRequest(makeRequest(MXFacebookEngine::Events, &delegate));
    QVERIFY(TestWait::waitFor([&] { return delegate.texts.size() == 1; }));
    m_service->setResponse("GET", path, FakeResponse::json("", 401));
    m_engine->sendRequest(makeRequest(MXFacebookEngine::Events, &delegate));
    QVERIFY(TestWait::waitFor([&] { return delegate.refusals.size() == 3; }));
    QCOMPARE(logged(), delegateTells ? QStringList() : (QStringList{line, line}));
    expectIdle(*m_engine);
}

void TestFacebookEngine::refusalIsLoggedOncePerRefusal_data()
{
    // Each row is the answer sent to a second path between two refusals. Error bodies, with status
    // 200 or an error status, leave the refusal standing; only a good answer ends it.
    QTest::addColumn<FakeResponse>("between");
    QTest::addColumn<bool>("endsTheRefusal");
    QTest::newRow("expired token, method API")
        << FakeResponse::json(R"({"error_code":190,"error_msg":"Invalid OAuth 2.0 Access Token"})") << false;
    QTest::newRow("expired token, Graph API, 401")
        << FakeResponse::json(R"({"error":{"message":"Session has expired.","type":"OAuthException","code":190}})", 401)
        << false;
    QTest::newRow("session no longer valid")
        << FakeResponse::json(R"({"error_code":102,"error_msg":"Session key invalid or no longer valid"})") << false;
    QTest::newRow("another error status")
        << FakeResponse::json(R"({"error":{"message":"Unsupported post request.","code":100}})", 400) << false;
    QTest::newRow("a good answer") << FakeResponse::json("[1]") << true;
}

// Every call of a refused account is refused: one line for the refusal,
// however many calls hear of it and whatever error answers come between;
// only a good answer ends it, and a refusal after that is told again.
void TestFacebookEngine::refusalIsLoggedOncePerRefusal()
{
    QFETCH(FakeResponse, between);
    QFETCH(bool, endsTheRefusal);
    m_engine->setUsername(QStringLiteral("carol"));
    const QString refused = QStringLiteral("/rest/method/events.get");
    const QString other = QStringLiteral("/graph/me/albums");
    // Events is always refused with an empty 401, while the Graph albums call gets the row's
    // answer.
    m_service->setResponse("GET", refused, FakeResponse::json("", 401));
    m_service->setResponse("GET", other, between);
    Recorder delegate;
    m_engine->sendRequest(makeRequest(MXFacebookEngine::Events, &delegate));
    QVERIFY(TestWait::waitFor([&] { return delegate.refusals.size() == 1; }));
    // Target "me" builds the path /graph/me/albums set above.
    m_engine->sendRequest(makeRequest(MXFacebookEngine::GraphAlbums, &delegate, QStringLiteral("me")));
    // Every row's answer reaches the delegate as text, even a 400 or 401 that carries an error
    // body.
    QVERIFY(TestWait::waitFor([&] { return delegate.texts.size() == 1; }));
    m_engine->sendRequest(makeRequest(MXFacebookEngine::Events, &delegate));
    QVERIFY(TestWait::waitFor([&] { return delegate.refusals.size() == 2; }));

    const QString line = QStringLiteral("**Error: Facebook refused the account carol: its sign-in has expired or was "
                                        "revoked. Sign in again in Preferences ▸ Accounts.");
    QCOMPARE(logged(), QStringList(endsTheRefusal ? 2 : 1, line));
    // Whoever else would tell it finds it told.
    QVERIFY(!m_engine->claimRefusalLine());
    expectIdle(*m_engine);
}

void TestFacebookEngine::refusedConnectionIsLoggedOnceAndDropped()
{
    // Every host points at a local port where nobody listens, so the connection fails; the
    // MXEndpoints::reset in cleanup undoes this.
    MXEndpoints::setAllHosts(QStringLiteral("http://127.0.0.1:%1").arg(TestAnswers::portWithNobodyListening()));
    m_engine->setDelays(1000, 50);
    Recorder delegate;
    m_engine->sendRequest(makeRequest(MXFacebookEngine::Events, &delegate));
    QVERIFY(TestWait::waitFor([&] { return !logged().isEmpty(); }));
    TestWait::settle(400);

    // Only one line, even though eight 50 ms retry delays fit in the 400 ms settle, and that line
    // must not reveal the token.
    QCOMPARE(logged().size(), 1);
    QVERIFY(!logged().first().isEmpty());
    QVERIFY(!logged().first().contains(kToken));
    QVERIFY(delegate.texts.isEmpty());
    expectIdle(*m_engine);
}

// A body past the bound of every answer is not read on and never retried:
// the call ends with one line, as any other failure.
void TestFacebookEngine::answerPastTheBoundIsDroppedWithOneLine_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<bool>("delivered");
    // The sizes come from MXURLRequest::kMaxBodyBytes so the rows follow the bound: 64 bytes under
    // it is delivered whole, one byte over it is dropped.
    QTest::newRow("under") << qsizetype(MXURLRequest::kMaxBodyBytes - 64) << true;
    QTest::newRow("over") << qsizetype(MXURLRequest::kMaxBodyBytes + 1) << false;
}

void TestFacebookEngine::answerPastTheBoundIsDroppedWithOneLine()
{
    QFETCH(qsizetype, size);
    QFETCH(bool, delivered);
    m_engine->setDelays(5000, 50);
    // A bracketed run of blanks is a valid JSON array of exactly the chosen size.
    QByteArray body(size, ' ');
    body[0] = '[';
    body[size - 1] = ']';
    m_service->setResponse("GET", QStringLiteral("/rest/method/events.get"), FakeResponse::json(body));
    Recorder delegate;
    m_engine->sendRequest(makeRequest(MXFacebookEngine::Events, &delegate));
    // Waits for either outcome, since the row decides which one will come.
    QVERIFY(TestWait::waitFor([&] { return !delegate.texts.isEmpty() || !logged().isEmpty(); }));
    TestWait::settle(300);

    // Both rows send a single request: an oversized answer is not retried.
    QCOMPARE(m_service->requestCount(), 1);
    expectIdle(*m_engine);
    if (delivered) {
        QCOMPARE(delegate.texts.size(), 1);
        QCOMPARE(delegate.texts.first().size(), size);
        QVERIFY(logged().isEmpty());
        return;
    }
    QVERIFY(delegate.texts.isEmpty());
    QCOMPARE(logged(), QStringList{QStringLiteral("**Error: The answer is larger than 16 MB. It is dropped.")});
}

void TestFacebookEngine::nothingIsSentForUnknownTypesOrBadAddresses_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("targetID");
    // Codes 1, 52, 103 and -1 are not among the codes the type rows use. The last two rows are
    // known types whose target would put a blank or a non-ASCII letter into the path; none of
    // these may be sent.
    QTest::newRow("type 1") << 1 << "100001";
    QTest::newRow("type 52") << 52 << "100001";
    QTest::newRow("type 103") << 103 << "100001";
    QTest::newRow("negative type") << -1 << "100001";
    QTest::newRow("blank in the address") << int(MXFacebookEngine::GraphAlbums) << "100 001";
    QTest::newRow("non-ASCII in the address") << int(MXFacebookEngine::GraphPhotos) << QStringLiteral("caf\u00e9");
}

void TestFacebookEngine::nothingIsSentForUnknownTypesOrBadAddresses()
{
    QFETCH(int, type);
    QFETCH(QString, targetID);
    Recorder delegate;
    m_engine->sendRequest(makeRequest(type, &delegate, targetID, QStringLiteral("100001_5")));
    // A null request is also passed and must be ignored.
    m_engine->sendRequest(nullptr);
    // Checked right after sending: a rejected request is never held, not even briefly.
    expectIdle(*m_engine);
    TestWait::settle(200);
    QCOMPARE(m_service->requestCount(), 0);
    QVERIFY(delegate.texts.isEmpty());
    QVERIFY(logged().isEmpty());
}

void TestFacebookEngine::answerForVanishedDelegateStillClearsTheCall()
{
    m_service->setResponse("GET", QStringLiteral("/rest/method/events.get"), FakeResponse::json("[]"));
    auto delegate = std::make_unique<Recorder>();
    m_engine->sendRequest(makeRequest(MXFacebookEngine::Events, delegate.get()));
    // The delegate is destroyed before any answer can arrive, yet the engine must still clear its
    // call once the service has been asked.
    delegate.reset();
    QVERIFY(TestWait::waitFor([&] { return m_service->requestCount() == 1 && m_engine->requestCount() == 0; }));
    expectIdle(*m_engine);
}

// Server trouble and time-outs are retried without end for a live requester;
// once the tab or window that asked is gone, nothing more is sent.
void TestFacebookEngine::retriesStopWhenTheDelegateIsGone_data()
{
    QTest::addColumn<bool>("timeOut");            // else an empty answer, the server's trouble
    QTest::addColumn<int>("attemptsBeforeGone");  // 0: gone before the first answer
    QTest::newRow("trouble, gone before the answer") << false << 0;
    QTest::newRow("trouble, gone while retrying") << false << 2;
    QTest::newRow("time-out, gone before it") << true << 0;
    QTest::newRow("time-out, gone while retrying") << true << 2;
}

void TestFacebookEngine::retriesStopWhenTheDelegateIsGone()
{
    QFETCH(bool, timeOut);
    QFETCH(int, attemptsBeforeGone);
    const int timeoutMs = 300;
    const int retryMs = 100;
    m_engine->setDelays(timeoutMs, retryMs);
    const QString path = QStringLiteral("/rest/method/events.get");
    // Trouble is an empty answer. A time-out is a good answer stalled for five time-outs, 1500 ms,
    // so it never arrives in time.
    FakeResponse answer = FakeResponse::json("");
    if (timeOut) {
        answer = FakeResponse::json("[]");
        answer.stallMs = 5 * timeoutMs;
    }
    m_service->setResponse("GET", path, answer);
    auto delegate = std::make_unique<Recorder>();
    m_engine->sendRequest(makeRequest(MXFacebookEngine::Events, delegate.get()));
    // With 2, the delegate dies after two attempts have reached the service, while the engine is
    // retrying; with 0, it dies before any answer.
    if (attemptsBeforeGone > 0)
        QVERIFY(TestWait::waitFor([&] { return m_service->requestCount() >= attemptsBeforeGone; }));
    delegate.reset();

    // The engine must drop the call by itself once its delegate is gone.
    QVERIFY(TestWait::waitFor([&] { return m_engine->requestCount() == 0; }, 3000));
    const int sent = m_service->requestCount();
    // The first attempt goes out even when the delegate dies at once, so at least one request
    // arrives. With 2, no attempt past the second may follow.
    QCOMPARE(sent, qMax(1, attemptsBeforeGone));
    // 2 × 300 + 3 × 100 = 900 ms, long enough for any further attempt to reach the service.
    TestWait::settle(2 * timeoutMs + 3 * retryMs);
    QCOMPARE(m_service->requestCount(), sent);
    expectIdle(*m_engine);
    // The trouble line promises a retry: it is written only while one follows.
    if (attemptsBeforeGone == 0)
        QVERIFY(logged().isEmpty());
}

QTEST_MAIN(TestFacebookEngine)
#include "tst_facebookengine.moc"
