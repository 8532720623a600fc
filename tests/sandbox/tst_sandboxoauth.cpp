/*
 * Tests an OAuth 1.0 signature verifier used by the sandbox in three ways: against a published
 * signed request, against copies of that request altered after signing, and against requests
 * signed by the program's own signer. Each case fills an OAuth1Verifier::Check with the method,
 * the address without its query, the raw query, the form body and the Authorization header. It
 * then calls OAuth1Verifier::verify with the consumer key and secret and a lookup from token to
 * token secret. Refusal cases compare the reason text exactly, so those strings must change
 * together with the verifier.
 */
#include "server/OAuth1Verifier.h"
#include "platform/MXOAuthRequest.h"
#include "platform/MXOAuthToken.h"

#include <QTest>

namespace {

// The microblogging service's published example of a signed status update.
const QString kExampleAddress = QStringLiteral("https://api.twitter.com/1.1/statuses/update.json");
const QString kConsumerKey = QStringLiteral("xvz1evFS4wEEPTGEFPHBog");
const QString kConsumerSecret = QStringLiteral("kAzPIfP79Ty20p7aeg5IA8N2EOpkZ0VliBBeS8T7aCc");
const QString kToken = QStringLiteral("379629081-TrCcUDmFiGpMDrEGElAFRpVFFO2IwXVlP3tqZFKd");
const QString kTokenSecret = QStringLiteral("LsukesMgRwP8rfpOu3erTl4C94tRXMEQjU6YOh0gV");
const QByteArray kExampleBody = "status=Hello%20Ladies%20%2B%20Gentlemen%2C%20a%20signed%20OAuth%20request%21";
const QByteArray kExampleHeader =
    "OAuth oauth_consumer_key=\"xvz1evFS4wEEPTGEFPHBog\", oauth_nonce=\"kYjzVBB8Y0ZFabxSWbWovY3uYSQ2pTgmZeNu2VS4cg\", "
    "oauth_signature=\"hCtSmYh%2BiHYCEqBWrE7C7hYmtUk%3D\", oauth_signature_method=\"HMAC-SHA1\", "
    "oauth_timestamp=\"1318622958\", oauth_token=\"379629081-TrCcUDmFiGpMDrEGElAFRpVFFO2IwXVlP3tqZFKd\", "
    "oauth_version=\"1.0\"";

// Token lookup handed to the verifier. Only kToken yields a secret; any other token gives nullopt,
// which the "token" row expects to end as "unknown token".
std::optional<QString> knownToken(const QString &token)
{
    return token == kToken ? std::optional<QString>(kTokenSecret) : std::nullopt;
}

// Builds a fresh copy on each call, so a row can alter its own copy without affecting other rows.
// The query stays out of baseAddress because the verifier takes the two separately.
OAuth1Verifier::Check exampleCheck()
{
    OAuth1Verifier::Check check;
    check.method = "POST";
    check.baseAddress = kExampleAddress;
    check.rawQuery = "include_entities=true";
    check.formBody = kExampleBody;
    check.authorization = kExampleHeader;
    return check;
}

} // namespace

// The sandbox checks signatures with a verifier of its own, written from the
// protocol: it must accept the published example and every request the
// program signs, and refuse anything changed after signing.
class TestSandboxOAuth : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void acceptsThePublishedExample();
    void refusesWhatChangedAfterSigning_data();
    void refusesWhatChangedAfterSigning();
    void acceptsWhatTheProgramSigns_data();
    void acceptsWhatTheProgramSigns();
};

void TestSandboxOAuth::acceptsThePublishedExample()
{
    const OAuth1Verifier::Result result = OAuth1Verifier::verify(exampleCheck(), kConsumerKey, kConsumerSecret, knownToken);
    QVERIFY2(result.valid, qPrintable(result.reason));
    // The verifier also reports which token signed, read from the header.
    QCOMPARE(result.token, kToken);
}

void TestSandboxOAuth::refusesWhatChangedAfterSigning_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("reason");
    // The first four rows alter signed input, so only the signature comparison can fail. The last
    // three fail earlier checks, each with its own reason.
    QTest::newRow("body") << "body" << "signature does not match";
    QTest::newRow("query") << "query" << "signature does not match";
    QTest::newRow("method") << "method" << "signature does not match";
    QTest::newRow("address") << "address" << "signature does not match";
    QTest::newRow("consumer key") << "consumer" << "unknown consumer key";
    QTest::newRow("token") << "token" << "unknown token";
    QTest::newRow("no header") << "header" << "no OAuth authorization";
}

void TestSandboxOAuth::refusesWhatChangedAfterSigning()
{
    QFETCH(QString, change);
    QFETCH(QString, reason);
    OAuth1Verifier::Check check = exampleCheck();
    QString consumerKey = kConsumerKey;
    // Exactly one thing changes per row. The "token" row edits the oauth_token value inside the
    // header, so the verifier meets a token the lookup does not know. The final else clears the
    // header entirely.
    if (change == QLatin1String("body"))
        check.formBody.replace("Ladies", "Lads");
    else if (change == QLatin1String("query"))
        check.rawQuery = "include_entities=false";
    else if (change == QLatin1String("method"))
        check.method = "GET";
    else if (change == QLatin1String("address"))
        check.baseAddress.replace(QLatin1String("update"), QLatin1String("destroy"));
    else if (change == QLatin1String("consumer"))
        consumerKey = QStringLiteral("someoneElse");
    else if (change == QLatin1String("token"))
        check.authorization.replace("370773112", "370773113");
    else
        check.authorization.clear();
    const OAuth1Verifier::Result result = OAuth1Verifier::verify(check, consumerKey, kConsumerSecret, knownToken);
    QVERIFY(!result.valid);
    // Checking the reason shows which check refused, not just that something did.
    QCOMPARE(result.reason, reason);
}

void TestSandboxOAuth::acceptsWhatTheProgramSigns_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QByteArray>("body");
    // These rows cover a long number in the query, and percent-encoded UTF-8 and reserved marks in
    // a body. Two bodies begin with a question mark, and one POST address carries its own query.
    QTest::newRow("timeline with since id")
        << QByteArray("GET") << "http://127.0.0.1:40123/api/1/statuses/home_timeline.json?count=40&since_id=1234567890123456789"
        << QByteArray();
    QTest::newRow("status with marks")
        << QByteArray("POST") << "http://127.0.0.1:40123/api/1/statuses/update.json"
        << QByteArray("status=caf%C3%A9%20%26%20cr%C3%A8me%20%2B%20%F0%9F%8D%9E%20100%25&source=Murmex");
    QTest::newRow("post without pairs") << QByteArray("POST") << "http://127.0.0.1:40123/api/1/friendships/create/bruno.json"
                                        << QByteArray("?source=Murmex");
    QTest::newRow("id inside the path's query")
        << QByteArray("POST") << "http://127.0.0.1:40123/api/1/favorites/destroy.json?id=42" << QByteArray("?source=Murmex");
}

void TestSandboxOAuth::acceptsWhatTheProgramSigns()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, address);
    QFETCH(QByteArray, body);
    // Signs with the program's consumer and token, the same pair the verifier is given below.
    MXOAuthRequest request(QUrl(address), MXOAuthConsumer{kConsumerKey, kConsumerSecret}, MXOAuthToken(kToken, kTokenSecret));
    request.setMethod(method);
    if (method == "POST")
        request.setBody(body);
    request.prepare();

    OAuth1Verifier::Check check;
    check.method = method;
    // The address is split at the first '?'. For example, ".../destroy.json?id=42" gives a base of
    // ".../destroy.json" and a raw query of "id=42". With no '?', section 1 is empty, so rawQuery
    // is empty.
    check.baseAddress = address.section(QLatin1Char('?'), 0, 0);
    check.rawQuery = address.section(QLatin1Char('?'), 1).toLatin1();
    check.formBody = method == "POST" ? body : QByteArray();
    // The header is read after prepare(), which must run first for the request to carry a
    // signature.
    check.authorization = request.urlRequest().request.rawHeader("Authorization");
    const OAuth1Verifier::Result result = OAuth1Verifier::verify(check, kConsumerKey, kConsumerSecret, knownToken);
    QVERIFY2(result.valid, qPrintable(result.reason));
}

QTEST_GUILESS_MAIN(TestSandboxOAuth)
#include "tst_sandboxoauth.moc"
