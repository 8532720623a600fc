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
    QTest::addColumn<QString>("scheme");
    const QStringList origins{QStringLiteral("http://127.0.0.1:8080/start"), QStringLiteral("https://a.example/start")};
    for (const QString &from : origins) {
        const QString origin = QUrl(from).scheme();
        QTest::addRow("%s to https://", qPrintable(origin)) << from << QByteArray("https://") << "https";
        QTest::addRow("%s to https:///path", qPrintable(origin)) << from << QByteArray("https:///path") << "https";
        QTest::addRow("%s to http:", qPrintable(origin)) << from << QByteArray("http:") << "http";
        QTest::addRow("%s to //", qPrintable(origin)) << from << QByteArray("//") << origin;
    }
}

void TestRedirectRule::aLocationThatNamesNoSiteIsRefused()
{
    QFETCH(QString, from);
    QFETCH(QByteArray, location);
    QFETCH(QString, scheme);
    const MXRedirectRule::Step step = redirect(from, location);
    QVERIFY2(!step.isFollowed(), qPrintable(step.next.request.url().toString()));
    QCOMPARE(step.refusal,
             QStringLiteral("The answer redirects to a %1: address, which names no site; it is not followed.").arg(scheme));
    QCOMPARE(step.error, QNetworkReply::ProtocolUnknownError);
}

QTEST_GUILESS_MAIN(TestRedirectRule)
#include "tst_redirectrule.moc"
