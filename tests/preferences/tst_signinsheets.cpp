// Adding accounts through the sign-in sheets, for real: a whole hub, the
// sign-in program's window on the virtual display, sign-in pages served by
// the fake service on 127.0.0.1 and clicked like a user would (through the X
// server), and the accounts kept in the session keyring under a keychain
// service of the test's own.
#include "core/MXMurmex.h"
#include "core/MXNetworkController.h"
#include "core/MXPreferencesController.h"
#include "net/MXEndpoints.h"
#include "net/MXFacebookEngine.h"
#include "net/MXTwitterEngine.h"
#include "platform/MXSecretKeychainStore.h"
#include "platform/MXSignInProcess.h"
#include "platform/MXUserDefaults.h"
#include "preferences/MXPreferencesWindow.h"
#include "preferences/MXPreferencesWindowController.h"
#include "preferences/MXWebSheet.h"
#include "preferences/MXWebSheetPage.h"
#include "support/DesktopInput.h"
#include "support/FakeWebService.h"
#include "support/OAuthVerifier.h"
#include "support/TempHome.h"
#include "support/TestWait.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QFile>
#include <QTest>
#include <QUuid>

namespace {

// The consumer key and secret and the app id are given to MXEndpoints in init. The consumer secret
// is used again when OAuthVerifier checks the signatures of both token calls.
const QString kConsumerKey = QStringLiteral("cnsmrKey0123456789abc");
const QString kConsumerSecret = QStringLiteral("cnsmrSecret0123456789abcdefghijklmnopqrst");
const QString kAppId = QStringLiteral("123456789012345");
// It holds '+', '/' and '=', which serveSignInPages percent-encodes in the request_token reply.
// The access_token call only verifies against this raw value, so the program must decode the
// secret before signing with it.
const QByteArray kRequestToken = "reqTok-1";
const QByteArray kRequestSecret = "reqSecret+/=";
// Returned by the access_token reply. The stored keychain secret is expected to be the token and
// secret joined by a comma.
const QByteArray kAccessToken = "42-accTok";
const QByteArray kAccessSecret = "accSecret9";
// Sent in the fragment of the landing address. The stored secret is expected to be this token
// followed by "&expires_in=0".
const QByteArray kSocialToken = "AAAsocialToken123";
// Upper bound for each wait on the sign-in program, the sheet or the service. The retry loops
// inside these waits use shorter 300 and 500 ms rounds.
constexpr int kPageTimeoutMs = 30000;
// Where the sign-in window's Cancel button is, in the window.
constexpr int kCancelX = 590;
// Clicked over and over inside a wait until the sheet has gone, rather than once.
constexpr int kCancelY = 458;

// A page whose upper half allows and whose lower half denies, so that a
// click anywhere in either half decides.
QByteArray consentPage(const QByteArray &allow, const QByteArray &deny)
{
    // Both links are fixed blocks that together cover the whole viewport, with no margin. The
    // title "Sign in" is what clickUntil and sheetClosedHalfWayStoresNothing wait for before
    // acting on the page.
    return "<!DOCTYPE html><html><head><title>Sign in</title></head><body style='margin:0'>"
           "<a href='" + allow + "' style='position:fixed;left:0;top:0;width:100%;height:50%;"
           "background:#9c9;display:block'>Allow</a>"
           "<a href='" + deny + "' style='position:fixed;left:0;top:50%;width:100%;height:50%;"
           "background:#c99;display:block'>Deny</a></body></html>";
}

FakeResponse page(const QByteArray &html)
{
    return FakeResponse::withBody("text/html; charset=utf-8", html);
}

// A bare 302 with only a Location header. Relative targets resolve against the fake service, so
// the sheet's next request comes back to it and is recorded.
FakeResponse redirect(const QString &to)
{
    FakeResponse answer;
    answer.status = 302;
    answer.headers.append({"Location", to.toUtf8()});
    return answer;
}

// Whether this process has the web engine's library loaded.
bool webEngineLoadedHere()
{
    // Reads Linux's per-process mapping list. If the file cannot be opened, the library counts as
    // not loaded.
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}

bool processGone(qint64 pid)
{
    // A pid of zero or below never counts as gone, so a wait on a program that never started times
    // out instead of passing.
    return pid > 0 && !QFile::exists(QStringLiteral("/proc/%1").arg(pid));
}

} // namespace

// Each slot runs between init and cleanup with a fresh home, fake service, keychain service name
// and hub. No account, default or endpoint carries over from one test to the next.
class TestSignInSheets : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void microbloggingAccountIsStoredAndSignedIn();
    void socialAccountIsStoredFromTheLandingAddress();
    void deniedSocialSignInShowsDenied();
    void tokenOnAnotherAddressIsIgnored();
    void sheetClosedHalfWayStoresNothing();

private:
    // Registers every response both sign-in flows need. A test may overwrite one afterwards, as
    // tokenOnAnotherAddressIsIgnored does for /graph/oauth/allow.
    void serveSignInPages();
    // Waits until the sheet shows a page from the fake service that has
    // been served, then clicks the upper (allow) or lower (deny) half until
    // the service sees the follow-up request.
    bool clickUntil(bool upperHalf, const QString &followUpPath);
    // Searches only under m_keychainService. Items of other services in the session keyring are
    // neither counted here nor removed in cleanup.
    QList<MXKeychainStore::Item> items() const;
    // Presses the keys in the sheet's window until the sheet has gone (the
    // window takes the keyboard a moment after it has been given it).
    bool pressUntilGone(const QString &keys);

    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<FakeWebService> m_service;
    // Shared with the preferences controller through setKeychainStore, so the test reads the same
    // store the hub writes to.
    std::shared_ptr<MXSecretKeychainStore> m_store;
    QString m_keychainService;
    // Owned by the test and deleted in cleanup. m_preferences and m_windowController are taken
    // from the hub and are only valid while it lives.
    MXMurmex *m_hub = nullptr;
    MXPreferencesController *m_preferences = nullptr;
    MXPreferencesWindowController *m_windowController = nullptr;
    // The authorize request must name this path as redirect_uri. A token fragment on any other
    // path, such as /social/elsewhere.html, is expected not to be stored.
    QString m_socialLanding = QStringLiteral("/social/connect/login_success.html");
};

void TestSignInSheets::init()
{
    m_home = std::make_unique<TempHome>();
    // If this fails, QtTest skips the test function and still runs cleanup.
    QVERIFY(m_home->isValid());
    MXUserDefaults::resetStandard();
    m_service = std::make_unique<FakeWebService>();
    MXEndpoints::reset();
    // setAllHosts points every endpoint at the service first. The three setUrl calls then give
    // sign-in, graph and social web the path prefixes that serveSignInPages answers under.
    MXEndpoints::setAllHosts(m_service->baseUrl());
    MXEndpoints::setUrl(MXEndpoints::SignIn, m_service->baseUrl() + QStringLiteral("/signin"));
    MXEndpoints::setUrl(MXEndpoints::Graph, m_service->baseUrl() + QStringLiteral("/graph"));
    MXEndpoints::setUrl(MXEndpoints::SocialWeb, m_service->baseUrl() + QStringLiteral("/social"));
    MXEndpoints::setCredential(MXEndpoints::ConsumerKey, kConsumerKey);
    MXEndpoints::setCredential(MXEndpoints::ConsumerSecret, kConsumerSecret);
    MXEndpoints::setCredential(MXEndpoints::SocialAppId, kAppId);
    serveSignInPages();

    MXUserDefaults *defaults = MXUserDefaults::standard();
    defaults->setObject(QStringLiteral("twitterTab"), false);
    defaults->setObject(QStringLiteral("facebookTab"), false);
    defaults->synchronize();
    // A name unique to this run keeps items left by other runs, or the user's own, out of items()
    // and cleanup.
    m_keychainService = QStringLiteral("MurmexTest-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_store = std::make_shared<MXSecretKeychainStore>();
    m_hub = new MXMurmex;
    m_preferences = m_hub->preferencesController();
    m_windowController = m_hub->preferencesWindowController();
    // Set before reload, so that reload looks in the test's own, still empty keychain service.
    m_preferences->setKeychainStore(m_store, m_keychainService);
    m_preferences->setDoneLoadingDelay(10);
    m_preferences->reload();
    // No account: the preferences open by themselves.
    QVERIFY(TestWait::waitFor(
        [this] { return m_windowController->window() && m_windowController->window()->isVisible(); }));
}

void TestSignInSheets::cleanup()
{
    // Removes the test's items while m_store and the hub still exist.
    for (const MXKeychainStore::Item &item : items())
        m_store->remove(item, nullptr);
    delete m_hub;
    m_hub = nullptr;
    // Destroys objects queued with deleteLater during teardown now, while the fake service and the
    // temporary home still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_service.reset();
    MXEndpoints::reset();
    MXUserDefaults::resetStandard();
    // The home goes last, after everything that could write into it.
    m_home.reset();
}

QList<MXKeychainStore::Item> TestSignInSheets::items() const
{
    QList<MXKeychainStore::Item> found;
    m_store->search(m_keychainService, QString(), &found, nullptr);
    return found;
}

void TestSignInSheets::serveSignInPages()
{
    FakeWebService *service = m_service.get();
    // The reply carries the request token and the percent-encoded request secret. The program's
    // later authorize and access_token calls must reproduce both.
    service->setResponse("POST", QStringLiteral("/signin/oauth/request_token"),
                         FakeResponse::text("oauth_token=" + kRequestToken + "&oauth_token_secret="
                                            + QUrl::toPercentEncoding(QString::fromLatin1(kRequestSecret))
                                            + "&oauth_callback_confirmed=true"));
    service->setResponse("GET", QStringLiteral("/signin/oauth/authorize"),
                         page(consentPage("/signin/oauth/allow?oauth_token=" + kRequestToken,
                                          "/signin/oauth/deny")));
    // Allow redirects to done with the request token and verifier v1 in the query. The program is
    // expected to follow this with exactly one access_token call.
    service->setResponse("GET", QStringLiteral("/signin/oauth/allow"),
                         redirect(QStringLiteral("/signin/oauth/done?oauth_token=%1&oauth_verifier=v1")
                                      .arg(QString::fromLatin1(kRequestToken))));
    service->setResponse("GET", QStringLiteral("/signin/oauth/done"), page("<title>Done</title>You may go back."));
    // user_id 42 and screen_name alice are expected back as the item account "tw-alice" and as the
    // engine's username.
    service->setResponse("POST", QStringLiteral("/signin/oauth/access_token"),
                         FakeResponse::text("oauth_token=" + kAccessToken + "&oauth_token_secret=" + kAccessSecret
                                            + "&user_id=42&screen_name=alice"));

    service->setResponse("GET", QStringLiteral("/graph/oauth/authorize"),
                         page(consentPage("/graph/oauth/allow", "/graph/oauth/deny")));
    // The token travels only in the fragment, which the browser does not send to the server. Only
    // the sheet itself can see it.
    service->setResponse("GET", QStringLiteral("/graph/oauth/allow"),
                         redirect(m_socialLanding + "#access_token=" + QString::fromLatin1(kSocialToken)
                                  + "&expires_in=0"));
    // Denial is reported by error parameters in the query of the same landing path, not by a
    // fragment.
    service->setResponse("GET", QStringLiteral("/graph/oauth/deny"),
                         redirect(m_socialLanding + QStringLiteral("?error_reason=user_denied&error=access_denied"
                                                                   "&error_description=The+user+denied")));
    service->setResponse("GET", m_socialLanding, page("<title>Success</title>Success"));
    service->setResponse("GET", QStringLiteral("/social/elsewhere.html"), page("<title>Elsewhere</title>Elsewhere"));
}

bool TestSignInSheets::clickUntil(bool upperHalf, const QString &followUpPath)
{
    // Returns false when no sheet was opened, or when the sheet never becomes visible within the
    // timeout.
    MXWebSheet *sheet = m_windowController->webSheet();
    if (!sheet || !TestWait::waitFor([sheet] { return sheet->isVisible(); }, kPageTimeoutMs))
        return false;
    // Used to find the sign-in program's own "Sign In" window among the display's windows.
    const qint64 pid = sheet->process()->processId();
    // Success is judged by the service having recorded the follow-up GET, not by anything the
    // sheet reports.
    const auto followedUp = [&] { return !m_service->requestsTo("GET", followUpPath).isEmpty(); };
    // The page has been served; it may take a moment more to be drawn.
    return TestWait::waitFor(
        [&] {
            if (followedUp())
                return true;
            // Clicks only while the consent page is showing. Once the sheet has navigated away,
            // further clicks would land on other pages.
            if (sheet->title() == QLatin1String("Sign in")) {
                const QString window = DesktopInput::window(pid, QStringLiteral("Sign In"));
                // (320,100) falls in the allow half and (320,350) in the deny half, in window
                // coordinates.
                DesktopInput::click(window, QPoint(320, upperHalf ? 100 : 350));
            }
            // Each click gets up to 300 ms to produce the request. A click that lands before the
            // page is drawn is therefore retried until kPageTimeoutMs.
            TestWait::waitFor(followedUp, 300);
            return followedUp();
        },
        kPageTimeoutMs);
}

bool TestSignInSheets::pressUntilGone(const QString &keys)
{
    return TestWait::waitFor(
        [&] {
            // Read again each round. A null sheet means it has gone, which counts as success even
            // before any key has been sent.
            MXWebSheet *sheet = m_windowController->webSheet();
            if (!sheet)
                return true;
            DesktopInput::key(DesktopInput::window(sheet->process()->processId(), QStringLiteral("Sign In")), keys);
            // Each key press gets 500 ms for the sheet to close before the keys are pressed again.
            return TestWait::waitFor([this] { return !m_windowController->webSheet(); }, 500);
        },
        kPageTimeoutMs);
}

void TestSignInSheets::microbloggingAccountIsStoredAndSignedIn()
{
    m_windowController->addAccount(MXPreferencesWindow::kAddTwitterTag);
    QVERIFY(TestWait::waitFor(
        [this] { return !m_service->requestsTo("GET", QStringLiteral("/signin/oauth/authorize")).isEmpty(); },
        kPageTimeoutMs));
    // The authorize query carries exactly the token from the request_token reply, which shows the
    // program parsed that reply.
    QCOMPARE(m_service->requestsTo("GET", QStringLiteral("/signin/oauth/authorize")).first().rawQuery,
             "oauth_token=" + kRequestToken);
    // Taken while the sheet still exists. After the account is stored the sheet is gone, and
    // processGone still needs this pid.
    const qint64 signInProgram = m_windowController->webSheet()->process()->processId();
    QVERIFY(signInProgram > 0);
    QVERIFY(clickUntil(true, QStringLiteral("/signin/oauth/allow")));
    // Waits for exactly one item. A second store of the same account would make the count two and
    // this wait would time out.
    QVERIFY(TestWait::waitFor([this] { return items().size() == 1; }, kPageTimeoutMs));
    QVERIFY(!m_windowController->webSheet());
    // The web engine ran in the sign-in program, which has gone with the
    // sheet; the program itself never loaded it.
    QVERIFY(TestWait::waitFor([signInProgram] { return processGone(signInProgram); }, kPageTimeoutMs));
    QVERIFY(!webEngineLoadedHere());

    // One item in the documented form.
    const MXKeychainStore::Item item = items().first();
    // The account is "tw-" followed by the screen name. Both service and label are the test's own
    // service name.
    QCOMPARE(item.account, QStringLiteral("tw-alice"));
    QCOMPARE(item.generic, QStringLiteral("Twitter"));
    QCOMPARE(item.service, m_keychainService);
    QCOMPARE(item.label, m_keychainService);
    QCOMPARE(item.secret, kAccessToken + "," + kAccessSecret);

    // Both token calls verify with an independent implementation.
    const RecordedRequest requestCall = m_service->requestsTo("POST", QStringLiteral("/signin/oauth/request_token")).first();
    // The request_token call carries no token yet, so it is verified with the consumer secret and
    // an empty token secret.
    QCOMPARE(OAuthVerifier::verify(m_service->baseUrl() + QString::fromLatin1(requestCall.rawTarget), requestCall,
                                   requestCall.body, kConsumerSecret, QString()),
             QStringLiteral("verified"));
    const QList<RecordedRequest> accessCalls = m_service->requestsTo("POST", QStringLiteral("/signin/oauth/access_token"));
    // A single access_token call shows the allow redirect was acted on once.
    QCOMPARE(accessCalls.size(), 1);
    const RecordedRequest accessCall = accessCalls.first();
    QVERIFY(accessCall.header("Authorization").contains("oauth_token=\"" + kRequestToken + "\""));
    QCOMPARE(OAuthVerifier::verify(m_service->baseUrl() + QString::fromLatin1(accessCall.rawTarget), accessCall,
                                   accessCall.body, kConsumerSecret, QString::fromLatin1(kRequestSecret)),
             QStringLiteral("verified"));

    // The only account of its service is signed in without a restart.
    MXTwitterEngine *engine = m_hub->networkController()->twitterEngine();
    // The engine picks up the new account while the hub keeps running.
    QVERIFY(TestWait::waitFor([engine] { return engine->username() == QLatin1String("alice"); }, kPageTimeoutMs));
    QCOMPARE(engine->accessToken().key(), QString::fromLatin1(kAccessToken));
    QCOMPARE(m_preferences->twitterUsers().size(), 1);
    QVERIFY(!m_windowController->signInEngine());
}

void TestSignInSheets::socialAccountIsStoredFromTheLandingAddress()
{
    // Starts the social sign-in from the name field and its button, not through addAccount.
    MXPreferencesWindow *window = m_windowController->preferencesWindow();
    window->nameField()->setText(QStringLiteral("Home"));
    window->nameSignInButton()->click();
    QVERIFY(TestWait::waitFor(
        [this] { return !m_service->requestsTo("GET", QStringLiteral("/graph/oauth/authorize")).isEmpty(); },
        kPageTimeoutMs));
    // The keys in order, the redirect address and the permissions unescaped.
    const QByteArray query = m_service->requestsTo("GET", QStringLiteral("/graph/oauth/authorize")).first().rawQuery;
    // Compared byte for byte. The keys must come in this order, and the redirect address and the
    // comma-joined permissions must appear unescaped.
    QCOMPARE(query, "client_id=" + kAppId.toLatin1() + "&redirect_uri=" + m_service->baseUrl().toLatin1()
                        + m_socialLanding.toLatin1() + "&type=user_agent&display=popup&scope="
                        + MXWebSheetPage::socialPermissions().join(QLatin1Char(',')).toLatin1());
    // Here the follow-up path is the landing page itself, reached through the allow redirect.
    QVERIFY(clickUntil(true, m_socialLanding));
    QVERIFY(TestWait::waitFor([this] { return items().size() == 1; }, kPageTimeoutMs));
    const MXKeychainStore::Item item = items().first();
    // The account is "fa-" followed by the typed name. The secret is everything after
    // "access_token=" in the fragment.
    QCOMPARE(item.account, QStringLiteral("fa-Home"));
    QCOMPARE(item.generic, QStringLiteral("Facebook"));
    QCOMPARE(item.secret, kSocialToken + "&expires_in=0");
    QVERIFY(!m_windowController->webSheet());
    MXFacebookEngine *engine = m_hub->networkController()->facebookEngine();
    QVERIFY(TestWait::waitFor([engine] { return engine->username() == QLatin1String("Home"); }, kPageTimeoutMs));
}

void TestSignInSheets::deniedSocialSignInShowsDenied()
{
    MXPreferencesWindow *window = m_windowController->preferencesWindow();
    window->nameField()->setText(QStringLiteral("Home"));
    // The same social flow, started through addAccount after typing the name.
    m_windowController->addAccount(MXPreferencesWindow::kAddFacebookTag);
    // The lower half denies, which redirects to the landing path with the error query.
    QVERIFY(clickUntil(false, m_socialLanding));
    MXWebSheet *sheet = m_windowController->webSheet();
    QVERIFY(sheet);
    // The landing page is served with the title "Success". An "Access denied" title therefore
    // comes from the sheet itself, reacting to the error query.
    QVERIFY(TestWait::waitFor([sheet] { return sheet->title() == QLatin1String("Access denied"); }, kPageTimeoutMs));
    // The sheet stays open until the user closes it; nothing was stored.
    QTest::qWait(300);
    // After 300 ms the sheet is still visible: a denial does not close it by itself.
    QVERIFY(sheet->isVisible());
    QVERIFY(items().isEmpty());
    // The window's Cancel button, at its lower right corner, ends the sheet
    // and its program.
    const qint64 pid = sheet->process()->processId();
    const QString signIn = DesktopInput::window(pid, QStringLiteral("Sign In"));
    // The window must be found before clicking, or the wait below would click nowhere.
    QVERIFY(!signIn.isEmpty());
    QVERIFY(TestWait::waitFor(
        [&] {
            DesktopInput::click(signIn, QPoint(kCancelX, kCancelY));
            return TestWait::waitFor([this] { return !m_windowController->webSheet(); }, 500);
        },
        kPageTimeoutMs));
    // Cancel also ends the sign-in program, not just the sheet.
    QVERIFY(TestWait::waitFor([pid] { return processGone(pid); }, kPageTimeoutMs));
    QVERIFY(items().isEmpty());
}

void TestSignInSheets::tokenOnAnotherAddressIsIgnored()
{
    // Sends the token to /social/elsewhere.html instead of the landing path. Only this test uses
    // this response, since init registers the responses afresh.
    m_service->setResponse("GET", QStringLiteral("/graph/oauth/allow"),
                           redirect(QStringLiteral("/social/elsewhere.html#access_token=EVIL&expires_in=0")));
    MXPreferencesWindow *window = m_windowController->preferencesWindow();
    window->nameField()->setText(QStringLiteral("Home"));
    m_windowController->addAccount(MXPreferencesWindow::kAddFacebookTag);
    QVERIFY(clickUntil(true, QStringLiteral("/social/elsewhere.html")));
    MXWebSheet *sheet = m_windowController->webSheet();
    QVERIFY(TestWait::waitFor([sheet] { return sheet->title() == QLatin1String("Elsewhere"); }, kPageTimeoutMs));
    QTest::qWait(300);
    // After 300 ms the sheet is still open and nothing is stored, even though the address it
    // reached carries a token.
    QVERIFY(m_windowController->webSheet());
    QVERIFY(items().isEmpty());
    // Confirms the sheet did receive the token, so the empty keychain is not because the redirect
    // failed.
    QVERIFY(sheet->lastAddress().fragment().contains(QLatin1String("EVIL")));
    // Escape in the window, as its close button, ends the sheet with
    // nothing stored.
    QVERIFY(pressUntilGone(QStringLiteral("Escape")));
    QVERIFY(items().isEmpty());
}

void TestSignInSheets::sheetClosedHalfWayStoresNothing()
{
    m_windowController->addAccount(MXPreferencesWindow::kAddTwitterTag);
    QVERIFY(TestWait::waitFor(
        [this] { return !m_service->requestsTo("GET", QStringLiteral("/signin/oauth/authorize")).isEmpty(); },
        kPageTimeoutMs));
    MXWebSheet *sheet = m_windowController->webSheet();
    QVERIFY(sheet);
    // Uses the default timeout of TestWait::waitFor, not kPageTimeoutMs.
    QVERIFY(TestWait::waitFor([sheet] { return sheet->isVisible(); }));
    // Escape in the window closes it, as its close button does.
    QVERIFY(TestWait::waitFor([sheet] { return sheet->title() == QLatin1String("Sign in"); }, kPageTimeoutMs));
    QVERIFY(pressUntilGone(QStringLiteral("Escape")));
    // Gives a late access_token call time to reach the service before the check that none was
    // made.
    QTest::qWait(500);
    QVERIFY(m_service->requestsTo("POST", QStringLiteral("/signin/oauth/access_token")).isEmpty());
    QVERIFY(items().isEmpty());
    // The microblogging engine has no user, so nothing was signed in.
    QVERIFY(m_hub->networkController()->twitterEngine()->username().isEmpty());
}

// With QtWidgets in use, QTEST_MAIN creates a QApplication, which the preferences widgets need.
QTEST_MAIN(TestSignInSheets)
#include "tst_signinsheets.moc"
