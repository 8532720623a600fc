#include "ConsoleCapture.h"
#include "ProgramSession.h"
#include "SecretCheck.h"
#include "core/MXCollectionController.h"
#include "core/MXLogController.h"
#include "core/MXNetworkController.h"
#include "core/MXPreferencesController.h"
#include "net/MXTwitterEngine.h"
#include "platform/MXSignInProcess.h"
#include "preferences/MXPreferencesWindow.h"
#include "preferences/MXPreferencesWindowController.h"
#include "preferences/MXWebSheet.h"
#include "support/DesktopInput.h"
#include "support/TestShots.h"
#include "window/MXWindowToolbar.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

// The two sign-in sheets of the whole program against the sandbox: a user
// adds an account of each service through the sandbox's sign-in pages. They
// run the web engine, whose library keeps memory of its own to the end of
// the process, so they have a suite of their own (the leak checks of a
// sanitizer build leave this suite out, and only this one). An account
// added here is then switched to from the account menu after the signed-in
// one is removed, and the last case checks that none of the secrets the
// sheets brought in was written out.
class TestEndToEndSignIn : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void signInSheetAddsAMicrobloggingAccount();
    void signInDialogAddsASocialAccount();
    void removingTheSignedInAccountAndChoosingAnotherSignsItIn();
    void noSecretInLogConsoleOrSettings();

private:
    bool waitForSheetPage(const QString &path);
    bool acceptSheetPage(const std::function<bool()> &accepted);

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

bool TestEndToEndSignIn::waitForSheetPage(const QString &path)
{
    MXPreferencesWindowController *preferences = m_session.hub()->preferencesWindowController();
    return TestWait::waitFor(
        [&] {
            MXWebSheet *sheet = preferences->webSheet();
            return sheet && sheet->isVisible() && sheet->lastAddress().path().endsWith(path) && !sheet->title().isEmpty()
                && !DesktopInput::window(sheet->process()->processId(), QStringLiteral("Sign In")).isEmpty();
        },
        ProgramSession::kAnswerTimeoutMs);
}

bool TestEndToEndSignIn::acceptSheetPage(const std::function<bool()> &accepted)
{
    MXPreferencesWindowController *preferences = m_session.hub()->preferencesWindowController();
    return TestWait::waitFor(
        [&] {
            if (accepted())
                return true;
            if (MXWebSheet *sheet = preferences->webSheet())
                DesktopInput::key(DesktopInput::window(sheet->process()->processId(), QStringLiteral("Sign In")),
                                  QStringLiteral("Return"));
            return TestWait::waitFor(accepted, 500);
        },
        ProgramSession::kAnswerTimeoutMs);
}

void TestEndToEndSignIn::signInSheetAddsAMicrobloggingAccount()
{
    QVERIFY(m_session.chooseMenuItem(QStringLiteral("Murmex"), QStringLiteral("Preferences…")));
    MXPreferencesWindow *preferences = m_session.hub()->preferencesWindowController()->preferencesWindow();
    QVERIFY(TestWait::waitFor([preferences] { return preferences && preferences->isVisible(); }));
    QAction *accounts = preferences->toolbarItem(QStringLiteral("Accounts"));
    QTest::mouseClick(preferences->toolbar()->widgetForAction(accounts), Qt::LeftButton);
    QVERIFY(TestWait::waitFor([preferences] { return preferences->addTwitterButton()->isVisible(); }));
    QTest::mouseClick(preferences->addTwitterButton(), Qt::LeftButton);

    QVERIFY(waitForSheetPage(QStringLiteral("/signin/oauth/authorize")));
    TestShots::keep(QStringLiteral("sign-in-sheet"));
    QVERIFY(acceptSheetPage([] { return ProgramSession::storedAccounts().contains(QStringLiteral("tw-noor")); }));

    // The sheet has gone, the account is in the keyring as "token,secret",
    // and it is a working account of the sandbox.
    QVERIFY(TestWait::waitFor([this] { return !m_session.hub()->preferencesWindowController()->webSheet(); }));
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
    MXPreferencesWindow *preferences = m_session.hub()->preferencesWindowController()->preferencesWindow();
    QVERIFY(preferences && preferences->isVisible());
    QTest::mouseClick(preferences->addFacebookButton(), Qt::LeftButton);
    QVERIFY(TestWait::waitFor([preferences] { return preferences->nameSheet() && preferences->nameSheet()->isVisible(); }));
    QTest::keyClicks(preferences->nameField(), QStringLiteral("Noor"));
    QTest::mouseClick(preferences->nameSignInButton(), Qt::LeftButton);

    QVERIFY(waitForSheetPage(QStringLiteral("/graph/oauth/authorize")));
    QVERIFY(acceptSheetPage([] { return ProgramSession::storedAccounts().contains(QStringLiteral("fa-Noor")); }));
    QVERIFY(TestWait::waitFor([this] { return !m_session.hub()->preferencesWindowController()->webSheet(); }));
    // The token as the landing address carried it, the new user's id inside.
    const QByteArray token = ProgramSession::storedAccounts().value(QStringLiteral("fa-Noor"));
    QVERIFY2(token.startsWith("sbx-100006%7C") && token.endsWith("&expires_in=0"), token.constData());
    QVERIFY(TestWait::waitFor([this] { return m_session.hub()->preferencesController()->facebookUsers().size() == 2; }));
    preferences->close();
}

void TestEndToEndSignIn::removingTheSignedInAccountAndChoosingAnotherSignsItIn()
{
    MXNetworkController *network = m_session.hub()->networkController();
    QCOMPARE(network->twitterEngine()->username(), QStringLiteral("ada"));
    // The sign-in program had the keyboard last. The X server turns down a
    // request for it from this process, whose last event is older; the
    // keyboard goes back to the main window from outside, as a user's click
    // on it would give it back.
    QVERIFY(DesktopInput::key(QString::number(m_session.mainWindow()->winId()), QStringLiteral("shift")));
    QToolButton *accountsButton = m_session.window()->toolbar()->usersMenu();
    auto menuItem = [accountsButton](const QString &name) -> QAction * {
        QMenu *menu = accountsButton->menu();
        for (QAction *item : menu ? menu->actions() : QList<QAction *>()) {
            if (item->text() == name)
                return item;
        }
        return nullptr;
    };
    QVERIFY(TestWait::waitFor([&] { return menuItem(QStringLiteral("ada")) && menuItem(QStringLiteral("noor")); }));

    // The signed-in account is removed in the preferences...
    QVERIFY(m_session.chooseMenuItem(QStringLiteral("Murmex"), QStringLiteral("Preferences…")));
    MXPreferencesWindow *preferences = m_session.hub()->preferencesWindowController()->preferencesWindow();
    QVERIFY(TestWait::waitFor([preferences] { return preferences && preferences->isVisible(); }));
    QTreeView *outline = preferences->accountsTable();
    QModelIndex ada;
    QVERIFY(TestWait::waitFor([&] {
        for (QModelIndex row = outline->model()->index(0, 1); row.isValid(); row = outline->indexBelow(row)) {
            if (row.data().toString() == QLatin1String("ada"))
                ada = row;
        }
        return ada.isValid();
    }));
    QTest::mouseClick(outline->viewport(), Qt::LeftButton, Qt::NoModifier, outline->visualRect(ada).center());
    QVERIFY(preferences->removeButton()->isEnabled());
    QTest::mouseClick(preferences->removeButton(), Qt::LeftButton);
    // The keyring deletes it without stopping the window.
    QVERIFY(TestWait::waitFor([] { return !ProgramSession::storedAccounts().contains(QStringLiteral("tw-ada")); }));

    // ...and another chosen at once from the account menu, still the one
    // built before the removal.
    QAction *noor = menuItem(QStringLiteral("noor"));
    QVERIFY(noor);
    QVERIFY(m_session.activateMainWindow());
    // The menu runs a loop of its own: the click on its item comes from a
    // timer once it shows.
    bool chosen = false;
    QTimer chooser;
    connect(&chooser, &QTimer::timeout, this, [&] {
        QMenu *menu = accountsButton->menu();
        if (chosen || !menu || !menu->isVisible())
            return;
        chosen = true;
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(noor).center());
    });
    chooser.start(50);
    QTest::mouseClick(accountsButton, Qt::LeftButton);
    QVERIFY(TestWait::waitFor([&] { return chosen; }));
    QVERIFY(TestWait::waitFor([network] { return network->twitterEngine()->username() == QLatin1String("noor"); }));
    QCOMPARE(m_session.hub()->collectionController()->TWSN(), QStringLiteral("noor"));
    QVERIFY(!m_session.hub()->logController()->text().contains(QLatin1String("no account at position")));

    // The sandbox's account goes back into the keyring for what follows.
    QString error;
    QVERIFY2(SandboxClient::storeAccounts(m_session.config(), &error), qPrintable(error));
    m_session.hub()->preferencesController()->reload();
    QVERIFY(TestWait::waitFor([this] { return m_session.hub()->preferencesController()->twitterUsers().size() == 2; }));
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
