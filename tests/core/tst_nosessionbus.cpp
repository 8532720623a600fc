// The program where no session bus can be reached: a start says once that
// it cannot look for another Murmex and runs as usual, and without the
// keyring's Secret Service the window says so and what to do.
#include "app/MXProgram.h"
#include "core/MXLogController.h"
#include "core/MXMurmex.h"
#include "core/MXPreferencesController.h"
#include "endtoend/ConsoleCapture.h"
#include "platform/MXSecretKeychainStore.h"
#include "platform/MXUserDefaults.h"
#include "preferences/MXPreferencesWindow.h"
#include "preferences/MXPreferencesWindowController.h"
#include "support/TempHome.h"
#include "support/TestWait.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

namespace {

// Where no bus listens; set before anything asks for the session bus.
const QByteArray kNoBus = "unix:path=/nonexistent/murmex-no-session-bus";

} // namespace

class TestNoSessionBus : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startWithoutABusSaysSoOnceAndRuns();
    void keyringThatCannotBeReachedIsExplained();
};

void TestNoSessionBus::startWithoutABusSaysSoOnceAndRuns()
{
    ConsoleCapture console;
    QVERIFY(console.start());
    MXSingleInstance instance(MXEndpoints::bundleIdentifier());
    const std::optional<int> ended = MXProgram::claimInstance(instance);
    const QString text = console.text();
    console.stop();
    QVERIFY(!ended.has_value());
    QCOMPARE(text.count(QLatin1String("there is no session bus")), 1);
    QCOMPARE(text.trimmed().count(QLatin1Char('\n')), 0);
}

void TestNoSessionBus::keyringThatCannotBeReachedIsExplained()
{
    // The Secret Service lives on the session bus: the real keyring fails.
    QList<MXKeychainStore::Item> items;
    QString error;
    QVERIFY(!MXSecretKeychainStore().search(MXPreferencesController::kKeychainService, QString(), &items, &error));
    QVERIFY(!error.isEmpty());

    TempHome home;
    MXUserDefaults::resetStandard();
    MXUserDefaults::standard()->setObject(QStringLiteral("twitterTab"), 0);
    MXUserDefaults::standard()->setObject(QStringLiteral("facebookTab"), 0);
    MXUserDefaults::standard()->synchronize();
    {
        MXMurmex hub;
        // The keyring answers on the main loop, once the console exists.
        const auto log = [&hub] { return hub.logController()->text(); };
        QVERIFY(TestWait::waitFor(
            [&] { return log().contains(QLatin1String("**Error: The keyring cannot be reached")); }));
        QVERIFY2(log().contains(QLatin1String("**Error: The keyring cannot be reached (") + error), qPrintable(log()));
        QCOMPARE(log().count(QLatin1String("The keyring cannot be reached")), 1);
        QVERIFY(log().contains(QLatin1String("start or unlock it")));
        // With no account found, the preferences open on the accounts pane,
        // which says the same.
        MXPreferencesWindowController *preferences = hub.preferencesWindowController();
        QVERIFY(TestWait::waitFor([preferences] {
            return preferences->preferencesWindow() && preferences->preferencesWindow()->isVisible();
        }, 5000));
        QLabel *problem = preferences->preferencesWindow()->keyringProblem();
        QVERIFY(problem->isVisible());
        QCOMPARE(problem->text(), hub.preferencesController()->keychainProblem());
        QVERIFY(problem->text().startsWith(QLatin1String("The keyring cannot be reached")));
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MXUserDefaults::resetStandard();
}

int main(int argc, char *argv[])
{
    qputenv("DBUS_SESSION_BUS_ADDRESS", kNoBus);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestNoSessionBus test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_nosessionbus.moc"
