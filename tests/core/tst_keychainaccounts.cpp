// Accounts stored in and read back from the desktop keyring for real (the
// gnome-keyring of the test session), each test under a keychain service of
// its own so that runs and other tests never see each other's items.
#include "core/MXLogController.h"
#include "core/MXPreferencesController.h"
#include "platform/MXSecretKeychainStore.h"
#include "platform/MXUserDefaults.h"
#include "preferences/MXPreferencesWindowController.h"
#include "support/MessageCapture.h"
#include "support/TempHome.h"
#include "support/TestWait.h"

#include <libsecret/secret.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

#include <memory>

using Item = MXKeychainStore::Item;

namespace {

// An item in the keyring's form for accounts, written as another tool might,
// with only the attributes given.
bool storeRaw(const QMap<QString, QString> &attributes, const QByteArray &secret)
{
    // The schema is built once, on the first call, and names the four string attributes an item
    // may carry; the row without an account and the row without a kind word leave some of them
    // out.
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = "org.murmex.Account";
        s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[2] = {"generic", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[3] = {"comment", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    // The table frees its keys and values with g_free, so the g_strdup copies made below are
    // released by the g_hash_table_unref at the end.
    GHashTable *table = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
        g_hash_table_insert(table, g_strdup(it.key().toUtf8().constData()), g_strdup(it.value().toUtf8().constData()));
    // The length is passed explicitly, so an empty QByteArray gives a zero-length secret, which
    // the "token empty" row relies on.
    SecretValue *value = secret_value_new(secret.constData(), secret.size(), "text/plain");
    GError *error = nullptr;
    // A null service lets libsecret connect to the default secret service itself; the item goes
    // into the default collection under the fixed label, and ok is FALSE on failure.
    const gboolean ok = secret_service_store_sync(nullptr, &schema, table, SECRET_COLLECTION_DEFAULT, "Murmex", value,
                                                  nullptr, &error);
    // The error is only reported here; the caller decides from the returned ok alone.
    if (error) {
        qWarning("storing failed: %s", error->message);
        g_error_free(error);
    }
    secret_value_unref(value);
    g_hash_table_unref(table);
    return ok;
}

} // namespace

// Each private slot is one test; QtTest runs init before and cleanup after every one, so each test
// starts with an empty service and its own controllers.
class TestKeychainAccounts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void storedAccountsAreListedWithTheirRecords();
    void storingAnAccountAgainKeepsOneItemWithTheNewSecret();
    void longPasswordIsListedWhole_data();
    void longPasswordIsListedWhole();
    void deletingAMissingAccountLogsBothMessagesAndRebuildsTheLists();
    void deletingAnAccountRemovesItsItem();
    void socialItemWithACommaIsNotListed();
    void nonAsciiLabelIsStoredAndListedUnchanged();
    void doneLoadingFollowsEachReadOneSecondLater();
    void unusableItemIsNamedOnceAndNeverSignsIn_data();
    void unusableItemIsNamedOnceAndNeverSignsIn();

private:
    // The keyring answers later: each waits until the lists were read again.
    bool addAndWait(const QString &name, const QString &password, const QString &service);
    // Like addAndWait, it returns only after accountsReloaded, so the lists are already rebuilt
    // when the test reads them.
    bool deleteAndWait(const QString &account);
    // Called with no account, as cleanup and several tests do, it is expected to return every item
    // of the test's service.
    QList<Item> keychainItems(const QString &account = QString());
    QStringList consoleLines() const { return m_log->lines(); }

    // Every object below is created fresh in init and torn down in cleanup, in an order that keeps
    // the raw pointers handed between them valid.
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<MessageCapture> m_messages;
    std::unique_ptr<MXLogController> m_log;
    std::unique_ptr<MXPreferencesController> m_preferences;
    std::unique_ptr<MXPreferencesWindowController> m_windowController;
    // Shared, because setKeychainStore takes the store by shared pointer while the test also
    // searches and removes through it directly.
    std::shared_ptr<MXSecretKeychainStore> m_store;
    QString m_service;
    // Every secret a test stored; none may reach a log line.
    QStringList m_secrets;
};

void TestKeychainAccounts::init()
{
    m_home = std::make_unique<TempHome>();
    QVERIFY(m_home->isValid());
    MXUserDefaults::resetStandard();
    m_messages = std::make_unique<MessageCapture>();
    m_log = std::make_unique<MXLogController>();
    // A fresh UUID in the service name keeps this test's items apart from those of earlier runs
    // and other tests, since every search and store below is made under this name.
    m_service = QStringLiteral("MurmexTest-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_store = std::make_shared<MXSecretKeychainStore>();
    m_preferences = std::make_unique<MXPreferencesController>();
    // The controller gets the shared store and the per-test service, so the test and the
    // controller read and write the same items.
    m_preferences->setKeychainStore(m_store, m_service);
    m_preferences->setLogController(m_log.get());
    // The window opens when a read finds no account, as the hub wires it.
    m_windowController = std::make_unique<MXPreferencesWindowController>(m_preferences.get());
    // Only this connection makes a read that finds no account open the window; the timing test
    // checks that the window stays closed when an account exists.
    connect(m_preferences.get(), &MXPreferencesController::noAccountsFound, m_windowController.get(),
            &MXPreferencesWindowController::showPreferences);
    // A 20 ms delay keeps waits for accountsChanged short; the timing test switches to the real
    // constant when it measures the gap.
    m_preferences->setDoneLoadingDelay(20);
    m_secrets.clear();
}

void TestKeychainAccounts::cleanup()
{
    // Every secret is checked against both the console lines and the captured messages as a
    // substring, before the items are removed; a secret stored for a row but never listed is
    // checked too.
    const QStringList lines = consoleLines() + m_messages->allTexts();
    for (const QString &secret : std::as_const(m_secrets)) {
        for (const QString &line : lines)
            QVERIFY2(!line.contains(secret), qPrintable(QStringLiteral("a secret reached a log line")));
    }
    // Every item under the service is removed and the emptiness verified, so no item survives into
    // a later test or run.
    for (const Item &item : keychainItems())
        m_store->remove(item, nullptr);
    QVERIFY(keychainItems().isEmpty());
    // The window controller goes first because it holds a raw pointer to the preferences; the log
    // goes after the preferences, which were given its raw pointer in init.
    m_windowController.reset();
    m_preferences.reset();
    m_log.reset();
    m_messages.reset();
    MXUserDefaults::resetStandard();
    m_home.reset();
}

bool TestKeychainAccounts::addAndWait(const QString &name, const QString &password, const QString &service)
{
    // The spy exists before the call, so an accountsReloaded emitted during addKeychainItem itself
    // is still counted.
    QSignalSpy reloaded(m_preferences.get(), &MXPreferencesController::accountsReloaded);
    const bool accepted = m_preferences->addKeychainItem(name, password, service);
    // The wait comes first in the expression, so it runs even when the add is rejected; the result
    // is true only if both the reload arrived and the add was accepted.
    return TestWait::waitForCount(reloaded, 1) && accepted;
}

bool TestKeychainAccounts::deleteAndWait(const QString &account)
{
    QSignalSpy reloaded(m_preferences.get(), &MXPreferencesController::accountsReloaded);
    // The result of deleteKeychainItem is not looked at; the test judges a delete by the rebuilt
    // lists, the items left and the log lines.
    m_preferences->deleteKeychainItem(account, m_service);
    return TestWait::waitForCount(reloaded, 1);
}

QList<Item> TestKeychainAccounts::keychainItems(const QString &account)
{
    QList<Item> items;
    QString error;
    // A failed search is logged and yields an empty list, so to a caller it looks the same as a
    // service with no items.
    if (!m_store->search(m_service, account, &items, &error))
        qWarning("keychain search failed: %s", qPrintable(error));
    return items;
}

void TestKeychainAccounts::storedAccountsAreListedWithTheirRecords()
{
    // Only the parts of each password are listed, since a listed part like "tok-alice" is the text
    // that could leak into a log line.
    m_secrets = {QStringLiteral("tok-alice"), QStringLiteral("sec-alice"), QStringLiteral("fb-token-1")};
    QVERIFY(addAndWait(QStringLiteral("alice"), QStringLiteral("tok-alice,sec-alice"),
                                           QStringLiteral("Twitter")));
    QVERIFY(addAndWait(QStringLiteral("Home"), QStringLiteral("fb-token-1&expires=0"),
                                           QStringLiteral("Facebook")));

    // A microblogging password "key,secret" is split at the comma into key and secret, and the
    // stored account is "tw-" plus the user name.
    const MXAccountRecord twitter = {
        {QStringLiteral("username"), QStringLiteral("alice")},
        {QStringLiteral("key"), QStringLiteral("tok-alice")},
        {QStringLiteral("secret"), QStringLiteral("sec-alice")},
        {QStringLiteral("account"), QStringLiteral("tw-alice")},
        {QStringLiteral("protocol"), QStringLiteral("Twitter")},
    };
    // A social-network password is kept whole, including "&expires=0", and its record also carries
    // the service and an empty comment; its account is "fa-" plus the name.
    const MXAccountRecord facebook = {
        {QStringLiteral("username"), QStringLiteral("Home")},
        {QStringLiteral("account"), QStringLiteral("fa-Home")},
        {QStringLiteral("password"), QStringLiteral("fb-token-1&expires=0")},
        {QStringLiteral("service"), m_service},
        {QStringLiteral("comment"), QString()},
        {QStringLiteral("protocol"), QStringLiteral("Facebook")},
    };
    QCOMPARE(m_preferences->twitterUsers(), QList<MXAccountRecord>{twitter});
    QCOMPARE(m_preferences->facebookUsers(), QList<MXAccountRecord>{facebook});

    // The items are expected in the order they were stored, and the item label is expected to
    // equal the service name.
    const QList<Item> items = keychainItems();
    QCOMPARE(items.size(), 2);
    QCOMPARE(items.at(0).account, QStringLiteral("tw-alice"));
    QCOMPARE(items.at(0).generic, QStringLiteral("Twitter"));
    QCOMPARE(items.at(0).label, m_service);
    QCOMPARE(items.at(1).account, QStringLiteral("fa-Home"));
    QCOMPARE(items.at(1).generic, QStringLiteral("Facebook"));
}

void TestKeychainAccounts::storingAnAccountAgainKeepsOneItemWithTheNewSecret()
{
    m_secrets = {QStringLiteral("old-key"), QStringLiteral("old-secret"), QStringLiteral("new-key"),
                 QStringLiteral("new-secret")};
    QVERIFY(addAndWait(QStringLiteral("alice"), QStringLiteral("old-key,old-secret"),
                                           QStringLiteral("Twitter")));
    QVERIFY(addAndWait(QStringLiteral("alice"), QStringLiteral("new-key,new-secret"),
                                           QStringLiteral("Twitter")));

    // Storing the same name and kind twice must replace the secret of the single "tw-alice" item,
    // not add a second one.
    const QList<Item> items = keychainItems(QStringLiteral("tw-alice"));
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.first().secret, QByteArray("new-key,new-secret"));
    QCOMPARE(m_preferences->twitterUsers().size(), 1);
    QCOMPARE(m_preferences->twitterUsers().first().value(QStringLiteral("key")), QStringLiteral("new-key"));
    QCOMPARE(m_preferences->twitterUsers().first().value(QStringLiteral("secret")), QStringLiteral("new-secret"));
}

void TestKeychainAccounts::longPasswordIsListedWhole_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    // 2000 ASCII characters make 2000 UTF-8 bytes; the second row splits as 1000 key bytes, one
    // comma and 999 secret bytes, so the secret spans bytes 1001 to 1999 and crosses byte 1024.
    const QString token = QString(2000, QLatin1Char('t'));
    QTest::newRow("social network, 2000 bytes") << "Facebook" << token << "password" << token;
    const QString pair = QString(1000, QLatin1Char('k')) + QLatin1Char(',') + QString(999, QLatin1Char('s'));
    QTest::newRow("microblogging, secret past byte 1024")
        << "Twitter" << pair << "secret" << QString(999, QLatin1Char('s'));
}

void TestKeychainAccounts::longPasswordIsListedWhole()
{
    QFETCH(QString, service);
    QFETCH(QString, password);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    // Guards the data rows: both passwords must come to exactly 2000 bytes for the test to mean
    // what its rows say.
    QCOMPARE(password.toUtf8().size(), 2000);
    m_secrets = {password};
    QVERIFY(addAndWait(QStringLiteral("long"), password, service));
    // The list is chosen by the row's kind word: anything other than the microblogging kind is
    // read from the social-network list.
    const QList<MXAccountRecord> users =
        service == QLatin1String("Twitter") ? m_preferences->twitterUsers() : m_preferences->facebookUsers();
    QCOMPARE(users.size(), 1);
    QCOMPARE(users.first().value(field), expected);
}

void TestKeychainAccounts::deletingAMissingAccountLogsBothMessagesAndRebuildsTheLists()
{
    m_secrets = {QStringLiteral("bob-secret")};
    QVERIFY(addAndWait(QStringLiteral("bob"), QStringLiteral("bob-key,bob-secret"),
                                           QStringLiteral("Twitter")));
    // Another program adds an account behind our back; the rebuilt lists show it.
    QVERIFY(m_store->store(m_service, QStringLiteral("fa-Work"), QStringLiteral("Facebook"), "work-token", nullptr));
    m_secrets.append(QStringLiteral("work-token"));
    // Messages from the adds are cleared so only the delete's messages are counted; the console
    // lines are not cleared, so the single line expected below also shows the adds logged nothing.
    m_messages->clear();

    // "tw-ghost" was never stored, so the delete fails, yet the lists must still be rebuilt and
    // both existing items kept.
    QVERIFY(deleteAndWait(QStringLiteral("tw-ghost")));

    QCOMPARE(consoleLines().size(), 1);
    QVERIFY(consoleLines().first().endsWith(
        QStringLiteral("**Error deleting item: no matching keychain items found.")));
    QCOMPARE(m_messages->texts(QStringLiteral("murmex.keychain")),
             QStringList{QStringLiteral("Cannot delete: no matching keychain items found.")});
    QCOMPARE(m_preferences->twitterUsers().size(), 1);
    QCOMPARE(m_preferences->facebookUsers().size(), 1);
    QCOMPARE(m_preferences->facebookUsers().first().value(QStringLiteral("username")), QStringLiteral("Work"));
    QCOMPARE(keychainItems().size(), 2);
}

void TestKeychainAccounts::deletingAnAccountRemovesItsItem()
{
    m_secrets = {QStringLiteral("s1"), QStringLiteral("s2")};
    QVERIFY(addAndWait(QStringLiteral("one"), QStringLiteral("k1,s1"), QStringLiteral("Twitter")));
    QVERIFY(addAndWait(QStringLiteral("two"), QStringLiteral("k2,s2"), QStringLiteral("Twitter")));

    // Deleting one of two items must leave the other listed and write no console line.
    QVERIFY(deleteAndWait(QStringLiteral("tw-one")));

    QVERIFY(keychainItems(QStringLiteral("tw-one")).isEmpty());
    QCOMPARE(m_preferences->twitterUsers().size(), 1);
    QCOMPARE(m_preferences->twitterUsers().first().value(QStringLiteral("username")), QStringLiteral("two"));
    QVERIFY(consoleLines().isEmpty());
}

void TestKeychainAccounts::socialItemWithACommaIsNotListed()
{
    m_secrets = {QStringLiteral("odd"), QStringLiteral("fine-token")};
    // A comma in a social-network token makes the item unlisted, though it still sits in the
    // keyring, as the count of two items below shows.
    QVERIFY(addAndWait(QStringLiteral("Odd"), QStringLiteral("odd,token"),
                                           QStringLiteral("Facebook")));
    QVERIFY(addAndWait(QStringLiteral("Fine"), QStringLiteral("fine-token"),
                                           QStringLiteral("Facebook")));

    QCOMPARE(keychainItems().size(), 2);
    QCOMPARE(m_preferences->facebookUsers().size(), 1);
    QCOMPARE(m_preferences->facebookUsers().first().value(QStringLiteral("username")), QStringLiteral("Fine"));
    QVERIFY(m_preferences->twitterUsers().isEmpty());
}

void TestKeychainAccounts::nonAsciiLabelIsStoredAndListedUnchanged()
{
    // An accented letter and CJK characters check that the name survives the UTF-8 round trip
    // through the keyring attribute unchanged.
    const QString label = QStringLiteral("Zo\u00eb's \u65e5\u8a18");
    m_secrets = {QStringLiteral("zoe-token")};
    QVERIFY(addAndWait(label, QStringLiteral("zoe-token"), QStringLiteral("Facebook")));
    QCOMPARE(keychainItems().first().account, QStringLiteral("fa-") + label);
    QCOMPARE(m_preferences->facebookUsers().first().value(QStringLiteral("username")), label);
}

void TestKeychainAccounts::doneLoadingFollowsEachReadOneSecondLater()
{
    m_secrets = {QStringLiteral("s")};
    // The first add also causes a delayed accountsChanged; the test waits for it and clears the
    // spy so the measured read starts clean.
    QSignalSpy loaded(m_preferences.get(), &MXPreferencesController::accountsChanged);
    QVERIFY(addAndWait(QStringLiteral("a"), QStringLiteral("k,s"), QStringLiteral("Twitter")));
    QVERIFY(TestWait::waitForCount(loaded, 1));
    loaded.clear();

    // From here the real delay applies, and accountsChanged must come at least kDoneLoadingDelayMs
    // after accountsReloaded.
    m_preferences->setDoneLoadingDelay(MXPreferencesController::kDoneLoadingDelayMs);
    QElapsedTimer clock;
    qint64 readAt = -1;
    qint64 loadedAt = -1;
    // The lambdas use this object as context, so they disconnect when it is destroyed at the end
    // of the test, before the captured locals go away.
    QObject timing;
    connect(m_preferences.get(), &MXPreferencesController::accountsReloaded, &timing,
            [&] { readAt = clock.elapsed(); });
    connect(m_preferences.get(), &MXPreferencesController::accountsChanged, &timing,
            [&] { loadedAt = clock.elapsed(); });
    clock.start();
    // reload returns before the keyring answers; the checks right after it see the old list and no
    // accountsChanged yet.
    m_preferences->reload();
    // The lists keep what they held until the keyring answers.
    QCOMPARE(m_preferences->twitterUsers().size(), 1);
    QCOMPARE(loaded.size(), 0);
    // The 3000 ms timeout leaves room for the real delay plus the keyring's answer.
    QVERIFY(TestWait::waitForCount(loaded, 1, 3000));
    QCOMPARE(m_preferences->twitterUsers().size(), 1);
    QVERIFY(readAt >= 0);
    QVERIFY2(loadedAt - readAt >= MXPreferencesController::kDoneLoadingDelayMs,
             qPrintable(QString::number(loadedAt - readAt)));
    // After a further 200 ms still exactly one accountsChanged must have arrived, so one read
    // gives one signal.
    TestWait::settle(200);
    QCOMPARE(loaded.size(), 1);
    // With an account stored, the preferences do not open by themselves.
    QVERIFY(m_windowController->window() == nullptr || !m_windowController->window()->isVisible());
}

void TestKeychainAccounts::unusableItemIsNamedOnceAndNeverSignsIn_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("generic");
    QTest::addColumn<QByteArray>("secret");
    QTest::addColumn<QString>("named");
    // Each row stores an item the controller cannot use, and "named" is the text its single error
    // line must contain, such as the account, or "no account name" when the attribute is missing.
    QTest::newRow("microblogging secret of a comma alone") << "tw-comma" << "Twitter" << QByteArray(",") << "tw-comma";
    QTest::newRow("microblogging token empty") << "tw-nokey" << "Twitter" << QByteArray(",lone-secret") << "tw-nokey";
    QTest::newRow("microblogging secret empty") << "tw-nosecret" << "Twitter" << QByteArray("lone-key,")
                                                << "tw-nosecret";
    QTest::newRow("microblogging without comma") << "tw-half" << "Twitter" << QByteArray("half-token") << "tw-half";
    QTest::newRow("social-network token with a comma") << "fa-Comma" << "Facebook" << QByteArray("comma-a,comma-b")
                                                       << "fa-Comma";
    QTest::newRow("social-network token empty") << "fa-Empty" << "Facebook" << QByteArray() << "fa-Empty";
    QTest::newRow("no account attribute") << "" << "Twitter" << QByteArray("nameless-key,nameless-secret")
                                          << "no account name";
    QTest::newRow("no kind word") << "tw-kindless" << "" << QByteArray("kindless-key,kindless-secret")
                                  << "tw-kindless";
}

void TestKeychainAccounts::unusableItemIsNamedOnceAndNeverSignsIn()
{
    QFETCH(QString, account);
    QFETCH(QString, generic);
    QFETCH(QByteArray, secret);
    QFETCH(QString, named);
    // Empty columns leave the attribute out entirely rather than storing an empty value.
    QMap<QString, QString> attributes = {{QStringLiteral("service"), m_service}};
    if (!account.isEmpty())
        attributes.insert(QStringLiteral("account"), account);
    if (!generic.isEmpty())
        attributes.insert(QStringLiteral("generic"), generic);
    QVERIFY(storeRaw(attributes, secret));
    // A usable item sits beside the unusable one, so the test also shows a bad item does not keep
    // a good one from being listed, as "fine".
    QVERIFY(storeRaw({{QStringLiteral("service"), m_service}, {QStringLiteral("account"), QStringLiteral("tw-fine")},
                      {QStringLiteral("generic"), QStringLiteral("Twitter")}},
                     "fine-key,fine-secret"));
    // Each non-empty comma part is recorded for cleanup's leak check: "lone-key," gives
    // "lone-key", while "," and an empty secret add nothing.
    for (const QByteArray &part : secret.split(','))
        if (!part.isEmpty())
            m_secrets.append(QString::fromUtf8(part));

    // Read twice, as after every sign-in: the item is named once.
    for (int read = 0; read < 2; ++read) {
        // Two reads are made so that a second read repeating the error would raise the
        // console-line count above one.
        QSignalSpy reloaded(m_preferences.get(), &MXPreferencesController::accountsReloaded);
        m_preferences->reload();
        QVERIFY(TestWait::waitForCount(reloaded, 1));
    }

    QCOMPARE(m_preferences->twitterUsers().size(), 1);
    QCOMPARE(m_preferences->twitterUsers().first().value(QStringLiteral("username")), QStringLiteral("fine"));
    QVERIFY(m_preferences->facebookUsers().isEmpty());
    // Across both reads, exactly one console line and one keychain-category message must name the
    // unusable item, and neither list may hold it.
    QCOMPARE(consoleLines().size(), 1);
    QVERIFY2(consoleLines().first().contains(QLatin1String("**Error")), qPrintable(consoleLines().first()));
    QVERIFY2(consoleLines().first().contains(named), qPrintable(consoleLines().first()));
    QCOMPARE(m_messages->texts(QStringLiteral("murmex.keychain")).size(), 1);
    // cleanup() checks that no secret reached a line.
}

// QTEST_MAIN supplies main, creates the application object and runs every private slot, with init
// and cleanup around each.
QTEST_MAIN(TestKeychainAccounts)
#include "tst_keychainaccounts.moc"
