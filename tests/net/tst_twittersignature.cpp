#include "TwitterEngineRecorder.h"

#include "net/MXEndpoints.h"
#include "net/MXTwitterEngine.h"
#include "support/FakeWebService.h"
#include "support/TestWait.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

namespace {

const QString kConsumerKey = QStringLiteral("cnsmrKey0123456789abc");
const QString kConsumerSecret = QStringLiteral("cnsmrSecret0123456789abcdefghijklmnopqrst");
const MXOAuthToken kAccessToken(QStringLiteral("12345-AccessTokenKey"), QStringLiteral("AccessTokenSecret+/="));

// Debian's python3 with python3-oauthlib, not whatever python3 comes first on
// the path. The script checks the signature the way a service would: it
// collects the address's query, the form body and the header's oauth_*
// fields itself and recomputes the HMAC-SHA1 signature.
const QString kPython = QStringLiteral("/usr/bin/python3");
const char kVerifier[] = R"PY(
import json, sys
from urllib.parse import urlparse
from oauthlib.common import Request
from oauthlib.oauth1.rfc5849 import signature, utils
d = json.load(sys.stdin)
headers = {"Authorization": d["authorization"]}
body = d["body"] or None
if body:
    headers["Content-Type"] = "application/x-www-form-urlencoded"
request = Request(d["uri"], http_method=d["method"], body=body, headers=headers)
request.params = signature.collect_parameters(uri_query=urlparse(d["uri"]).query, body=body,
                                              headers=headers, exclude_oauth_signature=True)
request.signature = utils.unescape(dict(utils.parse_authorization_header(d["authorization"]))["oauth_signature"])
ok = signature.verify_hmac_sha1(request, d["consumer_secret"], d["token_secret"])
print("verified" if ok else "rejected")
)PY";

QString verify(const QString &uri, const RecordedRequest &sent, const QByteArray &body, const QString &tokenSecret)
{
    QJsonObject input{
        {"uri", uri},
        {"method", QString::fromLatin1(sent.method)},
        {"body", QString::fromLatin1(body)},
        {"authorization", QString::fromLatin1(sent.header("Authorization"))},
        {"consumer_secret", kConsumerSecret},
        {"token_secret", tokenSecret},
    };
    QProcess python;
    python.start(kPython, {QStringLiteral("-c"), QString::fromLatin1(kVerifier)});
    if (!python.waitForStarted())
        return QStringLiteral("python did not start");
    python.write(QJsonDocument(input).toJson());
    python.closeWriteChannel();
    python.waitForFinished();
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed()
           + QString::fromUtf8(python.readAllStandardError()).trimmed();
}

} // namespace

class TestTwitterSignature : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void independentVerifierAccepts_data();
    void independentVerifierAccepts();
    void signInCallsPassTheIndependentVerifier_data();
    void signInCallsPassTheIndependentVerifier();

private:
    std::unique_ptr<FakeWebService> m_service;
};

void TestTwitterSignature::init()
{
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

    TwitterEngineRecorder delegate;
    MXTwitterEngine engine(nullptr);
    engine.setAccessToken(kAccessToken);
    auto request = twitterRequest(type, &delegate);
    request->setQuery(text);
    request->setUpdateID(updateID);
    request->setTargetID(QStringLiteral("bob"));
    request->setTweetID(QStringLiteral("555"));
    engine.sendRequest(request);
    QVERIFY(TestWait::waitFor([&] { return m_service->requestCount() == 1; }));

    const RecordedRequest sent = m_service->lastRequest();
    QVERIFY(sent.header("Authorization").contains("oauth_token=\"12345-AccessTokenKey\""));
    QByteArray body = sent.body;
    if (tamper)
        body.replace("ss", "sz");
    const QString uri = m_service->baseUrl() + QString::fromLatin1(sent.rawTarget);
    QCOMPARE(verify(uri, sent, body, kAccessToken.secret()), expected);
}

void TestTwitterSignature::signInCallsPassTheIndependentVerifier_data()
{
    QTest::addColumn<bool>("accessToken");
    QTest::addColumn<QString>("checkedWithSecret");
    QTest::addColumn<QString>("expected");
    // The request token call carries no token: only the consumer signs it.
    QTest::newRow("request token") << false << QString() << "verified";
    // The access token call is signed with the request token and its secret.
    QTest::newRow("access token") << true << "RequestTokenSecret+/=" << "verified";
    QTest::newRow("access token, checked with another secret") << true << "other" << "rejected";
}

void TestTwitterSignature::signInCallsPassTheIndependentVerifier()
{
    QFETCH(bool, accessToken);
    QFETCH(QString, checkedWithSecret);
    QFETCH(QString, expected);

    const QString path = accessToken ? QStringLiteral("/oauth/access_token") : QStringLiteral("/oauth/request_token");
    m_service->setResponse("POST", path, FakeResponse::text("oauth_token=t&oauth_token_secret=s"));
    MXTwitterEngine engine(nullptr);
    if (accessToken) {
        engine.setRequestToken(MXOAuthToken(QStringLiteral("rt-1"), QStringLiteral("RequestTokenSecret+/=")));
        engine.requestAccessToken();
    } else {
        engine.clearAccessToken();
        engine.requestRequestToken();
    }
    QVERIFY(TestWait::waitFor([&] { return m_service->requestCount() == 1; }));

    const RecordedRequest sent = m_service->lastRequest();
    QCOMPARE(sent.method, QByteArray("POST"));
    QCOMPARE(sent.path, path);
    QCOMPARE(sent.header("Authorization").contains("oauth_token=\"rt-1\""), accessToken);
    const QString uri = m_service->baseUrl() + QString::fromLatin1(sent.rawTarget);
    QCOMPARE(verify(uri, sent, sent.body, checkedWithSecret), expected);
}

QTEST_GUILESS_MAIN(TestTwitterSignature)
#include "tst_twittersignature.moc"
