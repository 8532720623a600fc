// The default address of every service host, as cmake/BuildSettings.cmake
// gives it to a build that sets none: its scheme is the one the program's
// calls to that host use, and https wherever passwords, tokens, signed
// headers or API keys travel. A build may set other addresses; these tests
// read the defaults themselves, so they hold for any build.
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>

namespace {

QHash<QString, QString> defaultAddresses()
{
    QFile file(QStringLiteral(MURMEX_SOURCE_DIR "/cmake/BuildSettings.cmake"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    static const QRegularExpression setting(
        QStringLiteral("murmex_setting\\(\\s*(MURMEX_\\w+_URL)\\s+\"([^\"]*)\""));
    QHash<QString, QString> addresses;
    for (const QRegularExpressionMatch &match : setting.globalMatch(text))
        addresses.insert(match.captured(1), match.captured(2));
    return addresses;
}

struct Expected
{
    const char *tag;
    QString setting;
    QString scheme;
};

const QList<Expected> &expectedSchemes()
{
    static const QList<Expected> table = {
        // The calls of the microblogging engine: the API over https, search
        // and trends over http.
        {"API", QStringLiteral("MURMEX_API_URL"), QStringLiteral("https")},
        {"search", QStringLiteral("MURMEX_SEARCH_URL"), QStringLiteral("http")},
        // Consumer and token secrets cross the sign-in exchange.
        {"sign-in", QStringLiteral("MURMEX_SIGNIN_URL"), QStringLiteral("https")},
        // Pages opened in the browser, and the sign-in sheets' cookie sites.
        {"web site", QStringLiteral("MURMEX_WEB_URL"), QStringLiteral("http")},
        // The social sign-in lands on this site with the access token in
        // the address.
        {"social web site", QStringLiteral("MURMEX_SOCIAL_WEB_URL"), QStringLiteral("https")},
        // The social network's access token travels in every query.
        {"Graph", QStringLiteral("MURMEX_GRAPH_URL"), QStringLiteral("https")},
        {"REST", QStringLiteral("MURMEX_REST_URL"), QStringLiteral("https")},
        // Picture pages and uploads carry API keys and signed headers.
        {"image host 1", QStringLiteral("MURMEX_IMAGE1_URL"), QStringLiteral("https")},
        {"image host 1 upload", QStringLiteral("MURMEX_IMAGE1_UPLOAD_URL"), QStringLiteral("https")},
        {"image host 2", QStringLiteral("MURMEX_IMAGE2_URL"), QStringLiteral("https")},
        {"image host 3", QStringLiteral("MURMEX_IMAGE3_URL"), QStringLiteral("https")},
        // The first shortener's API takes a login and a key; the second
        // shortener and the short-link domains take only the link.
        {"shortener 1 API", QStringLiteral("MURMEX_SHORTENER1_API_URL"), QStringLiteral("https")},
        {"shortener 1 links", QStringLiteral("MURMEX_SHORTENER1_URL"), QStringLiteral("http")},
        {"shortener 1 second links", QStringLiteral("MURMEX_SHORTENER1_SECOND_URL"), QStringLiteral("http")},
        {"shortener 2", QStringLiteral("MURMEX_SHORTENER2_URL"), QStringLiteral("http")},
        {"video site", QStringLiteral("MURMEX_VIDEO_URL"), QStringLiteral("http")},
        {"news short links", QStringLiteral("MURMEX_NEWS_SHORT_URL"), QStringLiteral("http")},
        {"home page", QStringLiteral("MURMEX_HOME_PAGE_URL"), QStringLiteral("https")},
        // The preferences' sample row shows it; no secret travels with it.
        {"default avatar", QStringLiteral("MURMEX_DEFAULT_AVATAR_URL"), QStringLiteral("https")},
    };
    return table;
}

} // namespace

class TestEndpoints : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void defaultScheme_data();
    void defaultScheme();
    void everyHostHasItsSchemeHere();
    void apiDefaultCarriesTheVersionPath();
};

void TestEndpoints::defaultScheme_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("scheme");
    for (const Expected &row : expectedSchemes())
        QTest::newRow(row.tag) << row.setting << row.scheme;
}

void TestEndpoints::defaultScheme()
{
    QFETCH(QString, setting);
    QFETCH(QString, scheme);
    const QString address = defaultAddresses().value(setting);
    QVERIFY2(!address.isEmpty(), qPrintable(setting));
    const QUrl url(address, QUrl::StrictMode);
    QVERIFY2(url.isValid() && !url.host().isEmpty(), qPrintable(address));
    QCOMPARE(url.scheme(), scheme);
    QVERIFY2(!address.endsWith(u'/'), qPrintable(address));
}

void TestEndpoints::everyHostHasItsSchemeHere()
{
    // A host added to the build settings needs its row in the table.
    QStringList defined = defaultAddresses().keys();
    QStringList checked;
    for (const Expected &row : expectedSchemes())
        checked.append(row.setting);
    defined.sort();
    checked.sort();
    QVERIFY(!defined.isEmpty());
    QCOMPARE(defined, checked);
}

void TestEndpoints::apiDefaultCarriesTheVersionPath()
{
    const QUrl api(defaultAddresses().value(QStringLiteral("MURMEX_API_URL")));
    QCOMPARE(api.path(), QStringLiteral("/1"));
}

QTEST_GUILESS_MAIN(TestEndpoints)
#include "tst_endpoints.moc"
