/*
 * Tests the three-step sign-in: get a request token, show the authorize page for it, and trade it
 * for an access token that is saved as an account. MemoryAccountStore stands in for the keychain,
 * LogRecorder keeps the engine's log lines, and SignInDriver is the engine's delegate.
 * SignInDriver counts request-token callbacks and saves the authorize URL at that moment. init
 * connects the engine to all three and to a FakeWebService. Tests of the second step first call
 * obtainRequestToken, because the access-token request is signed with the request token.
 */
#include "net/MXAccountStore.h"
#include "net/MXEndpoints.h"
#include "net/MXLogSink.h"
#include "net/MXTwitterEngine.h"
#include "net/OATwitterEngineDelegate.h"
#include "platform/MXURLRequest.h"
#include "support/FakeWebService.h"
#include "support/TestWait.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

// Paths the fake service answers on; init points every endpoint at its base URL, so these paths
// are all a test has to give.
const QString kRequestTokenPath = QStringLiteral("/oauth/request_token");
const QString kAccessTokenPath = QStringLiteral("/oauth/access_token");

// Keeps accounts in memory, under the attribute the keychain would use.
class MemoryAccountStore : public MXAccountStore
{
public:
    struct Item
    {
        QString account;
        QString password;
        QString service;
    };
    QList<Item> items;

    // Replaces any item with the same account attribute, so saving one name twice leaves one item,
    // and it always reports success. For name alice the attribute is tw-alice, as wholeExchange
    // checks.
    bool addKeychainItem(const QString &name, const QString &password, const QString &service) override
    {
        const QString account = accountAttribute(name, service);
        items.removeIf([&](const Item &item) { return item.account == account; });
        items.append({account, password, service});
        return true;
    }
};

// The lines the engine writes to the log.
class LogRecorder : public MXLogSink
{
public:
    QStringList lines;

    // Errors and plain lines go into one list, so a test sees them in order but cannot tell them
    // apart.
    void log(const QString &text) override { lines.append(text); }
    void logError(const QString &text) override { lines.append(text); }
    void setAvailable(qint32) override {}
    void remaining(qint64) override {}
    void resets(const QString &) override {}
};

class SignInDriver : public QObject, public OATwitterEngineDelegate
{
public:
    int requestTokens = 0;
    QUrl authorizePage;

    // The URL is read while the callback runs, so it is the one built for the token that just
    // arrived. It is empty when the answer had no secret.
    void receivedRequestToken(MXTwitterEngine *engine) override
    {
        ++requestTokens;
        authorizePage = engine->authorizeURL();
    }
};

// Drops the first 6 bytes of the header, the "OAuth " scheme, splits on commas and finds
// field="...". It cuts off the name, the = and the opening quote (size + 2), chops the closing
// quote and percent-decodes the rest. oauth_token="rt-1" gives rt-1. A missing field and an empty
// value both return an empty string.
QString authorizationField(const RecordedRequest &request, const QByteArray &field)
{
    for (const QByteArray &part : request.header("Authorization").mid(6).split(',')) {
        const QByteArray trimmed = part.trimmed();
        if (trimmed.startsWith(field + "=\""))
            return QString::fromUtf8(QByteArray::fromPercentEncoding(trimmed.mid(field.size() + 2).chopped(1)));
    }
    return QString();
}

} // namespace

class TestTwitterSignIn : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void wholeExchange();
    void accessTokenAnswers_data();
    void accessTokenAnswers();
    void refusedRequestTokenShowsNoPage_data();
    void refusedRequestTokenShowsNoPage();
    void noPageBeforeARequestToken();
    void refusedAccessTokenStoresNothing_data();
    void refusedAccessTokenStoresNothing();
    void accessTokenAnswerIsBounded_data();
    void accessTokenAnswerIsBounded();
    void signInHostDefaultsToHttps();

private:
    // The default is a full answer: token, secret and callback confirmation.
    void answerRequestToken(const QByteArray &body = "oauth_token=rt-1&oauth_token_secret=rts-1"
                                                     "&oauth_callback_confirmed=true");
    // Returns false on timeout so callers can QVERIFY it. It can only be used once per test,
    // because it waits for the callback count to reach exactly 1.
    bool obtainRequestToken();

    std::unique_ptr<FakeWebService> m_service;
    std::unique_ptr<SignInDriver> m_driver;
    std::unique_ptr<MemoryAccountStore> m_store;
    std::unique_ptr<LogRecorder> m_log;
    // Declared last, but cleanup resets it first by hand, because it holds raw pointers to the
    // driver, store and log.
    std::unique_ptr<MXTwitterEngine> m_engine;
};

void TestTwitterSignIn::init()
{
    m_service = std::make_unique<FakeWebService>();
    MXEndpoints::setAllHosts(m_service->baseUrl());
    MXEndpoints::setCredential(MXEndpoints::ConsumerKey, QStringLiteral("consumer-key"));
    MXEndpoints::setCredential(MXEndpoints::ConsumerSecret, QStringLiteral("consumer-secret"));
    m_driver = std::make_unique<SignInDriver>();
    m_store = std::make_unique<MemoryAccountStore>();
    // The driver is the delegate, so the engine reports request tokens to it.
    m_engine = std::make_unique<MXTwitterEngine>(m_driver.get());
    m_engine->setAccountStore(m_store.get());
    m_log = std::make_unique<LogRecorder>();
    m_engine->setLog(m_log.get());
}

void TestTwitterSignIn::cleanup()
{
    m_engine.reset();
    m_log.reset();
    m_store.reset();
    m_driver.reset();
    m_service.reset();
    // Hosts and credentials are static; resetting them keeps one test's settings out of the next.
    MXEndpoints::reset();
}

void TestTwitterSignIn::answerRequestToken(const QByteArray &body)
{
    m_service->setResponse("POST", kRequestTokenPath, FakeResponse::text(body));
}

bool TestTwitterSignIn::obtainRequestToken()
{
    answerRequestToken();
    // With no access token the first request is signed with the consumer key alone; wholeExchange
    // checks that no oauth_token goes out.
    m_engine->clearAccessToken();
    m_engine->requestRequestToken();
    return TestWait::waitFor([&] { return m_driver->requestTokens == 1; });
}

void TestTwitterSignIn::wholeExchange()
{
    QVERIFY(obtainRequestToken());
    const RecordedRequest first = m_service->lastRequest();
    QCOMPARE(first.method, QByteArray("POST"));
    QCOMPARE(authorizationField(first, "oauth_consumer_key"), QStringLiteral("consumer-key"));
    QVERIFY(!first.header("Authorization").contains("oauth_token="));
    QCOMPARE(m_driver->authorizePage,
             QUrl(m_service->baseUrl() + QStringLiteral("/oauth/authorize?oauth_token=rt-1")));
    QCOMPARE(m_engine->requestToken().key(), QStringLiteral("rt-1"));

    const QByteArray answer = "oauth_token=42-atk&oauth_token_secret=ats&user_id=42&screen_name=alice";
    m_service->setResponse("POST", kAccessTokenPath, FakeResponse::text(answer));
    m_engine->requestAccessToken();
    // Saving the account is the last visible effect of the exchange, so the test waits for it.
    QVERIFY(TestWait::waitFor([&] { return !m_store->items.isEmpty(); }));
    const RecordedRequest second = m_service->lastRequest();
    QCOMPARE(second.path, kAccessTokenPath);
    // The second step is signed with the request token from the first.
    QCOMPARE(authorizationField(second, "oauth_token"), QStringLiteral("rt-1"));

    QCOMPARE(m_store->items.size(), 1);
    QCOMPARE(m_store->items.first().account, QStringLiteral("tw-alice"));
    // The password is the token key and secret joined by a comma.
    QCOMPARE(m_store->items.first().password, QStringLiteral("42-atk,ats"));
    QCOMPARE(m_store->items.first().service, QStringLiteral("Twitter"));
    QCOMPARE(m_engine->username(), QStringLiteral("alice"));
    QCOMPARE(m_engine->accessToken().key(), QStringLiteral("42-atk"));
    QCOMPARE(m_engine->accessToken().secret(), QStringLiteral("ats"));
}

void TestTwitterSignIn::accessTokenAnswers_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("username");
    // An empty password means the row expects nothing to be stored.
    QTest::addColumn<QString>("password");
    QTest::newRow("service order") << QByteArray("oauth_token=t1&oauth_token_secret=s1&user_id=7&screen_name=bob")
                                   << "bob" << "t1,s1";
    QTest::newRow("another order") << QByteArray("screen_name=bob&user_id=7&oauth_token_secret=s1&oauth_token=t1")
                                   << "bob" << "t1,s1";
    // Too few fields: nothing is stored, the name is still read.
    QTest::newRow("three fields") << QByteArray("oauth_token=t1&oauth_token_secret=s1&screen_name=bob") << "bob"
                                  << "";
    // Four fields, but the secret is missing: the count alone does not decide.
    QTest::newRow("no secret") << QByteArray("oauth_token=t1&user_id=7&x=1&screen_name=bob") << "bob" << "";
    // Without screen_name the username stays empty and nothing is stored.
    QTest::newRow("no name") << QByteArray("oauth_token=t1&oauth_token_secret=s1&user_id=7&x=1") << "" << "";
}

void TestTwitterSignIn::accessTokenAnswers()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, username);
    QFETCH(QString, password);
    QVERIFY(obtainRequestToken());
    m_service->setResponse("POST", kAccessTokenPath, FakeResponse::text(answer));
    m_engine->requestAccessToken();
    // Every row answers with oauth_token=t1, and the key is set even on rows that store nothing,
    // so the wait ends in every case.
    QVERIFY(TestWait::waitFor([&] { return m_engine->accessToken().key() == QLatin1String("t1"); }));
    QCOMPARE(m_engine->username(), username);
    if (password.isEmpty()) {
        QVERIFY(m_store->items.isEmpty());
        return;
    }
    QCOMPARE(m_store->items.size(), 1);
    QCOMPARE(m_store->items.first().account, QStringLiteral("tw-") + username);
    QCOMPARE(m_store->items.first().password, password);
}

void TestTwitterSignIn::refusedRequestTokenShowsNoPage_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    // A complete-looking body: the 401 status alone must stop the page from showing.
    QTest::newRow("401") << 401 << QByteArray("oauth_token=rt&oauth_token_secret=rts");
    QTest::newRow("500") << 500 << QByteArray("oops");
    QTest::newRow("empty answer") << 200 << QByteArray();
    // The token bytes are not valid UTF-8.
    QTest::newRow("not UTF-8") << 200 << QByteArray("oauth_token=\xff\xfe&oauth_token_secret=x");
}

void TestTwitterSignIn::refusedRequestTokenShowsNoPage()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    m_service->setResponse("POST", kRequestTokenPath, FakeResponse::text(body, status));
    m_engine->requestRequestToken();
    QVERIFY(TestWait::waitFor([&] { return m_service->requestCount() == 1; }));
    // Waits a little longer after the request is seen, so a late callback would still be caught.
    TestWait::settle(100);
    QCOMPARE(m_driver->requestTokens, 0);
    QVERIFY(m_engine->authorizeURL().isEmpty());
}

void TestTwitterSignIn::noPageBeforeARequestToken()
{
    QVERIFY(m_engine->authorizeURL().isEmpty());
    // A token without its secret is no better.
    answerRequestToken("oauth_token=rt-only&oauth_callback_confirmed=true");
    m_engine->requestRequestToken();
    QVERIFY(TestWait::waitFor([&] { return m_driver->requestTokens == 1; }));
    // The callback still comes for a token-only answer, but the URL it reads is empty.
    QVERIFY(m_driver->authorizePage.isEmpty());
}

void TestTwitterSignIn::refusedAccessTokenStoresNothing_data()
{
    QTest::addColumn<FakeResponse>("answer");
    // A full body with status 401: the status alone must refuse it.
    QTest::newRow("401") << FakeResponse::text("oauth_token=t&oauth_token_secret=s&user_id=1&screen_name=eve", 401);
    // Half of it arrives, ending in the first letter of the name: it is no
    // answer, not an account named "e".
    FakeResponse cut = FakeResponse::text("oauth_token=t&oauth_token_secret=s&user_id=1&screen_name="
                                          + QByteArray(60, 'e'));
    cut.closeMidAnswer = true;
    QTest::newRow("cut after header") << cut;
}

void TestTwitterSignIn::refusedAccessTokenStoresNothing()
{
    QFETCH(FakeResponse, answer);
    QVERIFY(obtainRequestToken());
    // A known name set beforehand shows that a refusal leaves the username alone.
    m_engine->setUsername(QStringLiteral("before"));
    m_service->setResponse("POST", kAccessTokenPath, answer);
    m_engine->requestAccessToken();
    // No effect is expected, so the test waits for the request itself and then settles.
    QVERIFY(TestWait::waitFor([&] { return m_service->requestsTo("POST", kAccessTokenPath).size() == 1; }));
    TestWait::settle(100);
    QVERIFY(m_store->items.isEmpty());
    QCOMPARE(m_engine->username(), QStringLiteral("before"));
    // obtainRequestToken cleared the access token, so it must still be empty.
    QVERIFY(m_engine->accessToken().key().isEmpty());
}

// The exchange's answers are held to the bound of every answer: one past it,
// as it comes or once unpacked, is not read on, gives no account and leaves
// one line.
void TestTwitterSignIn::accessTokenAnswerIsBounded_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("packed");
    QTest::addColumn<bool>("dropped");
    // The log line below names this bound as 16 MB.
    constexpr qint64 bound = MXURLRequest::kMaxBodyBytes;
    QTest::newRow("at the bound") << bound << false << false;
    // The length header announces one byte more than the bound.
    QTest::newRow("past it, as announced") << bound + 1 << false << true;
    QTest::newRow("past it once unpacked") << bound + 1 << true << true;
}

void TestTwitterSignIn::accessTokenAnswerIsBounded()
{
    QFETCH(qint64, size);
    QFETCH(bool, packed);
    QFETCH(bool, dropped);
    QVERIFY(obtainRequestToken());
    QByteArray body("oauth_token=t&oauth_token_secret=s&user_id=1&screen_name=eve&padding=");
    // Letters that hardly pack, so that the packed answer stays well under
    // the bound and is only caught as it unpacks.
    QRandomGenerator letters(7);
    // Grows one byte at a time from about 70 bytes, so the body ends at exactly size bytes.
    while (body.size() < size)
        body.append(char('a' + letters.bounded(26)));
    FakeResponse answer = FakeResponse::text(body);
    answer.gzip = packed;
    m_service->setResponse("POST", kAccessTokenPath, answer);
    m_engine->requestAccessToken();
    if (!dropped) {
        // Ten seconds, because the body is close to 16 MB.
        QVERIFY(TestWait::waitFor([&] { return m_store->items.size() == 1; }, 10000));
        // An answer of exactly the bound is accepted and logs nothing.
        QCOMPARE(m_log->lines, QStringList());
        return;
    }
    QVERIFY(TestWait::waitFor([&] { return !m_log->lines.isEmpty(); }, 10000));
    TestWait::settle(100);
    // Exactly one line: the settle above would have let a second one arrive.
    QCOMPARE(m_log->lines, QStringList{QStringLiteral("**Error: The answer is larger than 16 MB. It is dropped.")});
    QVERIFY(m_store->items.isEmpty());
    QVERIFY(m_engine->accessToken().key().isEmpty());
}

void TestTwitterSignIn::signInHostDefaultsToHttps()
{
    // Passwords and token secrets cross this host: the build's default is
    // encrypted.
    MXEndpoints::reset();
    QVERIFY(MXEndpoints::url(MXEndpoints::SignIn).startsWith(QLatin1String("https://")));
    // Sets a request token directly, so authorizeURL is not empty without a network exchange.
    m_engine->setRequestToken(MXOAuthToken(QStringLiteral("rt"), QStringLiteral("rts")));
    QCOMPARE(m_engine->authorizeURL().scheme(), QStringLiteral("https"));
}

QTEST_GUILESS_MAIN(TestTwitterSignIn)
#include "tst_twittersignin.moc"
