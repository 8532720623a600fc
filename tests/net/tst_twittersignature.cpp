/*
 * Checks that requests signed by MXTwitterEngine carry an OAuth signature that OAuthVerifier
 * accepts, built apart from the engine. init points every endpoint at a FakeWebService and sets
 * the consumer credentials. Each row builds a request with twitterRequest, sends it and waits for
 * the service to record it. The verifier then rebuilds the URI from the base URL and the raw
 * target and checks the signature with both secrets. Endpoint settings are shared static state, so
 * cleanup resets them before the next row.
 */
#include "TwitterEngineRecorder.h"

#include "net/MXEndpoints.h"
#include "net/MXTwitterEngine.h"
#include "support/FakeWebService.h"
#include "support/OAuthVerifier.h"
#include "support/TestWait.h"

#include <QTest>

namespace {

// The consumer secret is given to the engine through MXEndpoints in init and to the verifier
// directly, so both sides sign with the same key.
const QString kConsumerKey = QStringLiteral("cnsmrKey0123456789abc");
const QString kConsumerSecret = QStringLiteral("cnsmrSecret0123456789abcdefghijklmnopqrst");
// The secret holds +, / and =, which OAuth percent-encodes when it builds the signing key, so
// signer and verifier must encode it the same way.
const MXOAuthToken kAccessToken(QStringLiteral("12345-AccessTokenKey"), QStringLiteral("AccessTokenSecret+/="));

} // namespace

class TestTwitterSignature : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void independentVerifierAccepts_data();
    void independentVerifierAccepts();

private:
    // A new service is made for every test function and row in init and destroyed in cleanup, so
    // recorded requests never carry over.
    std::unique_ptr<FakeWebService> m_service;
};

void TestTwitterSignature::init()
{
    // Created first, because setAllHosts needs its base URL.
    m_service = std::make_unique<FakeWebService>();
    MXEndpoints::setAllHosts(m_service->baseUrl());
    MXEndpoints::setCredential(MXEndpoints::ConsumerKey, kConsumerKey);
    MXEndpoints::setCredential(MXEndpoints::ConsumerSecret, kConsumerSecret);
}

void TestTwitterSignature::cleanup()
{
    m_service.reset();
    MXEndpoints::reset();
}

void TestTwitterSignature::independentVerifierAccepts_data()
{
    QTest::addColumn<qint32>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("updateID");
    QTest::addColumn<bool>("tamper");
    QTest::addColumn<QString>("expected");
    // Blanks, &, +, =, ?, a dash, umlauts and an emoji are all characters whose percent-encoding
    // has to match exactly on both sides.
    const QString status = QStringLiteral("Grüße & Küsse + ça va? 1+1=2 — 🙂 done");
    QTest::newRow("GET with since_id") << qint32(1) << QString() << "1234567890123456789" << false << "verified";
    QTest::newRow("POST status with blanks, &, + and non-ASCII")
        << qint32(100) << status << QString() << false << "verified";
    QTest::newRow("POST without pairs of its own") << qint32(102) << QString() << QString() << false << "verified";
    QTest::newRow("query inside the path") << qint32(105) << QString() << QString() << false << "verified";
    QTest::newRow("search words") << qint32(50) << QStringLiteral("a b&c+d") << "77" << false << "verified";
    // The check itself can fail: one changed body byte breaks the signature.
    QTest::newRow("body changed after signing") << qint32(100) << status << QString() << true << "rejected";
}

void TestTwitterSignature::independentVerifierAccepts()
{
    QFETCH(qint32, type);
    QFETCH(QString, text);
    QFETCH(QString, updateID);
    QFETCH(bool, tamper);
    QFETCH(QString, expected);

    // Each row sets the same target and tweet IDs, so rows differ only in type, text and updateID.
    TwitterEngineRecorder delegate;
    MXTwitterEngine engine(nullptr);
    engine.setAccessToken(kAccessToken);
    auto request = twitterRequest(type, &delegate);
    request->setQuery(text);
    request->setUpdateID(updateID);
    request->setTargetID(QStringLiteral("bob"));
    request->setTweetID(QStringLiteral("555"));
    engine.sendRequest(request);
    // sendRequest returns before the request goes out, so the test polls until exactly one request
    // has reached the service.
    QVERIFY(TestWait::waitFor([&] { return m_service->requestCount() == 1; }));

    const RecordedRequest sent = m_service->lastRequest();
    // The token set on the engine must be the one named in the header, or the verifier would check
    // against the wrong secret.
    QVERIFY(sent.header("Authorization").contains("oauth_token=\"12345-AccessTokenKey\""));
    QByteArray body = sent.body;
    // Only the verifier's copy of the body changes; the recorded signature still belongs to the
    // original bytes, so verification must fail.
    if (tamper)
        body.replace("ss", "sz");
    // rawTarget is the path and query exactly as sent, so the verifier hashes the bytes the engine
    // signed rather than a re-encoded URL.
    const QString uri = m_service->baseUrl() + QString::fromLatin1(sent.rawTarget);
    QCOMPARE(OAuthVerifier::verify(uri, sent, body, kConsumerSecret, kAccessToken.secret()), expected);
}

QTEST_GUILESS_MAIN(TestTwitterSignature)
#include "tst_twittersignature.moc"
