// The desktop keyring's own password prompt, dismissed as a user would: the
// test's own session runs gnome-keyring, whose prompts gcr shows on the
// virtual display. Storing into the locked keyring makes it ask for its
// password; Escape dismisses the prompt, and that is told as a dismissal,
// not as a refusal.
#include "platform/MXSecretKeychainStore.h"
#include "support/DesktopInput.h"
#include "support/TestWait.h"

#include <libsecret/secret.h>

#include <QApplication>
#include <QTest>
#include <QUuid>

#include <optional>

namespace {

// Bounds both waits: the one for the unlock prompt to show and the one for the store's answer
// after a key has been sent to it.
constexpr int kPromptWaitMs = 30000;
// Typed into the prompt in the "password given" row; that row passes only if the locked keyring
// opens with it.
const QString kPassword = QStringLiteral("test-password");

// Locks the default keyring, as after a screen lock or a new login.
bool lockDefaultKeyring(QString *error)
{
    // Each later call runs only when the one before gave an object, so at most one call fills raw
    // and it is never overwritten.
    GError *raw = nullptr;
    SecretService *service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &raw);
    SecretCollection *keyring =
        service ? secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &raw)
                : nullptr;
    bool locked = false;
    if (keyring) {
        GList *objects = g_list_append(nullptr, keyring);
        // The lock call takes a list of objects and returns how many it locked, so more than zero
        // means the default keyring is now locked; the list holds no reference of its own, so it
        // is freed before the keyring is unreferenced.
        locked = secret_service_lock_sync(service, objects, nullptr, nullptr, &raw) > 0;
        g_list_free(objects);
        g_object_unref(keyring);
    }
    if (service)
        g_object_unref(service);
    // If the lock locks nothing without an error, raw stays null and the caller gets false with an
    // empty message.
    if (raw) {
        *error = QString::fromUtf8(raw->message);
        g_error_free(raw);
    }
    return locked;
}

// The keyring's unlock prompt, once it shows.
QString promptWindow()
{
    QString found;
    // Polls the window search for a visible window named "Unlock"; the wait's own result is not
    // needed, as an empty found after the timeout already says nothing showed.
    TestWait::waitFor(
        [&found] {
            DesktopInput::run({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                               QStringLiteral("Unlock")},
                              &found);
            return !found.isEmpty();
        },
        kPromptWaitMs);
    // The search prints one window id per line; only the first is used, and no output gives an
    // empty string.
    return found.section(QLatin1Char('\n'), 0, 0);
}

} // namespace

class TestKeyringDismissal : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void storeBehindTheUnlockPrompt_data();
    void storeBehindTheUnlockPrompt();
};

void TestKeyringDismissal::storeBehindTheUnlockPrompt_data()
{
    QTest::addColumn<bool>("givesPassword");
    QTest::newRow("prompt dismissed") << false;
    QTest::newRow("password given") << true;
}

void TestKeyringDismissal::storeBehindTheUnlockPrompt()
{
    QFETCH(bool, givesPassword);
    // A fresh service name per row keeps this row's item apart from others, so the search in the
    // password row finds only the one stored here.
    const QString service = QStringLiteral("MurmexTest-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString error;
    // Locking first is what makes the store have to ask for the password.
    QVERIFY2(lockDefaultKeyring(&error), qPrintable(error));

    MXSecretKeychainStore store;
    std::optional<MXKeychainStore::Result> result;
    store.storeLater(service, QStringLiteral("tw-alice"), QStringLiteral("Twitter"), "alice-key,alice-secret", this,
                     [&result](const MXKeychainStore::Result &answer) { result = answer; });
    const QString prompt = promptWindow();
    QVERIFY2(!prompt.isEmpty(), "the keyring showed no unlock prompt");
    // The store has not answered while the prompt is still open.
    QVERIFY(!result);
    if (givesPassword) {
        // Focus and typing in one run of the tool, with --sync, so the password goes to the prompt
        // and not to the window that had the keyboard.
        QVERIFY(DesktopInput::run({QStringLiteral("windowfocus"), QStringLiteral("--sync"), prompt,
                                   QStringLiteral("type"), kPassword}));
        QVERIFY(DesktopInput::key(prompt, QStringLiteral("Return")));
    } else {
        QVERIFY(DesktopInput::key(prompt, QStringLiteral("Escape")));
    }
    QVERIFY(TestWait::waitFor([&result] { return result.has_value(); }, kPromptWaitMs));

    QCOMPARE(result->ok, givesPassword);
    QCOMPARE(result->failure,
             givesPassword ? MXKeychainStore::Failure::None : MXKeychainStore::Failure::PromptDismissed);
    QList<MXKeychainStore::Item> items;
    if (givesPassword) {
        QVERIFY2(store.search(service, QString(), &items, &error), qPrintable(error));
        QCOMPARE(items.size(), 1);
        // The stored item is removed so the keyring keeps nothing from the test.
        QVERIFY(store.remove(items.first(), &error));
    } else {
        // In the dismissed row the failure must be PromptDismissed, not a refusal, and still carry
        // the keyring's message.
        QVERIFY2(!result->error.isEmpty(), "a dismissal says what the keyring said");
    }
}

QTEST_MAIN(TestKeyringDismissal)

#include "tst_keyringdismissal.moc"
