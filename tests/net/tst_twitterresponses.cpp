/*
 * Checks how MXTwitterEngine reads answers and turns them into delegate callbacks, errors and log
 * lines, against one fake web service standing in for every host. init builds the service, a
 * recording delegate, a log controller and an engine wired to that log, given a token and a
 * username; cleanup destroys the engine first and resets the endpoint table. sendAndFinish sends
 * one request, waits until the engine holds no request or connection and the delegate has heard
 * something, then waits kSettleMs more to prove no late callback follows. The tests cover answer
 * shapes, size bounds on raw and unpacked bodies, the page cap, HTTP errors and their reasons,
 * rate-limit headers, Retry-After, timeouts, cut connections, objects deleted mid-call, and the
 * static helpers MXTwitterAnswer, MXRetryAfter and clockText.
 */
#include "TwitterEngineRecorder.h"

#include "core/MXLogController.h"
#include "net/MXEndpoints.h"
#include "net/MXRetryAfter.h"
#include "net/MXStringValue.h"
#include "net/MXTwitterAnswer.h"
#include "net/MXTwitterEngine.h"
#include "support/FakeWebService.h"
#include "support/TestWait.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QTcpServer>
#include <QTest>

namespace {

// Long enough for the slowest answer below to have arrived.
constexpr int kSettleMs = 100;

// Gives the path the fake must answer on for each type. The follow, unfollow and list paths embed
// "bob" and "alice", matching the target and user IDs that filledRequest sets. A type not listed
// gives an empty path.
QString pathFor(qint32 type)
{
    switch (type) {
    case MXTwitterEngine::HomeTimeline: return QStringLiteral("/1/statuses/home_timeline.json");
    case MXTwitterEngine::DirectMessages: return QStringLiteral("/1/direct_messages.json");
    case MXTwitterEngine::Mentions: return QStringLiteral("/1/statuses/mentions.json");
    case MXTwitterEngine::FriendshipExists: return QStringLiteral("/1/friendships/exists.json");
    case MXTwitterEngine::Search: return QStringLiteral("/search.json");
    case MXTwitterEngine::UserMentionsSearch: return QStringLiteral("/search.json");
    case MXTwitterEngine::PostStatus: return QStringLiteral("/1/statuses/update.json");
    case MXTwitterEngine::SendDirectMessage: return QStringLiteral("/1/direct_messages/new.json");
    case MXTwitterEngine::Follow: return QStringLiteral("/1/friendships/create/bob.json");
    case MXTwitterEngine::Unfollow: return QStringLiteral("/1/friendships/destroy/bob.json");
    case MXTwitterEngine::SaveSearch: return QStringLiteral("/1/saved_searches/create.json");
    case MXTwitterEngine::SubscribedLists: return QStringLiteral("/1/alice/lists/subscriptions.json");
    case MXTwitterEngine::OwnLists: return QStringLiteral("/1/alice/lists.json");
    case MXTwitterEngine::SavedSearches: return QStringLiteral("/1/saved_searches.json");
    default: return QString();
    }
}

QByteArray methodFor(qint32 type)
{
    // Every type from PostStatus through Repost, ends included, is a POST; all others are GETs.
    return type >= MXTwitterEngine::PostStatus && type <= MXTwitterEngine::Repost ? "POST" : "GET";
}

// The same user, target and query are set for every type, so each type has the fields its path and
// parameters need.
std::shared_ptr<MXTwitterRequest> filledRequest(qint32 type, QObject *delegate)
{
    auto request = twitterRequest(type, delegate);
    request->setUserID(QStringLiteral("alice"));
    request->setTargetID(QStringLiteral("bob"));
    request->setQuery(QStringLiteral("words"));
    return request;
}

// A compressed body that unpacks to `size` blanks.
QByteArray packedBlanks(qsizetype size)
{
    // Blanks compress to very little, so a small body can unpack to a very large one.
    return FakeResponse::gzipped(QByteArray(size, ' '));
}

// An empty list of statuses, padded with blanks to `size` bytes.
QByteArray paddedEmptyList(qsizetype size)
{
    // Size must be at least 2. The blanks between '[' and ']' are JSON whitespace, so the text
    // parses as an empty array of exactly that many bytes.
    QByteArray list(size, ' ');
    list[0] = '[';
    list[size - 1] = ']';
    return list;
}

// The zlib stream of the data (qCompress puts its length in front of it).
QByteArray zlibbed(const QByteArray &data)
{
    return qCompress(data).mid(4);
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty body; the size check in unpackedSizeIsBounded
    // then fails instead of passing on nothing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

FakeResponse withHeader(FakeResponse response, const QByteArray &name, const QByteArray &value)
{
    // The header is appended, so earlier headers on the response stay.
    response.headers.append({name, value});
    return response;
}

} // namespace

class TestTwitterResponses : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void answerShapes_data();
    void answerShapes();
    void idsAboveTwoToTheFiftyThreeStayExact();
    void unpackedSizeIsBounded_data();
    void unpackedSizeIsBounded();
    void oversizedAnswerFailsWithALogLine();
    void unreadableAnswerToAPostFails_data();
    void unreadableAnswerToAPostFails();
    void everyEncodingIsBounded_data();
    void everyEncodingIsBounded();
    void oneAnswerGivesAtMostAPage_data();
    void oneAnswerGivesAtMostAPage();
    void whatIsPastThePageIsNeverRead_data();
    void whatIsPastThePageIsNeverRead();
    void errorStatusesFail_data();
    void errorStatusesFail();
    void refusalCarriesTheServiceReason_data();
    void refusalCarriesTheServiceReason();
    void notModifiedEndsAtTheHeader_data();
    void notModifiedEndsAtTheHeader();
    void savedSearchEndsAtTheHeader();
    void rateLimitHeadersReachTheMeter_data();
    void rateLimitHeadersReachTheMeter();
    void unreadableResetTimeLeavesTheLabel_data();
    void unreadableResetTimeLeavesTheLabel();
    void clockText_data();
    void clockText();
    void tooManyRequestsNameWhenToAskAgain_data();
    void tooManyRequestsNameWhenToAskAgain();
    void retryAfterReading_data();
    void retryAfterReading();
    void stalledAnswerTimesOut();
    void refusedConnectionFails();
    void answerCutShortFails();
    void delegateGoneBeforeItsAnswer();
    void engineGoneBeforeTheAnswer();
    void retryFromInsideTheFailure();

private:
    // Sends one request of the type and waits until its call has ended.
    bool sendAndFinish(const std::shared_ptr<MXTwitterRequest> &request);
    // Both counts must be zero: no request is filed and no connection is open.
    bool callsEnded() const { return m_engine->requestCount() == 0 && m_engine->connectionCount() == 0; }

    std::unique_ptr<FakeWebService> m_service;
    std::unique_ptr<MXTwitterEngine> m_engine;
    std::unique_ptr<TwitterEngineRecorder> m_delegate;
    std::unique_ptr<MXLogController> m_log;
};

void TestTwitterResponses::init()
{
    m_service = std::make_unique<FakeWebService>();
    MXEndpoints::setAllHosts(m_service->baseUrl());
    m_delegate = std::make_unique<TwitterEngineRecorder>();
    m_log = std::make_unique<MXLogController>();
    m_engine = std::make_unique<MXTwitterEngine>(nullptr);
    // The engine writes its error lines and rate-limit readings to this log, which the tests then
    // read.
    m_engine->setLog(m_log.get());
    m_engine->setAccessToken(MXOAuthToken(QStringLiteral("k"), QStringLiteral("s")));
    m_engine->setUsername(QStringLiteral("me"));
}

void TestTwitterResponses::cleanup()
{
    // The engine goes first, while the delegate, log and service it uses still exist.
    m_engine.reset();
    m_delegate.reset();
    m_log.reset();
    m_service.reset();
    MXEndpoints::reset();
}

bool TestTwitterResponses::sendAndFinish(const std::shared_ptr<MXTwitterRequest> &request)
{
    m_engine->sendRequest(request);
    // At least one event is also required, so the wait cannot end before the delegate has been
    // told anything.
    if (!TestWait::waitFor([&] { return callsEnded() && !m_delegate->events.isEmpty(); }))
        return false;
    // Nothing more may follow once the call has ended.
    const qsizetype count = m_delegate->events.size();
    TestWait::settle(kSettleMs);
    // False if any event arrived during the settle time.
    return m_delegate->events.size() == count;
}

void TestTwitterResponses::answerShapes_data()
{
    QTest::addColumn<qint32>("type");
    QTest::addColumn<FakeResponse>("answer");
    QTest::addColumn<QString>("callback");
    QTest::addColumn<QString>("expected");

    // The same lists of statuses, search results and lists are reused by several rows.
    const QByteArray twoStatuses = R"([{"id":1,"text":"a"},{"id":2,"text":"b"}])";
    const QByteArray search =
        R"({"results":[{"id":1,"text":"a"},{"id":2,"text":"b"}],"max_id":2,"query":"x","page":1})";
    const QByteArray lists = R"({"lists":[{"id":7,"name":"friends"}],"next_cursor":0,"previous_cursor":0})";
    QTest::newRow("timeline") << qint32(1) << FakeResponse::json(twoStatuses) << "statusesReceived"
                              << QString::fromUtf8(twoStatuses);
    QTest::newRow("empty timeline") << qint32(1) << FakeResponse::json("[]") << "statusesReceived" << "[]";
    QTest::newRow("direct messages") << qint32(3) << FakeResponse::json(R"([{"id":9}])")
                                     << "directMessagesReceived" << R"([{"id":9}])";
    // A search answer is an object, and only its "results" array is handed on.
    QTest::newRow("search") << qint32(50) << FakeResponse::json(search) << "searchesReceived"
                            << R"([{"id":1,"text":"a"},{"id":2,"text":"b"}])";
    QTest::newRow("mentions search") << qint32(51) << FakeResponse::json(search) << "searchesReceived"
                                     << R"([{"id":1,"text":"a"},{"id":2,"text":"b"}])";
    // A search answer without "results" is handed on as an empty array.
    QTest::newRow("search without results") << qint32(50) << FakeResponse::json(R"({"error":"x"})")
                                            << "searchesReceived" << "[]";
    // A lists answer is unwrapped to its "lists" array.
    QTest::newRow("subscribed lists") << qint32(501) << FakeResponse::json(lists) << "indexReceived 501"
                                      << R"([{"id":7,"name":"friends"}])";
    QTest::newRow("own lists") << qint32(502) << FakeResponse::json(lists) << "indexReceived 502"
                               << R"([{"id":7,"name":"friends"}])";
    // Saved searches arrive as a bare array and are handed on as they are.
    QTest::newRow("saved searches") << qint32(503) << FakeResponse::json(R"([{"id":3,"query":"cats"}])")
                                    << "indexReceived 503" << R"([{"id":3,"query":"cats"}])";
    QTest::newRow("follow") << qint32(102) << FakeResponse::json(R"({"screen_name":"bob"})") << "userInfoReceived"
                            << R"({"screen_name":"bob"})";
    QTest::newRow("unfollow") << qint32(103) << FakeResponse::json(R"({"screen_name":"bob"})")
                              << "userInfoReceived" << R"({"screen_name":"bob"})";
    // A single status object, with "}]" inside a string, stays whole.
    QTest::newRow("posted status") << qint32(100) << FakeResponse::json(R"({"id":5,"text":"[{x}]"})")
                                   << "statusesReceived" << R"({"id":5,"text":"[{x}]"})";
    // A friendship answer is handed on as text, not as parsed JSON.
    QTest::newRow("friendship true") << qint32(20) << FakeResponse::json("true") << "stringReceived" << "true";
    QTest::newRow("friendship false") << qint32(20) << FakeResponse::json("false") << "stringReceived" << "false";
    FakeResponse gzipped = FakeResponse::json(twoStatuses);
    gzipped.gzip = true;
    QTest::newRow("gzip body") << qint32(1) << gzipped << "statusesReceived" << QString::fromUtf8(twoStatuses);
    // Gzip bytes sent under a generic content type are still unpacked and read.
    QTest::newRow("gzip bytes without their header")
        << qint32(6) << FakeResponse::withBody("application/octet-stream", FakeResponse::gzipped(twoStatuses))
        << "statusesReceived" << QString::fromUtf8(twoStatuses);
    // For a GET, a body that is not JSON still counts as a success, and the callback gets an
    // undefined value.
    QTest::newRow("not JSON") << qint32(1) << FakeResponse::json("<html>busy</html>") << "statusesReceived"
                              << "undefined";
    QTest::newRow("not text") << qint32(1) << FakeResponse::withBody("application/octet-stream", "\xff\xfe\x80x")
                              << "statusesReceived" << "undefined";
    // A friendship answer that is not text gives an empty string.
    QTest::newRow("not text, friendship") << qint32(20)
                                          << FakeResponse::withBody("application/octet-stream", "\xff\xfe\x80x")
                                          << "stringReceived" << "";
    // An empty body, like one that is not JSON, gives an undefined value.
    QTest::newRow("empty body") << qint32(1) << FakeResponse::json("") << "statusesReceived" << "undefined";
}

void TestTwitterResponses::answerShapes()
{
    QFETCH(qint32, type);
    QFETCH(FakeResponse, answer);
    QFETCH(QString, callback);
    QFETCH(QString, expected);
    m_service->setResponse(methodFor(type), pathFor(type), answer);
    const auto request = filledRequest(type, m_delegate.get());
    QVERIFY(sendAndFinish(request));

    // A readable answer gives exactly two events: the success, then the callback for its kind.
    QCOMPARE(m_delegate->events.size(), 2);
    const auto &first = m_delegate->events.at(0);
    const auto &second = m_delegate->events.at(1);
    QCOMPARE(first.name, QStringLiteral("requestSucceeded"));
    QCOMPARE(first.request, request);
    // indexReceived rows name the type as well, for example "indexReceived 501", so the three
    // index types cannot be mixed up.
    const QString name = second.name == QLatin1String("indexReceived")
                             ? second.name + QLatin1Char(' ') + QString::number(second.type)
                             : second.name;
    QCOMPARE(name, callback);
    // A string callback carries text, so it is compared as text and not as JSON.
    if (second.name == QLatin1String("stringReceived")) {
        QCOMPARE(second.text, expected);
        return;
    }
    QCOMPARE(jsonText(second.answer), expected);
    // Only callbacks other than indexReceived are checked for their request.
    if (second.name != QLatin1String("indexReceived"))
        QCOMPARE(second.request, request);
}

void TestTwitterResponses::idsAboveTwoToTheFiftyThreeStayExact()
{
    // 2^53 + 1 is the first integer a double cannot hold.
    const QByteArray body = R"([{"id":9007199254740993,"in_reply_to_status_id":1234567890123456789}])";
    m_service->setResponse("GET", pathFor(1), FakeResponse::json(body));
    QVERIFY(sendAndFinish(filledRequest(1, m_delegate.get())));
    const QJsonObject status = m_delegate->events.at(1).answer.toArray().at(0).toObject();
    // toInteger returning the exact value shows that the number was kept as a 64-bit integer
    // rather than parsed through a double.
    QCOMPARE(status.value("id").toInteger(), Q_INT64_C(9007199254740993));
    // stringValue prints the same digits, and does so for a 19-digit ID too.
    QCOMPARE(stringValue(status.value("id")), QStringLiteral("9007199254740993"));
    QCOMPARE(stringValue(status.value("in_reply_to_status_id")), QStringLiteral("1234567890123456789"));
}

void TestTwitterResponses::unpackedSizeIsBounded_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("tooLarge");
    QTest::addColumn<qsizetype>("textSize");

    // Rows sit at the bound, one past it, and far past it.
    constexpr qsizetype bound = MXTwitterAnswer::kMaxUnpackedBytes;
    QTest::newRow("small") << packedBlanks(10) << false << qsizetype(10);
    // A body that unpacks to exactly the bound is accepted whole.
    QTest::newRow("exactly the bound") << packedBlanks(bound) << false << bound;
    // One byte past the bound sets tooLarge and gives no text at all.
    QTest::newRow("one byte past the bound") << packedBlanks(bound + 1) << true << qsizetype(0);
    // The first byte of the saved input is its request type.
    QTest::newRow("256 MB of blanks") << readBytes(MURMEX_SOURCE_DIR "/tests/fuzz/twitteranswer/"
                                                   "twitter-answer-gzip-bomb-256MiB.bin").mid(1)
                                      << true << qsizetype(0);
    // Chopping 8 bytes removes the gzip trailer, its CRC-32 and length. The stream is still
    // flagged as too large, since the bound is passed before the end is reached.
    QByteArray cut = packedBlanks(bound + 1);
    cut.chop(8);
    QTest::newRow("cut short past the bound") << cut << true << qsizetype(0);
    // The first 20 bytes of a small stream are not too large, but they give no text either.
    QTest::newRow("cut short below the bound") << packedBlanks(100).left(20) << false << qsizetype(0);
}

void TestTwitterResponses::unpackedSizeIsBounded()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, tooLarge);
    QFETCH(qsizetype, textSize);
    // Guards against an empty body from a saved file that could not be read.
    QVERIFY(body.size() > 1);

    const MXTwitterAnswer::Text answer = MXTwitterAnswer::text(body);
    QCOMPARE(answer.tooLarge, tooLarge);
    QCOMPARE(answer.text.size(), textSize);
}

void TestTwitterResponses::oversizedAnswerFailsWithALogLine()
{
    // One byte past the bound, sent under a generic content type, so only the unpacked size can
    // give it away.
    const QByteArray bomb = packedBlanks(MXTwitterAnswer::kMaxUnpackedBytes + 1);
    m_service->setResponse("GET", pathFor(1), FakeResponse::withBody("application/octet-stream", bomb));
    const auto request = filledRequest(1, m_delegate.get());
    QVERIFY(sendAndFinish(request));

    // The only event is the failure: no success is reported before it.
    QCOMPARE(m_delegate->names(), QStringList{"requestFailed"});
    const MXError error = m_delegate->events.first().error;
    QVERIFY2(error.description.contains(QLatin1String("16 MB")), qPrintable(error.description));
    QVERIFY(!error.isTimeout());
    QCOMPARE(m_delegate->events.first().request, request);
    // The same reason is written to the log as an error line.
    QVERIFY2(m_log->text().contains(QLatin1String("**Error: The answer unpacks to more than 16 MB")),
             qPrintable(m_log->text()));
}

void TestTwitterResponses::unreadableAnswerToAPostFails_data()
{
    QTest::addColumn<qint32>("type");
    QTest::addColumn<FakeResponse>("answer");
    QTest::addColumn<QString>("logged");
    const QString notJson = QStringLiteral("**Error: A Twitter answer could not be read (it is not JSON).");
    const FakeResponse page = FakeResponse::withBody("text/html", "<html><body>Sign in first</body></html>");
    const FakeResponse notText = FakeResponse::withBody("application/octet-stream", "\xff\xfe\x80x");
    const QString undecodable = QStringLiteral("**Error: A Twitter answer could not be read (its body is neither "
                                               "UTF-8 text nor a compressed body that unpacks).");
    // Four rows for each of the two post types. For a GET, the same unreadable bodies give a
    // success with an undefined answer (see answerShapes), but a post fails.
    for (const qint32 type : {qint32(MXTwitterEngine::PostStatus), qint32(MXTwitterEngine::SendDirectMessage)}) {
        const char *kind = type == MXTwitterEngine::PostStatus ? "status" : "direct message";
        QTest::addRow("%s, HTML page", kind) << type << page << notJson;
        QTest::addRow("%s, empty body", kind)
            << type << FakeResponse::json("")
            << QStringLiteral("**Error: A Twitter answer could not be read (it is empty).");
        // Truncated JSON is logged just like any other body that is not JSON.
        QTest::addRow("%s, truncated JSON", kind) << type << FakeResponse::json(R"({"id":5,"text":"hi)") << notJson;
        QTest::addRow("%s, not text", kind) << type << notText << undecodable;
    }
}

// A post's answer is the only word that it went: one that cannot be read
// is a failure, told once, and no success comes before it.
void TestTwitterResponses::unreadableAnswerToAPostFails()
{
    QFETCH(qint32, type);
    QFETCH(FakeResponse, answer);
    QFETCH(QString, logged);
    m_service->setResponse(methodFor(type), pathFor(type), answer);
    const auto request = filledRequest(type, m_delegate.get());
    QVERIFY(sendAndFinish(request));

    QCOMPARE(m_delegate->names(), QStringList{"requestFailed"});
    QCOMPARE(m_delegate->events.first().request, request);
    // The error is flagged as already told, alongside the one log line checked below.
    QVERIFY(m_delegate->events.first().error.told);
    // Counting occurrences ensures the line is written exactly once, not once per stage of
    // reading.
    QCOMPARE(m_log->text().count(logged), 1);
}

// One bound for every answer, whatever its encoding: a body that passes it
// as it comes is not read on, one that passes it once unpacked is not
// unpacked on, and both are dropped whole with one line.
void TestTwitterResponses::everyEncodingIsBounded_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("over");

    constexpr qsizetype bound = MXTwitterAnswer::kMaxUnpackedBytes;
    // "under" is 64 bytes below the bound, and "over" is one byte past it. Both are empty lists,
    // so any difference in outcome comes from size alone.
    const QByteArray under = paddedEmptyList(bound - 64);
    const QByteArray over = paddedEmptyList(bound + 1);
    QTest::newRow("plain, under") << under << false;
    QTest::newRow("plain, over") << over << true;
    QTest::newRow("gzip, under") << FakeResponse::gzipped(under) << false;
    QTest::newRow("gzip, over") << FakeResponse::gzipped(over) << true;
    // zlib streams without the qCompress length prefix are covered as well as gzip.
    QTest::newRow("zlib, under") << zlibbed(under) << false;
    QTest::newRow("zlib, over") << zlibbed(over) << true;
}

void TestTwitterResponses::everyEncodingIsBounded()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, over);
    m_service->setResponse("GET", pathFor(1), FakeResponse::withBody("application/octet-stream", body));
    QVERIFY(sendAndFinish(filledRequest(1, m_delegate.get())));

    // Under the bound, each encoding gives the empty list and no log line mentions dropping.
    if (!over) {
        QCOMPARE(m_delegate->names(), (QStringList{"requestSucceeded", "statusesReceived"}));
        QCOMPARE(jsonText(m_delegate->events.at(1).answer), QStringLiteral("[]"));
        QVERIFY(!m_log->text().contains(QLatin1String("dropped")));
        return;
    }
    // Over the bound, the only event is a failure marked too large and naming 16 MB.
    QCOMPARE(m_delegate->names(), QStringList{"requestFailed"});
    const MXError error = m_delegate->events.first().error;
    QVERIFY(error.isTooLarge());
    QVERIFY2(error.description.contains(QLatin1String("16 MB")), qPrintable(error.description));
    // The log holds one "It is dropped." line and the description prefixed by "**Error: ".
    QCOMPARE(m_log->text().count(QLatin1String("It is dropped.")), 1);
    QVERIFY2(m_log->text().contains(QLatin1String("**Error: ") + error.description), qPrintable(m_log->text()));
}

// The service sends at most 200 statuses a page: an answer with more hands
// over its newest 200 and one line says how many more it held.
void TestTwitterResponses::oneAnswerGivesAtMostAPage_data()
{
    QTest::addColumn<qint32>("type");
    QTest::addColumn<int>("sent");
    QTest::addColumn<int>("kept");
    // A page of 40 and one of exactly 200 pass whole and write no log line.
    QTest::newRow("a real page") << qint32(1) << 40 << 40;
    QTest::newRow("the largest page") << qint32(54) << 200 << 200;
    QTest::newRow("past it, timeline") << qint32(1) << 250 << 200;
    QTest::newRow("past it, direct messages") << qint32(3) << 1000 << 200;
    QTest::newRow("past it, search") << qint32(50) << 201 << 200;
}

void TestTwitterResponses::oneAnswerGivesAtMostAPage()
{
    QFETCH(qint32, type);
    QFETCH(int, sent);
    QFETCH(int, kept);
    QJsonArray statuses;
    for (int n = 0; n < sent; ++n)
        statuses.append(QJsonObject{{QStringLiteral("id"), 100000 - n}, {QStringLiteral("text"), QStringLiteral("x")}});
    const QByteArray list = QJsonDocument(statuses).toJson(QJsonDocument::Compact);
    // A search answer wraps the list in an object under "results".
    const QByteArray body = type == 50 ? "{\"results\":" + list + "}" : list;
    // Type 54 has no entry in pathFor, so its path is given here.
    m_service->setResponse("GET", type == 54 ? QStringLiteral("/1/statuses/user_timeline.json") : pathFor(type),
                           FakeResponse::json(body));
    QVERIFY(sendAndFinish(filledRequest(type, m_delegate.get())));
    QCOMPARE(m_delegate->events.size(), 2);
    const QJsonArray given = m_delegate->events.at(1).answer.toArray();
    QCOMPARE(given.size(), kept);
    // The newest first, as the service lists them.
    QCOMPARE(given.first().toObject().value(QLatin1String("id")).toInteger(), qint64(100000));
    QCOMPARE(given.last().toObject().value(QLatin1String("id")).toInteger(), qint64(100000 - kept + 1));
    // Only the log lines about dropped entries are counted.
    const QStringList lines = m_log->text().split(QLatin1Char('\n')).filter(QStringLiteral("they are dropped"));
    if (sent == kept) {
        QVERIFY(lines.isEmpty());
        return;
    }
    QCOMPARE(lines.size(), 1);
    // The line names how many entries were dropped; for example, 250 sent leaves 50.
    QVERIFY2(lines.first().contains(QStringLiteral("%1 more entries than the 200").arg(sent - kept)),
             qPrintable(lines.first()));
}

// A list longer than the largest page is cut as text, before it is decoded:
// what lies past the page is never read, so it costs no memory and cannot
// spoil the page.
void TestTwitterResponses::whatIsPastThePageIsNeverRead_data()
{
    QTest::addColumn<qint32>("type");
    QTest::addColumn<int>("entries");
    // Text of each entry, and what follows the last one.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<int>("dropped");

    // 50,000 messages keep 200 and drop the other 49,800.
    QTest::newRow("50,000 direct messages") << qint32(3) << 50000 << "a message" << QByteArray() << 49800;
    // The tail adds one more entry, 100,000 brackets deep. It lies past entry 200, so it is cut
    // off before any JSON is parsed.
    QTest::newRow("an entry nested past any reader's depth")
        << qint32(1) << 200 << "a post" << "," + QByteArray(100000, '[') + QByteArray(100000, ']') << 1;
    // The extra entry is not valid JSON, yet the first 200 still decode.
    QTest::newRow("an entry that is no JSON") << qint32(3) << 200 << "a message" << QByteArray(R"(,{"id":tru})") << 1;
    // The text holds brackets, braces, commas, a quote and a backslash, all escaped inside JSON
    // strings. The cut must skip over them to find where entry 200 ends; 250 entries minus 200
    // leaves 50.
    QTest::newRow("texts holding brackets, braces, commas and quotes")
        << qint32(1) << 250 << R"(a],[{"b",\"}{)" << QByteArray() << 50;
}

void TestTwitterResponses::whatIsPastThePageIsNeverRead()
{
    QFETCH(qint32, type);
    QFETCH(int, entries);
    QFETCH(QString, text);
    QFETCH(QByteArray, tail);
    QFETCH(int, dropped);
    QJsonArray list;
    for (int n = 0; n < entries; ++n)
        list.append(QJsonObject{{QStringLiteral("id"), 100000 - n}, {QStringLiteral("text"), text}});
    QByteArray body = QJsonDocument(list).toJson(QJsonDocument::Compact);
    // The tail goes in just before the closing ']', so it adds entries after the last one.
    body.insert(body.size() - 1, tail);

    // The text itself holds one page, whatever the body held.
    const MXTwitterAnswer::Text read = MXTwitterAnswer::text(body, 200);
    QCOMPARE(read.dropped, qsizetype(dropped));
    // The kept text decodes on its own to exactly 200 entries, so the cut leaves valid JSON.
    QCOMPARE(MXTwitterAnswer::decoded(read.text, type).toArray().size(), 200);

    m_service->setResponse("GET", pathFor(type), FakeResponse::json(body));
    QVERIFY(sendAndFinish(filledRequest(type, m_delegate.get())));
    QCOMPARE(m_delegate->names().size(), 2);
    const QJsonArray given = m_delegate->events.at(1).answer.toArray();
    QCOMPARE(given.size(), 200);
    QCOMPARE(given.first().toObject().value(QLatin1String("id")).toInteger(), qint64(100000));
    QCOMPARE(given.last().toObject().value(QLatin1String("id")).toInteger(), qint64(100000 - 199));
    // The last entry's text survives the cut intact, even when it holds brackets and quotes.
    QCOMPARE(given.last().toObject().value(QLatin1String("text")).toString(), text);
    const QStringList lines = m_log->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One log line in all: the note about dropped entries, with no parse error for what was cut.
    QCOMPARE(lines.size(), 1);
    const QString line = QStringLiteral("**Error: An answer held %1 more entries than the 200").arg(dropped);
    QVERIFY2(lines.first().contains(line), qPrintable(lines.first()));
}

void TestTwitterResponses::errorStatusesFail_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<qint32>("type");
    QTest::newRow("503 timeline") << 503 << qint32(1);
    QTest::newRow("400 timeline") << 400 << qint32(1);
    QTest::newRow("401 mentions") << 401 << qint32(6);
    QTest::newRow("404 post") << 404 << qint32(100);
    QTest::newRow("500 saved search") << 500 << qint32(110);
}

void TestTwitterResponses::errorStatusesFail()
{
    QFETCH(int, status);
    QFETCH(qint32, type);
    // Every row's body carries an error field, yet what is checked is the HTTP status.
    FakeResponse answer = FakeResponse::json(R"({"error":"nope"})", status);
    // A 401 gets an authentication challenge header, as such an answer carries; the error must
    // still read the same way.
    if (status == 401)
        answer = withHeader(answer, "WWW-Authenticate", R"(OAuth realm="https://api.example")");
    m_service->setResponse(methodFor(type), pathFor(type), answer);
    const auto request = filledRequest(type, m_delegate.get());
    QVERIFY(sendAndFinish(request));

    QCOMPARE(m_delegate->names(), QStringList{"requestFailed"});
    const MXError error = m_delegate->events.first().error;
    // The error is in the HTTP domain, its code is the status, and it is not a timeout.
    QCOMPARE(error.domain, QStringLiteral("HTTP"));
    QCOMPARE(error.code, status);
    QVERIFY2(error.description.contains(QStringLiteral("HTTP error %1").arg(status)), qPrintable(error.description));
    QVERIFY(!error.isTimeout());
    QCOMPARE(m_delegate->events.first().request, request);
}

void TestTwitterResponses::refusalCarriesTheServiceReason_data()
{
    QTest::addColumn<FakeResponse>("answer");
    QTest::addColumn<QString>("reason");
    // The older answer shape names its reason in "error", wherever that key sits in the object.
    QTest::newRow("protected user") << FakeResponse::json(
        R"({"request":"/1/statuses/user_timeline.json","error":"Not authorized"})", 401) << "Not authorized";
    QTest::newRow("failed credentials") << FakeResponse::json(
        R"({"error":"Could not authenticate you.","request":"/1/statuses/home_timeline.json"})", 401)
                                        << "Could not authenticate you.";
    // The newer shape gives a list of errors, and the reason is the first one's "message".
    QTest::newRow("newer answer") << FakeResponse::json(
        R"({"errors":[{"message":"Invalid or expired token","code":89}]})", 401) << "Invalid or expired token";
    // A plain-text body is itself the reason.
    QTest::newRow("plain text") << FakeResponse::text("Failed to validate oauth signature and token", 401)
                                << "Failed to validate oauth signature and token";
    // An empty or HTML body gives no reason.
    QTest::newRow("empty") << FakeResponse::json("", 401) << "";
    QTest::newRow("markup") << FakeResponse::withBody("text/html", "<html><body>Not authorized</body></html>", 401)
                            << "";
    // Never a reason: the answer is not read on.
    const QByteArray padding(64 * 1024, 'x');
    QTest::newRow("long") << FakeResponse::json(R"({"error":"Not authorized","x":")" + padding + R"("})", 401) << "";
}

// A 401 is read for the service's reason, which says whether the
// credentials failed or only the feed is closed to the account.
void TestTwitterResponses::refusalCarriesTheServiceReason()
{
    QFETCH(FakeResponse, answer);
    QFETCH(QString, reason);
    m_service->setResponse("GET", pathFor(MXTwitterEngine::Mentions), answer);
    QVERIFY(sendAndFinish(filledRequest(MXTwitterEngine::Mentions, m_delegate.get())));
    QCOMPARE(m_delegate->names(), QStringList{"requestFailed"});
    const MXError error = m_delegate->events.first().error;
    QCOMPARE(error.domain, QStringLiteral("HTTP"));
    QCOMPARE(error.code, 401);
    QVERIFY2(error.description.contains(QLatin1String("HTTP error 401")), qPrintable(error.description));
    // The reason goes into serviceText, apart from the description, which always names the HTTP
    // error.
    QCOMPARE(error.serviceText, reason);
    QVERIFY(callsEnded());
}

void TestTwitterResponses::notModifiedEndsAtTheHeader_data()
{
    QTest::addColumn<qint32>("type");
    QTest::addColumn<QString>("callback");
    QTest::newRow("home timeline") << qint32(1) << "statusesReceived";
    QTest::newRow("direct messages") << qint32(3) << "directMessagesReceived";
    // The answer kind decides, not the type: a search gets statuses too.
    QTest::newRow("search") << qint32(50) << "statusesReceived";
}

void TestTwitterResponses::notModifiedEndsAtTheHeader()
{
    QFETCH(qint32, type);
    QFETCH(QString, callback);
    // A 304 with an empty body still counts as a success.
    m_service->setResponse("GET", pathFor(type), FakeResponse::text("", 304));
    QVERIFY(sendAndFinish(filledRequest(type, m_delegate.get())));
    QCOMPARE(m_delegate->names(), (QStringList{"requestSucceeded", callback}));
    // The callback gets an empty list, not an undefined value.
    QCOMPARE(jsonText(m_delegate->events.at(1).answer), QStringLiteral("[]"));
}

void TestTwitterResponses::savedSearchEndsAtTheHeader()
{
    // The save answers with the saved search.
    m_service->setResponse("POST", pathFor(110), FakeResponse::json(R"({"id":1,"query":"cats"})"));
    QVERIFY(sendAndFinish(filledRequest(110, m_delegate.get())));
    // Saving a search ends at the success; its answer body is not handed to the delegate.
    QCOMPARE(m_delegate->names(), QStringList{"requestSucceeded"});
}

void TestTwitterResponses::rateLimitHeadersReachTheMeter_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("remaining");
    QTest::addColumn<QTime>("reset");
    QTest::addColumn<int>("meter");
    QTest::addColumn<QString>("clock");
    // 175 of 350 left gives meter 3, none of 150 gives 5, and all 350 gives 0. The headers are
    // read even on a 400 or 503.
    QTest::newRow("answer") << 200 << 350 << 175 << QTime(13, 5) << 3 << "01:05";
    QTest::newRow("400 answer") << 400 << 150 << 0 << QTime(0, 30) << 5 << "12:30";
    QTest::newRow("503 answer") << 503 << 350 << 350 << QTime(9, 41) << 0 << "09:41";
}

void TestTwitterResponses::rateLimitHeadersReachTheMeter()
{
    QFETCH(int, status);
    QFETCH(int, limit);
    QFETCH(int, remaining);
    QFETCH(QTime, reset);
    QFETCH(int, meter);
    QFETCH(QString, clock);
    // The reset time is tomorrow at the row's local time, so it always lies ahead.
    const qint64 resetSeconds = QDateTime(QDate::currentDate().addDays(1), reset).toSecsSinceEpoch();
    FakeResponse answer = FakeResponse::json("[]", status);
    answer = withHeader(answer, "X-RateLimit-Limit", QByteArray::number(limit));
    answer = withHeader(answer, "X-RateLimit-Remaining", QByteArray::number(remaining));
    answer = withHeader(answer, "X-RateLimit-Reset", QByteArray::number(resetSeconds));
    m_service->setResponse("GET", pathFor(1), answer);
    QVERIFY(sendAndFinish(filledRequest(1, m_delegate.get())));
    // The log's available count takes the limit header, and the tool tip names the remaining
    // count.
    QCOMPARE(m_log->available(), limit);
    QCOMPARE(m_log->meterValue(), meter);
    QCOMPARE(m_log->meterToolTip(), QStringLiteral("Remaining Requests: %1").arg(remaining));
    // The clock label is in 12-hour form: 13:05 shows as 01:05.
    QCOMPARE(m_log->resetText(), clock);
}

// The reset label shows a time only when the header names a moment the
// clock can show; the meter follows the other headers all the same.
void TestTwitterResponses::unreadableResetTimeLeavesTheLabel_data()
{
    QTest::addColumn<QByteArray>("reset");
    // Values at the edges of qint64, one beyond any date QDateTime can hold, and text that is not
    // a number.
    QTest::newRow("largest number") << QByteArray("9223372036854775807");
    QTest::newRow("smallest number") << QByteArray("-9223372036854775808");
    QTest::newRow("past any calendar") << QByteArray("99999999999999999");
    QTest::newRow("not a number") << QByteArray("soon");
}

void TestTwitterResponses::unreadableResetTimeLeavesTheLabel()
{
    QFETCH(QByteArray, reset);
    // The label before the call is kept to show that it does not change.
    const QString before = m_log->resetText();
    FakeResponse answer = FakeResponse::json("[]");
    answer = withHeader(answer, "X-RateLimit-Limit", "350");
    answer = withHeader(answer, "X-RateLimit-Remaining", "175");
    answer = withHeader(answer, "X-RateLimit-Reset", reset);
    m_service->setResponse("GET", pathFor(1), answer);
    QVERIFY(sendAndFinish(filledRequest(1, m_delegate.get())));
    // The meter still follows the limit and remaining headers, 175 of 350 giving 3.
    QCOMPARE(m_log->meterValue(), 3);
    QCOMPARE(m_log->resetText(), before);
    // An invalid QDateTime gives an empty clock text.
    QCOMPARE(MXTwitterEngine::clockText(QDateTime()), QString());
}

void TestTwitterResponses::clockText_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("expected");
    // Hours use a 12-hour clock with two digits and no AM or PM. 00:30 becomes 12:30, noon stays
    // 12:00, and 23:59 becomes 11:59.
    QTest::newRow("afternoon") << QTime(13, 5) << "01:05";
    QTest::newRow("after midnight") << QTime(0, 30) << "12:30";
    QTest::newRow("noon") << QTime(12, 0) << "12:00";
    QTest::newRow("morning") << QTime(9, 7) << "09:07";
    QTest::newRow("last minute") << QTime(23, 59) << "11:59";
}

void TestTwitterResponses::clockText()
{
    QFETCH(QTime, time);
    QFETCH(QString, expected);
    QCOMPARE(MXTwitterEngine::clockText(QDateTime(QDate(2024, 3, 1), time)), expected);
}

void TestTwitterResponses::tooManyRequestsNameWhenToAskAgain_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("retryAfter");
    QTest::addColumn<qint64>("waitSecs");   // -1: no time
    // 429 and 420 both name a retry time. Without a Retry-After header, 429 falls back to the
    // reset time 600 seconds ahead.
    QTest::newRow("429 with seconds") << 429 << QByteArray("90") << qint64(90);
    QTest::newRow("429, the reset time") << 429 << QByteArray() << qint64(600);
    QTest::newRow("420 with seconds") << 420 << QByteArray("30") << qint64(30);
    // Only a request to wait names a time; the meter's reset is no such thing.
    QTest::newRow("503 with seconds") << 503 << QByteArray("90") << qint64(-1);
    // A 401 never names a retry time.
    QTest::newRow("401") << 401 << QByteArray() << qint64(-1);
}

void TestTwitterResponses::tooManyRequestsNameWhenToAskAgain()
{
    QFETCH(int, status);
    QFETCH(QByteArray, retryAfter);
    QFETCH(qint64, waitSecs);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    FakeResponse answer = FakeResponse::json(R"({"error":"Rate limit exceeded"})", status);
    // A reset header 600 seconds ahead is sent on every row, so rows that name no time show that
    // it is ignored for those statuses.
    answer = withHeader(answer, "X-RateLimit-Reset", QByteArray::number(now.addSecs(600).toSecsSinceEpoch()));
    if (!retryAfter.isEmpty())
        answer = withHeader(answer, "Retry-After", retryAfter);
    m_service->setResponse("GET", pathFor(1), answer);
    QVERIFY(sendAndFinish(filledRequest(1, m_delegate.get())));
    QCOMPARE(m_delegate->names(), QStringList{"requestFailed"});
    const MXError error = m_delegate->events.first().error;
    QCOMPARE(error.code, status);
    QVERIFY(error.description.contains(QStringLiteral("HTTP error %1").arg(status)));
    if (waitSecs < 0) {
        QVERIFY(!error.retryAt.isValid());
        return;
    }
    // Two seconds of slack cover the time between taking "now" and the engine reading the answer.
    QVERIFY2(qAbs(now.secsTo(error.retryAt) - waitSecs) <= 2, qPrintable(error.retryAt.toString(Qt::ISODate)));
}

void TestTwitterResponses::retryAfterReading_data()
{
    // A fixed "now" in UTC makes every expected time exact.
    const QDateTime now(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC);
    QTest::addColumn<QByteArray>("retryAfter");
    QTest::addColumn<QByteArray>("reset");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDateTime>("expected");
    // The reset time, 900 seconds after "now", is the fallback in rows that send it.
    const QByteArray reset = QByteArray::number(now.addSecs(900).toSecsSinceEpoch());
    QTest::newRow("seconds") << QByteArray("120") << reset << now << now.addSecs(120);
    // Blanks around the seconds are ignored.
    QTest::newRow("seconds with blanks") << QByteArray(" 5 ") << QByteArray() << now << now.addSecs(5);
    // An HTTP date gives that exact moment.
    QTest::newRow("HTTP date") << QByteArray("Tue, 15 Dec 2026 10:07:30 GMT") << reset << now
                               << QDateTime(QDate(2026, 12, 15), QTime(10, 7, 30), Qt::UTC);
    // With no Retry-After, or one that cannot be read, the reset time is used.
    QTest::newRow("reset time when no Retry-After") << QByteArray() << reset << now << now.addSecs(900);
    QTest::newRow("reset time when Retry-After is unreadable") << QByteArray("soon") << reset << now << now.addSecs(900);
    // A date whose weekday does not match, or that is not in GMT, is refused; with no reset to
    // fall back on, the result is invalid.
    QTest::newRow("date with the wrong weekday") << QByteArray("Mon, 15 Dec 2026 10:07:30 GMT") << QByteArray() << now
                                                 << QDateTime();
    QTest::newRow("date in another zone") << QByteArray("Tue, 15 Dec 2026 10:07:30 +0100") << QByteArray() << now
                                          << QDateTime();
    // Negative seconds and zero name no wait.
    QTest::newRow("negative seconds") << QByteArray("-30") << QByteArray() << now << QDateTime();
    QTest::newRow("zero") << QByteArray("0") << QByteArray() << now << QDateTime();
    // A moment already past names no wait, whether it comes from the date or from the reset.
    QTest::newRow("date already past") << QByteArray("Tue, 15 Dec 2026 09:59:00 GMT") << QByteArray() << now
                                       << QDateTime();
    QTest::newRow("reset time already past") << QByteArray() << QByteArray::number(now.addSecs(-1).toSecsSinceEpoch())
                                             << now << QDateTime();
    QTest::newRow("nothing") << QByteArray() << QByteArray() << now << QDateTime();
    // A wait longer than MXRetryAfter::kLongestWaitSecs is cut to that length.
    QTest::newRow("a year is a day") << QByteArray("31536000") << QByteArray() << now
                                     << now.addSecs(MXRetryAfter::kLongestWaitSecs);
    // A number too large to read counts as unreadable, so the reset time is used.
    QTest::newRow("past any number") << QByteArray("99999999999999999999999") << reset << now << now.addSecs(900);
}

void TestTwitterResponses::retryAfterReading()
{
    QFETCH(QByteArray, retryAfter);
    QFETCH(QByteArray, reset);
    QFETCH(QDateTime, now);
    QFETCH(QDateTime, expected);
    QCOMPARE(MXRetryAfter::until(retryAfter, reset, now), expected);
}

void TestTwitterResponses::stalledAnswerTimesOut()
{
    // The service stalls ten times longer than the timeout, so only the timeout can end the call.
    constexpr int shortTimeoutMs = 300;
    FakeResponse stalled = FakeResponse::json("[]");
    stalled.stallMs = 3000;
    m_service->setResponse("GET", pathFor(1), stalled);
    m_engine->setRequestTimeout(shortTimeoutMs);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(sendAndFinish(filledRequest(1, m_delegate.get())));
    // The call ends no sooner than the timeout.
    QVERIFY(clock.elapsed() >= shortTimeoutMs);
    QCOMPARE(m_delegate->names(), QStringList{"requestFailed"});
    const MXError error = m_delegate->events.first().error;
    // The failure says it timed out.
    QVERIFY2(error.description.contains(QLatin1String("timed out")), qPrintable(error.description));
}

void TestTwitterResponses::refusedConnectionFails()
{
    // A port is taken by listening and then freed by closing, so a connection to it is refused.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
    probe.close();
    MXEndpoints::setAllHosts(base);
    QVERIFY(sendAndFinish(filledRequest(1, m_delegate.get())));
    QCOMPARE(m_delegate->names(), QStringList{"requestFailed"});
    // A refused connection fails at once with a description, not as a timeout.
    QVERIFY(!m_delegate->events.first().error.description.isEmpty());
    QVERIFY(!m_delegate->events.first().error.isTimeout());
}

void TestTwitterResponses::answerCutShortFails()
{
    FakeResponse cut = FakeResponse::json(R"([{"id":1,"text":"a long enough status"}])");
    // The service closes the connection partway through the body.
    cut.closeMidAnswer = true;
    m_service->setResponse("GET", pathFor(1), cut);
    QVERIFY(sendAndFinish(filledRequest(1, m_delegate.get())));
    // A cut-short answer fails; no partial success is reported.
    QCOMPARE(m_delegate->names(), QStringList{"requestFailed"});
}

void TestTwitterResponses::delegateGoneBeforeItsAnswer()
{
    FakeResponse slow = FakeResponse::json("[]");
    slow.stallMs = 200;
    m_service->setResponse("GET", pathFor(1), slow);
    m_service->setResponse("GET", pathFor(6), slow);
    // This delegate is a raw heap object with no parent, deleted by hand below.
    auto *doomed = new TwitterEngineRecorder;
    m_engine->sendRequest(filledRequest(1, doomed));
    m_engine->sendRequest(filledRequest(6, m_delegate.get()));
    // Both calls are still stalled when this delegate is deleted.
    delete doomed;
    QVERIFY(TestWait::waitFor([&] { return callsEnded(); }));
    // Both calls still reach the service after the delete.
    QCOMPARE(m_service->requestCount(), 2);
    // The other delegate of the same engine is served as usual.
    QCOMPARE(m_delegate->names(), (QStringList{"requestSucceeded", "statusesReceived"}));
}

void TestTwitterResponses::engineGoneBeforeTheAnswer()
{
    FakeResponse slow = FakeResponse::json("[]");
    slow.stallMs = 300;
    m_service->setResponse("GET", pathFor(1), slow);
    m_engine->sendRequest(filledRequest(1, m_delegate.get()));
    // Waits until the call is at the service before the engine is destroyed.
    QVERIFY(TestWait::waitFor([&] { return m_service->requestCount() == 1; }));
    m_engine.reset();
    // Its transfer is stopped, not left running.
    QVERIFY(TestWait::waitFor([&] { return m_service->openConnectionCount() == 0; }));
    // The pause is longer than the stall, so a late answer would have arrived by now; none reaches
    // the delegate.
    TestWait::settle(400);
    QVERIFY(m_delegate->events.isEmpty());
}

void TestTwitterResponses::retryFromInsideTheFailure()
{
    // The first answer is a queued 503, used once. After it, the response set below answers with a
    // list.
    m_service->enqueueResponse("GET", pathFor(1), FakeResponse::json("{}", 503));
    m_service->setResponse("GET", pathFor(1), FakeResponse::json(R"([{"id":1}])"));
    // The failure callback sends the same request again from inside its own failure.
    m_delegate->onFailure = [this](const std::shared_ptr<MXTwitterRequest> &request, const MXError &) {
        m_engine->sendRequest(request);
    };
    const auto request = filledRequest(1, m_delegate.get());
    m_engine->sendRequest(request);
    // Waits for three events and for both calls to have ended.
    QVERIFY(TestWait::waitFor([&] { return m_delegate->events.size() == 3 && callsEnded(); }));
    QCOMPARE(m_delegate->names(), (QStringList{"requestFailed", "requestSucceeded", "statusesReceived"}));
    // All three events carry the one request object that was sent twice.
    for (const auto &event : m_delegate->events)
        QCOMPARE(event.request, request);
    // Two calls reached the service: the failed one and its retry.
    QCOMPARE(m_service->requestCount(), 2);
}

// QTEST_MAIN picks the application class from the Qt modules the test links.
QTEST_MAIN(TestTwitterResponses)
#include "tst_twitterresponses.moc"
