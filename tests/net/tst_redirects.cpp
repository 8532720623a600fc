// Answers that redirect, followed as browsers follow them: hop by hop, at
// most ten, only to web addresses, never from https down to http, and
// without carrying credentials to another site; every hop bounded as an
// answer is. Two fake services on two ports stand for two sites; the first
// also speaks https on its port, so that a move from http to https stays on
// the same host and port.
#include "TwitterEngineRecorder.h"
#include "core/MXImageController.h"
#include "core/MXLogController.h"
#include "net/MXEndpoints.h"
#include "net/MXFacebookDelegate.h"
#include "net/MXFacebookEngine.h"
#include "net/MXFacebookRequest.h"
#include "net/MXTwitterEngine.h"
#include "net/MXURLConnection.h"
#include "net/MXURLConnectionDelegate.h"
#include "net/OATwitterEngineDelegate.h"
#include "platform/MXNotificationCenter.h"
#include "platform/MXRedirectRule.h"
#include "platform/MXTimelineDelays.h"
#include "support/FakeWebService.h"
#include "support/MessageCapture.h"
#include "support/OAuthVerifier.h"
#include "support/TestFixtures.h"
#include "support/TestWait.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTest>

#include <memory>

namespace {

// The five clients whose redirects are tried. callOf gives each its first path, its method and the
// answer at the landing. The two engines and the sign-in go through their own classes, and Upload
// and Download go straight through an MXURLConnection.
enum class Caller { TwitterEngine, SignIn, FacebookEngine, Upload, Download };
// An API call of the microblogging engine, or a picture the image cache
// fetches (any post may name the host of an avatar).
enum class Fetcher { ApiCall, Picture };
// Where the first answer sends the call. For the Chain values, the number is the count of
// redirects before the landing, and Chain11 is one past the bound of ten. Loop is two addresses
// that send the call to each other, and FileAddress is an address that is not on the web.
enum class Target { SameSite, OtherSite, ToHttps, ToHttp, Chain2, Chain3, Chain10, Chain11, Loop, FileAddress };

// The social-network engine's access token. No logged line and no landing request's target may
// contain it.
const QString kToken = QStringLiteral("SECRET.TOKEN-42");
// The Echo header an upload carries. It must reach the home site only.
const QByteArray kEcho = "OAuth oauth_signature=\"echo-sig\"";
// The upload's POST body. It may arrive only through a 307 or 308 within the site.
const QByteArray kUploadBody = "media=picture";
// The path every redirect ends at. Both services answer there, so a call that was wrongly followed
// would land and be counted.
const QString kLanding = QStringLiteral("/landed");
// Long enough for a call that was wrongly followed to have arrived.
constexpr int kSettleMs = 200;
// A body no answer comes near, four times the bound of any answer.
constexpr qint64 kFarPastTheBound = 4 * MXURLRequest::kMaxBodyBytes;
// Long enough for such a body to come whole, had it been read.
constexpr int kEndsWithinMs = 30000;

// Where a caller sends its call, and what it is answered at the end.
struct Call
{
    // The method the landing answer is set for. It is also the method that keeps a POST's body
    // through a 307.
    QByteArray method;
    // The first path on the home service. It is also where the first redirect is set.
    QString path;
    // What the landing answers. Each caller's answer lets run tell a landing from a failure.
    FakeResponse answer;
};

// Gives each caller its call. Every answer either holds "landed" or, for the timeline, a single
// status, which is what run and download look for.
Call callOf(Caller caller)
{
    switch (caller) {
    case Caller::TwitterEngine:
        return {"GET", QStringLiteral("/1/statuses/home_timeline.json"),
                FakeResponse::json(R"([{"id":7,"text":"landed","created_at":"Wed Aug 27 13:08:45 +0000 2008"}])")};
    case Caller::SignIn:
        return {"POST", QStringLiteral("/oauth/request_token"),
                FakeResponse::text("oauth_token=rt-1&oauth_token_secret=rts-1")};
    case Caller::FacebookEngine:
        return {"GET", QStringLiteral("/rest/method/events.get"), FakeResponse::json(R"({"answer":"landed"})")};
    case Caller::Upload:
        return {"POST", QStringLiteral("/upload.xml"), FakeResponse::xml("<rsp>landed</rsp>")};
    case Caller::Download:
        return {"GET", QStringLiteral("/picture.png"), FakeResponse::text("landed")};
    }
    // Reached only for a value outside the enumeration. It gives an empty Call.
    return {};
}

// Counts the request tokens the engine hands to its delegate. run's sign-in case waits on this
// count or on a logged line.
class SignInDriver : public QObject, public OATwitterEngineDelegate
{
public:
    int requestTokens = 0;
    void receivedRequestToken(MXTwitterEngine *) override { ++requestTokens; }
};

// Keeps the text of each request that succeeded. run looks for "landed" in the first one.
class FacebookDelegate : public QObject, public MXFacebookDelegate
{
public:
    QStringList texts;
    void requestSucceeded(const QString &text, const std::shared_ptr<MXFacebookRequest> &) override
    {
        texts.append(text);
    }
};

// Gathers a raw connection's body with appendData. On finishing it keeps the whole body, and on
// failing it keeps the error; either way it closes the connection. download waits until one of the
// two lists is filled.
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

// How a call ended: answered with the landing's answer, or failed with the
// given text (the error's description, or the line the caller logged).
struct Outcome
{
    // True only when the landing's answer arrived, as each caller tells it.
    bool answered = false;
    // Empty when nothing failed. Otherwise it holds the error's description or the first logged
    // line.
    QString failure;
    // Every logged line of the call, each without its leading field.
    QStringList lines;
};

// An answer with the given status, a Location header and no body. The location may be a whole
// address or a path, and the chains use both.
FakeResponse redirectTo(const QString &location, int status)
{
    FakeResponse redirect;
    redirect.status = status;
    redirect.headers.append({"Location", location.toUtf8()});
    return redirect;
}

// Encodes an 8 by 8 image as PNG, so the image cache has a real picture to decode at the landing.
QByteArray png()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// For example, refusalLine("a file: address", "which is not a web address") gives "The answer
// redirects to a file: address, which is not a web address; it is not followed."
QString refusalLine(const QString &site, const QString &why)
{
    return QStringLiteral("The answer redirects to %1, %2; it is not followed.").arg(site, why);
}

} // namespace

// Lets the QTest data columns hold these types.
Q_DECLARE_METATYPE(Caller)
Q_DECLARE_METATYPE(Fetcher)
Q_DECLARE_METATYPE(Target)
Q_DECLARE_METATYPE(FakeResponse)

class TestRedirects : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs once before all rows and sets up the process-wide trust.
    void initTestCase();
    // Runs before each row and makes new services, credentials and log.
    void init();
    // Runs after each row and undoes what init and the row set.
    void cleanup();
    void redirectsAreFollowedAsBrowsersDo_data();
    void redirectsAreFollowedAsBrowsersDo();
    void aRedirectedPostKeepsItsBodyOnlyWhereItMay_data();
    void aRedirectedPostKeepsItsBodyOnlyWhereItMay();
    void aStatusThatAnswersNothingFailsWithALine_data();
    void aStatusThatAnswersNothingFailsWithALine();
    void aHopIsNotReadPastItsHeader_data();
    void aHopIsNotReadPastItsHeader();
    void aLocationTooLongToReadIsToldAsSuch_data();
    void aLocationTooLongToReadIsToldAsSuch();
    void aWholeChainHasOneTimeBudget_data();
    void aWholeChainHasOneTimeBudget();
    void aLocationThatLeadsNowhereIsRefused_data();
    void aLocationThatLeadsNowhereIsRefused();
    void aSignedCallIsSignedAgainForItsNewAddress_data();
    void aSignedCallIsSignedAgainForItsNewAddress();
    void aHopThatStallsTimesOutAndARestartBeginsAtTheFirstAddress();
    void aMoveToHttpsOnTheSameHostIsTheSameSite_data();
    void aMoveToHttpsOnTheSameHostIsTheSameSite();

private:
    // Sends the caller's call and waits for its end. It also waits out kSettleMs so that late hops
    // and lines are counted.
    Outcome run(Caller caller, const QString &base);
    // Runs a raw MXURLConnection until it answers or fails.
    Outcome download(const MXURLRequest &request);
    // Sends the fetcher's call to the home service's path and tells what
    // came of it: "answered", or each failure the call told (the engine's
    // failures, the image cache's lines). A time-out other than the
    // fetcher's own may be given.
    QStringList fetch(Fetcher fetcher, int timeoutMs = 0);
    // The first path a fetcher asks for.
    static QString pathOf(Fetcher fetcher);
    // The log's lines, each without its leading field.
    QStringList logged() const;

    // The first site. It speaks http and, on the same port, https.
    std::unique_ptr<FakeWebService> m_home;
    // The second site, which is told apart from the first by its port.
    std::unique_ptr<FakeWebService> m_other;
    // The log the engines write to, made new for each row.
    std::unique_ptr<MXLogController> m_log;
};

void TestRedirects::initTestCase()
{
    // The test's own certificate, trusted here alone.
    const QList<QSslCertificate> certificates = QSslCertificate::fromData(TestFixtures::read(QStringLiteral("tls/localhost.crt")));
    // Exactly one certificate must be read, or the https rows could not verify the service.
    QCOMPARE(certificates.size(), 1);
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(certificates);
    // The default configuration is process-wide, so it is set once and holds for every row.
    QSslConfiguration::setDefaultConfiguration(configuration);
}

void TestRedirects::init()
{
    m_home = std::make_unique<FakeWebService>();
    // Each row gets new services, so every request count starts at zero.
    m_other = std::make_unique<FakeWebService>();
    QVERIFY(m_home->isListening() && m_other->isListening());
    // Distinct ports make the two services two sites.
    QVERIFY(m_home->port() != m_other->port());
    // Home speaks TLS on its own port, which lets an https address of home differ from the http
    // one in scheme alone.
    QVERIFY(m_home->enableTls(TestFixtures::read(QStringLiteral("tls/localhost.crt")),
                              TestFixtures::read(QStringLiteral("tls/localhost.key"))));
    // The consumer key and secret the signed calls use. aSignedCallIsSignedAgainForItsNewAddress
    // verifies the signature with this secret.
    MXEndpoints::setCredential(MXEndpoints::ConsumerKey, QStringLiteral("consumer-key"));
    MXEndpoints::setCredential(MXEndpoints::ConsumerSecret, QStringLiteral("consumer-secret"));
    // A new log for each row, so outcome.lines holds only that row's lines.
    m_log = std::make_unique<MXLogController>();
}

void TestRedirects::cleanup()
{
    // Objects the row left to deleteLater are deleted now, while the log and the services they may
    // use still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // fetch may scale the delays for a row with its own time-out, so the scale is set back for the
    // next row.
    MXTimelineDelays::setScale(1.0);
    m_log.reset();
    m_other.reset();
    m_home.reset();
    // Endpoints are reset last, after everything that used them is gone.
    MXEndpoints::reset();
}

QStringList TestRedirects::logged() const
{
    QStringList texts;
    for (const QString &line : m_log->lines())
        texts.append(line.section(QStringLiteral(" | "), 1));
    return texts;
}

Outcome TestRedirects::download(const MXURLRequest &request)
{
    Outcome outcome;
    ConnectionDelegate delegate;
    MXURLConnection::start(request, &delegate, QStringLiteral("call"));
    // Waits for either an answer or a failure, whichever comes first.
    TestWait::waitFor([&] { return !delegate.answers.isEmpty() || !delegate.failures.isEmpty(); });
    // value(0) is empty when nothing was answered, so answered stays false.
    outcome.answered = delegate.answers.value(0).contains("landed");
    if (!delegate.failures.isEmpty())
        outcome.failure = delegate.failures.first().description;
    return outcome;
}

// Sends the caller's call to the service at the base address.
Outcome TestRedirects::run(Caller caller, const QString &base)
{
    // Every host, and the Rest address under /rest, points at the base. This way each caller's
    // path from callOf reaches the service under test.
    MXEndpoints::setAllHosts(base);
    MXEndpoints::setUrl(MXEndpoints::Rest, base + QStringLiteral("/rest"));
    Outcome outcome;
    const Call call = callOf(caller);
    switch (caller) {
    case Caller::TwitterEngine: {
        TwitterEngineRecorder delegate;
        MXTwitterEngine engine(nullptr);
        engine.setLog(m_log.get());
        engine.setAccessToken(MXOAuthToken(QStringLiteral("k"), QStringLiteral("s")));
        engine.sendRequest(twitterRequest(MXTwitterEngine::HomeTimeline, &delegate));
        // Waits until the engine holds no request and the recorder has heard something. A failure
        // and an answer both count.
        TestWait::waitFor([&] { return engine.requestCount() == 0 && !delegate.events.isEmpty(); });
        for (const TwitterEngineRecorder::Event &event : std::as_const(delegate.events)) {
            if (event.name == QLatin1String("statusesReceived"))
                outcome.answered = event.answer.toArray().size() == 1;
            else if (event.name == QLatin1String("requestFailed"))
                outcome.failure = event.error.description;
        }
        break;
    }
    case Caller::SignIn: {
        SignInDriver driver;
        // The driver is the engine's delegate, so it hears of the request token.
        MXTwitterEngine engine(&driver);
        engine.setLog(m_log.get());
        engine.requestRequestToken();
        // The sign-in tells a failure only through the log, so the first logged line ends the wait
        // as well.
        TestWait::waitFor([&] { return driver.requestTokens > 0 || !m_log->lines().isEmpty(); });
        outcome.answered = driver.requestTokens > 0;
        // Empty when nothing was logged.
        outcome.failure = logged().value(0);
        break;
    }
    case Caller::FacebookEngine: {
        FacebookDelegate delegate;
        MXFacebookEngine engine;
        // This token must show up in no logged line and in no address the call lands at.
        engine.setAccessToken(kToken);
        engine.setLog(m_log.get());
        auto request = std::make_shared<MXFacebookRequest>();
        request->setType(MXFacebookEngine::Events);
        request->setDelegate(&delegate);
        engine.sendRequest(request);
        // Ends when the engine holds no request; the result is then read from the delegate and the
        // log.
        TestWait::waitFor([&] { return engine.requestCount() == 0; });
        outcome.answered = delegate.texts.value(0).contains(QLatin1String("landed"));
        outcome.failure = logged().value(0);
        break;
    }
    case Caller::Upload:
    case Caller::Download: {
        MXURLRequest request = MXURLRequest::get(QUrl(base + call.path), 5000);
        // The upload is the download's request turned into a POST with a body and the Echo header.
        if (caller == Caller::Upload) {
            request.method = "POST";
            request.body = kUploadBody;
            request.request.setRawHeader("X-Verify-Credentials-Authorization", kEcho);
        }
        outcome = download(request);
        break;
    }
    }
    // Gives a hop that was wrongly followed time to arrive, and its line time to be logged, before
    // anything is counted.
    TestWait::settle(kSettleMs);
    outcome.lines = logged();
    return outcome;
}

QString TestRedirects::pathOf(Fetcher fetcher)
{
    // The API call asks for the timeline path, and the picture asks for the download's path.
    return fetcher == Fetcher::ApiCall ? callOf(Caller::TwitterEngine).path : callOf(Caller::Download).path;
}

QStringList TestRedirects::fetch(Fetcher fetcher, int timeoutMs)
{
    QStringList told;
    if (fetcher == Fetcher::ApiCall) {
        // Unlike run, this always starts at home over http.
        MXEndpoints::setAllHosts(m_home->baseUrl());
        TwitterEngineRecorder delegate;
        MXTwitterEngine engine(nullptr);
        engine.setLog(m_log.get());
        engine.setAccessToken(MXOAuthToken(QStringLiteral("k"), QStringLiteral("s")));
        if (timeoutMs > 0)
            engine.setRequestTimeout(timeoutMs);
        engine.sendRequest(twitterRequest(MXTwitterEngine::HomeTimeline, &delegate));
        // Waits up to kEndsWithinMs, so that a body read far past the bound would have come whole
        // by then.
        TestWait::waitFor([&] { return !delegate.events.isEmpty(); }, kEndsWithinMs);
        TestWait::settle(kSettleMs);
        for (const TwitterEngineRecorder::Event &event : std::as_const(delegate.events)) {
            if (event.name == QLatin1String("requestFailed"))
                told.append(event.error.description);
            else if (event.name == QLatin1String("statusesReceived"))
                told.append(QStringLiteral("answered"));
        }
        return told;
    }
    // The capture is made before the cache, so the cache's first line is not lost.
    const MessageCapture capture;
    if (timeoutMs > 0)
        MXTimelineDelays::setScale(double(timeoutMs) / MXImageController::kDownloadTimeoutMs);
    MXImageController images;
    const QUrl url = m_home->url(pathOf(fetcher));
    bool answered = false;
    QObject observer;
    // The cache tells an arrived picture by a notification named by the fully encoded address. The
    // flag is set when it comes.
    MXNotificationCenter::defaultCenter()->observe(url.toString(QUrl::FullyEncoded), &observer,
                                                   [&](const QVariant &) { answered = true; });
    images.getImage(url);
    const QString category = QStringLiteral("murmex.images");
    // Ends on the picture or on the cache's first line.
    TestWait::waitFor([&] { return answered || !capture.texts(category).isEmpty(); }, kEndsWithinMs);
    TestWait::settle(kSettleMs);
    // The cache's line is "address | why".
    for (const QString &line : capture.texts(category))
        told.append(line.section(QStringLiteral(" | "), 1));
    // A line outranks the picture. A time-out followed by a retry that landed is told only as its
    // time-out.
    if (answered && told.isEmpty())
        told.append(QStringLiteral("answered"));
    return told;
}

void TestRedirects::redirectsAreFollowedAsBrowsersDo_data()
{
    QTest::addColumn<Caller>("caller");
    QTest::addColumn<Target>("target");

    const QList<QPair<const char *, Caller>> callers{{"microblogging engine", Caller::TwitterEngine},
                                                     {"sign-in exchange", Caller::SignIn},
                                                     {"social-network engine", Caller::FacebookEngine},
                                                     {"upload with Echo header", Caller::Upload},
                                                     {"plain download", Caller::Download}};
    const QList<QPair<const char *, Target>> targets{
        {"same site", Target::SameSite},       {"other site", Target::OtherSite},
        {"http to https, same host", Target::ToHttps}, {"https to http", Target::ToHttp},
        {"chain of 2", Target::Chain2},        {"chain of 3", Target::Chain3},
        {"chain of 10", Target::Chain10},      {"chain of 11", Target::Chain11},
        {"loop", Target::Loop},                {"file address", Target::FileAddress}};
    // Every caller is tried against every target: 5 times 10 gives 50 rows, each named "caller,
    // target".
    for (const auto &[callerName, caller] : callers) {
        for (const auto &[targetName, target] : targets)
            QTest::addRow("%s, %s", callerName, targetName) << caller << target;
    }
}

void TestRedirects::redirectsAreFollowedAsBrowsersDo()
{
    QFETCH(Caller, caller);
    QFETCH(Target, target);
    const Call call = callOf(caller);
    // A POST keeps its method and body only through a 307.
    const int status = call.method == "POST" ? 307 : 302;
    // For ToHttp the call starts over https, so the redirect to the http address is a move down.
    // For every other target it starts over http.
    const QString home = target == Target::ToHttp ? m_home->httpsBaseUrl() : m_home->baseUrl();
    const QString firstHop = QStringLiteral("/hop/1");
    // A count of 1 means the switch below sets the single redirect. A larger count means the loop
    // after it builds the chain.
    int hops = 1;
    switch (target) {
    case Target::SameSite: m_home->setResponse(call.method, call.path, redirectTo(home + kLanding, status)); break;
    case Target::OtherSite: m_home->setResponse(call.method, call.path, redirectTo(m_other->baseUrl() + kLanding, status)); break;
    case Target::ToHttps: m_home->setResponse(call.method, call.path, redirectTo(m_home->httpsBaseUrl() + kLanding, status)); break;
    case Target::ToHttp: m_home->setResponse(call.method, call.path, redirectTo(m_home->baseUrl() + kLanding, status)); break;
    case Target::FileAddress: m_home->setResponse(call.method, call.path, redirectTo(QStringLiteral("file:///etc/passwd"), status)); break;
    case Target::Chain2: hops = 2; break;
    case Target::Chain3: hops = 3; break;
    case Target::Chain10: hops = 10; break;
    case Target::Chain11: hops = 11; break;
    case Target::Loop:
        // The first step is by whole address, and the steps after it go between /loop/a and
        // /loop/b by path, with neither one leading out.
        m_home->setResponse(call.method, call.path, redirectTo(home + QStringLiteral("/loop/a"), status));
        m_home->setResponse(call.method, QStringLiteral("/loop/a"), redirectTo(QStringLiteral("/loop/b"), status));
        m_home->setResponse(call.method, QStringLiteral("/loop/b"), redirectTo(QStringLiteral("/loop/a"), status));
        break;
    }
    if (hops > 1) {
        // The first hop by its whole address, the others relative to it.
        m_home->setResponse(call.method, call.path, redirectTo(home + firstHop, status));
        // With 3 hops: the path goes to /hop/1, /hop/1 to /hop/2, and /hop/2 to the landing, which
        // is three redirects. With 11, /hop/10 is the last address asked, and its redirect to the
        // landing is the eleventh.
        for (int hop = 1; hop < hops; ++hop) {
            const QString next = hop + 1 < hops ? QStringLiteral("/hop/%1").arg(hop + 1) : kLanding;
            m_home->setResponse(call.method, QStringLiteral("/hop/%1").arg(hop), redirectTo(next, status));
        }
    }
    // Both sites answer at the landing, so a call that wrongly reached either one is seen.
    for (FakeWebService *service : {m_home.get(), m_other.get()})
        service->setResponse(call.method, kLanding, call.answer);

    const Outcome outcome = run(caller, home);
    // Qt sends a request once more when the kept-alive connection it wrote
    // it on turns out closed, so the service may have seen it twice.
    QVERIFY(!m_home->requestsTo(call.method, call.path).isEmpty());
    QVERIFY(!outcome.lines.join(QLatin1Char('\n')).contains(kToken));

    // The two callers that send an OAuth Authorization header.
    const bool signedCall = caller == Caller::TwitterEngine || caller == Caller::SignIn;
    const bool arrivesHome = target == Target::SameSite || target == Target::ToHttps || target == Target::Chain2
                             || target == Target::Chain3 || target == Target::Chain10;
    // Another site is followed only for the callers with nothing to carry there. The API call and
    // sign-in would take their Authorization there, and the upload its body and Echo.
    const bool arrivesElsewhere = target == Target::OtherSite && (caller == Caller::FacebookEngine || caller == Caller::Download);
    if (arrivesHome || arrivesElsewhere) {
        FakeWebService *landing = arrivesHome ? m_home.get() : m_other.get();
        const QList<RecordedRequest> landed = landing->requestsTo(call.method, kLanding);
        // Exactly one request arrived at the landing.
        QCOMPARE(landed.size(), 1);
        QVERIFY2(outcome.answered, qPrintable(outcome.failure));
        QVERIFY2(outcome.failure.isEmpty(), qPrintable(outcome.failure));
        QCOMPARE(outcome.lines, QStringList());
        const RecordedRequest &request = landed.constFirst();
        // Only the move to https arrives encrypted. An http start on the other site stays http.
        QCOMPARE(request.encrypted, target == Target::ToHttps);
        // Within the site the call's credentials go along; the token in the
        // first address stays behind, as the new address is the server's.
        QCOMPARE(request.hasHeader("Authorization"), arrivesHome && signedCall);
        // The Echo goes along only within the home site.
        QCOMPARE(request.header("X-Verify-Credentials-Authorization"),
                 arrivesHome && caller == Caller::Upload ? kEcho : QByteArray());
        // The upload keeps its body because its 307 stays within the site. Every GET caller
        // arrives with none.
        QCOMPARE(request.body, caller == Caller::Upload ? kUploadBody : QByteArray());
        QVERIFY(!request.rawTarget.contains(kToken.toUtf8()));
        // The other site saw only the landing request, with no probe before it.
        if (arrivesElsewhere)
            QCOMPARE(m_other->requestCount(), 1);
        return;
    }

    // Nothing reached the landing, and nothing at all the other site, its
    // credentials least of all.
    QCOMPARE(m_other->requestCount(), 0);
    QCOMPARE(m_home->requestsTo(call.method, kLanding).size(), 0);
    QVERIFY(!outcome.answered);
    QString line;
    switch (target) {
    case Target::OtherSite:
        line = refusalLine(m_other->baseUrl(), caller == Caller::Upload
                                                   ? QStringLiteral("another site, to which the request's body would be sent again")
                                                   : QStringLiteral("another site than the one that holds the request's credentials"));
        break;
    case Target::ToHttp: line = refusalLine(m_home->baseUrl(), QStringLiteral("an address that is not encrypted")); break;
    case Target::FileAddress: line = refusalLine(QStringLiteral("a file: address"), QStringLiteral("which is not a web address")); break;
    // Here the only targets left are Chain11 and Loop.
    default:
        line = QStringLiteral("Too many redirects: the answer redirects more than 10 times, or in a loop; it is not followed.");
        break;
    }
    // Contains rather than equals, since a caller may put more around the line.
    QVERIFY2(outcome.failure.contains(line), qPrintable(outcome.failure));
    // The engines that log their failures (the others' callers do) write
    // it once; the failure above is that line.
    const bool logs = caller == Caller::SignIn || caller == Caller::FacebookEngine;
    // The API call tells its failure to its delegate, and the raw connection tells it as its
    // error, so neither logs a line.
    QCOMPARE(outcome.lines.size(), logs ? 1 : 0);
    if (target == Target::Chain11) {
        // Ten redirects were followed, the eleventh was not.
        QVERIFY(!m_home->requestsTo(call.method, QStringLiteral("/hop/10")).isEmpty());
    }
    if (target == Target::Loop) {
        const int asked = int(m_home->requestsTo(call.method, QStringLiteral("/loop/a")).size()
                              + m_home->requestsTo(call.method, QStringLiteral("/loop/b")).size());
        // The first redirect leads to /loop/a and each one after it alternates, so ten followed
        // redirects ask /loop/a and /loop/b ten times between them. Up to twenty allows for Qt's
        // resends noted above.
        QVERIFY2(asked >= 10 && asked <= 20, qPrintable(QString::number(asked)));
    }
}

void TestRedirects::aRedirectedPostKeepsItsBodyOnlyWhereItMay_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("otherSite");
    QTest::addColumn<QByteArray>("arrivingMethod");
    QTest::addColumn<bool>("keepsBody");

    // 5 statuses for each of the two sites give 10 rows. An empty arriving method marks a redirect
    // that is refused.
    for (const bool otherSite : {false, true}) {
        const char *where = otherSite ? "other site" : "same site";
        // As browsers do: 301, 302 and 303 ask for the new address by GET,
        // without the body; 307 and 308 send the same request there, which
        // cannot go to another site with its body.
        QTest::addRow("301, %s", where) << 301 << otherSite << QByteArray("GET") << false;
        QTest::addRow("302, %s", where) << 302 << otherSite << QByteArray("GET") << false;
        QTest::addRow("303, %s", where) << 303 << otherSite << QByteArray("GET") << false;
        QTest::addRow("307, %s", where) << 307 << otherSite << QByteArray(otherSite ? "" : "POST") << !otherSite;
        QTest::addRow("308, %s", where) << 308 << otherSite << QByteArray(otherSite ? "" : "POST") << !otherSite;
    }
}

void TestRedirects::aRedirectedPostKeepsItsBodyOnlyWhereItMay()
{
    QFETCH(int, status);
    QFETCH(bool, otherSite);
    QFETCH(QByteArray, arrivingMethod);
    QFETCH(bool, keepsBody);
    FakeWebService *landing = otherSite ? m_other.get() : m_home.get();
    // Only the POST to /upload redirects, to whichever site the row names.
    m_home->setResponse("POST", QStringLiteral("/upload"), redirectTo(landing->baseUrl() + kLanding, status));
    // The landing answers both methods, so whatever method arrives is answered and can be checked.
    for (const QByteArray &method : {QByteArray("GET"), QByteArray("POST")})
        landing->setResponse(method, kLanding, FakeResponse::text("landed"));

    MXURLRequest request = MXURLRequest::get(m_home->url(QStringLiteral("/upload")), 5000);
    request.method = "POST";
    request.body = kUploadBody;
    // Set so the test can see the Content-Type dropped along with the body when the redirect asks
    // by GET.
    request.request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
    request.request.setRawHeader("X-Verify-Credentials-Authorization", kEcho);
    const Outcome outcome = download(request);

    if (arrivingMethod.isEmpty()) {
        // A refused redirect reaches the other site not at all, and its failure is exactly the
        // refusal line.
        QCOMPARE(landing->requestCount(), 0);
        QCOMPARE(outcome.failure, refusalLine(landing->baseUrl(),
                                              QStringLiteral("another site, to which the request's body would be sent again")));
        return;
    }
    QVERIFY2(outcome.answered, qPrintable(outcome.failure));
    // The request that reached the landing, which carries its method, body and headers.
    const RecordedRequest arrived = landing->lastRequest();
    QCOMPARE(arrived.method, arrivingMethod);
    QCOMPARE(arrived.body, keepsBody ? kUploadBody : QByteArray());
    QCOMPARE(arrived.hasHeader("Content-Type"), keepsBody);
    // The Echo header speaks for the first site only.
    QCOMPARE(arrived.header("X-Verify-Credentials-Authorization"), otherSite ? QByteArray() : kEcho);
}

void TestRedirects::aStatusThatAnswersNothingFailsWithALine_data()
{
    QTest::addColumn<FakeResponse>("reply");
    QTest::addColumn<QString>("line");

    QTest::newRow("302 without an address") << FakeResponse::text(QByteArray(), 302)
                                            << "The answer redirects (HTTP 302) without an address to go to; nothing came.";
    QTest::newRow("307 with an address that does not read")
        << redirectTo(QStringLiteral("http://[::1"), 307)
        << "The answer redirects (HTTP 307) to an address that cannot be used; it is not followed.";
    FakeResponse interim = FakeResponse::text(QByteArray(), 102);
    // After the interim status the service closes the connection, so no final answer can follow.
    interim.headers.append(qMakePair(QByteArray("Connection"), QByteArray("close")));
    QTest::newRow("102 and nothing after it") << interim << "The service's reply (HTTP 102) is no answer; nothing came.";
    // Even with a body, a 300 is not taken as an answer.
    QTest::newRow("300 with choices") << FakeResponse::text("choose", 300)
                                      << "The service's reply (HTTP 300) is no answer; nothing came.";
}

void TestRedirects::aStatusThatAnswersNothingFailsWithALine()
{
    QFETCH(FakeResponse, reply);
    QFETCH(QString, line);
    m_home->setResponse("GET", QStringLiteral("/picture.png"), reply);
    const Outcome outcome = download(MXURLRequest::get(m_home->url(QStringLiteral("/picture.png")), 5000));
    QVERIFY(!outcome.answered);
    // The whole line must match.
    QCOMPARE(outcome.failure, line);
}

// A status that is neither an answer nor a redirect to follow ends the call
// at its header, with one line; a redirect goes on at its header. Neither
// hop's body, of whatever size, is read.
void TestRedirects::aHopIsNotReadPastItsHeader_data()
{
    QTest::addColumn<Fetcher>("fetcher");
    QTest::addColumn<FakeResponse>("reply");
    QTest::addColumn<QString>("line");

    const QList<QPair<const char *, int>> statuses{{"300", 300},
                                                   {"305", 305},
                                                   {"306", 306},
                                                   {"301 without Location", 301},
                                                   {"302 without Location", 302}};
    // 2 fetchers, 2 framings and 6 replies each make 24 rows. Every reply streams a body of
    // kFarPastTheBound.
    for (const auto fetcher : {Fetcher::ApiCall, Fetcher::Picture}) {
        for (const bool chunked : {false, true}) {
            for (const auto &[name, status] : statuses) {
                FakeResponse reply = FakeResponse::text(QByteArray(), status);
                reply.streamedBodySize = kFarPastTheBound;
                reply.streamChunked = chunked;
                QTest::addRow("%s, %s, %s", fetcher == Fetcher::ApiCall ? "API call" : "picture", name,
                              chunked ? "chunked" : "with Content-Length")
                    << fetcher << reply << MXRedirectRule::noAnswer(status);
            }
            // A relative redirect with a huge body of its own. Reaching the landing proves its
            // body was not waited on.
            FakeResponse redirect = redirectTo(kLanding, 302);
            redirect.streamedBodySize = kFarPastTheBound;
            redirect.streamChunked = chunked;
            QTest::addRow("%s, 302 followed, %s", fetcher == Fetcher::ApiCall ? "API call" : "picture",
                          chunked ? "chunked" : "with Content-Length")
                << fetcher << redirect << QStringLiteral("answered");
        }
    }
}

void TestRedirects::aHopIsNotReadPastItsHeader()
{
    QFETCH(Fetcher, fetcher);
    QFETCH(FakeResponse, reply);
    QFETCH(QString, line);
    m_home->setResponse("GET", pathOf(fetcher), reply);
    // The landing answers the API call with one status and the picture with a real PNG, so both
    // are told "answered".
    m_home->setResponse("GET", kLanding, fetcher == Fetcher::ApiCall ? callOf(Caller::TwitterEngine).answer
                                                                     : FakeResponse::withBody("image/png", png()));
    const QStringList told = fetch(fetcher);
    QCOMPARE(told, QStringList{line});
    // The hop's connection is dropped, not kept reading. What went out is
    // what the client took, give or take the sockets' buffers: less than
    // one answer's bound.
    const bool dropped = TestWait::waitFor([&] { return m_home->streamingConnectionCount() == 0; });
    QVERIFY2(m_home->streamedBytes() < MXURLRequest::kMaxBodyBytes,
             qPrintable(QString::number(m_home->streamedBytes())));
    QVERIFY(dropped);
}

// Qt reads no header field past its bound and keeps none of such a header
// but its status: a redirect whose Location is too long is not followed,
// and says so at once, with a line of its own. It is no time-out, and
// nothing fetches it again.
void TestRedirects::aLocationTooLongToReadIsToldAsSuch_data()
{
    QTest::addColumn<Fetcher>("fetcher");
    QTest::addColumn<int>("length");

    for (const auto fetcher : {Fetcher::ApiCall, Fetcher::Picture}) {
        const char *name = fetcher == Fetcher::ApiCall ? "API call" : "picture";
        QTest::addRow("%s, 200 KB", name) << fetcher << 200 * 1000;
        QTest::addRow("%s, 1 MB", name) << fetcher << 1000 * 1000;
    }
}

void TestRedirects::aLocationTooLongToReadIsToldAsSuch()
{
    QFETCH(Fetcher, fetcher);
    QFETCH(int, length);
    // The address ends in 'a's, so the whole location is exactly the row's length. For 200 KB:
    // 200000 characters minus the base's length.
    const QString base = m_home->baseUrl() + kLanding + QLatin1Char('/');
    const QString location = base + QString(length - base.size(), QLatin1Char('a'));
    m_home->setResponse("GET", pathOf(fetcher), redirectTo(location, 302));
    // Qt takes a while over a header of a megabyte, well within the
    // fetchers' own time-outs.
    const QStringList told = fetch(fetcher);
    // Not a time-out: Qt drops the Location, and the rule's own line for a header it cannot read
    // is told at once.
    QCOMPARE(told, QStringList{MXRedirectRule::unreadableHeader(302)});
    // Only the first request went out, so neither fetcher tried again.
    QCOMPARE(m_home->requestCount(), 1);
}

// Ten hops, each well within the time-out, take far more than it in all:
// the call times out at its time-out, not ten of them.
void TestRedirects::aWholeChainHasOneTimeBudget_data()
{
    QTest::addColumn<Fetcher>("fetcher");
    QTest::newRow("API call") << Fetcher::ApiCall;
    QTest::newRow("picture") << Fetcher::Picture;
}

void TestRedirects::aWholeChainHasOneTimeBudget()
{
    QFETCH(Fetcher, fetcher);
    constexpr int kTimeoutMs = 1000;
    constexpr int kHops = 10;
    const auto slowRedirect = [](const QString &to) {
        FakeResponse redirect = redirectTo(to, 302);
        // Each hop stalls 300 ms, under the 1000 ms time-out. With ten stalled redirects, from the
        // path through /hop/9, the chain takes 3000 ms, so a time-out counted per hop would land
        // and one counted for the whole chain ends it.
        redirect.stallMs = kTimeoutMs * 3 / 10;
        return redirect;
    };
    m_home->setResponse("GET", pathOf(fetcher), slowRedirect(QStringLiteral("/hop/1")));
    for (int hop = 1; hop < kHops; ++hop) {
        const QString next = hop + 1 < kHops ? QStringLiteral("/hop/%1").arg(hop + 1) : kLanding;
        m_home->setResponse("GET", QStringLiteral("/hop/%1").arg(hop), slowRedirect(next));
    }
    m_home->setResponse("GET", kLanding, fetcher == Fetcher::ApiCall ? callOf(Caller::TwitterEngine).answer
                                                                     : FakeResponse::withBody("image/png", png()));
    // The API call's time-out is set on the engine, and the picture's comes from scaling the
    // cache's delays.
    const QStringList told = fetch(fetcher, kTimeoutMs);
    // The image cache tries a time-out again, from the first address.
    QCOMPARE(told.value(0), QStringLiteral("The request timed out."));
    // Whatever the retries, the landing was never reached.
    QCOMPARE(m_home->requestsTo("GET", kLanding).size(), 0);
}

// A Location with no host is not sent anywhere, and one that does not read
// as an address is not taken for a missing one: each has its line.
void TestRedirects::aLocationThatLeadsNowhereIsRefused_data()
{
    QTest::addColumn<Fetcher>("fetcher");
    QTest::addColumn<QByteArray>("location");
    QTest::addColumn<QString>("line");

    // Empty, scheme-only and host-less locations each have their line. An empty Location is told
    // like a missing one.
    const QList<QPair<QByteArray, QString>> locations{
        {"https://", MXRedirectRule::noHost(302)},
        {"http:", MXRedirectRule::noHost(302)},
        {"//", MXRedirectRule::noHost(302)},
        {"https:///picture.png", MXRedirectRule::noHost(302)},
        {"http:\\\\example.org\\picture.png", MXRedirectRule::unusableAddress(302)},
        {"/a\\b", MXRedirectRule::unusableAddress(302)},
        {"", MXRedirectRule::noAnswer(302)},
    };
    for (const auto fetcher : {Fetcher::ApiCall, Fetcher::Picture}) {
        for (const auto &[location, line] : locations) {
            QTest::addRow("%s, \"%s\"", fetcher == Fetcher::ApiCall ? "API call" : "picture", location.constData())
                << fetcher << location << line;
        }
    }
}

void TestRedirects::aLocationThatLeadsNowhereIsRefused()
{
    QFETCH(Fetcher, fetcher);
    QFETCH(QByteArray, location);
    QFETCH(QString, line);
    FakeResponse redirect = FakeResponse::text(QByteArray(), 302);
    // Added as raw bytes, so the empty and malformed values are sent exactly as they are.
    redirect.headers.append({"Location", location});
    m_home->setResponse("GET", pathOf(fetcher), redirect);
    QCOMPARE(fetch(fetcher), QStringList{line});
    // Only the first request: nothing was followed, and nothing was asked again.
    QCOMPARE(m_home->requestCount(), 1);
    QCOMPARE(m_other->requestCount(), 0);
}

// Within its site a signed call goes on, signed again for the address and
// method it has there: the first address's signature would be refused at
// the new one, as a service checks it.
void TestRedirects::aSignedCallIsSignedAgainForItsNewAddress_data()
{
    QTest::addColumn<Caller>("caller");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("toHttps");
    QTest::addColumn<QByteArray>("arrivingMethod");

    QTest::newRow("API call, 302") << Caller::TwitterEngine << 302 << false << QByteArray("GET");
    QTest::newRow("API call, 302 to https") << Caller::TwitterEngine << 302 << true << QByteArray("GET");
    QTest::newRow("sign-in, 307 keeps the POST") << Caller::SignIn << 307 << false << QByteArray("POST");
    QTest::newRow("sign-in, 303 asks by GET") << Caller::SignIn << 303 << false << QByteArray("GET");
}

void TestRedirects::aSignedCallIsSignedAgainForItsNewAddress()
{
    QFETCH(Caller, caller);
    QFETCH(int, status);
    QFETCH(bool, toHttps);
    QFETCH(QByteArray, arrivingMethod);
    const Call call = callOf(caller);
    // The query on the new address must be covered by the new signature too, as OAuth signs query
    // parameters.
    const QString landing = (toHttps ? m_home->httpsBaseUrl() : m_home->baseUrl()) + kLanding;
    m_home->setResponse(call.method, call.path, redirectTo(landing + QStringLiteral("?page=2"), status));
    // Answered only for the arriving method, so a call that came by the other method would fail.
    m_home->setResponse(arrivingMethod, kLanding, call.answer);

    const Outcome outcome = run(caller, m_home->baseUrl());
    QVERIFY2(outcome.answered, qPrintable(outcome.failure));
    const QList<RecordedRequest> landed = m_home->requestsTo(arrivingMethod, kLanding);
    QCOMPARE(landed.size(), 1);
    const RecordedRequest &sent = landed.constFirst();
    QCOMPARE(sent.encrypted, toHttps);
    // The sign-in has no token secret yet. The API call signs with the secret "s" that run gave
    // its access token.
    const QString tokenSecret = caller == Caller::SignIn ? QString() : QStringLiteral("s");
    // The address rebuilt from the scheme the request came by and its raw target, which is the
    // address the new signature must cover.
    const QString uri = (toHttps ? m_home->httpsBaseUrl() : m_home->baseUrl()) + QString::fromLatin1(sent.rawTarget);
    // The verifier checks the signature against this request's own address, method and body.
    QCOMPARE(OAuthVerifier::verify(uri, sent, sent.body, QStringLiteral("consumer-secret"), tokenSecret),
             QStringLiteral("verified"));
}

void TestRedirects::aHopThatStallsTimesOutAndARestartBeginsAtTheFirstAddress()
{
    m_home->setResponse("GET", QStringLiteral("/picture.png"), redirectTo(kLanding, 302));
    FakeResponse stalled = FakeResponse::text("landed");
    stalled.stallMs = 1500;
    // The first arrival at the landing stalls for 1500 ms, and later arrivals get the plain answer
    // at once.
    m_home->enqueueResponse("GET", kLanding, stalled);
    m_home->setResponse("GET", kLanding, FakeResponse::text("landed"));

    // Tries once more after a time-out, as the picture downloads do.
    class Retrying : public ConnectionDelegate
    {
    public:
        void connectionDidFailWithError(MXURLConnection *connection, const MXError &error) override
        {
            failures.append(error);
            // Restarts only after the first failure and closes after a second, so at most one
            // retry is made.
            if (failures.size() == 1)
                connection->start();
            else
                connection->close();
        }
    } delegate;
    MXURLConnection::start(MXURLRequest::get(m_home->url(QStringLiteral("/picture.png")), 300), &delegate,
                           QStringLiteral("call"));
    QVERIFY(TestWait::waitFor([&] { return !delegate.answers.isEmpty(); }));
    // The single failure is the stalled hop's time-out, and the retry landed.
    QCOMPARE(delegate.failures.size(), 1);
    QCOMPARE(delegate.failures.first().description, QStringLiteral("The request timed out."));
    QCOMPARE(delegate.answers.first(), QByteArray("landed"));
    // Twice at the first address: the restart begins at /picture.png, not at the landing it had
    // reached.
    QCOMPARE(m_home->requestsTo("GET", QStringLiteral("/picture.png")).size(), 2);
}

void TestRedirects::aMoveToHttpsOnTheSameHostIsTheSameSite_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("sameSite");

    QTest::newRow("same address") << "http://example.org/a" << "http://example.org/b" << true;
    QTest::newRow("host in capitals") << "http://Example.ORG/a" << "http://example.org/b" << true;
    // From http to https on one host and one port counts as the same site, as home's own TLS port
    // is.
    QTest::newRow("to https, same port") << "http://example.org:8080/a" << "https://example.org:8080/b" << true;
    // The default ports, 80 and 443, count as the same pair as named ones.
    QTest::newRow("to https, default ports") << "http://example.org/a" << "https://example.org/b" << true;
    QTest::newRow("to https, ports named") << "http://example.org:80/a" << "https://example.org:443/b" << true;
    // A move to https that also changes the port counts as another site.
    QTest::newRow("to https, another port") << "http://example.org/a" << "https://example.org:8443/b" << false;
    QTest::newRow("to https, from another port") << "http://example.org:8080/a" << "https://example.org/b" << false;
    QTest::newRow("down to http") << "https://example.org/a" << "http://example.org/b" << false;
    QTest::newRow("another port") << "http://example.org:1/a" << "http://example.org:2/b" << false;
    QTest::newRow("another host") << "http://example.org/a" << "http://pictures.example.org/b" << false;
    // Hosts are compared as written and not resolved, so these two differ.
    QTest::newRow("localhost is not 127.0.0.1") << "http://127.0.0.1:5/a" << "http://localhost:5/b" << false;
    QTest::newRow("not the web") << "http://example.org/a" << "ftp://example.org/b" << false;
}

void TestRedirects::aMoveToHttpsOnTheSameHostIsTheSameSite()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, sameSite);
    // A direct check of the rule on two addresses, with no service involved.
    QCOMPARE(MXRedirectRule::isSameSite(QUrl(from), QUrl(to)), sameSite);
}

// Builds the test's own main, which runs every slot above.
QTEST_MAIN(TestRedirects)
#include "tst_redirects.moc"
