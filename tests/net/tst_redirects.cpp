// Answers that redirect. Qt would send the request again, headers and all,
// to wherever the answer points: a call that carries credentials (an OAuth
// header, an Echo header, a token in its address) follows a redirect only
// within its own site, and a redirect to anything but a web address is
// followed by no call. Each refusal fails the call with a line that says
// why. Two fake services on two ports stand for two sites.
#include "TwitterEngineRecorder.h"
#include "core/MXLogController.h"
#include "net/MXEndpoints.h"
#include "net/MXFacebookDelegate.h"
#include "net/MXFacebookEngine.h"
#include "net/MXFacebookRequest.h"
#include "net/MXTwitterEngine.h"
#include "net/MXURLConnection.h"
#include "net/MXURLConnectionDelegate.h"
#include "net/OATwitterEngineDelegate.h"
#include "support/FakeWebService.h"
#include "support/TestWait.h"

#include <QTest>

#include <memory>

namespace {

enum class Caller { TwitterEngine, SignIn, FacebookEngine, Upload, Download };
enum class Target { OtherSite, SameSite, FileAddress };

const QString kToken = QStringLiteral("SECRET.TOKEN-42");
const QString kLanding = QStringLiteral("/landed");
// Long enough for a call that was wrongly followed to have arrived.
constexpr int kSettleMs = 200;

// Where a caller sends its call, and what it is answered at the end.
struct Call
{
    QByteArray method;
    QString path;
    FakeResponse answer;
};

Call callOf(Caller caller)
{
    switch (caller) {
    case Caller::TwitterEngine:
        return {"GET", QStringLiteral("/1/statuses/home_timeline.json"), FakeResponse::json("[]")};
    case Caller::SignIn:
        return {"POST", QStringLiteral("/oauth/request_token"),
                FakeResponse::text("oauth_token=rt-1&oauth_token_secret=rts-1")};
    case Caller::FacebookEngine:
        return {"GET", QStringLiteral("/rest/method/events.get"), FakeResponse::json(R"({"answer":1})")};
    case Caller::Upload:
        return {"POST", QStringLiteral("/upload.xml"), FakeResponse::xml("<rsp/>")};
    case Caller::Download:
        return {"GET", QStringLiteral("/picture.png"), FakeResponse::text("landed")};
    }
    return {};
}

bool carriesCredentials(Caller caller)
{
    return caller != Caller::Download;
}

class SignInDriver : public QObject, public OATwitterEngineDelegate
{
public:
    int requestTokens = 0;
    void receivedRequestToken(MXTwitterEngine *) override { ++requestTokens; }
};

class FacebookDelegate : public QObject, public MXFacebookDelegate
{
public:
    QStringList texts;
    void requestSucceeded(const QString &text, const std::shared_ptr<MXFacebookRequest> &) override
    {
        texts.append(text);
    }
};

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

// How a call ended: answered, or failed with the given text (the error's
// description, or the line the caller logged).
struct Outcome
{
    bool answered = false;
    QString failure;
    QStringList lines;
};

} // namespace

Q_DECLARE_METATYPE(Caller)
Q_DECLARE_METATYPE(Target)

class TestRedirects : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void redirectsAreFollowedOnlyWhereTheyMay_data();
    void redirectsAreFollowedOnlyWhereTheyMay();

private:
    Outcome run(Caller caller);
    QStringList logged() const;

    std::unique_ptr<FakeWebService> m_home;
    std::unique_ptr<FakeWebService> m_other;
    std::unique_ptr<MXLogController> m_log;
};

void TestRedirects::init()
{
    m_home = std::make_unique<FakeWebService>();
    m_other = std::make_unique<FakeWebService>();
    QVERIFY(m_home->isListening() && m_other->isListening());
    QVERIFY(m_home->port() != m_other->port());
    MXEndpoints::setAllHosts(m_home->baseUrl());
    MXEndpoints::setUrl(MXEndpoints::Rest, m_home->baseUrl() + QStringLiteral("/rest"));
    MXEndpoints::setCredential(MXEndpoints::ConsumerKey, QStringLiteral("consumer-key"));
    MXEndpoints::setCredential(MXEndpoints::ConsumerSecret, QStringLiteral("consumer-secret"));
    m_log = std::make_unique<MXLogController>();
}

void TestRedirects::cleanup()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_log.reset();
    m_other.reset();
    m_home.reset();
    MXEndpoints::reset();
}

QStringList TestRedirects::logged() const
{
    QStringList texts;
    for (const QString &line : m_log->lines())
        texts.append(line.section(QStringLiteral(" | "), 1));
    return texts;
}

Outcome TestRedirects::run(Caller caller)
{
    Outcome outcome;
    const Call call = callOf(caller);
    switch (caller) {
    case Caller::TwitterEngine: {
        TwitterEngineRecorder delegate;
        MXTwitterEngine engine(nullptr);
        engine.setLog(m_log.get());
        engine.setAccessToken(MXOAuthToken(QStringLiteral("k"), QStringLiteral("s")));
        engine.sendRequest(twitterRequest(MXTwitterEngine::HomeTimeline, &delegate));
        TestWait::waitFor([&] { return engine.requestCount() == 0 && !delegate.events.isEmpty(); });
        for (const TwitterEngineRecorder::Event &event : std::as_const(delegate.events)) {
            if (event.name == QLatin1String("statusesReceived"))
                outcome.answered = true;
            else if (event.name == QLatin1String("requestFailed"))
                outcome.failure = event.error.description;
        }
        break;
    }
    case Caller::SignIn: {
        SignInDriver driver;
        MXTwitterEngine engine(&driver);
        engine.setLog(m_log.get());
        engine.requestRequestToken();
        TestWait::waitFor([&] { return driver.requestTokens > 0 || !m_log->lines().isEmpty(); });
        outcome.answered = driver.requestTokens > 0;
        outcome.failure = logged().value(0);
        break;
    }
    case Caller::FacebookEngine: {
        FacebookDelegate delegate;
        MXFacebookEngine engine;
        engine.setAccessToken(kToken);
        engine.setLog(m_log.get());
        auto request = std::make_shared<MXFacebookRequest>();
        request->setType(MXFacebookEngine::Events);
        request->setDelegate(&delegate);
        engine.sendRequest(request);
        TestWait::waitFor([&] { return engine.requestCount() == 0; });
        outcome.answered = !delegate.texts.isEmpty();
        outcome.failure = logged().value(0);
        break;
    }
    case Caller::Upload:
    case Caller::Download: {
        ConnectionDelegate delegate;
        MXURLRequest request = MXURLRequest::get(m_home->url(call.path), 5000);
        if (caller == Caller::Upload) {
            request.method = "POST";
            request.body = "media=picture";
            request.request.setRawHeader("X-Verify-Credentials-Authorization", "OAuth oauth_signature=\"sig\"");
        }
        MXURLConnection::start(request, &delegate, QStringLiteral("call"));
        TestWait::waitFor([&] { return !delegate.answers.isEmpty() || !delegate.failures.isEmpty(); });
        outcome.answered = !delegate.answers.isEmpty();
        if (!delegate.failures.isEmpty())
            outcome.failure = delegate.failures.first().description;
        break;
    }
    }
    TestWait::settle(kSettleMs);
    outcome.lines = logged();
    return outcome;
}

void TestRedirects::redirectsAreFollowedOnlyWhereTheyMay_data()
{
    QTest::addColumn<Caller>("caller");
    QTest::addColumn<Target>("target");

    const QList<QPair<const char *, Caller>> callers{{"microblogging engine", Caller::TwitterEngine},
                                                     {"sign-in exchange", Caller::SignIn},
                                                     {"social-network engine", Caller::FacebookEngine},
                                                     {"upload with Echo header", Caller::Upload},
                                                     {"plain download", Caller::Download}};
    const QList<QPair<const char *, Target>> targets{{"other site", Target::OtherSite},
                                                     {"same site", Target::SameSite},
                                                     {"file address", Target::FileAddress}};
    for (const auto &[callerName, caller] : callers) {
        for (const auto &[targetName, target] : targets)
            QTest::addRow("%s, %s", callerName, targetName) << caller << target;
    }
}

void TestRedirects::redirectsAreFollowedOnlyWhereTheyMay()
{
    QFETCH(Caller, caller);
    QFETCH(Target, target);
    const Call call = callOf(caller);
    QString location;
    switch (target) {
    case Target::OtherSite: location = m_other->url(kLanding).toString(); break;
    case Target::SameSite: location = m_home->url(kLanding).toString(); break;
    case Target::FileAddress: location = QStringLiteral("file:///etc/passwd"); break;
    }
    // A POST keeps its method and body only through a 307.
    FakeResponse redirect;
    redirect.status = call.method == "POST" ? 307 : 302;
    redirect.headers.append({"Location", location.toUtf8()});
    m_home->setResponse(call.method, call.path, redirect);
    for (FakeWebService *service : {m_home.get(), m_other.get()})
        service->setResponse(call.method, kLanding, call.answer);

    const Outcome outcome = run(caller);
    // Qt sends a request once more when the kept-alive connection it wrote
    // it on turns out closed, so the service may have seen it twice.
    QVERIFY(!m_home->requestsTo(call.method, call.path).isEmpty());

    const bool followed = target == Target::SameSite || (target == Target::OtherSite && !carriesCredentials(caller));
    if (followed) {
        FakeWebService *landing = target == Target::SameSite ? m_home.get() : m_other.get();
        QCOMPARE(landing->requestsTo(call.method, kLanding).size(), 1);
        QVERIFY2(outcome.answered, qPrintable(outcome.failure));
        QVERIFY2(outcome.failure.isEmpty(), qPrintable(outcome.failure));
        QCOMPARE(outcome.lines, QStringList());
        return;
    }
    // Nothing at all reached the other site, its credentials least of all.
    QCOMPARE(m_other->requestCount(), 0);
    QCOMPARE(m_home->requestsTo(call.method, kLanding).size(), 0);
    QVERIFY(!outcome.answered);
    const QString why = target == Target::OtherSite
        ? m_other->baseUrl() + QStringLiteral(", another site than the one that holds the request's credentials")
        : QStringLiteral("a file: address, which is not a web address");
    QVERIFY2(outcome.failure.contains(QStringLiteral("The answer redirects to ") + why + QStringLiteral("; it is not followed.")),
             qPrintable(outcome.failure));
    // The engines that log their failures (the others' callers do) write
    // it once; the failure above is that line.
    const bool logs = caller == Caller::SignIn || caller == Caller::FacebookEngine;
    QCOMPARE(outcome.lines.size(), logs ? 1 : 0);
    QVERIFY(!outcome.lines.join(QLatin1Char('\n')).contains(kToken));
}

QTEST_MAIN(TestRedirects)
#include "tst_redirects.moc"
