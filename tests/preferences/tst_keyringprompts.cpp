// The keyring's own prompts, with a stand-in Secret Service on a bus of the
// test's own: a locked keyring whose unlock prompt is dismissed, a keyring
// that refuses to store a new account, a window that keeps working while
// the keyring asks the user something, and a user who quits meanwhile.
#include "core/MXLogController.h"
#include "core/MXMurmex.h"
#include "core/MXPreferencesController.h"
#include "net/MXEndpoints.h"
#include "platform/MXSecretKeychainStore.h"
#include "platform/MXUserDefaults.h"
#include "preferences/MXPreferencesWindow.h"
#include "preferences/MXPreferencesWindowController.h"
#include "support/FakeSecretService.h"
#include "support/MessageCapture.h"
#include "support/PrivateSessionBus.h"
#include "support/QuestionAnswerer.h"
#include "support/SettingsHub.h"
#include "support/TempHome.h"
#include "support/TestShots.h"
#include "support/TestWait.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <chrono>
#include <memory>
#include <thread>

namespace {

PrivateSessionBus *bus = nullptr;

const QString kService = MXPreferencesController::kKeychainService;

// The program's delays run at a tenth: at quit it waits half a second for
// the keyring instead of five.
constexpr double kDelayScale = 0.1;
// Well inside that half second.
constexpr int kUserAnswersAfterMs = 100;

FakeSecretService::Item storedAccount(const QString &account, const QString &generic, const QByteArray &secret)
{
    FakeSecretService::Item item;
    item.attributes = {{QStringLiteral("service"), kService},
                       {QStringLiteral("account"), account},
                       {QStringLiteral("generic"), generic}};
    item.label = kService;
    item.secret = secret;
    item.created = 1000;
    return item;
}

} // namespace

class TestKeyringPrompts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void lockedKeyringWhosePromptIsDismissedIsToldAndKept();
    void refusedStoreIsToldInTheAccountsPane_data();
    void refusedStoreIsToldInTheAccountsPane();
    void windowKeepsWorkingWhileThePromptIsOpen_data();
    void windowKeepsWorkingWhileThePromptIsOpen();
    void quitWhileTheKeyringStoresAnAccount_data();
    void quitWhileTheKeyringStoresAnAccount();

private:
    QLabel *problemLabel() const { return m_windowController->preferencesWindow()->keyringProblem(); }
    bool problemShown() const { return problemLabel()->isVisible() && !problemLabel()->text().isEmpty(); }
    QStringList errorLines() const;

    std::unique_ptr<FakeSecretService> m_keyring;
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<MessageCapture> m_messages;
    std::unique_ptr<MXLogController> m_log;
    std::unique_ptr<MXPreferencesController> m_preferences;
    std::unique_ptr<MXPreferencesWindowController> m_windowController;
};

void TestKeyringPrompts::initTestCase()
{
    QVERIFY2(!bus->address().isEmpty(), "no private session bus");
    m_keyring = std::make_unique<FakeSecretService>(bus->address());
    QVERIFY(m_keyring->isRunning());
}

void TestKeyringPrompts::cleanupTestCase()
{
    m_keyring.reset();
}

void TestKeyringPrompts::init()
{
    m_keyring->clear();
    m_home = std::make_unique<TempHome>();
    QVERIFY(m_home->isValid());
    MXUserDefaults::resetStandard();
    m_messages = std::make_unique<MessageCapture>();
    m_log = std::make_unique<MXLogController>();
    m_preferences = std::make_unique<MXPreferencesController>();
    m_preferences->setKeychainStore(std::make_shared<MXSecretKeychainStore>());
    m_preferences->setLogController(m_log.get());
    m_preferences->setDoneLoadingDelay(10);
    m_windowController = std::make_unique<MXPreferencesWindowController>(m_preferences.get());
    m_windowController->showPreferences();
}

void TestKeyringPrompts::cleanup()
{
    // Answers still on their way land before the controller goes.
    TestWait::settle(100);
    m_windowController.reset();
    m_preferences.reset();
    m_log.reset();
    m_messages.reset();
    MXUserDefaults::resetStandard();
    m_home.reset();
}

QStringList TestKeyringPrompts::errorLines() const
{
    QStringList errors;
    for (const QString &line : m_log->lines()) {
        if (line.contains(QLatin1String("**Error")))
            errors.append(line);
    }
    return errors;
}

void TestKeyringPrompts::lockedKeyringWhosePromptIsDismissedIsToldAndKept()
{
    m_keyring->addItem(storedAccount(QStringLiteral("tw-alice"), QStringLiteral("Twitter"), "alice-key,alice-secret"));
    m_keyring->addItem(storedAccount(QStringLiteral("fa-Home"), QStringLiteral("Facebook"), "home-token"));
    m_keyring->setLocked(true);

    m_preferences->reload();

    QVERIFY2(TestWait::waitFor([this] { return problemShown(); }), qPrintable(m_log->text()));
    TestShots::save(m_windowController->window()->grab().toImage(), QStringLiteral("keyring-locked"));
    const QString told = problemLabel()->text();
    QVERIFY2(told.contains(QLatin1String("The keyring is locked")), qPrintable(told));
    QVERIFY(told.contains(QLatin1String("Unlock the keyring")));
    // The unlock prompt was shown and dismissed.
    QVERIFY(m_keyring->calls().filter(QStringLiteral("Unlock ")).size() >= 1);
    QVERIFY(m_keyring->calls().filter(QStringLiteral("Prompt ")).size() >= 1);
    QVERIFY(m_preferences->twitterUsers().isEmpty());
    QVERIFY(m_preferences->facebookUsers().isEmpty());
    // Said once in the console and on stderr; the locked items are not
    // taken for broken ones.
    QCOMPARE(errorLines().size(), 1);
    QVERIFY(errorLines().first().contains(QLatin1String("**Error: The keyring is locked")));
    QCOMPARE(m_messages->texts(QStringLiteral("murmex.keychain")).size(), 1);
    // The stored accounts are untouched.
    const QList<FakeSecretService::Item> kept = m_keyring->items();
    QCOMPARE(kept.size(), 2);
    QCOMPARE(kept.at(0).secret, QByteArray("alice-key,alice-secret"));
    QCOMPARE(kept.at(1).secret, QByteArray("home-token"));
    QVERIFY(m_keyring->calls().filter(QStringLiteral("CreateItem ")).isEmpty());
    QVERIFY(m_keyring->calls().filter(QStringLiteral("Delete ")).isEmpty());

    // Once unlocked, the next read lists them and the pane says nothing more.
    m_keyring->setLocked(false);
    m_preferences->reload();
    QVERIFY(TestWait::waitFor([this] { return m_preferences->twitterUsers().size() == 1; }));
    QCOMPARE(m_preferences->facebookUsers().size(), 1);
    QVERIFY(TestWait::waitFor([this] { return !problemLabel()->isVisible(); }));
}

void TestKeyringPrompts::refusedStoreIsToldInTheAccountsPane_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("errorName");  // of a refusal
    QTest::addColumn<QString>("why");        // the keyring's words
    QTest::addColumn<QString>("advice");     // what the user is told to do
    QTest::addColumn<bool>("dismissed");     // the user dismissed the keyring's prompt
    QTest::addColumn<QString>("shot");
    const int refuse = int(FakeSecretService::CreateAnswer::Refuse);
    QTest::newRow("password prompt cancelled")
        << int(FakeSecretService::CreateAnswer::DismissedPrompt) << QString() << "Its password prompt was cancelled"
        << "Sign in again, and when the keyring asks for its password (to unlock it, or to make a new keyring) give "
           "it instead of cancelling."
        << true << "keyring-store-cancelled";
    // As the bus answers when no keyring runs (and none can be started).
    QTest::newRow("D-Bus error: no keyring running")
        << refuse << "org.freedesktop.DBus.Error.ServiceUnknown"
        << "The name org.freedesktop.secrets was not provided by any .service files."
        << "the keyring service is not running, or it does not answer. The system said: The name "
           "org.freedesktop.secrets was not provided by any .service files. Start the desktop's keyring"
        << false << "keyring-store-not-running";
    QTest::newRow("D-Bus error: refused") << refuse << FakeSecretService::kRefusalName
                                          << FakeSecretService::kRefusalText
                                          << "the keyring refused it. The keyring said: " + FakeSecretService::kRefusalText
                                                 + " Check the desktop's keyring"
                                          << false << "keyring-store-refused";
    // What gnome-keyring answers when the user dismisses the unlock prompt
    // that storing into its locked keyring shows.
    QTest::newRow("unlock prompt dismissed: still locked")
        << refuse << "org.freedesktop.Secret.Error.IsLocked" << "Cannot create an item in a locked collection."
        << "The keyring said: Cannot create an item in a locked collection. Sign in again, and when the keyring asks "
           "for its password (to unlock it, or to make a new keyring) give it instead of cancelling."
        << true << "keyring-store-locked";
}

void TestKeyringPrompts::refusedStoreIsToldInTheAccountsPane()
{
    QFETCH(int, answer);
    QFETCH(QString, errorName);
    QFETCH(QString, why);
    QFETCH(QString, advice);
    QFETCH(bool, dismissed);
    QFETCH(QString, shot);
    m_keyring->setCreateAnswer(FakeSecretService::CreateAnswer(answer));
    if (!errorName.isEmpty())
        m_keyring->setRefusal(errorName, why);

    m_preferences->addKeychainItem(QStringLiteral("alice"), QStringLiteral("alice-key,alice-secret"),
                                   QStringLiteral("Twitter"));

    QVERIFY2(TestWait::waitFor([this] { return problemShown(); }), qPrintable(m_log->text()));
    // The read that follows every store has been applied too.
    QVERIFY(TestWait::waitFor(
        [this] { return m_keyring->calls().filter(QStringLiteral("SearchItems ")).size() >= 1; }));
    TestWait::settle(100);
    TestShots::save(m_windowController->window()->grab().toImage(), shot);
    const QString told = problemLabel()->text();
    QVERIFY2(told.startsWith(QLatin1String("The Twitter account \"alice\" could not be stored in the keyring, so it "
                                           "is not listed")),
             qPrintable(told));
    QVERIFY2(told.contains(why), qPrintable(told));
    QVERIFY2(told.contains(advice), qPrintable(told));
    QVERIFY2(told.contains(QLatin1String("sign in again"), Qt::CaseInsensitive), qPrintable(told));
    // Only a prompt the user dismissed is theirs to answer differently.
    QCOMPARE(told.contains(QLatin1String("asks for its password")), dismissed);
    if (dismissed)
        QVERIFY2(!told.contains(QLatin1String("refused")), qPrintable(told));
    QVERIFY2(!told.contains(QLatin1String("GDBus.Error")), qPrintable(told));
    QVERIFY(m_keyring->items().isEmpty());
    QVERIFY(m_preferences->twitterUsers().isEmpty());
    QCOMPARE(errorLines().size(), 1);
    QVERIFY(errorLines().first().contains(QLatin1String("**Error creating item: ")));
    for (const QString &text : m_log->lines() + m_messages->allTexts() + QStringList{told})
        QVERIFY(!text.contains(QLatin1String("alice-key")) && !text.contains(QLatin1String("alice-secret")));

    // An account stored later clears the message.
    m_keyring->setCreateAnswer(FakeSecretService::CreateAnswer::Store);
    m_preferences->addKeychainItem(QStringLiteral("alice"), QStringLiteral("alice-key,alice-secret"),
                                   QStringLiteral("Twitter"));
    QVERIFY(TestWait::waitFor([this] { return m_preferences->twitterUsers().size() == 1; }));
    QVERIFY(TestWait::waitFor([this] { return !problemLabel()->isVisible(); }));
}

void TestKeyringPrompts::windowKeepsWorkingWhileThePromptIsOpen_data()
{
    QTest::addColumn<bool>("storing");
    QTest::newRow("reading a locked keyring") << false;
    QTest::newRow("storing behind a prompt") << true;
}

void TestKeyringPrompts::windowKeepsWorkingWhileThePromptIsOpen()
{
    QFETCH(bool, storing);
    m_keyring->addItem(storedAccount(QStringLiteral("tw-alice"), QStringLiteral("Twitter"), "alice-key,alice-secret"));
    m_keyring->setLocked(!storing);
    m_keyring->setCreateAnswer(FakeSecretService::CreateAnswer::DismissedPrompt);
    m_keyring->setHoldPrompts(true);
    // Should the window stop, the user still answers the prompt after a
    // while; the window's own checks below come first when it does not.
    std::thread user([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(4000));
        m_keyring->releasePrompts();
    });

    QElapsedTimer clock;
    clock.start();
    if (storing)
        m_preferences->addKeychainItem(QStringLiteral("bob"), QStringLiteral("bob-key,bob-secret"),
                                       QStringLiteral("Twitter"));
    else
        m_preferences->reload();
    const qint64 returnedAfter = clock.elapsed();
    const bool promptOpened = TestWait::waitFor([this] { return m_keyring->promptIsOpen(); }, 3000);
    // While it is open the window takes clicks and says nothing yet.
    bool clicked = false;
    QTimer::singleShot(50, this, [&clicked] { clicked = true; });
    const bool answeredMeanwhile = TestWait::waitFor([&clicked] { return clicked; }, 1000);
    const bool stillOpen = m_keyring->promptIsOpen();
    const bool toldMeanwhile = problemShown();
    m_keyring->releasePrompts();
    user.join();

    QVERIFY2(returnedAfter < 1000, qPrintable(QString::number(returnedAfter)));
    QVERIFY(promptOpened);
    QVERIFY(answeredMeanwhile);
    QVERIFY(stillOpen);
    QVERIFY(!toldMeanwhile);
    // The answer comes once the user has dealt with the prompt.
    QVERIFY2(TestWait::waitFor([this] { return problemShown(); }), qPrintable(m_log->text()));
}

void TestKeyringPrompts::quitWhileTheKeyringStoresAnAccount_data()
{
    QTest::addColumn<int>("keyring");           // what the keyring does with the new item
    QTest::addColumn<bool>("answeredInTheWait"); // the user answers its prompt while Murmex waits
    QTest::addColumn<QString>("choice");         // at Murmex's question, if it asks
    QTest::addColumn<QString>("why");            // what the question says of the account
    QTest::addColumn<bool>("stored");
    const int accepted = int(FakeSecretService::CreateAnswer::AcceptedPrompt);
    const int dismissed = int(FakeSecretService::CreateAnswer::DismissedPrompt);
    QTest::newRow("password given while Murmex waits") << accepted << true << QString() << QString() << true;
    QTest::newRow("prompt still open: quit anyway")
        << accepted << false << "Quit Anyway" << "the keyring has not answered yet" << false;
    QTest::newRow("prompt still open: password given, then try again")
        << accepted << false << "Try Again" << "the keyring has not answered yet" << true;
    QTest::newRow("prompt cancelled while Murmex waits: try again")
        << dismissed << true << "Try Again" << "Its password prompt was cancelled" << true;
}

void TestKeyringPrompts::quitWhileTheKeyringStoresAnAccount()
{
    QFETCH(int, keyring);
    QFETCH(bool, answeredInTheWait);
    QFETCH(QString, choice);
    QFETCH(QString, why);
    QFETCH(bool, stored);
    MXEndpoints::setAllHosts(QStringLiteral("http://127.0.0.1:9"));
    const SettingsHub hub(QVariantMap(), kDelayScale);
    m_keyring->setCreateAnswer(FakeSecretService::CreateAnswer(keyring));
    m_keyring->setHoldPrompts(true);
    // The sign-in hands the new account over, and the keyring asks the user.
    hub->preferencesController()->addKeychainItem(QStringLiteral("alice"), QStringLiteral("alice-key,alice-secret"),
                                                  QStringLiteral("Twitter"));
    QVERIFY(TestWait::waitFor([this] { return m_keyring->promptIsOpen(); }));

    // The user quits at once. Only an event loop run by the quit lets the
    // user's answer, or Murmex's question, come.
    QTimer answersPrompt;
    answersPrompt.setSingleShot(true);
    connect(&answersPrompt, &QTimer::timeout, this, [this] { m_keyring->releasePrompts(); });
    if (answeredInTheWait)
        answersPrompt.start(kUserAnswersAfterMs);
    const QuestionAnswerer user([&](QMessageBox *message) {
        const QString row = QString::fromLatin1(QTest::currentDataTag()).section(QLatin1Char(':'), 0, 0);
        TestShots::save(message->grab().toImage(),
                        QStringLiteral("saves-quit-keyring-") + QString(row).replace(QLatin1Char(' '), QLatin1Char('-')));
        if (choice == QLatin1String("Try Again")) {
            // The prompt is answered, or the next store goes through.
            m_keyring->setCreateAnswer(FakeSecretService::CreateAnswer::Store);
            m_keyring->releasePrompts();
        }
        return choice;
    });
    QVERIFY(QMetaObject::invokeMethod(qApp, "aboutToQuit"));
    const QList<FakeSecretService::Item> items = m_keyring->items();
    const QStringList asked = user.asked();

    QCOMPARE(asked.size(), choice.isEmpty() ? 0 : 1);
    if (!asked.isEmpty()) {
        QVERIFY2(asked.first().startsWith(QLatin1String("Murmex could not store the Twitter account \"alice\" in the "
                                                        "keyring before quitting.\n")),
                 qPrintable(asked.first()));
        // Each reason begins its own line as a sentence.
        QVERIFY2(asked.first().contains(QLatin1String("\nThe Twitter account \"alice\": ") + why), qPrintable(asked.first()));
        QVERIFY(asked.first().contains(QLatin1String("If Murmex quits now, the account is lost")));
        QVERIFY(!asked.first().contains(QLatin1String("alice-key")) && !asked.first().contains(QLatin1String("alice-secret")));
    }
    QCOMPARE(items.size(), stored ? 1 : 0);
    if (stored) {
        QCOMPARE(items.first().attributes.value(QStringLiteral("account")), QStringLiteral("tw-alice"));
        QCOMPARE(items.first().secret, QByteArray("alice-key,alice-secret"));
    }
    // A prompt left open is answered, so nothing waits on it any more.
    m_keyring->releasePrompts();
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Before anything in the process reaches for the session bus.
    PrivateSessionBus privateBus;
    privateBus.becomeSessionBus();
    bus = &privateBus;
    TestKeyringPrompts test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_keyringprompts.moc"
