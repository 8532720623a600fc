// Where a redirect may lead, decided from the Location alone: the lines a
// user reads when the program does not follow it.
#include "platform/MXRedirectRule.h"

#include <QtTest>

class TestRedirectRule : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aLocationThatNamesNoSiteIsRefused_data();
    void aLocationThatNamesNoSiteIsRefused();
    void aRedirectOffTheWebNamesItsKind_data();
    void aRedirectOffTheWebNamesItsKind();
};

namespace {

MXRedirectRule::Step redirect(const QString &from, const QByteArray &location)
{
    return MXRedirectRule::follow(MXURLRequest::get(QUrl(from), 1000), 302, location);
}

} // namespace

// A web scheme with no host would be asked for and end in "Host not found";
// there is no site to go to, and the line says so.
void TestRedirectRule::aLocationThatNamesNoSiteIsRefused_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QByteArray>("location");
    const QStringList origins{QStringLiteral("http://127.0.0.1:8080/start"), QStringLiteral("https://a.example/start")};
    for (const QString &from : origins) {
        const QString origin = QUrl(from).scheme();
        QTest::addRow("%s to https://", qPrintable(origin)) << from << QByteArray("https://");
        QTest::addRow("%s to https:///path", qPrintable(origin)) << from << QByteArray("https:///path");
        QTest::addRow("%s to http:", qPrintable(origin)) << from << QByteArray("http:");
        QTest::addRow("%s to //", qPrintable(origin)) << from << QByteArray("//");
    }
}

void TestRedirectRule::aLocationThatNamesNoSiteIsRefused()
{
    QFETCH(QString, from);
    QFETCH(QByteArray, location);
    const MXRedirectRule::Step step = redirect(from, location);
    QVERIFY2(!step.isFollowed(), qPrintable(step.next.request.url().toString()));
    QCOMPARE(step.refusal, MXRedirectRule::noHost(302));
    QCOMPARE(step.error, QNetworkReply::ProtocolFailure);
}

// The line names where the redirect leads by its scheme, with the article
// the scheme takes as it is said.
void TestRedirectRule::aRedirectOffTheWebNamesItsKind_data()
{
    QTest::addColumn<QByteArray>("location");
    QTest::addColumn<QString>("kind");
    QTest::newRow("ftp") << QByteArray("ftp://a.example/x") << "an ftp: address";
    QTest::newRow("irc") << QByteArray("irc://irc.example/room") << "an irc: address";
    QTest::newRow("smb") << QByteArray("smb://server/share") << "an smb: address";
    QTest::newRow("mailto") << QByteArray("mailto:anna@a.example") << "a mailto: address";
    QTest::newRow("file") << QByteArray("file:///etc/passwd") << "a file: address";
    QTest::newRow("unknown") << QByteArray("ymsgr:x") << "an address of the ymsgr: kind";
}

void TestRedirectRule::aRedirectOffTheWebNamesItsKind()
{
    QFETCH(QByteArray, location);
    QFETCH(QString, kind);
    const MXRedirectRule::Step step = redirect(QStringLiteral("https://a.example/start"), location);
    QCOMPARE(step.refusal,
             QStringLiteral("The answer redirects to %1, which is not a web address; it is not followed.").arg(kind));
}

QTEST_GUILESS_MAIN(TestRedirectRule)
#include "tst_redirectrule.moc"
