// What counts as a web address, in the one place every part of the program
// asks: a web scheme alone is not enough, the address must name a site.
#include "platform/MXWebAddress.h"
#include "support/MessageCapture.h"

#include <QtTest>

class TestWebAddress : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void webAddresses_data();
    void webAddresses();
    void aLineNamesTheKindOfAddress_data();
    void aLineNamesTheKindOfAddress();
};

void TestWebAddress::webAddresses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("webScheme");
    QTest::addColumn<bool>("webAddress");
    QTest::newRow("https page") << "https://a.example/x" << true << true;
    QTest::newRow("http with a port") << "http://127.0.0.1:8080/" << true << true;
    QTest::newRow("in capitals") << "HTTPS://A.EXAMPLE/X" << true << true;
    QTest::newRow("IPv6 host") << "http://[::1]/x" << true << true;
    QTest::newRow("scheme alone") << "https://" << true << false;
    QTest::newRow("no slashes") << "http:" << true << false;
    QTest::newRow("a host in the path") << "http:a.example" << true << false;
    QTest::newRow("empty host") << "https:///x" << true << false;
    QTest::newRow("ftp") << "ftp://a.example/x" << false << false;
    QTest::newRow("local file") << "file:///etc/passwd" << false << false;
    QTest::newRow("script") << "javascript:alert(1)" << false << false;
    QTest::newRow("a longer scheme") << "httpx://a.example/" << false << false;
    QTest::newRow("no scheme") << "a.example/x" << false << false;
    QTest::newRow("nothing") << "" << false << false;
}

void TestWebAddress::webAddresses()
{
    QFETCH(QString, text);
    QFETCH(bool, webScheme);
    QFETCH(bool, webAddress);
    const QUrl url(text);
    QCOMPARE(MXWebAddress::hasWebScheme(url), webScheme);
    QCOMPARE(MXWebAddress::isWebAddress(url), webAddress);
    QCOMPARE(MXWebAddress::fetchable(url), webAddress ? url : QUrl());
}

// Lines name an address that is not followed by its scheme, with the article
// the scheme takes as it is said; a scheme of unknown reading is named so
// that no article depends on it.
void TestWebAddress::aLineNamesTheKindOfAddress_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kind");
    QTest::newRow("ftp") << "ftp://a.example/x" << "an ftp: address";
    QTest::newRow("sftp") << "sftp://a.example/x" << "an sftp: address";
    QTest::newRow("http without a host") << "http:" << "an http: address";
    QTest::newRow("https without a host") << "https://" << "an https: address";
    QTest::newRow("irc") << "irc://irc.example/room" << "an irc: address";
    QTest::newRow("smb") << "smb://server/share" << "an smb: address";
    QTest::newRow("ssh") << "ssh://a.example" << "an ssh: address";
    QTest::newRow("about") << "about:blank" << "an about: address";
    QTest::newRow("mailto") << "mailto:anna@a.example" << "a mailto: address";
    QTest::newRow("file") << "file:///etc/passwd" << "a file: address";
    QTest::newRow("data") << "data:text/html,<b>x</b>" << "a data: address";
    QTest::newRow("script in capitals") << "JavaScript:alert(1)" << "a javascript: address";
    QTest::newRow("tel") << "tel:+123" << "a tel: address";
    QTest::newRow("a scheme of unknown reading") << "ymsgr:sendIM?x" << "an address of the ymsgr: kind";
    QTest::newRow("a long scheme, cut")
        << QStringLiteral("x%1:y").arg(QString(40, QLatin1Char('a')))
        << QStringLiteral("an address of the x%1…: kind").arg(QString(15, QLatin1Char('a')));
    QTest::newRow("no scheme") << "anna" << "a schemeless address";
}

void TestWebAddress::aLineNamesTheKindOfAddress()
{
    QFETCH(QString, text);
    QFETCH(QString, kind);
    const QUrl url(text);
    QCOMPARE(MXWebAddress::kindOf(url), kind);

    // The browser is never asked; the line says what was not opened.
    MessageCapture capture;
    QVERIFY(!MXWebAddress::openInBrowser(url));
    QCOMPARE(capture.texts(QStringLiteral("murmex.address")),
             QStringList{QStringLiteral("Not opened: %1 is not a web page.").arg(kind)});
}

QTEST_GUILESS_MAIN(TestWebAddress)
#include "tst_webaddress.moc"
