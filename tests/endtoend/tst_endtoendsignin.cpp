#include "ConsoleCapture.h"
#include "ProgramSession.h"
#include "SecretCheck.h"
#include "core/MXLogController.h"
#include "core/MXNetworkController.h"
#include "core/MXPreferencesWindow.h"
#include "core/MXWebSheet.h"
#include "net/MXTwitterEngine.h"
#include "platform/MXWebView.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolBar>

// The two sign-in sheets of the whole program against the sandbox: a user
// adds an account of each service through the sandbox's sign-in pages. They
// run the web engine, whose library keeps memory of its own to the end of
// the process, so they have a suite of their own (the leak checks of a
// sanitizer build leave this suite out, and only this one). The last case
// checks that none of the secrets the sheets brought in was written out.
class TestEndToEndSignIn : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void signInSheetAddsAMicrobloggingAccount();
    void signInDialogAddsASocialAccount();
    void noSecretInLogConsoleOrSettings();

private:
    bool waitForSheetPage(const QString &path);
    bool acceptSheetPage(const std::function<bool()> &accepted);
    void saveScreenshot(QWidget *window, const QString &name);

    ProgramSession m_session;
    ConsoleCapture m_console;
};

void TestEndToEndSignIn::initTestCase()
{
    QVERIFY(m_console.start());
    QString error;
    QVERIFY2(m_session.prepare(&error), qPrintable(error));
    m_session.start();
    QVERIFY(m_session.mainWindow());
    QVERIFY(QTest::qWaitForWindowExposed(m_session.mainWindow()));
}

void TestEndToEndSignIn::cleanupTestCase()
{
    m_session.quit();
    m_console.stop();
}

void TestEndToEndSignIn::saveScreenshot(QWidget *window, const QString &name)
{
    // For a person to look at; the checks never read it.
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/endtoend-screenshots");
    QDir().mkpath(folder);
    // From the screen, which also holds what the web engine draws itself.
    QTest::qWait(300);
    const QRect frame = window->frameGeometry();
    window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
        .save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

bool TestEndToEndSignIn::waitForSheetPage(const QString &path)
{
    MXPreferencesController *preferences = m_session.hub()->preferencesController();
    return TestWait::waitFor(
        [&] {
            MXWebSheet *sheet = preferences->webSheet();
            return sheet && sheet->isVisible() && sheet->webView()->url().path().endsWith(path)
                && !sheet->webView()->title().isEmpty();
        },
        ProgramSession::kAnswerTimeoutMs);
}

// Presses Return in the sheet's page, whose Allow button has the focus,
// until the sign-in has gone through.
bool TestEndToEndSignIn::acceptSheetPage(const std::function<bool()> &accepted)
{
    MXPreferencesController *preferences = m_session.hub()->preferencesController();
    return TestWait::waitFor(
        [&] {
            if (accepted())
                return true;
            if (MXWebSheet *sheet = preferences->webSheet()) {
                QWidget *view = sheet->webView()->widget();
                QWidget *target = view->focusProxy() ? view->focusProxy() : view;
                target->setFocus();
                QTest::keyClick(target, Qt::Key_Return);
            }
            return TestWait::waitFor(accepted, 500);
        },
        ProgramSession::kAnswerTimeoutMs);
}

void TestEndToEndSignIn::signInSheetAddsAMicrobloggingAccount()
{
    QVERIFY(m_session.chooseMenuItem(QStringLiteral("Murmex"), QStringLiteral("Preferences…")));
    MXPreferencesWindow *preferences = m_session.hub()->preferencesController()->preferencesWindow();
    QVERIFY(TestWait::waitFor([preferences] { return preferences && preferences->isVisible(); }));
    QAction *accounts = preferences->toolbarItem(QStringLiteral("Accounts"));
    QTest::mouseClick(preferences->toolbar()->widgetForAction(accounts), Qt::LeftButton);
    QVERIFY(TestWait::waitFor([preferences] { return preferences->addTwitterButton()->isVisible(); }));
    QTest::mouseClick(preferences->addTwitterButton(), Qt::LeftButton);

    QVERIFY(waitForSheetPage(QStringLiteral("/signin/oauth/authorize")));
    saveScreenshot(m_session.hub()->preferencesController()->webSheet(), QStringLiteral("sign-in-sheet"));
    QVERIFY(acceptSheetPage([] { return ProgramSession::storedAccounts().contains(QStringLiteral("tw-noor")); }));

    // The sheet has gone, the account is in the keyring as "token,secret",
    // and it is a working account of the sandbox.
    QVERIFY(TestWait::waitFor([this] { return !m_session.hub()->preferencesController()->webSheet(); }));
    const QList<QByteArray> credentials = ProgramSession::storedAccounts().value(QStringLiteral("tw-noor")).split(',');
    QCOMPARE(credentials.size(), 2);
    bool signedIn = false;
    for (const QJsonValue &change : m_session.changes()) {
        signedIn = signedIn || (change.toObject().value(QLatin1String("change")).toString() == QLatin1String("sign_in")
                                && change.toObject().value(QLatin1String("user")).toString() == QLatin1String("noor"));
    }
    QVERIFY(signedIn);
    QVERIFY(TestWait::waitFor([this] { return m_session.hub()->preferencesController()->twitterUsers().size() == 2; }));
    // A second account does not take the place of the signed-in one.
    QCOMPARE(m_session.hub()->networkController()->twitterEngine()->username(), QStringLiteral("ada"));
}

void TestEndToEndSignIn::signInDialogAddsASocialAccount()
{
    MXPreferencesWindow *preferences = m_session.hub()->preferencesController()->preferencesWindow();
    QVERIFY(preferences && preferences->isVisible());
    QTest::mouseClick(preferences->addFacebookButton(), Qt::LeftButton);
    QVERIFY(TestWait::waitFor([preferences] { return preferences->nameSheet() && preferences->nameSheet()->isVisible(); }));
    QTest::keyClicks(preferences->nameField(), QStringLiteral("Noor"));
    QTest::mouseClick(preferences->nameSignInButton(), Qt::LeftButton);

    QVERIFY(waitForSheetPage(QStringLiteral("/graph/oauth/authorize")));
    QVERIFY(acceptSheetPage([] { return ProgramSession::storedAccounts().contains(QStringLiteral("fa-Noor")); }));
    QVERIFY(TestWait::waitFor([this] { return !m_session.hub()->preferencesController()->webSheet(); }));
    // The token as the landing address carried it, the new user's id inside.
    const QByteArray token = ProgramSession::storedAccounts().value(QStringLiteral("fa-Noor"));
    QVERIFY2(token.startsWith("sbx-100006%7C") && token.endsWith("&expires_in=0"), token.constData());
    QVERIFY(TestWait::waitFor([this] { return m_session.hub()->preferencesController()->facebookUsers().size() == 2; }));
    preferences->close();
}

void TestEndToEndSignIn::noSecretInLogConsoleOrSettings()
{
    // The sandbox's two accounts and the two the sheets added.
    QVERIFY(ProgramSession::storedAccounts().size() >= 4);
    const QString found =
        SecretCheck::findSecret(m_session, m_session.hub()->logController()->text(), m_console.text());
    QVERIFY2(found.isEmpty(), qPrintable(found));
}

QTEST_MAIN(TestEndToEndSignIn)

#include "tst_endtoendsignin.moc"
