/*
 * Starts the sandbox server inside the test process and checks, over raw HTTP, the sites around
 * the two services: image hosts, uploads signed with OAuth Echo, URL shorteners, short-link
 * domains and the site icon. initTestCase must run first: starting the sandbox points MXEndpoints
 * at it, and the _data functions, which QTest calls after initTestCase, build their addresses from
 * those endpoints. Every request goes through fetch(), which leaves redirects unfollowed so their
 * status and Location can be checked. The tests take ownership of the replies in unique_ptrs.
 * cleanupTestCase puts the endpoints back.
 */
#include "LocalSandbox.h"
#include "net/MXEndpoints.h"
#include "net/MXURLConnection.h"
#include "net/MXURLConnectionDelegate.h"
#include "platform/MXOAuthRequest.h"
#include "platform/MXOAuthToken.h"
#include "support/TestDownload.h"
#include "support/TestWait.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTest>
#include <QUrlQuery>

namespace {

// The viewer's access token and secret as the sandbox holds them. Upload Echo signatures made with
// them are accepted, and a changed secret gets 401.
const QString kToken = QStringLiteral("ada-access-7f3c9e2a1b");
const QString kTokenSecret = QStringLiteral("ada-secret-4d8e0f6b2c9a");
// The same boundary must appear in the Content-Type header of the upload and between the parts of
// multipart().
const QByteArray kBoundary = "----Boundary+AaB03x";

// Encodes a solid-colour image of the given size as PNG bytes in memory. An upload of these bytes
// is a real picture, and the preview fetched afterwards can be compared with it byte for byte.
QByteArray pngOf(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The body the composer builds, part by part.
QByteArray multipart(const QByteArray &key, const QByteArray &message, const QByteArray &media)
{
    // The body opens with a delimiter. Each part then ends with CRLF and the next delimiter, and
    // the last part ends with the closing "--".
    QByteArray body = "--" + kBoundary + "\r\n";
    // The test passes a null key for host 3 and a null message for host 2, which leaves those
    // parts out. isNull is tested, so an empty but non-null array would still add an empty part.
    if (!key.isNull())
        body += "Content-Disposition: form-data; name=\"key\"\r\n\r\n" + key + "\r\n--" + kBoundary + "\r\n";
    if (!message.isNull())
        body += "Content-Disposition: form-data; name=\"message\"\r\n\r\n" + message + "\r\n--" + kBoundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"media\"; filename=\"beach.png\"\r\nContent-Type: NULL\r\n\r\n";
    body += media + "\r\n--" + kBoundary + "--\r\n";
    return body;
}

} // namespace

// The sites around the two services: the image hosts with their picture
// pages and uploads under OAuth Echo, the URL shorteners with the first one's
// expansion, the short-link domains and the drawn pictures.
class TestSandboxMedia : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void previewsGetFullSizePictures_data();
    void previewsGetFullSizePictures();
    void aPictureInARedirectLoopIsTold_data();
    void aPictureInARedirectLoopIsTold();
    void uploadsNeedEchoAndKey_data();
    void uploadsNeedEchoAndKey();
    void shortenersShortenAndExpand();
    void shortLinksLeadOn_data();
    void shortLinksLeadOn();
    void pagesHaveASiteIcon();

private:
    QNetworkReply *fetch(QNetworkRequest request, const QByteArray &body = QByteArray());

    std::unique_ptr<LocalSandbox> m_sandbox;
    QNetworkAccessManager m_network;
};

void TestSandboxMedia::initTestCase()
{
    // Starts the server on a free port with the sample data. On failure, the sandbox's error text
    // becomes the failure message.
    m_sandbox = std::make_unique<LocalSandbox>();
    QVERIFY2(m_sandbox->start(), qPrintable(m_sandbox->error));
    // With no proxy, requests to the local origin cannot be sent through a system proxy.
    m_network.setProxy(QNetworkProxy::NoProxy);
}

void TestSandboxMedia::cleanupTestCase()
{
    MXEndpoints::reset();
}

// Sends the request and waits up to 10 seconds. A reply that has not finished by then is still
// returned, and the caller owns it either way.
QNetworkReply *TestSandboxMedia::fetch(QNetworkRequest request, const QByteArray &body)
{
    // With manual redirects, a 301 or 302 answer comes back as it is, Location header included.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // A null body means GET. Any non-null body, even an empty one, is posted.
    QNetworkReply *reply = body.isNull() ? m_network.get(request) : m_network.post(request, body);
    TestWait::waitFor([reply] { return reply->isFinished(); }, 10000);
    return reply;
}

void TestSandboxMedia::previewsGetFullSizePictures_data()
{
    QTest::addColumn<QString>("full");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QSize>("size");
    // The addresses the picture preview makes of each host's links.
    QTest::newRow("first host") << MXEndpoints::url(MXEndpoints::Image1) + "/show/full/tram28"
                                << MXEndpoints::url(MXEndpoints::Image1) + "/tram28" << QSize(1200, 800);
    QTest::newRow("second host") << MXEndpoints::url(MXEndpoints::Image2) + "/b7f3q:iphone"
                                 << MXEndpoints::url(MXEndpoints::Image2) + "/b7f3q" << QSize(640, 640);
    QTest::newRow("third host") << MXEndpoints::url(MXEndpoints::Image3) + "/show/large/k9dd"
                                << MXEndpoints::url(MXEndpoints::Image3) + "/k9dd" << QSize(800, 1100);
}

void TestSandboxMedia::previewsGetFullSizePictures()
{
    QFETCH(QString, full);
    QFETCH(QString, page);
    QFETCH(QSize, size);
    std::unique_ptr<QNetworkReply> picture(fetch(QNetworkRequest(QUrl(full))));
    // The decoded picture must have the row's size, which also shows the bytes are a readable
    // image.
    QCOMPARE(QImage::fromData(picture->readAll()).size(), size);
    std::unique_ptr<QNetworkReply> html(fetch(QNetworkRequest(QUrl(page))));
    QCOMPARE(html->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QVERIFY(html->readAll().contains("<img"));
}

void TestSandboxMedia::aPictureInARedirectLoopIsTold_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("full size") << MXEndpoints::url(MXEndpoints::Image1) + "/show/full/l00p";
    QTest::newRow("thumbnail") << MXEndpoints::url(MXEndpoints::Image1) + "/show/thumb/l00p";
}

// A post links a picture whose host sends it round in circles: its page
// shows, the picture never comes, and the program says why.
void TestSandboxMedia::aPictureInARedirectLoopIsTold()
{
    QFETCH(QString, address);
    // The picture's page answers normally; only the picture itself loops.
    std::unique_ptr<QNetworkReply> page(fetch(QNetworkRequest(QUrl(MXEndpoints::url(MXEndpoints::Image1) + "/l00p"))));
    QCOMPARE(page->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    std::unique_ptr<QNetworkReply> picture(fetch(QNetworkRequest(QUrl(address))));
    // The picture redirects to its own address, so following it never ends.
    QCOMPARE(picture->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 302);
    QCOMPARE(QString::fromUtf8(picture->rawHeader("Location")), address);

    TestDownload download;
    // The program's own connection follows redirects and has to give up with this exact message.
    MXURLConnection::start(MXURLRequest::get(QUrl(address), 15000), &download, address);
    QVERIFY(TestWait::waitFor([&] { return download.done; }, 10000));
    QCOMPARE(download.failure,
             QStringLiteral("Too many redirects: the answer redirects more than 10 times, or in a loop; it is not followed."));
}

void TestSandboxMedia::uploadsNeedEchoAndKey_data()
{
    QTest::addColumn<int>("host");
    // An empty tamper changes nothing. Each other kind breaks one part of the upload: the
    // signature, the host key, the provider address or the picture.
    QTest::addColumn<QString>("tamper");   // "", "signature", "key", "provider", "picture"
    QTest::addColumn<int>("status");
    // Every host gets the untouched case plus three broken ones. Wrong key is tested only for
    // hosts 1 and 2, because host 3 takes no key part.
    for (int host = 1; host <= 3; ++host) {
        QTest::addRow("host %d", host) << host << "" << 200;
        QTest::addRow("host %d, bad signature", host) << host << "signature" << 401;
        QTest::addRow("host %d, other provider", host) << host << "provider" << 401;
        QTest::addRow("host %d, not a picture", host) << host << "picture" << 400;
    }
    QTest::newRow("host 1, wrong key") << 1 << "key" << 403;
    QTest::newRow("host 2, wrong key") << 2 << "key" << 403;
}

void TestSandboxMedia::uploadsNeedEchoAndKey()
{
    QFETCH(int, host);
    QFETCH(QString, tamper);
    QFETCH(int, status);
    const SandboxWorld::App &app = m_sandbox->server.world().app();
    // As the composer does it: an Echo signature for the service's own
    // address, sent along to the image host.
    const QString provider = MXEndpoints::url(MXEndpoints::Api) + QStringLiteral("/account/verify_credentials.")
        + (host == 2 ? QStringLiteral("xml") : QStringLiteral("json"));
    // The provider tamper signs an address other than the one the header names, and the signature
    // tamper signs with a wrong token secret. Either way, the image host's check with the service
    // fails with 401.
    MXOAuthRequest echo(QUrl(tamper == QLatin1String("provider") ? provider + QStringLiteral("x") : provider),
                        MXOAuthConsumer{app.consumerKey, app.consumerSecret},
                        MXOAuthToken(kToken, tamper == QLatin1String("signature") ? QStringLiteral("wrong") : kTokenSecret));
    // Signed as a GET, since the image host passes the signature on to verify_credentials.
    // prepare() builds the Authorization header read below.
    echo.setMethod("GET");
    echo.prepare();

    // The upload address for each host, picked by host - 1.
    const QString addresses[] = {MXEndpoints::url(MXEndpoints::Image1Upload) + QStringLiteral("/2/upload.json"),
                                 MXEndpoints::url(MXEndpoints::Image2) + QStringLiteral("/api/xauth_upload"),
                                 MXEndpoints::url(MXEndpoints::Image3) + QStringLiteral("/api/2/upload.json")};
    QNetworkRequest request{QUrl(addresses[host - 1])};
    request.setRawHeader("X-Auth-Service-Provider", provider.toUtf8());
    // The Echo header carries the Authorization header that the prepared request would have sent
    // to the provider.
    request.setRawHeader("X-Verify-Credentials-Authorization", echo.urlRequest().request.rawHeader("Authorization"));
    request.setRawHeader("Content-Type", "multipart/form-data; boundary=" + kBoundary);
    QByteArray key;
    if (host != 3)
        key = (host == 1 ? app.image1ApiKey : app.image2ApiKey).toUtf8() + (tamper == QLatin1String("key") ? "x" : "");
    const QByteArray media = tamper == QLatin1String("picture") ? QByteArray("not a picture") : pngOf(QSize(40, 30));
    // Host 2 gets no message part; the others get "beach".
    std::unique_ptr<QNetworkReply> reply(fetch(request, multipart(key, host == 2 ? QByteArray() : QByteArray("beach"), media)));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
    const QString answer = QString::fromUtf8(reply->readAll());
    if (status != 200) {
        // The composer shows "Error" for an answer that names one.
        QVERIFY(answer.contains(QLatin1String("error"), Qt::CaseSensitive));
        return;
    }
    QString link;
    // Host 2 answers XML with the link inside <mediaurl>. The others answer JSON with the link
    // under "url".
    if (host == 2) {
        QVERIFY(answer.contains(QLatin1String("?xml")));
        link = answer.section(QLatin1String("<mediaurl>"), 1).section(QLatin1String("</mediaurl>"), 0, 0);
    } else {
        link = QJsonDocument::fromJson(answer.toUtf8()).object().value(QLatin1String("url")).toString();
    }
    QVERIFY(link.startsWith(MXEndpoints::url(host == 1 ? MXEndpoints::Image1 : host == 2 ? MXEndpoints::Image2 : MXEndpoints::Image3)));
    // The uploaded picture is what its preview shows.
    const QString id = link.section(QLatin1Char('/'), -1);
    const QString full = host == 1 ? MXEndpoints::url(MXEndpoints::Image1) + QStringLiteral("/show/full/") + id
        : host == 2                ? link + QStringLiteral(":iphone")
                                   : MXEndpoints::url(MXEndpoints::Image3) + QStringLiteral("/show/large/") + id;
    std::unique_ptr<QNetworkReply> picture(fetch(QNetworkRequest(QUrl(full))));
    // The host stores the upload unchanged: the preview returns exactly the bytes sent.
    QCOMPARE(picture->readAll(), media);
}

void TestSandboxMedia::shortenersShortenAndExpand()
{
    const SandboxWorld::App &app = m_sandbox->server.world().app();
    // Asks the first shortener's API to shorten a fixed address, as the given login, with the
    // app's key. The long address is percent-encoded except ':' and '/', so its '?', '&' and '#'
    // do not break up the shortener's own query.
    const auto shorten = [&](const QString &login) {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("version"), QStringLiteral("2.0.1"));
        query.addQueryItem(QStringLiteral("longUrl"), QString::fromUtf8(QUrl::toPercentEncoding(QStringLiteral("http://example.org/a?x=1&y=2#top"), ":/")));
        query.addQueryItem(QStringLiteral("login"), login);
        query.addQueryItem(QStringLiteral("apiKey"), app.shortenerApiKey);
        query.addQueryItem(QStringLiteral("format"), QStringLiteral("text"));
        return fetch(QNetworkRequest(QUrl(MXEndpoints::url(MXEndpoints::Shortener1Api) + QStringLiteral("/shorten?")
                                          + query.toString(QUrl::FullyEncoded))));
    };
    // An unknown login is refused with 403, even with the right key.
    std::unique_ptr<QNetworkReply> refused(shorten(QStringLiteral("someone")));
    QCOMPARE(refused->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 403);
    std::unique_ptr<QNetworkReply> shortened(shorten(app.shortenerLogin));
    const QString made = QString::fromUtf8(shortened->readAll());
    // With format=text, the answer is just the short link, on the first shortener's domain.
    QVERIFY2(made.startsWith(MXEndpoints::url(MXEndpoints::Shortener1) + QLatin1Char('/')), qPrintable(made));

    // The second shortener needs no account: the address goes in as url, and the short link comes
    // back as text.
    std::unique_ptr<QNetworkReply> second(fetch(QNetworkRequest(QUrl(MXEndpoints::url(MXEndpoints::Shortener2)
                                                                     + QStringLiteral("/api-create.php?url=http%3A%2F%2Fexample.org%2Fb")))));
    QVERIFY(second->readAll().startsWith(MXEndpoints::url(MXEndpoints::Shortener2).toUtf8()));

    // The miner's batch: known links expand, unknown ones say so.
    const QString known = MXEndpoints::url(MXEndpoints::Shortener1) + QStringLiteral("/m4ps");
    const QString news = MXEndpoints::url(MXEndpoints::NewsShort) + QStringLiteral("/nt24");
    const QString unknown = MXEndpoints::url(MXEndpoints::Shortener1) + QStringLiteral("/nothing");
    QString address = MXEndpoints::url(MXEndpoints::Shortener1Api) + QStringLiteral("/v3/expand?format=json");
    // Four shortUrl parameters, in order. The expand array answers them in the same order, which
    // is how the indexes 0 to 3 are checked below.
    for (const QString &link : {known, news, unknown, made})
        address += QStringLiteral("&shortUrl=") + QString::fromUtf8(QUrl::toPercentEncoding(link, ":/"));
    address += QStringLiteral("&login=%1&apiKey=%2").arg(app.shortenerLogin, app.shortenerApiKey);
    std::unique_ptr<QNetworkReply> expanded(fetch(QNetworkRequest(QUrl(address))));
    const QJsonObject answer = QJsonDocument::fromJson(expanded->readAll()).object();
    QCOMPARE(answer.value(QLatin1String("status_code")).toInt(), 200);
    const QJsonArray expand = answer.value(QLatin1String("data")).toObject().value(QLatin1String("expand")).toArray();
    QCOMPARE(expand.size(), 4);
    QCOMPARE(expand.at(0).toObject().value(QLatin1String("long_url")).toString(),
             MXEndpoints::url(MXEndpoints::HomePage) + QStringLiteral("/maps/old-city"));
    QVERIFY(expand.at(1).toObject().value(QLatin1String("long_url")).toString().endsWith(QLatin1String("/news/night-trains")));
    // A link the shortener does not know gets an entry without long_url.
    QVERIFY(!expand.at(2).toObject().contains(QLatin1String("long_url")));
    // The link made above expands back to the original, query and fragment included.
    QCOMPARE(expand.at(3).toObject().value(QLatin1String("long_url")).toString(), QStringLiteral("http://example.org/a?x=1&y=2#top"));

    // Without the shortener's login nothing expands.
    address.replace(app.shortenerLogin, QStringLiteral("someone"));
    std::unique_ptr<QNetworkReply> denied(fetch(QNetworkRequest(QUrl(address))));
    QCOMPARE(QJsonDocument::fromJson(denied->readAll()).object().value(QLatin1String("status_code")).toInt(), 500);
}

void TestSandboxMedia::shortLinksLeadOn_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("target");
    // Each target is a path on the sandbox origin, and the test expects a 301 to origin + target.
    QTest::newRow("first shortener") << MXEndpoints::url(MXEndpoints::Shortener1) + "/tr4m" << "/home/maps/tram-numbers";
    QTest::newRow("second shortener") << MXEndpoints::url(MXEndpoints::Shortener2) + "/seeds" << "/home/allotments/seed-swap";
    QTest::newRow("news") << MXEndpoints::url(MXEndpoints::NewsShort) + "/nt24" << "/home/news/night-trains";
}

void TestSandboxMedia::shortLinksLeadOn()
{
    QFETCH(QString, link);
    QFETCH(QString, target);
    std::unique_ptr<QNetworkReply> reply(fetch(QNetworkRequest(QUrl(link))));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 301);
    QCOMPARE(QString::fromUtf8(reply->rawHeader("Location")), m_sandbox->server.origin() + target);
}

QTEST_MAIN(TestSandboxMedia)
void TestSandboxMedia::pagesHaveASiteIcon()
{
    // The sign-in sheet's web view asks for it with every page.
    std::unique_ptr<QNetworkReply> icon(fetch(QNetworkRequest(QUrl(m_sandbox->url(QStringLiteral("/favicon.ico"))))));
    QCOMPARE(icon->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QCOMPARE(QImage::fromData(icon->readAll()).size(), QSize(16, 16));
    std::unique_ptr<QNetworkReply> other(fetch(QNetworkRequest(QUrl(m_sandbox->url(QStringLiteral("/favicon.png"))))));
    QCOMPARE(other->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
}

#include "tst_sandboxmedia.moc"
