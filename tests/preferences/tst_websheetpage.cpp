// What the sign-in sheet does with each address it shows, and the social
// network's authorisation address.
#include "net/MXEndpoints.h"
#include "preferences/MXWebSheetPage.h"

#include <QTest>

// Each row of classify_data is one address the sheet may show. classify() passes the row's address
// and callback flag to MXWebSheetPage::classify, together with the social redirect address, and
// compares each of the five action fields with the row.
class TestWebSheetPage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs after every test function and resets the endpoints. Without it, the SocialWeb address
    // set in one function would still be in place for the next.
    void cleanup() { MXEndpoints::reset(); }
    void classify_data();
    void classify();
    void authorizeAddressKeepsItsOrderUnescaped();
};

void TestWebSheetPage::classify_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("callback");
    // A null token means endWithToken must be false. Any non-null string is the exact token
    // classify must return.
    QTest::addColumn<QString>("token");   // null: not stored
    QTest::addColumn<bool>("authorised");
    QTest::addColumn<bool>("setCallback");
    QTest::addColumn<bool>("denied");
    const QString landing = QStringLiteral("http://social.test/connect/login_success.html");
    // The expected token is everything after "access_token=" in the fragment, "&expires_in=0"
    // included. So classify must not cut the fragment at '&'.
    QTest::newRow("token with its expiry") << landing + "#access_token=AAA123&expires_in=0" << false
                                           << "AAA123&expires_in=0" << false << false << false;
    // This row and the next three change one part each of the landing address: path, host, scheme,
    // user info. A token is taken only when every part matches the redirect address.
    QTest::newRow("token on another page") << "http://social.test/elsewhere.html#access_token=EVIL" << false
                                           << QString() << false << false << false;
    QTest::newRow("token on another host") << "http://evil.test/connect/login_success.html#access_token=EVIL"
                                           << false << QString() << false << false << false;
    QTest::newRow("token on another scheme") << "https://social.test/connect/login_success.html#access_token=X"
                                             << false << QString() << false << false << false;
    QTest::newRow("token with a user name") << "http://x@social.test/connect/login_success.html#access_token=X"
                                            << false << QString() << false << false << false;
    // The token sits in the query rather than the fragment, so it is not taken.
    QTest::newRow("token in the query only") << landing + "?access_token=X" << false << QString() << false << false
                                             << false;
    // The first authorisation page carries only oauth_token, and it asks for the callback to be
    // set, not for the sheet to end.
    QTest::newRow("first authorisation page") << "http://signin.test/oauth/authorize?oauth_token=R" << false
                                              << QString() << false << true << false;
    // With oauth_verifier present and the callback already set, the sheet ends as authorised.
    QTest::newRow("back from the authorisation") << "http://signin.test/done?oauth_token=R&oauth_verifier=V"
                                                 << true << QString() << true << false << false;
    // Only error=access_denied turns on showDenied. The next row shows that another error reason
    // on the same page does nothing.
    QTest::newRow("denied") << landing + "?error_reason=user_denied&error=access_denied" << false << QString()
                            << false << false << true;
    QTest::newRow("other error") << landing + "?error_reason=server_error" << false << QString() << false << false
                                 << false;
    QTest::newRow("blank page") << "about:blank" << true << QString() << false << false << false;
}

void TestWebSheetPage::classify()
{
    QFETCH(QString, address);
    QFETCH(bool, callback);
    QFETCH(QString, token);
    QFETCH(bool, authorised);
    QFETCH(bool, setCallback);
    QFETCH(bool, denied);
    MXEndpoints::setUrl(MXEndpoints::SocialWeb, QStringLiteral("http://social.test"));
    const auto actions = MXWebSheetPage::classify(QUrl(address), callback, MXWebSheetPage::socialRedirectAddress());
    QCOMPARE(actions.endWithToken, !token.isNull());
    QCOMPARE(actions.token, token.isNull() ? QString() : token);
    QCOMPARE(actions.endAuthorised, authorised);
    QCOMPARE(actions.setCallback, setCallback);
    QCOMPARE(actions.showDenied, denied);
}

void TestWebSheetPage::authorizeAddressKeepsItsOrderUnescaped()
{
    MXEndpoints::setUrl(MXEndpoints::Graph, QStringLiteral("https://graph.test"));
    MXEndpoints::setUrl(MXEndpoints::SocialWeb, QStringLiteral("http://social.test"));
    // Even FullyEncoded, the redirect_uri keeps its ':' and '/' as they are. The parameters come
    // in a fixed order: client_id, redirect_uri, type, display, scope.
    const QString address = MXWebSheetPage::socialAuthorizeAddress(QStringLiteral("123456789012345"))
                                .toString(QUrl::FullyEncoded);
    QCOMPARE(address, QStringLiteral("https://graph.test/oauth/authorize?client_id=123456789012345"
                                     "&redirect_uri=http://social.test/connect/login_success.html"
                                     "&type=user_agent&display=popup&scope=")
                          + MXWebSheetPage::socialPermissions().join(QLatin1Char(',')));
    // Besides the joined scope, the list is pinned by its count and by its first and last entries,
    // so a reorder or a removal shows.
    QCOMPARE(MXWebSheetPage::socialPermissions().size(), 26);
    QCOMPARE(MXWebSheetPage::socialPermissions().first(), QStringLiteral("user_photos"));
    QCOMPARE(MXWebSheetPage::socialPermissions().last(), QStringLiteral("read_mailbox"));
}

QTEST_GUILESS_MAIN(TestWebSheetPage)
#include "tst_websheetpage.moc"
