// What counts as a web address, in the one place every part of the program
// asks: a web scheme alone is not enough, the address must name a site.
#include "platform/MXWebAddress.h"

#include <QtTest>

class TestWebAddress : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void webAddresses_data();
    void webAddresses();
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

QTEST_GUILESS_MAIN(TestWebAddress)
#include "tst_webaddress.moc"
