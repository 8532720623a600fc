/*
 * Tests of FakeWebService, the local HTTP service the other tests answer from. init() gives every
 * test a fresh service and a QNetworkAccessManager that bypasses any proxy, and cleanup() drops
 * both, so no route, queue or recorded request carries over from one test to the next. Most tests
 * script a route, send through the manager with send() and wait with finish(), then compare what
 * the client got against what the service recorded. Tests that need exact bytes on the wire
 * (pipelining, byte-by-byte arrival, chunked bodies, interim answers, malformed input) write raw
 * pieces with exchange() instead and cut the reply stream apart with splitResponses(), statusOf(),
 * headerOf() and bodyOf().
 */
#include "FakeWebService.h"
#include "TestFixtures.h"
#include "TestWait.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpSocket>
#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Splits what the service wrote on one connection into whole answers,
// framed by their Content-Length; interim 1xx answers are kept as well.
QList<QByteArray> splitResponses(const QByteArray &raw)
{
    // Walks the stream one head at a time: the head ends at the first blank line, and the body is
    // as long as its Content-Length says, or empty when there is none. For "HTTP/1.1 100
    // Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nstored" the first head has no
    // length, so the first answer is the bare interim head, and the second answer takes the six
    // bytes "stored".
    QList<QByteArray> responses;
    qsizetype pos = 0;
    while (pos < raw.size()) {
        const qsizetype headEnd = raw.indexOf("\r\n\r\n", pos);
        // Bytes after the last complete head that never reach a blank line are dropped rather than
        // returned as a partial answer.
        if (headEnd < 0)
            break;
        const QByteArray head = raw.mid(pos, headEnd - pos);
        qsizetype length = 0;
        const QList<QByteArray> lines = head.split('\n');
        for (const QByteArray &line : lines) {
            // Lowering the line makes the match case-insensitive; mid(15) skips the 15 characters
            // of "content-length:", and trimmed() removes both the space and the '\r' left over
            // from splitting on '\n'.
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        // Clamped to the data so that a connection closed before the full body arrived still
        // yields a shorter last answer instead of running past the end.
        const qsizetype end = qMin(raw.size(), headEnd + 4 + length);
        responses.append(raw.mid(pos, end - pos));
        pos = end;
    }
    return responses;
}

// The second space-separated word of the status line, so "HTTP/1.1 201 Created" gives 201; a line
// with no space gives 0.
int statusOf(const QByteArray &response)
{
    return response.split(' ').value(1).toInt();
}

// Only the head is searched, so a body line that looks like a header is never matched. Names
// compare case-insensitively, and an absent header gives an empty array.
QByteArray headerOf(const QByteArray &response, const QByteArray &name)
{
    const QByteArray head = response.left(response.indexOf("\r\n\r\n"));
    const QList<QByteArray> lines = head.split('\n');
    for (const QByteArray &line : lines) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

// Everything after the first blank line, which for a gzip answer is the compressed bytes exactly
// as they were sent.
QByteArray bodyOf(const QByteArray &response)
{
    return response.mid(response.indexOf("\r\n\r\n") + 4);
}

// A plain-text answer held back by stallMs; stallAgainstTransferTimeout shows the client waiting
// at least that long before the body arrives.
FakeResponse stalled(const QByteArray &body, int stallMs)
{
    FakeResponse response = FakeResponse::text(body);
    response.stallMs = stallMs;
    return response;
}

} // namespace

class TestFakeWebService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void listensOnLoopback();
    void recordsRequest_data();
    void recordsRequest();
    void decodesQueryAndFormValues();
    void scriptedAnswerArrives_data();
    void scriptedAnswerArrives();
    void gzipBodyInflates_data();
    void gzipBodyInflates();
    void gzipBodyIsCompressedOnTheWire();
    void stallAgainstTransferTimeout_data();
    void stallAgainstTransferTimeout();
    void closeMidAnswerLeavesClientShort_data();
    void closeMidAnswerLeavesClientShort();
    void stallMidAnswerHoldsBackTheRest();
    void queuedAnswersArriveInOrder_data();
    void queuedAnswersArriveInOrder();
    void handlerComputesAnswer();
    void fallbackAnswersWhatNoRouteTakes();
    void listensAtChosenPort();
    void recordingCanBeTurnedOff();
    void headUsesGetRouteWithoutBody();
    void requestReceivedIsEmitted();
    void keepAliveReusesConnection();
    void servesSeveralConnections();
    void pipelinedRequestsAnswerInOrder();
    void requestArrivingByteByByte();
    void chunkedRequestBody_data();
    void chunkedRequestBody();
    void expectContinueGetsInterimAnswer();
    void malformedRequestGets400();
    void clearRequestsForgetsHistory();
    void httpsSharesThePortWithHttp_data();
    void httpsSharesThePortWithHttp();

private:
    // sendCustomRequest lets any method, PUT, DELETE or POST included, go through one path. Every
    // request also carries X-Murmex-Test with the current data tag, so recordsRequest can check
    // that a custom header survives the trip. An empty contentType sends no Content-Type header at
    // all.
    QNetworkReply *send(const QByteArray &method, const QString &target,
                        const QByteArray &body = {}, const QByteArray &contentType = {});
    // True once the reply finished within the wait, which TestWait stretches under slower builds;
    // false means it was still pending.
    bool finish(QNetworkReply *reply, int timeoutMs = 5000);
    // Writes the pieces one by one on a fresh connection and returns all the
    // service sent back until it closed the connection.
    QByteArray exchange(const QList<QByteArray> &pieces, int timeoutMs = 5000);

    // Both are made anew in init() and freed in cleanup(), so each test function and each data row
    // starts with an empty service.
    std::unique_ptr<FakeWebService> m_service;
    std::unique_ptr<QNetworkAccessManager> m_network;
};

void TestFakeWebService::init()
{
    m_service = std::make_unique<FakeWebService>();
    // A QVERIFY failing in init() fails the test about to run, before it sends anything.
    QVERIFY(m_service->isListening());
    m_network = std::make_unique<QNetworkAccessManager>();
    // A proxy from the environment must not stand between client and service.
    m_network->setProxy(QNetworkProxy::NoProxy);
}

void TestFakeWebService::cleanup()
{
    // The client is freed before the service it talks to.
    m_network.reset();
    m_service.reset();
}

QNetworkReply *TestFakeWebService::send(const QByteArray &method, const QString &target,
                                        const QByteArray &body, const QByteArray &contentType)
{
    // url() joins the path and query to the loopback base address, as listensOnLoopback checks.
    QNetworkRequest request(m_service->url(target));
    if (!contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    request.setRawHeader("X-Murmex-Test", QTest::currentDataTag());
    return m_network->sendCustomRequest(request, method, body);
}

bool TestFakeWebService::finish(QNetworkReply *reply, int timeoutMs)
{
    return TestWait::waitFor([reply] { return reply->isFinished(); }, timeoutMs);
}

QByteArray TestFakeWebService::exchange(const QList<QByteArray> &pieces, int timeoutMs)
{
    // A bare socket, not the network manager, so the test decides every byte and every write
    // boundary, and sees the answers exactly as framed, compressed bodies included.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_service->port());
    // An empty result when no connection is made, which callers then see as zero answers.
    if (!TestWait::waitFor(
            [&socket] { return socket.state() == QAbstractSocket::ConnectedState; }, timeoutMs))
        return {};
    QByteArray received;
    // Hooked up before anything is written, so no answer that arrives early can be missed.
    connect(&socket, &QTcpSocket::readyRead, &socket,
            [&socket, &received] { received += socket.readAll(); });
    for (const QByteArray &piece : pieces) {
        socket.write(piece);
        socket.flush();
        // Gives the service a turn between pieces, so each is a separate read.
        TestWait::settle(1);
    }
    // Returns once the service closes the connection or the wait runs out; the outcome is ignored,
    // so a time-out still hands back whatever came. The raw requests below end with Connection:
    // close so that the close happens.
    TestWait::waitFor(
        [&socket] { return socket.state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
    // Collects bytes that came in between the last readyRead and the close.
    received += socket.readAll();
    return received;
}

void TestFakeWebService::listensOnLoopback()
{
    // A fresh service starts with no requests, and lastRequest() then gives an empty record whose
    // method is null.
    QVERIFY(m_service->port() > 0);
    QCOMPARE(m_service->baseUrl(), QStringLiteral("http://127.0.0.1:%1").arg(m_service->port()));
    QCOMPARE(m_service->url("/a/b.json?x=1"),
             QUrl(QStringLiteral("http://127.0.0.1:%1/a/b.json?x=1").arg(m_service->port())));
    QCOMPARE(m_service->requestCount(), 0);
    QCOMPARE(m_service->lastRequest().method, QByteArray());
}

void TestFakeWebService::recordsRequest_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("rawQuery");

    // Each row gives what is sent and what the service should record: the path decoded and the
    // query still raw.
    QTest::newRow("GET with query")
        << QByteArray("GET") << QStringLiteral("/1/statuses/home_timeline.json?count=20&since_id=12345")
        << QByteArray() << QByteArray() << QStringLiteral("/1/statuses/home_timeline.json")
        << QByteArray("count=20&since_id=12345");
    QTest::newRow("GET with encoded query")
        << QByteArray("GET") << QStringLiteral("/search.json?q=%23qt%20news&lang=en")
        << QByteArray() << QByteArray() << QStringLiteral("/search.json")
        << QByteArray("q=%23qt%20news&lang=en");
    // The path's percent-encoding is decoded into the recorded path, so %C3%A9 becomes é.
    QTest::newRow("GET with encoded path")
        << QByteArray("GET") << QStringLiteral("/users/show/caf%C3%A9.json") << QByteArray()
        << QByteArray() << QStringLiteral("/users/show/caf\u00e9.json") << QByteArray();
    QTest::newRow("POST with form body")
        << QByteArray("POST") << QStringLiteral("/1/statuses/update.json")
        << QByteArray("status=Hello%20world%21&in_reply_to_status_id=42")
        << QByteArray("application/x-www-form-urlencoded")
        << QStringLiteral("/1/statuses/update.json") << QByteArray();
    // A 70000-byte body, long enough that it cannot arrive in a single small read.
    QTest::newRow("POST with body and query")
        << QByteArray("POST") << QStringLiteral("/upload?key=abc")
        << QByteArray(70000, 'x') << QByteArray("application/octet-stream")
        << QStringLiteral("/upload") << QByteArray("key=abc");
    QTest::newRow("PUT with JSON")
        << QByteArray("PUT") << QStringLiteral("/me/settings") << QByteArray(R"({"a":1})")
        << QByteArray("application/json") << QStringLiteral("/me/settings") << QByteArray();
    QTest::newRow("DELETE")
        << QByteArray("DELETE") << QStringLiteral("/1/favorites/destroy/7.json")
        << QByteArray() << QByteArray() << QStringLiteral("/1/favorites/destroy/7.json")
        << QByteArray();
}

void TestFakeWebService::recordsRequest()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, target);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(QString, path);
    QFETCH(QByteArray, rawQuery);

    // No route is scripted here, so every row gets 404, and the request is recorded all the same.
    std::unique_ptr<QNetworkReply> reply(send(method, target, body, contentType));
    QVERIFY(finish(reply.get()));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);

    QCOMPARE(m_service->requestCount(), 1);
    const RecordedRequest request = m_service->lastRequest();
    QCOMPARE(request.method, method);
    QCOMPARE(request.path, path);
    QCOMPARE(request.rawQuery, rawQuery);
    // rawTarget keeps the target exactly as sent, percent-encoding included, unlike path.
    QCOMPARE(request.rawTarget, target.toLatin1());
    QCOMPARE(request.version, QByteArray("HTTP/1.1"));
    QCOMPARE(request.body, body);
    // Header lookup ignores case; a header that was never sent comes back null, which lets the
    // empty contentType rows compare equal.
    QCOMPARE(request.header("content-type"), contentType);
    QCOMPARE(request.hasHeader("CONTENT-TYPE"), !contentType.isEmpty());
    QCOMPARE(request.header("x-murmex-test"), QByteArray(QTest::currentDataTag()));
    QCOMPARE(request.header("Host"), "127.0.0.1:" + QByteArray::number(m_service->port()));
    QCOMPARE(request.headerValues("X-MURMEX-TEST").size(), 1);
    QVERIFY(request.header("X-Not-Sent").isNull());
    QCOMPARE(m_service->requestsTo(method, path).size(), 1);
    // requestsTo matches on the method as well as the path.
    QCOMPARE(m_service->requestsTo("PATCH", path).size(), 0);
}

// Query and form decoding treat '+' differently: in the query it stays a literal plus ("a+b"),
// while in a form body it becomes a space and %2B becomes '+'. An item with an empty value reads
// as an empty string, yet it is still present in the query.
void TestFakeWebService::decodesQueryAndFormValues()
{
    RecordedRequest request;
    request.rawQuery = "q=%23qt%20news&plus=a+b&empty=";
    request.body = "status=Hello+world%21&sign=%2B1&name=caf%C3%A9";
    QCOMPARE(request.queryValue("q"), QStringLiteral("#qt news"));
    QCOMPARE(request.queryValue("plus"), QStringLiteral("a+b"));
    QCOMPARE(request.queryValue("empty"), QString());
    QVERIFY(request.query().hasQueryItem("empty"));
    QCOMPARE(request.formValue("status"), QStringLiteral("Hello world!"));
    QCOMPARE(request.formValue("sign"), QStringLiteral("+1"));
    QCOMPARE(request.formValue("name"), QStringLiteral("caf\u00e9"));
}

void TestFakeWebService::scriptedAnswerArrives_data()
{
    QTest::addColumn<bool>("scripted");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("headerName");
    QTest::addColumn<QByteArray>("headerValue");
    QTest::addColumn<QByteArray>("body");

    // Each row scripts a status, one extra header and a body; the unscripted row expects the
    // default 404 with an empty body.
    QTest::newRow("200 with JSON") << true << 200 << QByteArray("X-RateLimit-Remaining")
                                   << QByteArray("149") << QByteArray(R"([{"id":1}])");
    QTest::newRow("201 with location") << true << 201 << QByteArray("Location")
                                       << QByteArray("/things/7") << QByteArray("made");
    QTest::newRow("401 with body") << true << 401 << QByteArray("X-Reason")
                                   << QByteArray("bad signature") << QByteArray("<error/>");
    QTest::newRow("503 without body") << true << 503 << QByteArray("Retry-After")
                                      << QByteArray("30") << QByteArray();
    QTest::newRow("unscripted") << false << 404 << QByteArray() << QByteArray() << QByteArray();
}

void TestFakeWebService::scriptedAnswerArrives()
{
    QFETCH(bool, scripted);
    QFETCH(int, status);
    QFETCH(QByteArray, headerName);
    QFETCH(QByteArray, headerValue);
    QFETCH(QByteArray, body);

    if (scripted) {
        // FakeResponse::json also sets the JSON content type with charset that is checked below.
        FakeResponse response = FakeResponse::json(body, status);
        response.headers.append({headerName, headerValue});
        m_service->setResponse("GET", "/answer", response);
    }
    // Another method on the same path stays unscripted.
    m_service->setResponse("POST", "/other", FakeResponse::text("other"));

    std::unique_ptr<QNetworkReply> reply(send("GET", "/answer"));
    QVERIFY(finish(reply.get()));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
    QCOMPARE(reply->readAll(), body);
    if (scripted) {
        QCOMPARE(reply->rawHeader(headerName), headerValue);
        QCOMPARE(reply->header(QNetworkRequest::ContentTypeHeader).toString(),
                 QStringLiteral("application/json; charset=utf-8"));
    } else {
        // The default 404 declares a zero length rather than leaving the length out.
        QCOMPARE(reply->header(QNetworkRequest::ContentLengthHeader).toInt(), 0);
    }
}

void TestFakeWebService::gzipBodyInflates_data()
{
    QTest::addColumn<QByteArray>("body");

    // Rows run from an empty body to roughly 20000 lines of text, covering both ends of the
    // compression.
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("short JSON") << QByteArray(R"({"text":"h\u00e9llo","id":123})");
    QByteArray large;
    for (int i = 0; i < 20000; ++i)
        large += "status " + QByteArray::number(i) + " says something\n";
    QTest::newRow("large text") << large;
}

void TestFakeWebService::gzipBodyInflates()
{
    QFETCH(QByteArray, body);

    // QNetworkAccessManager asks for gzip by itself and inflates the answer without being told, so
    // readAll() must return the plain body.
    FakeResponse response = FakeResponse::text(body);
    response.gzip = true;
    m_service->setResponse("GET", "/zipped", response);

    std::unique_ptr<QNetworkReply> reply(send("GET", "/zipped"));
    QVERIFY(finish(reply.get()));
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QCOMPARE(reply->readAll(), body);
    QVERIFY(m_service->lastRequest().header("Accept-Encoding").contains("gzip"));
}

void TestFakeWebService::gzipBodyIsCompressedOnTheWire()
{
    // 500 repeats of a 12-byte phrase give 6000 bytes that compress well, so the size check below
    // is sure to hold.
    const QByteArray body = QByteArray("compress me ").repeated(500);
    FakeResponse response = FakeResponse::text(body);
    response.gzip = true;
    m_service->setResponse("GET", "/zipped", response);

    // A raw exchange is used here because the network manager would inflate the answer and hide
    // the wire form.
    const QList<QByteArray> answers = splitResponses(
        exchange({"GET /zipped HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"}));
    QCOMPARE(answers.size(), 1);
    QCOMPARE(headerOf(answers.at(0), "Content-Encoding"), QByteArray("gzip"));
    const QByteArray wire = bodyOf(answers.at(0));
    QVERIFY(wire.size() < body.size());
    // Content-Length counts the compressed bytes actually sent, not the size of the plain body.
    QCOMPARE(headerOf(answers.at(0), "Content-Length").toLongLong(), wire.size());
    QCOMPARE(FakeResponse::gunzipped(wire), body);
    QCOMPARE(headerOf(answers.at(0), "Connection"), QByteArray("close"));
}

void TestFakeWebService::stallAgainstTransferTimeout_data()
{
    QTest::addColumn<int>("stallMs");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<int>("expectedError");

    // 3000 ms of stall against a 200 ms transfer time-out must cancel the request; 150 ms against
    // 3000 ms must succeed.
    QTest::newRow("stall past the time-out")
        << 3000 << 200 << int(QNetworkReply::OperationCanceledError);
    QTest::newRow("stall within the time-out") << 150 << 3000 << int(QNetworkReply::NoError);
}

void TestFakeWebService::stallAgainstTransferTimeout()
{
    QFETCH(int, stallMs);
    QFETCH(int, timeoutMs);
    QFETCH(int, expectedError);

    m_service->setResponse("GET", "/slow", stalled("finally", stallMs));

    QNetworkRequest request(m_service->url("/slow"));
    // The transfer time-out aborts the reply once no data has come for that long, and Qt reports
    // this as OperationCanceledError.
    request.setTransferTimeout(timeoutMs);
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<QNetworkReply> reply(m_network->get(request));
    // The bound covers the worst row: 3000 + 200 + 5000 = 8200 ms.
    QVERIFY(finish(reply.get(), stallMs + timeoutMs + 5000));
    const qint64 elapsed = clock.elapsed();

    QCOMPARE(int(reply->error()), expectedError);
    QCOMPARE(m_service->requestCount(), 1);
    if (expectedError == QNetworkReply::NoError) {
        // The 20 ms slack allows for coarse timers, so a reply on time is not counted as too
        // early.
        QVERIFY2(elapsed >= stallMs - 20, QByteArray::number(elapsed).constData());
        QCOMPARE(reply->readAll(), QByteArray("finally"));
    } else {
        // Finishing before the stall was over shows that the client's time-out ended the request,
        // not the answer arriving.
        QVERIFY2(elapsed < stallMs, QByteArray::number(elapsed).constData());
        // The client gave up and hung up; the service lets the connection go.
        QVERIFY(TestWait::waitFor([this] { return m_service->openConnectionCount() == 0; }));
    }
}

void TestFakeWebService::closeMidAnswerLeavesClientShort_data()
{
    QTest::addColumn<QByteArray>("body");

    // A 10-byte body and a 200000-byte one, so the cut is tested both on a body that fits one
    // write and on one that needs many.
    QTest::newRow("short body") << QByteArray("0123456789");
    QTest::newRow("long body") << QByteArray("0123456789").repeated(20000);
}

void TestFakeWebService::closeMidAnswerLeavesClientShort()
{
    QFETCH(QByteArray, body);

    FakeResponse response = FakeResponse::text(body);
    response.closeMidAnswer = true;
    m_service->setResponse("GET", "/cut", response);

    std::unique_ptr<QNetworkReply> reply(send("GET", "/cut"));
    QByteArray received;
    // Bytes are gathered as they come, since part of the body arrives before the error does.
    connect(reply.get(), &QNetworkReply::readyRead, this,
            [&received, &reply] { received += reply->readAll(); });
    QVERIFY(finish(reply.get()));
    received += reply->readAll();

    QVERIFY2(reply->error() != QNetworkReply::NoError,
             qPrintable(reply->errorString()));
    // Either error is accepted, since the client can report the early close in either of these two
    // ways.
    QVERIFY2(reply->error() == QNetworkReply::RemoteHostClosedError
                 || reply->error() == QNetworkReply::UnknownNetworkError,
             qPrintable(reply->errorString()));
    // The head declared the full length while fewer bytes came, and what did arrive is the start
    // of the body.
    QCOMPARE(reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(), body.size());
    QVERIFY(!received.isEmpty());
    QVERIFY(received.size() < body.size());
    QVERIFY(body.startsWith(received));
}

void TestFakeWebService::stallMidAnswerHoldsBackTheRest()
{
    // A 500-byte body; stallMidAnswer sends the head and the first 250 bytes, then holds back the
    // rest.
    const QByteArray body = QByteArray("0123456789").repeated(50);
    FakeResponse response = FakeResponse::text(body);
    response.stallMidAnswer = true;
    m_service->setResponse("GET", "/held", response);

    QNetworkRequest request(m_service->url("/held"));
    // This 300 ms time-out is all that ends the request, since the rest of the body never comes.
    request.setTransferTimeout(300);
    std::unique_ptr<QNetworkReply> reply(m_network->get(request));
    QByteArray received;
    bool headerSeen = false;
    // metaDataChanged fires once the head is parsed, showing that the head was sent before the
    // stall.
    connect(reply.get(), &QNetworkReply::metaDataChanged, this, [&headerSeen] { headerSeen = true; });
    connect(reply.get(), &QNetworkReply::readyRead, this, [&received, &reply] { received += reply->readAll(); });
    QVERIFY(finish(reply.get()));

    // The header and the first half came; the rest never did, and the
    // connection stayed open until the client's time-out ended it.
    QVERIFY(headerSeen);
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QCOMPARE(int(reply->error()), int(QNetworkReply::OperationCanceledError));
    QCOMPARE(received, body.left(body.size() / 2));
    QVERIFY(TestWait::waitFor([this] { return m_service->openConnectionCount() == 0; }));
}

void TestFakeWebService::queuedAnswersArriveInOrder_data()
{
    QTest::addColumn<bool>("withFallback");
    QTest::addColumn<QList<int>>("statuses");
    QTest::addColumn<QByteArrayList>("bodies");

    // Three queued answers come first, each once and in order; later requests get the route's
    // fixed answer or, without one, the default 404.
    QTest::newRow("falls back to the fixed answer")
        << true << QList<int>{200, 201, 503, 200, 200}
        << QByteArrayList{"one", "two", "three", "always", "always"};
    QTest::newRow("falls back to 404")
        << false << QList<int>{200, 201, 503, 404, 404}
        << QByteArrayList{"one", "two", "three", "", ""};
}

void TestFakeWebService::queuedAnswersArriveInOrder()
{
    QFETCH(bool, withFallback);
    QFETCH(QList<int>, statuses);
    QFETCH(QByteArrayList, bodies);

    // The fixed answer is set before the queue, yet the queue is still used up first.
    if (withFallback)
        m_service->setResponse("GET", "/next", FakeResponse::text("always"));
    m_service->enqueueResponse("GET", "/next", FakeResponse::text("one"));
    m_service->enqueueResponse("GET", "/next", FakeResponse::text("two", 201));
    m_service->enqueueResponse("GET", "/next", FakeResponse::text("three", 503));

    // Five requests: three take the queued answers and two show what the route falls back to.
    for (qsizetype i = 0; i < statuses.size(); ++i) {
        std::unique_ptr<QNetworkReply> reply(send("GET", "/next"));
        QVERIFY(finish(reply.get()));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                 statuses.at(i));
        QCOMPARE(reply->readAll(), bodies.at(i));
    }
    QCOMPARE(m_service->requestsTo("GET", "/next").size(), statuses.size());
}

void TestFakeWebService::handlerComputesAnswer()
{
    // The handler receives the decoded request, so "hello%20there" reaches it as "hello there".
    m_service->setHandler("GET", "/echo", [](const RecordedRequest &request) {
        return FakeResponse::text(request.queryValue("say").toUtf8());
    });
    std::unique_ptr<QNetworkReply> reply(send("GET", "/echo?say=hello%20there"));
    QVERIFY(finish(reply.get()));
    QCOMPARE(reply->readAll(), QByteArray("hello there"));

    // A fixed answer replaces the handler, and removing forgets the route.
    m_service->setResponse("GET", "/echo", FakeResponse::text("fixed"));
    reply.reset(send("GET", "/echo?say=x"));
    QVERIFY(finish(reply.get()));
    QCOMPARE(reply->readAll(), QByteArray("fixed"));

    m_service->removeResponse("GET", "/echo");
    reply.reset(send("GET", "/echo"));
    QVERIFY(finish(reply.get()));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
}

void TestFakeWebService::fallbackAnswersWhatNoRouteTakes()
{
    m_service->setResponse("GET", "/routed", FakeResponse::text("route"));
    // The fallback only answers requests no route takes, and request.path leaves out the query, so
    // the answer reads "POST /any/where".
    m_service->setFallbackHandler([](const RecordedRequest &request) {
        return FakeResponse::text(request.method + ' ' + request.path.toUtf8());
    });
    std::unique_ptr<QNetworkReply> reply(send("GET", "/routed"));
    QVERIFY(finish(reply.get()));
    QCOMPARE(reply->readAll(), QByteArray("route"));

    reply.reset(send("POST", "/any/where?x=1", "body", "text/plain"));
    QVERIFY(finish(reply.get()));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QCOMPARE(reply->readAll(), QByteArray("POST /any/where"));
}

void TestFakeWebService::listensAtChosenPort()
{
    // A port that was free a moment ago: the one the first service got.
    const quint16 taken = m_service->port();
    // Listening on a port the first service still holds fails and leaves an error message to read.
    FakeWebService other;
    QVERIFY(!other.listen(taken));
    QVERIFY(!other.errorString().isEmpty());

    // Freeing the first service frees its port, so the second listen() succeeds.
    m_service.reset();
    QVERIFY(other.listen(taken));
    QCOMPARE(other.port(), taken);
    other.setResponse("GET", "/here", FakeResponse::text("yes"));
    std::unique_ptr<QNetworkReply> reply(
        m_network->get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/here").arg(taken)))));
    QVERIFY(finish(reply.get()));
    QCOMPARE(reply->readAll(), QByteArray("yes"));
    // The reply is freed and a service put back so that cleanup() finds the same state that init()
    // left.
    reply.reset();
    m_service = std::make_unique<FakeWebService>();
}

void TestFakeWebService::recordingCanBeTurnedOff()
{
    // With recording off, requestReceived is still emitted for each request, but none is kept.
    m_service->setRecordingRequests(false);
    m_service->setResponse("GET", "/quiet", FakeResponse::text("ok"));
    QSignalSpy received(m_service.get(), &FakeWebService::requestReceived);
    std::unique_ptr<QNetworkReply> reply(send("GET", "/quiet"));
    QVERIFY(finish(reply.get()));
    QCOMPARE(reply->readAll(), QByteArray("ok"));
    QCOMPARE(received.count(), 1);
    QCOMPARE(m_service->requestCount(), 0);
}

void TestFakeWebService::headUsesGetRouteWithoutBody()
{
    // HEAD is answered from the GET route: the same status and Content-Length (12, the bytes of
    // "twelve bytes") but no body.
    m_service->setResponse("GET", "/page", FakeResponse::text("twelve bytes"));
    std::unique_ptr<QNetworkReply> reply(m_network->head(QNetworkRequest(m_service->url("/page"))));
    QVERIFY(finish(reply.get()));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QCOMPARE(reply->header(QNetworkRequest::ContentLengthHeader).toInt(), 12);
    QCOMPARE(reply->readAll(), QByteArray());
    QCOMPARE(m_service->lastRequest().method, QByteArray("HEAD"));

    // The connection is still in step: the next answer is the right one.
    reply.reset(send("GET", "/page"));
    QVERIFY(finish(reply.get()));
    QCOMPARE(reply->readAll(), QByteArray("twelve bytes"));
}

void TestFakeWebService::requestReceivedIsEmitted()
{
    QSignalSpy spy(m_service.get(), &FakeWebService::requestReceived);
    // Both requests are in flight together and may arrive in either order, hence the sort before
    // comparing.
    std::unique_ptr<QNetworkReply> first(send("GET", "/one?a=1"));
    std::unique_ptr<QNetworkReply> second(send("POST", "/two", "payload", "text/plain"));
    QVERIFY(TestWait::waitForCount(spy, 2));
    QList<QByteArray> paths;
    // Each emission carries the request as a QVariant; "GET /one " ends in a space because that
    // request has no body and the query is not part of the path.
    for (const QList<QVariant> &arguments : std::as_const(spy)) {
        const auto request = qvariant_cast<RecordedRequest>(arguments.at(0));
        paths.append(request.method + ' ' + request.path.toLatin1() + ' ' + request.body);
    }
    std::sort(paths.begin(), paths.end());
    QCOMPARE(paths, (QList<QByteArray>{"GET /one ", "POST /two payload"}));
    QVERIFY(finish(first.get()));
    QVERIFY(finish(second.get()));
}

void TestFakeWebService::keepAliveReusesConnection()
{
    m_service->setResponse("GET", "/again", FakeResponse::text("same"));
    // Four requests one after another share a single kept-alive connection; connectionCount counts
    // every connection ever accepted, openConnectionCount only those still open.
    for (int i = 0; i < 4; ++i) {
        std::unique_ptr<QNetworkReply> reply(send("GET", "/again"));
        QVERIFY(finish(reply.get()));
        QCOMPARE(reply->readAll(), QByteArray("same"));
    }
    QCOMPARE(m_service->requestCount(), 4);
    QCOMPARE(m_service->connectionCount(), 1);
    QCOMPARE(m_service->openConnectionCount(), 1);

    // After the service drops the connection, the next request must open a second one, taking the
    // total to 2.
    m_service->closeAllConnections();
    QVERIFY(TestWait::waitFor([this] { return m_service->openConnectionCount() == 0; }));
    // The client notices and opens a new connection for the next request.
    std::unique_ptr<QNetworkReply> reply(send("GET", "/again"));
    QVERIFY(finish(reply.get()));
    QCOMPARE(reply->readAll(), QByteArray("same"));
    QCOMPARE(m_service->connectionCount(), 2);
}

void TestFakeWebService::servesSeveralConnections()
{
    // Stalled answers keep each connection busy, so the client opens more.
    m_service->setResponse("GET", "/busy", stalled("done", 300));
    // Four stalled requests sent at once each keep a connection busy for 300 ms, so each one lands
    // on a connection of its own.
    std::vector<std::unique_ptr<QNetworkReply>> replies;
    for (int i = 0; i < 4; ++i)
        replies.emplace_back(send("GET", "/busy"));
    for (const auto &reply : replies) {
        QVERIFY(finish(reply.get()));
        QCOMPARE(reply->readAll(), QByteArray("done"));
    }
    QCOMPARE(m_service->requestCount(), 4);
    QCOMPARE(m_service->connectionCount(), 4);
}

void TestFakeWebService::pipelinedRequestsAnswerInOrder()
{
    // The first answer stalls, yet the later ones must not overtake it.
    m_service->setResponse("GET", "/a", stalled("A", 200));
    m_service->setResponse("POST", "/b", FakeResponse::text("B", 201));
    m_service->setResponse("GET", "/c", FakeResponse::text("C"));

    // All three requests go out in one write. Content-Length: 5 marks where the POST body "hello"
    // ends and the next request begins, and Connection: close on the last one makes the service
    // close, which ends exchange().
    const QByteArray burst = "GET /a?x=1 HTTP/1.1\r\nHost: x\r\n\r\n"
                             "POST /b HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello"
                             "GET /c HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    // Even though /a stalls for 200 ms, its answer must come first on the connection.
    const QList<QByteArray> answers = splitResponses(exchange({burst}));
    QCOMPARE(answers.size(), 3);
    QCOMPARE(bodyOf(answers.at(0)), QByteArray("A"));
    QCOMPARE(statusOf(answers.at(1)), 201);
    QCOMPARE(bodyOf(answers.at(1)), QByteArray("B"));
    QCOMPARE(bodyOf(answers.at(2)), QByteArray("C"));

    const QList<RecordedRequest> requests = m_service->requests();
    QCOMPARE(requests.size(), 3);
    QCOMPARE(requests.at(0).rawQuery, QByteArray("x=1"));
    QCOMPARE(requests.at(1).body, QByteArray("hello"));
    QCOMPARE(requests.at(2).path, QStringLiteral("/c"));
}

void TestFakeWebService::requestArrivingByteByByte()
{
    m_service->setResponse("PUT", "/slowly", FakeResponse::text("got it"));
    // Content-Length: 11 is "hello world"; every byte is written alone, with a turn for the
    // service in between, so the head and the body are each put back together from many separate
    // reads.
    const QByteArray wire = "PUT /slowly?q=%20 HTTP/1.1\r\nHost: x\r\nContent-Length: 11\r\n"
                            "Connection: close\r\n\r\nhello world";
    QList<QByteArray> pieces;
    for (char byte : wire)
        pieces.append(QByteArray(1, byte));

    const QList<QByteArray> answers = splitResponses(exchange(pieces));
    QCOMPARE(answers.size(), 1);
    QCOMPARE(bodyOf(answers.at(0)), QByteArray("got it"));
    QCOMPARE(m_service->requestCount(), 1);
    // The raw query keeps %20 undecoded even when it arrived one character at a time.
    QCOMPARE(m_service->lastRequest().rawQuery, QByteArray("q=%20"));
    QCOMPARE(m_service->lastRequest().body, QByteArray("hello world"));
}

void TestFakeWebService::chunkedRequestBody_data()
{
    QTest::addColumn<QByteArrayList>("pieces");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("trailer");

    // Chunk sizes are hex and a 0 chunk ends the body: 5 "hello" and 6 " world" make "hello
    // world".
    const QByteArray head = "POST /chunks HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n"
                            "Connection: close\r\n\r\n";
    QTest::newRow("in one piece")
        << QByteArrayList{head + "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n"}
        << QByteArray("hello world") << QByteArray();
    // The pieces split the size line, the body and even a CRLF; 1a is hex for 26, the alphabet's
    // length, and ";name=value" is a chunk extension that adds nothing to the body.
    QTest::newRow("split across chunk framing")
        << QByteArrayList{head + "5", "\r\nhel", "lo\r", "\n1a;name=value\r\n",
                          "abcdefghijklmnopqrstuvwxyz", "\r\n0\r\n", "\r\n"}
        << QByteArray("helloabcdefghijklmnopqrstuvwxyz") << QByteArray();
    // A header after the zero chunk is a trailer, and the service records it with the other
    // headers.
    QTest::newRow("with a trailer")
        << QByteArrayList{head + "3\r\nabc\r\n0\r\nX-Checksum: 42\r\n\r\n"}
        << QByteArray("abc") << QByteArray("42");
}

void TestFakeWebService::chunkedRequestBody()
{
    QFETCH(QByteArrayList, pieces);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, trailer);

    m_service->setResponse("POST", "/chunks", FakeResponse::text("ok"));
    const QList<QByteArray> answers = splitResponses(exchange(pieces));
    QCOMPARE(answers.size(), 1);
    QCOMPARE(bodyOf(answers.at(0)), QByteArray("ok"));
    QCOMPARE(m_service->requestCount(), 1);
    QCOMPARE(m_service->lastRequest().body, body);
    // Rows without a trailer find no such header and compare an empty value.
    QCOMPARE(m_service->lastRequest().header("x-checksum"), trailer);
}

void TestFakeWebService::expectContinueGetsInterimAnswer()
{
    m_service->setResponse("POST", "/big", FakeResponse::text("stored"));
    // The body goes out as a second piece after the head asks for 100-continue, so the service
    // must send the interim answer before it has the body, then the final answer.
    const QList<QByteArray> answers = splitResponses(
        exchange({"POST /big HTTP/1.1\r\nHost: x\r\nContent-Length: 4\r\n"
                  "Expect: 100-continue\r\nConnection: close\r\n\r\n",
                  "data"}));
    // Two answers: splitResponses keeps the 100 Continue as its own answer, with no body.
    QCOMPARE(answers.size(), 2);
    QCOMPARE(statusOf(answers.at(0)), 100);
    QCOMPARE(bodyOf(answers.at(1)), QByteArray("stored"));
    QCOMPARE(m_service->lastRequest().body, QByteArray("data"));
}

void TestFakeWebService::malformedRequestGets400()
{
    // A line that is not a request gets 400 and is not recorded as a request.
    const QList<QByteArray> answers = splitResponses(exchange({"NONSENSE\r\n\r\n"}));
    QCOMPARE(answers.size(), 1);
    QCOMPARE(statusOf(answers.at(0)), 400);
    QCOMPARE(m_service->requestCount(), 0);
}

void TestFakeWebService::clearRequestsForgetsHistory()
{
    std::unique_ptr<QNetworkReply> reply(send("GET", "/x"));
    QVERIFY(finish(reply.get()));
    QCOMPARE(m_service->requestCount(), 1);
    m_service->clearRequests();
    QCOMPARE(m_service->requestCount(), 0);
    QVERIFY(m_service->requests().isEmpty());
    // After clearing, lastRequest() is back to an empty record, as on a fresh service.
    QCOMPARE(m_service->lastRequest().path, QString());
}

void TestFakeWebService::httpsSharesThePortWithHttp_data()
{
    QTest::addColumn<bool>("https");
    QTest::newRow("http") << false;
    QTest::newRow("https") << true;
}

void TestFakeWebService::httpsSharesThePortWithHttp()
{
    QFETCH(bool, https);
    const QByteArray certificate = TestFixtures::read(QStringLiteral("tls/localhost.crt"));
    // A second call with a key that is not a key fails, and the requests below still succeed over
    // https, so the failed call leaves the earlier TLS set-up in place.
    QVERIFY(m_service->enableTls(certificate, TestFixtures::read(QStringLiteral("tls/localhost.key"))));
    QVERIFY(!m_service->enableTls(certificate, QByteArray("no key")));
    m_service->setResponse("GET", QStringLiteral("/both"), FakeResponse::text("either way"));

    const QString base = https ? m_service->httpsBaseUrl() : m_service->baseUrl();
    // http and https share the one port; only the scheme differs.
    QCOMPARE(base, QStringLiteral("%1://127.0.0.1:%2").arg(https ? "https" : "http").arg(m_service->port()));
    QNetworkRequest request(QUrl(base + QStringLiteral("/both")));
    // The test certificate is added as a trusted authority, so the https row passes normal
    // certificate checking with no errors ignored.
    QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
    trusting.addCaCertificates(QSslCertificate::fromData(certificate));
    request.setSslConfiguration(trusting);
    std::unique_ptr<QNetworkReply> reply(m_network->get(request));
    QVERIFY(finish(reply.get()));
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QCOMPARE(reply->readAll(), QByteArray("either way"));
    // The client's view of encryption and the service's record must agree with the row.
    QCOMPARE(reply->attribute(QNetworkRequest::ConnectionEncryptedAttribute).toBool(), https);
    QCOMPARE(m_service->requestCount(), 1);
    QCOMPARE(m_service->lastRequest().encrypted, https);
}

// QTEST_MAIN creates the application object, which QNetworkAccessManager and the event-loop waits
// need, before running each test function.
QTEST_MAIN(TestFakeWebService)
#include "tst_fakewebservice.moc"
