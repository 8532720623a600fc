/*
 * Tests MXURLConnection, which is started with a request, a delegate and an identifier and then
 * owns itself until closed. It reports the response, each piece of data, and then either the
 * finish or one failure to the delegate. The connection keeps only the data the delegate appends
 * with appendData. close clears its data, identifier and URL and frees the object later. Deleting
 * the delegate closes the connection too, and a request's maximumBodySize limits how much body is
 * read.
 */
#include "net/MXURLConnection.h"
#include "net/MXURLConnectionDelegate.h"
#include "support/FakeWebService.h"
#include "support/TestWait.h"

#include <QNetworkReply>
#include <QPointer>
#include <QTcpServer>
#include <QTest>

// Needed so FakeResponse can be a QTest data column and be used with QFETCH.
Q_DECLARE_METATYPE(FakeResponse)

namespace {

// Collects the answer the way the engines and the image cache do.
class Collector : public QObject, public MXURLConnectionDelegate
{
public:
    int responses = 0;
    // Counts every byte handed to the delegate, kept or not, so the bound test can check how much
    // was delivered.
    qint64 received = 0;
    int status = 0;
    int finished = 0;
    int failures = 0;
    MXError lastError;
    QByteArray finishedData;
    QString finishedIdentifier;
    QUrl finishedUrl;
    // When false, nothing is appended and the connection's buffer stays empty at finish.
    bool collect = true;
    // Restarts the same connection on a timeout; restartsAfterStalledAnswerTimesOut relies on
    // this.
    bool restartOnTimeout = false;

    void connectionDidReceiveResponse(MXURLConnection *, QNetworkReply *reply) override
    {
        ++responses;
        // An invalid QVariant gives 0, so status stays 0 when the reply has no HTTP status.
        status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }
    void connectionDidReceiveData(MXURLConnection *connection, const QByteArray &data) override
    {
        received += data.size();
        if (collect)
            connection->appendData(data);
    }
    void connectionDidFinishLoading(MXURLConnection *connection) override
    {
        ++finished;
        // Copied at finish, because close later clears the connection's own copies.
        finishedData = connection->data();
        finishedIdentifier = connection->identifier();
        finishedUrl = connection->URL();
    }
    void connectionDidFailWithError(MXURLConnection *connection, const MXError &error) override
    {
        ++failures;
        lastError = error;
        if (restartOnTimeout && error.isTimeout())
            connection->start();
    }
};

// A 10 s transfer timeout by default; the stall test passes 300 ms to force a timeout.
MXURLRequest get(const QUrl &url, int timeoutMs = 10000)
{
    MXURLRequest request;
    request.request = QNetworkRequest(url);
    request.request.setTransferTimeout(timeoutMs);
    return request;
}

} // namespace

class TestURLConnection : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void collectsTheAnswerUnderTheCallersIdentifier();
    void errorStatusesAreAnswers_data();
    void errorStatusesAreAnswers();
    void sendsNoCookieAfterSetCookie();
    void restartsAfterStalledAnswerTimesOut();
    void refusedConnectionFails();
    void withoutAppendDataTheBufferStaysEmpty();
    void closeEmptiesTheConnection();
    void vanishedDelegateClosesTheConnection();
    void postSendsMethodAndBody();
    void bodyPastTheBoundIsNotReadOn_data();
    void bodyPastTheBoundIsNotReadOn();

private:
    std::unique_ptr<FakeWebService> m_service;
};

void TestURLConnection::init()
{
    m_service = std::make_unique<FakeWebService>();
    // Stops early if the fake service could not bind, instead of timing out in every test.
    QVERIFY(m_service->isListening());
}

void TestURLConnection::cleanup()
{
    // Closed connections and their replies go with deleteLater(); let them
    // go before the next test, and before the program ends.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Runs after the deferred deletes, so no reply outlives the service it talks to.
    m_service.reset();
}

void TestURLConnection::collectsTheAnswerUnderTheCallersIdentifier()
{
    m_service->setResponse("GET", QStringLiteral("/pic.png"), FakeResponse::withBody("image/png", "PNGDATA"));
    Collector delegate;
    const QUrl url = m_service->url(QStringLiteral("/pic.png?size=2"));
    // QPointer watches for deletion without owning, so the check below shows the connection is
    // still alive.
    QPointer<MXURLConnection> connection = MXURLConnection::start(get(url), &delegate, QStringLiteral("my-id"));
    QVERIFY(TestWait::waitFor([&] { return delegate.finished == 1; }));
    QCOMPARE(delegate.finishedData, QByteArray("PNGDATA"));
    QCOMPARE(delegate.finishedIdentifier, QStringLiteral("my-id"));
    QCOMPARE(delegate.finishedUrl, url);
    QCOMPARE(delegate.responses, 1);
    QCOMPARE(delegate.status, 200);
    QCOMPARE(delegate.failures, 0);
    // rawQuery is the query as it arrived, unparsed.
    QCOMPARE(m_service->lastRequest().rawQuery, QByteArray("size=2"));
    // Nobody held it, yet it lived until now: it owns itself until closed.
    QVERIFY(connection);
    connection->close();
}

void TestURLConnection::errorStatusesAreAnswers_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("400") << 400;
    QTest::newRow("404") << 404;
    QTest::newRow("500") << 500;
    QTest::newRow("503") << 503;
}

// Error statuses still finish with the body delivered; only transport problems count as failures.
void TestURLConnection::errorStatusesAreAnswers()
{
    QFETCH(int, status);
    m_service->setResponse("GET", QStringLiteral("/x"), FakeResponse::json(R"({"error_code":1})", status));
    Collector delegate;
    MXURLConnection *connection = MXURLConnection::start(get(m_service->url(QStringLiteral("/x"))), &delegate,
                                                         QStringLiteral("x"));
    // Waits for either outcome, so a wrong outcome fails the checks below instead of timing out.
    QVERIFY(TestWait::waitFor([&] { return delegate.finished + delegate.failures > 0; }));
    QCOMPARE(delegate.finished, 1);
    QCOMPARE(delegate.failures, 0);
    QCOMPARE(delegate.status, status);
    QCOMPARE(delegate.finishedData, QByteArray(R"({"error_code":1})"));
    connection->close();
}

void TestURLConnection::sendsNoCookieAfterSetCookie()
{
    FakeResponse withCookie = FakeResponse::text("hi");
    withCookie.headers.append({QByteArray("Set-Cookie"), QByteArray("session=secret; Path=/")});
    m_service->setResponse("GET", QStringLiteral("/a"), withCookie);
    m_service->setResponse("GET", QStringLiteral("/b"), FakeResponse::text("again"));

    Collector delegate;
    // Closed at once; only the later requests are checked.
    MXURLConnection::start(get(m_service->url(QStringLiteral("/a"))), &delegate, QStringLiteral("a"))->close();
    Collector first;
    MXURLConnection *connectionA =
        MXURLConnection::start(get(m_service->url(QStringLiteral("/a"))), &first, QStringLiteral("a"));
    QVERIFY(TestWait::waitFor([&] { return first.finished == 1; }));
    connectionA->close();
    Collector second;
    MXURLConnection *connectionB =
        MXURLConnection::start(get(m_service->url(QStringLiteral("/b"))), &second, QStringLiteral("b"));
    QVERIFY(TestWait::waitFor([&] { return second.finished == 1; }));
    connectionB->close();

    const auto toB = m_service->requestsTo("GET", QStringLiteral("/b"));
    QCOMPARE(toB.size(), 1);
    // Path=/ covers /b, so a kept cookie would have been sent there.
    QVERIFY(!toB.first().hasHeader("Cookie"));
}

void TestURLConnection::restartsAfterStalledAnswerTimesOut()
{
    FakeResponse stalled = FakeResponse::text("late");
    // 3000 ms is far past the 300 ms transfer timeout below.
    stalled.stallMs = 3000;
    // The queued stalled answer is used first; later requests to /slow get the fresh answer.
    m_service->enqueueResponse("GET", QStringLiteral("/slow"), stalled);
    m_service->setResponse("GET", QStringLiteral("/slow"), FakeResponse::text("fresh"));

    Collector delegate;
    delegate.restartOnTimeout = true;
    MXURLConnection *connection = MXURLConnection::start(get(m_service->url(QStringLiteral("/slow")), 300),
                                                         &delegate, QStringLiteral("slow"));
    QVERIFY(TestWait::waitFor([&] { return delegate.finished == 1; }, 10000));
    QCOMPARE(delegate.failures, 1);
    QVERIFY2(delegate.lastError.description.contains(QLatin1String("timed out")),
             qPrintable(delegate.lastError.description));
    QCOMPARE(delegate.finishedData, QByteArray("fresh"));
    // Two requests: the stalled one and the one after the restart.
    QCOMPARE(m_service->requestsTo("GET", QStringLiteral("/slow")).size(), 2);
    connection->close();
}

void TestURLConnection::refusedConnectionFails()
{
    // A port that was just free: nothing listens there.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();

    Collector delegate;
    MXURLConnection *connection = MXURLConnection::start(
        get(QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(port))), &delegate, QStringLiteral("refused"));
    QVERIFY(TestWait::waitFor([&] { return delegate.failures == 1; }));
    QCOMPARE(delegate.finished, 0);
    // A refused connection must report its own error, not a timeout.
    QVERIFY(!delegate.lastError.isTimeout());
    QVERIFY(!delegate.lastError.description.isEmpty());
    connection->close();
}

void TestURLConnection::withoutAppendDataTheBufferStaysEmpty()
{
    m_service->setResponse("GET", QStringLiteral("/x"), FakeResponse::text("ignored"));
    Collector delegate;
    delegate.collect = false;
    MXURLConnection *connection =
        MXURLConnection::start(get(m_service->url(QStringLiteral("/x"))), &delegate, QStringLiteral("x"));
    QVERIFY(TestWait::waitFor([&] { return delegate.finished == 1; }));
    QVERIFY(delegate.finishedData.isEmpty());
    connection->close();
}

void TestURLConnection::closeEmptiesTheConnection()
{
    m_service->setResponse("GET", QStringLiteral("/x"), FakeResponse::text("payload"));
    Collector delegate;
    QPointer<MXURLConnection> connection =
        MXURLConnection::start(get(m_service->url(QStringLiteral("/x"))), &delegate, QStringLiteral("x"));
    QVERIFY(TestWait::waitFor([&] { return delegate.finished == 1; }));
    connection->close();
    // The object still exists here; close clears its fields at once and frees the object later.
    QVERIFY(connection->data().isEmpty());
    QVERIFY(connection->identifier().isEmpty());
    QVERIFY(connection->URL().isEmpty());
    // Closing ends its hold on itself.
    QVERIFY(TestWait::waitFor([&] { return connection.isNull(); }));
}

void TestURLConnection::vanishedDelegateClosesTheConnection()
{
    FakeResponse slow = FakeResponse::text("x");
    // The stall keeps the transfer open while the delegate is deleted.
    slow.stallMs = 400;
    m_service->setResponse("GET", QStringLiteral("/x"), slow);
    auto *delegate = new Collector;
    QPointer<MXURLConnection> connection =
        MXURLConnection::start(get(m_service->url(QStringLiteral("/x"))), delegate, QStringLiteral("x"));
    QVERIFY(TestWait::waitFor([&] { return m_service->requestCount() == 1; }));
    // One socket is open to the service before the delegate goes.
    QCOMPARE(m_service->openConnectionCount(), 1);
    delete delegate;
    // Nobody is left to use or close it: it stops its transfer and frees
    // itself, and no callback reaches the deleted delegate.
    QVERIFY(TestWait::waitFor([&] { return connection.isNull(); }));
    // The service sees its socket closed, so the transfer really stopped.
    QVERIFY(TestWait::waitFor([&] { return m_service->openConnectionCount() == 0; }));
    // Waits past the 400 ms stall: a retry or late callback would show up here, and there is still
    // only one request.
    TestWait::settle(600);
    QCOMPARE(m_service->requestCount(), 1);
}

void TestURLConnection::postSendsMethodAndBody()
{
    m_service->setResponse("POST", QStringLiteral("/upload"), FakeResponse::text("ok"));
    MXURLRequest request = get(m_service->url(QStringLiteral("/upload")));
    // method and body are separate fields of MXURLRequest, apart from the QNetworkRequest.
    request.method = "POST";
    request.body = "a=1&b=two";
    request.request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    Collector delegate;
    MXURLConnection *connection = MXURLConnection::start(request, &delegate, QStringLiteral("up"));
    QVERIFY(TestWait::waitFor([&] { return delegate.finished == 1; }));
    QCOMPARE(m_service->lastRequest().method, QByteArray("POST"));
    QCOMPARE(m_service->lastRequest().body, QByteArray("a=1&b=two"));
    connection->close();
}

// The body, as its header announces it or as it arrives, is read up to the
// request's bound and no further: past it the connection fails as too
// large, the delegate having been handed no more than the bound.
void TestURLConnection::bodyPastTheBoundIsNotReadOn_data()
{
    QTest::addColumn<FakeResponse>("answer");
    QTest::addColumn<bool>("redirected");
    QTest::addColumn<bool>("tooLarge");
    // 5000 bytes, five times the 1000-byte bound the test sets.
    const QByteArray body(5000, 'x');
    // Exactly the bound is accepted.
    QTest::newRow("within the bound") << FakeResponse::text(QByteArray(1000, 'x')) << false << false;
    QTest::newRow("its length announced") << FakeResponse::text(body) << false << true;
    // Without a length, the bytes are counted as they come.
    FakeResponse chunked = FakeResponse::text("1388\r\n" + body + "\r\n0\r\n\r\n");
    chunked.headers.append(qMakePair(QByteArray("Transfer-Encoding"), QByteArray("chunked")));
    QTest::newRow("its length unknown") << chunked << false << true;
    FakeResponse packed = FakeResponse::text(body);
    packed.gzip = true;
    // 5000 identical bytes compress to far less than the bound and only go past it as they unpack.
    QTest::newRow("packed small, unpacked past it") << packed << false << true;
    // A redirect's own header comes first; the length that counts is the
    // one the answer after it announces.
    QTest::newRow("redirected, within the bound") << FakeResponse::text(QByteArray(1000, 'x')) << true << false;
    QTest::newRow("redirected, its length announced") << FakeResponse::text(body) << true << true;
}

void TestURLConnection::bodyPastTheBoundIsNotReadOn()
{
    QFETCH(FakeResponse, answer);
    QFETCH(bool, redirected);
    QFETCH(bool, tooLarge);
    if (redirected) {
        // A 302 with an empty body; its own length must not be taken as the final answer's.
        FakeResponse moved = FakeResponse::text(QByteArray(), 302);
        moved.headers.append(qMakePair(QByteArray("Location"), m_service->url(QStringLiteral("/moved")).toEncoded()));
        m_service->setResponse("GET", QStringLiteral("/big"), moved);
        m_service->setResponse("GET", QStringLiteral("/moved"), answer);
    } else {
        m_service->setResponse("GET", QStringLiteral("/big"), answer);
    }
    Collector delegate;
    MXURLRequest request = get(m_service->url(QStringLiteral("/big")));
    // The bound every row is measured against.
    request.maximumBodySize = 1000;
    MXURLConnection::start(request, &delegate, QStringLiteral("big"));
    QVERIFY(TestWait::waitFor([&] { return delegate.finished + delegate.failures > 0; }));
    TestWait::settle(100);
    // In every row, no more than the bound ever reached the delegate.
    QVERIFY(delegate.received <= 1000);
    if (!tooLarge) {
        QCOMPARE(delegate.finished, 1);
        QCOMPARE(delegate.finishedData.size(), 1000);
        return;
    }
    QCOMPARE(delegate.finished, 0);
    QCOMPARE(delegate.failures, 1);
    QVERIFY(delegate.lastError.isTooLarge());
    QVERIFY(!delegate.lastError.isTimeout());
    // A length announced past the bound is refused before any of the body
    // is handed on.
    bool announced = !answer.gzip;
    for (const auto &[name, value] : std::as_const(answer.headers))
        announced = announced && name != "Transfer-Encoding";
    if (announced)
        QCOMPARE(delegate.received, 0);
}

QTEST_GUILESS_MAIN(TestURLConnection)
#include "tst_urlconnection.moc"
