/*
 * Checks MXOAuthRequest's request signing and MXOAuthToken's parsing of form-encoded replies. A
 * request is built from a URL, consumer and token, given a method, a body and optionally a fixed
 * nonce and timestamp, and then prepare() computes signature() and fills urlRequest() with the
 * Authorization header; every test calls prepare() before reading either. Fixing nonce and
 * timestamp makes the signature reproducible, so it is compared with a known value, and
 * headerFields() decodes the header so each field can be checked on its own.
 */
#include "platform/MXOAuthRequest.h"
#include "platform/MXOAuthToken.h"

#include <QTest>

namespace {

// The service's published example of a signed status update.
const QString kExampleUrl = QStringLiteral("https://api.twitter.com/1.1/statuses/update.json?include_entities=true");
// Aggregate of key and secret, read below as .key and .secret.
const MXOAuthConsumer kExampleConsumer{QStringLiteral("xvz1evFS4wEEPTGEFPHBog"),
                                       QStringLiteral("kAcSOqF21Fu85e7zjz7ZN2U4ZRhfV3WpwPAoE3Z7kBw")};
const MXOAuthToken kExampleToken(QStringLiteral("379629081-TrCcUDmFiGpMDrEGElAFRpVFFO2IwXVlP3tqZFKd"),
                                 QStringLiteral("LswwdoUaIvS8ltyTt5jkRh4J50vUPVVHtR2YPi5kE"));
// Set on the request in place of a generated nonce and timestamp, these make the signature
// reproducible; the timestamp is seconds given as text.
const QString kExampleNonce = QStringLiteral("kYjzVBB8Y0ZFabxSWbWovY3uYSQ2pTgmZeNu2VS4cg");
const QString kExampleTimestamp = QStringLiteral("1318622958");

// Every setter runs before the caller's prepare(); the body is the form-encoded status.
MXOAuthRequest exampleRequest(const QByteArray &body)
{
    MXOAuthRequest request(QUrl(kExampleUrl), kExampleConsumer, kExampleToken);
    request.setMethod("POST");
    request.setBody(body);
    request.setNonce(kExampleNonce);
    request.setTimestamp(kExampleTimestamp);
    return request;
}

// The Authorization header's fields, decoded.
QHash<QString, QString> headerFields(const QByteArray &header)
{
    QHash<QString, QString> fields;
    // Anything without this prefix gives an empty hash, so every field lookup then comes back
    // empty.
    const QByteArray prefix = "OAuth ";
    if (!header.startsWith(prefix))
        return fields;
    // Fields are comma separated and trimmed() removes the blanks after commas; e.g. `
    // oauth_nonce="a%2Bb"` gives the pair oauth_nonce and a+b.
    for (const QByteArray &part : header.mid(prefix.size()).split(',')) {
        const QByteArray field = part.trimmed();
        const qsizetype eq = field.indexOf('=');
        QByteArray value = field.mid(eq + 1);
        // Quotes come off before decoding, so a value of "abc" yields abc.
        if (value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        // Values are percent-decoded so they compare with the plain strings the tests hold.
        fields.insert(QString::fromLatin1(field.left(eq)), QString::fromUtf8(QByteArray::fromPercentEncoding(value)));
    }
    return fields;
}

} // namespace

class TestOAuthRequest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void signsThePublishedExample_data();
    void signsThePublishedExample();
    void signatureCoversMethodQueryAndBody_data();
    void signatureCoversMethodQueryAndBody();
    void authorizationHeaderCarriesTheProtocolFields();
    void noTokenMeansNoTokenField();
    void freshNoncesDiffer();
    void tokenFromFormEncodedAnswer_data();
    void tokenFromFormEncodedAnswer();
    void formPairsDecode_data();
    void formPairsDecode();
};

void TestOAuthRequest::signsThePublishedExample_data()
{
    QTest::addColumn<QByteArray>("body");
    // The same status however its marks are escaped: the signature covers the
    // decoded pairs.
    QTest::newRow("as published")
        << QByteArray("status=Hello%20Ladies%20%2B%20Gentlemen%2C%20a%20signed%20OAuth%20request%21");
    // Expected to give the same signature as the row above at the check below.
    QTest::newRow("exclamation mark unescaped")
        << QByteArray("status=Hello%20Ladies%20%2B%20Gentlemen%2C%20a%20signed%20OAuth%20request!");
}

void TestOAuthRequest::signsThePublishedExample()
{
    QFETCH(QByteArray, body);
    MXOAuthRequest request = exampleRequest(body);
    request.prepare();
    // The header carries the same value percent-encoded; headerFields() decodes it back for the
    // comparison.
    QCOMPARE(request.signature(), QByteArray("hCtSmYh+iHYCEqBWrE7C7hYmtUk="));
    QCOMPARE(headerFields(request.urlRequest().request.rawHeader("Authorization")).value("oauth_signature"),
             QStringLiteral("hCtSmYh+iHYCEqBWrE7C7hYmtUk="));
}

void TestOAuthRequest::signatureCoversMethodQueryAndBody_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QByteArray>("body");
    // The example's body; each row below changes exactly one input from the example request.
    const QByteArray body = "status=Hello%20Ladies%20%2B%20Gentlemen%2C%20a%20signed%20OAuth%20request%21";
    QTest::newRow("GET") << QByteArray("GET") << kExampleUrl << body;
    QTest::newRow("other query") << QByteArray("POST") << kExampleUrl + QStringLiteral("&x=1") << body;
    // RemoveQuery drops include_entities=true, so a query parameter must count toward the
    // signature.
    QTest::newRow("no query") << QByteArray("POST") << QUrl(kExampleUrl).adjusted(QUrl::RemoveQuery).toString()
                              << body;
    QTest::newRow("other body") << QByteArray("POST") << kExampleUrl << QByteArray("status=Hello");
    QString otherPath = kExampleUrl;
    otherPath.replace(QStringLiteral("update.json"), QStringLiteral("updates.json"));
    QTest::newRow("other path") << QByteArray("POST") << otherPath << body;
}

void TestOAuthRequest::signatureCoversMethodQueryAndBody()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, url);
    QFETCH(QByteArray, body);
    MXOAuthRequest request(QUrl(url), kExampleConsumer, kExampleToken);
    request.setMethod(method);
    request.setBody(body);
    request.setNonce(kExampleNonce);
    request.setTimestamp(kExampleTimestamp);
    request.prepare();
    QVERIFY(!request.signature().isEmpty());
    // Each row differs from the example by one input, and the signature must then differ from the
    // example's.
    QVERIFY(request.signature() != QByteArray("hCtSmYh+iHYCEqBWrE7C7hYmtUk="));
}

void TestOAuthRequest::authorizationHeaderCarriesTheProtocolFields()
{
    MXOAuthRequest request = exampleRequest("status=x");
    request.prepare();
    const auto fields = headerFields(request.urlRequest().request.rawHeader("Authorization"));
    QCOMPARE(fields.value("oauth_consumer_key"), kExampleConsumer.key);
    QCOMPARE(fields.value("oauth_nonce"), kExampleNonce);
    QCOMPARE(fields.value("oauth_signature_method"), QStringLiteral("HMAC-SHA1"));
    QCOMPARE(fields.value("oauth_timestamp"), kExampleTimestamp);
    QCOMPARE(fields.value("oauth_token"), kExampleToken.key());
    QCOMPARE(fields.value("oauth_version"), QStringLiteral("1.0"));
    QCOMPARE(fields.value("oauth_signature"), QString::fromLatin1(request.signature()));
    // Exactly seven fields: the six protocol fields checked above plus the signature, and nothing
    // else.
    QCOMPARE(fields.size(), 7);
    // Secrets sign; they are never sent.
    const QByteArray header = request.urlRequest().request.rawHeader("Authorization");
    QVERIFY(!header.contains(kExampleConsumer.secret.toLatin1()));
    QVERIFY(!header.contains(kExampleToken.secret().toLatin1()));
    // The body is form data, and the request's content type says so.
    QCOMPARE(request.urlRequest().request.header(QNetworkRequest::ContentTypeHeader).toByteArray(),
             QByteArray("application/x-www-form-urlencoded"));
}

void TestOAuthRequest::noTokenMeansNoTokenField()
{
    // A default-constructed MXOAuthToken and no body; the header must leave out oauth_token but
    // still carry a signature.
    MXOAuthRequest request(QUrl(QStringLiteral("https://example.org/oauth/request_token")), kExampleConsumer,
                           MXOAuthToken());
    request.setMethod("POST");
    request.prepare();
    const auto fields = headerFields(request.urlRequest().request.rawHeader("Authorization"));
    QVERIFY(!fields.contains("oauth_token"));
    QVERIFY(fields.contains("oauth_signature"));
}

void TestOAuthRequest::freshNoncesDiffer()
{
    // No nonce or timestamp is set, so prepare() generates them.
    MXOAuthRequest first(QUrl(kExampleUrl), kExampleConsumer, kExampleToken);
    MXOAuthRequest second(QUrl(kExampleUrl), kExampleConsumer, kExampleToken);
    first.prepare();
    second.prepare();
    const QString nonce = headerFields(first.urlRequest().request.rawHeader("Authorization")).value("oauth_nonce");
    // A generated nonce has at least 16 characters, and the two requests' nonces differ.
    QVERIFY(nonce.size() >= 16);
    QVERIFY(nonce != headerFields(second.urlRequest().request.rawHeader("Authorization")).value("oauth_nonce"));
}

void TestOAuthRequest::tokenFromFormEncodedAnswer_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("secret");
    QTest::newRow("request token") << "oauth_token=rt1&oauth_token_secret=rs1&oauth_callback_confirmed=true"
                                   << "rt1" << "rs1";
    // Fields may come in any order and unknown ones are ignored; %2B decodes to +.
    QTest::newRow("other order") << "user_id=5&oauth_token_secret=s%2B2&screen_name=a&oauth_token=k-2"
                                 << "k-2" << "s+2";
    // A missing secret gives an empty one, so hasKeyAndSecret() is false; the check below expects
    // true only when both are non-empty.
    QTest::newRow("secret missing") << "oauth_token=k" << "k" << "";
    // Empty input gives an empty key and secret rather than an error.
    QTest::newRow("nothing") << "" << "" << "";
}

void TestOAuthRequest::tokenFromFormEncodedAnswer()
{
    QFETCH(QString, answer);
    QFETCH(QString, key);
    QFETCH(QString, secret);
    const MXOAuthToken token = MXOAuthToken::fromFormEncoded(answer);
    QCOMPARE(token.key(), key);
    QCOMPARE(token.secret(), secret);
    QCOMPARE(token.hasKeyAndSecret(), !key.isEmpty() && !secret.isEmpty());
}

void TestOAuthRequest::formPairsDecode_data()
{
    QTest::addColumn<QByteArray>("encoded");
    QTest::addColumn<QStringList>("flat");
    // Percent escapes decode as UTF-8, and an escaped & stays in the value instead of splitting
    // pairs.
    QTest::newRow("escapes") << QByteArray("a=b%20c&d=%C3%A9%26") << QStringList{"a", "b c", "d", "é&"};
    // A + decodes to a space, as in HTML form encoding.
    QTest::newRow("plus is a blank") << QByteArray("q=x+y") << QStringList{"q", "x y"};
    // A leading ? is not stripped; it stays part of the first name.
    QTest::newRow("leading question mark") << QByteArray("?source=Murmex") << QStringList{"?source", "Murmex"};
    // A name without = and a name with nothing after it both give an empty value.
    QTest::newRow("no value") << QByteArray("flag&x=") << QStringList{"flag", "", "x", ""};
    QTest::newRow("empty") << QByteArray() << QStringList{};
}

void TestOAuthRequest::formPairsDecode()
{
    QFETCH(QByteArray, encoded);
    QFETCH(QStringList, flat);
    QStringList actual;
    // Flattens each pair into name then value, so the expected lists alternate.
    for (const auto &[name, value] : MXOAuthRequest::formPairs(encoded))
        actual << name << value;
    QCOMPARE(actual, flat);
}

QTEST_GUILESS_MAIN(TestOAuthRequest)
#include "tst_oauthrequest.moc"
