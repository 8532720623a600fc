// Answers that break off after their header: the service sends the status
// line, the headers and part of the body, then either closes the connection
// or sends nothing more, or sends a body said to be packed that does not
// unpack. None may reach a caller as a shorter (or empty) answer; the bare
// connection reports a failure, and the social-network engine logs a cut or
// unreadable answer and retries a stalled one at once.
#include "net/MXEndpoints.h"
#include "net/MXFacebookDelegate.h"
#include "net/MXFacebookEngine.h"
#include "net/MXFacebookRequest.h"
#include "net/MXLogSink.h"
#include "net/MXURLConnection.h"
#include "net/MXURLConnectionDelegate.h"
#include "platform/MXNetworkAccess.h"
#include "support/FakeWebService.h"
#include "support/TestWait.h"

#include <QTest>

#include <memory>

namespace {

constexpr int kPlainTimeoutMs = 300;
constexpr int kTimeoutMs = kPlainTimeoutMs * TestWait::kSlowdown;
// Long enough for a retry to have shown up had there been one (settle()
// allows for a slower build itself).
constexpr int kQuietMs = 2 * kPlainTimeoutMs;
const QString kToken = QStringLiteral("SECRET.TOKEN-42");
const QString kPath = QStringLiteral("/graph/100001/feed");
const QByteArray kBody = R"({"a":1,"data":[{"id":"100001_1","message":"a post long enough to cut"}]})";

enum class Client { Engine, Connection };
// Cut or stalled after the header, or a body said to be packed that does
// not unpack.
enum class Breakage { CutAfterHeader, StallAfterHeader, DoesNotUnpack };
// What the caller hears of the broken attempt.
enum class Failure { None, TimedOut, Broken, NotUnpacked };

// Lines the engine logs, in order.
class LogRecorder : public MXLogSink
{
public:
    QStringList errors;
    QStringList lines;

    void log(const QString &text) override { lines.append(text); }
    void logError(const QString &text) override { errors.append(text); }
    void setAvailable(qint32) override {}
    void remaining(qint64) override {}
    void resets(const QString &) override {}
};

class EngineDelegate : public QObject, public MXFacebookDelegate
{
public:
    QList<QByteArray> answers;

    void requestSucceeded(const QString &text, const std::shared_ptr<MXFacebookRequest> &) override
    {
        answers.append(text.toUtf8());
    }
};

// Collects the answer the way the engines and the image cache do.
class ConnectionDelegate : public QObject, public MXURLConnectionDelegate
{
public:
    QList<QByteArray> answers;
    QList<MXError> failures;

    void connectionDidReceiveData(MXURLConnection *connection, const QByteArray &data) override
    {
        connection->appendData(data);
    }
    void connectionDidFinishLoading(MXURLConnection *connection) override
    {
        answers.append(connection->data());
        connection->close();
    }
    void connectionDidFailWithError(MXURLConnection *connection, const MXError &error) override
    {
        failures.append(error);
        connection->close();
    }
};

FakeResponse broken(Breakage breakage)
{
    FakeResponse response = FakeResponse::json(kBody);
    if (breakage == Breakage::CutAfterHeader)
        response.closeMidAnswer = true;
    else if (breakage == Breakage::StallAfterHeader)
        response.stallMidAnswer = true;
    else
        response.headers.append({QByteArray("Content-Encoding"), QByteArray("gzip")});
    return response;
}

} // namespace

class TestBrokenAnswers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void answerBrokenAfterItsHeader_data();
    void answerBrokenAfterItsHeader();

private:
    // Sends one call through the client; returns the answers it delivered
    // and the failures it reported (for the engine: its error lines).
    void runEngine(QList<QByteArray> &answers, QStringList &failures);
    void runConnection(QList<QByteArray> &answers, QStringList &failures);

    std::unique_ptr<FakeWebService> m_service;
};

void TestBrokenAnswers::init()
{
    m_service = std::make_unique<FakeWebService>();
    QVERIFY(m_service->isListening());
    MXEndpoints::setAllHosts(m_service->baseUrl());
    MXEndpoints::setUrl(MXEndpoints::Graph, m_service->baseUrl() + QStringLiteral("/graph"));
}

void TestBrokenAnswers::cleanup()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_service.reset();
    MXEndpoints::reset();
}

void TestBrokenAnswers::answerBrokenAfterItsHeader_data()
{
    QTest::addColumn<Client>("client");
    QTest::addColumn<Breakage>("breakage");
    QTest::addColumn<int>("attempts");
    QTest::addColumn<QList<QByteArray>>("delivered");
    QTest::addColumn<Failure>("failure");

    // The engine logs a cut answer once and drops the call: nobody is told,
    // nothing is retried. A stall is a time-out: tried again at once, silently.
    QTest::newRow("engine, cut after header")
        << Client::Engine << Breakage::CutAfterHeader << 1 << QList<QByteArray>{} << Failure::Broken;
    QTest::newRow("engine, body that does not unpack")
        << Client::Engine << Breakage::DoesNotUnpack << 1 << QList<QByteArray>{} << Failure::NotUnpacked;
    QTest::newRow("engine, stall after header")
        << Client::Engine << Breakage::StallAfterHeader << 2 << QList<QByteArray>{kBody} << Failure::None;
    // The bare connection reports either as a failure and delivers nothing.
    QTest::newRow("connection, cut after header")
        << Client::Connection << Breakage::CutAfterHeader << 1 << QList<QByteArray>{} << Failure::Broken;
    QTest::newRow("connection, body that does not unpack")
        << Client::Connection << Breakage::DoesNotUnpack << 1 << QList<QByteArray>{} << Failure::NotUnpacked;
    QTest::newRow("connection, stall after header")
        << Client::Connection << Breakage::StallAfterHeader << 1 << QList<QByteArray>{} << Failure::TimedOut;
}

void TestBrokenAnswers::answerBrokenAfterItsHeader()
{
    QFETCH(Client, client);
    QFETCH(Breakage, breakage);
    QFETCH(int, attempts);
    QFETCH(QList<QByteArray>, delivered);
    QFETCH(Failure, failure);

    // The first attempt breaks; any later one is answered in full.
    m_service->enqueueResponse("POST", kPath, broken(breakage));
    m_service->setResponse("POST", kPath, FakeResponse::json(kBody));

    QList<QByteArray> answers;
    QStringList failures;
    if (client == Client::Engine)
        runEngine(answers, failures);
    else
        runConnection(answers, failures);

    QCOMPARE(m_service->requestsTo("POST", kPath).size(), attempts);
    QCOMPARE(answers, delivered);
    switch (failure) {
    case Failure::None:
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
        break;
    case Failure::TimedOut:
        QCOMPARE(failures, QStringList{MXNetworkAccess::timeoutDescription()});
        break;
    // Said in words: Qt's own text ends at "Decompression failed: ".
    case Failure::NotUnpacked:
        QCOMPARE(failures, QStringList{QStringLiteral("The answer's compressed body could not be unpacked.")});
        break;
    case Failure::Broken:
        QCOMPARE(failures.size(), 1);
        QVERIFY(!failures.first().isEmpty());
        QVERIFY2(!failures.first().contains(QLatin1String("timed out")), qPrintable(failures.first()));
        QVERIFY2(!failures.first().contains(kToken), qPrintable(failures.first()));
        break;
    }
}

void TestBrokenAnswers::runEngine(QList<QByteArray> &answers, QStringList &failures)
{
    LogRecorder log;
    EngineDelegate delegate;
    MXFacebookEngine engine;
    engine.setAccessToken(kToken);
    engine.setLog(&log);
    // The long server-trouble delay shows that a time-out does not wait for it.
    engine.setDelays(kTimeoutMs, MXFacebookEngine::kServerTroubleRetryMs);
    auto request = std::make_shared<MXFacebookRequest>();
    request->setType(MXFacebookEngine::WallPost);
    request->setTargetID(QStringLiteral("100001"));
    request->setParameters(QStringLiteral("hello"));
    request->setDelegate(&delegate);
    engine.sendRequest(request);

    QVERIFY(TestWait::waitFor([&] { return engine.requestCount() == 0; }, 10 * kTimeoutMs));
    TestWait::settle(kQuietMs);
    QCOMPARE(engine.connectionCount(), 0);
    QVERIFY(log.lines.isEmpty());
    answers = delegate.answers;
    failures = log.errors;
}

void TestBrokenAnswers::runConnection(QList<QByteArray> &answers, QStringList &failures)
{
    ConnectionDelegate delegate;
    MXURLRequest request;
    request.request = QNetworkRequest(m_service->url(kPath));
    request.request.setTransferTimeout(kTimeoutMs);
    request.method = "POST";
    QPointer<MXURLConnection> connection = MXURLConnection::start(request, &delegate, QStringLiteral("feed"));

    QVERIFY(TestWait::waitFor([&] { return connection.isNull(); }, 10 * kTimeoutMs));
    TestWait::settle(kQuietMs);
    answers = delegate.answers;
    for (const MXError &error : std::as_const(delegate.failures))
        failures.append(error.description);
}

QTEST_GUILESS_MAIN(TestBrokenAnswers)
#include "tst_brokenanswers.moc"
