// How keychain items become account records, and what the account store does
// when the keychain fails, with an in-memory keychain.
#include "core/MXKeychain.h"
#include "core/MXLogController.h"
#include "core/MXPreferencesController.h"
#include "platform/MXMemoryKeychainStore.h"
#include "platform/MXUserDefaults.h"
#include "preferences/MXPreferencesWindowController.h"
#include "support/MessageCapture.h"
#include "support/TempHome.h"
#include "support/TestWait.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using Item = MXKeychainStore::Item;

namespace {

// Every scanned item and every social-network record carries this service name.
const QString kService = MXPreferencesController::kKeychainService;

// Builds an item as a keychain scan reports it. A null username or an empty protocol leaves that
// key out, while the comment is always present, even when empty.
MXAccountRecord scannedItem(const QString &username, const QString &protocol, const QString &password,
                               const QString &comment = QString())
{
    MXAccountRecord item = {{QStringLiteral("service"), kService},
                            {QStringLiteral("comment"), comment},
                            {QStringLiteral("password"), password}};
    if (!username.isNull())
        item.insert(QStringLiteral("username"), username);
    if (!protocol.isEmpty())
        item.insert(QStringLiteral("protocol"), protocol);
    return item;
}

// A microblogging record holds the split key and secret but has no service, comment or password
// keys.
MXAccountRecord twitterRecord(const QString &name, const QString &key, const QString &secret, const QString &account)
{
    return {{QStringLiteral("username"), name}, {QStringLiteral("key"), key}, {QStringLiteral("secret"), secret},
            {QStringLiteral("account"), account}, {QStringLiteral("protocol"), QStringLiteral("Twitter")}};
}

// Unlike twitterRecord, a social-network record keeps the token as its password, along with the
// service and comment.
MXAccountRecord facebookRecord(const QString &name, const QString &token, const QString &account,
                               const QString &comment = QString())
{
    return {{QStringLiteral("username"), name}, {QStringLiteral("account"), account},
            {QStringLiteral("password"), token},  {QStringLiteral("service"), kService},
            {QStringLiteral("comment"), comment}, {QStringLiteral("protocol"), QStringLiteral("Facebook")}};
}

} // namespace

// Each test runs against a fresh temporary home, reset user defaults and an empty in-memory
// keychain.
class TestAccountRecords : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void foundUserSortsItems_data();
    void foundUserSortsItems();
    void tokenWithoutSecretIsLoggedWithoutTheToken();
    void itemDictionary_data();
    void itemDictionary();
    void failedWriteKeepsTheOldCredential();
    void failedDeleteIsLogged();
    void deleteRemovesTheLastMatch();
    void listsKeepKeychainOrder();
    void makeDefaultStoresTheNameForItsService_data();
    void makeDefaultStoresTheNameForItsService();
    void noAccountOpensThePreferencesAfterTheRead();

private:
    std::unique_ptr<TempHome> m_home;
    std::unique_ptr<MessageCapture> m_messages;
    std::unique_ptr<MXLogController> m_log;
    std::unique_ptr<MXPreferencesController> m_preferences;
    std::unique_ptr<MXPreferencesWindowController> m_windowController;
    // Kept here so tests can seed items directly and switch on store failures.
    std::shared_ptr<MXMemoryKeychainStore> m_store;
};

void TestAccountRecords::init()
{
    m_home = std::make_unique<TempHome>();
    QVERIFY(m_home->isValid());
    MXUserDefaults::resetStandard();
    m_messages = std::make_unique<MessageCapture>();
    m_log = std::make_unique<MXLogController>();
    m_store = std::make_shared<MXMemoryKeychainStore>();
    m_preferences = std::make_unique<MXPreferencesController>();
    m_preferences->setKeychainStore(m_store);
    m_preferences->setLogController(m_log.get());
    // The window opens when a read finds no account, as the hub wires it.
    m_windowController = std::make_unique<MXPreferencesWindowController>(m_preferences.get());
    connect(m_preferences.get(), &MXPreferencesController::noAccountsFound, m_windowController.get(),
            &MXPreferencesWindowController::showPreferences);
    m_preferences->setDoneLoadingDelay(10);
}

void TestAccountRecords::cleanup()
{
    // Torn down in dependency order: the window controller holds the preferences, and the
    // preferences were given a raw pointer to the log. Defaults are reset before the temporary
    // home goes away.
    m_windowController.reset();
    m_preferences.reset();
    m_log.reset();
    m_messages.reset();
    MXUserDefaults::resetStandard();
    m_home.reset();
}

void TestAccountRecords::foundUserSortsItems_data()
{
    QTest::addColumn<MXAccountRecord>("item");
    QTest::addColumn<QList<MXAccountRecord>>("twitter");
    QTest::addColumn<QList<MXAccountRecord>>("facebook");
    using Records = QList<MXAccountRecord>;

    // These rows pin how an account name is cut. A hyphen as the third character strips the first
    // three characters, so tw-ab gives ab and a-b gives an empty name, while ab and abc-d stay
    // whole.
    QTest::newRow("microblogging account")
        << scannedItem("tw-ab", "Twitter", "key,secret") << Records{twitterRecord("ab", "key", "secret", "tw-ab")}
        << Records{};
    QTest::newRow("three characters with a hyphen: empty name")
        << scannedItem("a-b", "Twitter", "k,s") << Records{twitterRecord("", "k", "s", "a-b")} << Records{};
    QTest::newRow("two characters stay")
        << scannedItem("ab", "Twitter", "k,s") << Records{twitterRecord("ab", "k", "s", "ab")} << Records{};
    QTest::newRow("no hyphen among the first three")
        << scannedItem("abc-d", "Twitter", "k,s") << Records{twitterRecord("abc-d", "k", "s", "abc-d")}
        << Records{};
    // The microblogging password splits at its first comma only, with the key before it and the
    // secret as the rest.
    QTest::newRow("secret keeps the later commas")
        << scannedItem("tw-x", "Twitter", "k,s1,s2") << Records{twitterRecord("x", "k", "s1,s2", "tw-x")}
        << Records{};
    // Nothing signs with an empty token or secret.
    QTest::newRow("empty secret") << scannedItem("tw-x", "Twitter", "k,") << Records{} << Records{};
    QTest::newRow("empty token") << scannedItem("tw-x", "Twitter", ",s") << Records{} << Records{};
    QTest::newRow("comma alone") << scannedItem("tw-x", "Twitter", ",") << Records{} << Records{};
    // The social-network token must be non-empty and contain no comma. When accepted, the whole
    // value is kept, including its &expires part.
    QTest::newRow("social-network token empty") << scannedItem("fa-X", "Facebook", "") << Records{} << Records{};
    QTest::newRow("token without secret") << scannedItem("tw-x", "Twitter", "k") << Records{} << Records{};
    QTest::newRow("social-network account")
        << scannedItem("fa-Home", "Facebook", "tok&expires=0") << Records{}
        << Records{facebookRecord("Home", "tok&expires=0", "fa-Home")};
    QTest::newRow("social-network account with comment")
        << scannedItem("fa-Home", "Facebook", "tok", "note") << Records{}
        << Records{facebookRecord("Home", "tok", "fa-Home", "note")};
    QTest::newRow("non-ASCII label") << scannedItem(QStringLiteral("fa-Zo\u00eb"), "Facebook", "tok") << Records{}
                                     << Records{facebookRecord(QStringLiteral("Zo\u00eb"), "tok",
                                                               QStringLiteral("fa-Zo\u00eb"))};
    QTest::newRow("social-network token with comma") << scannedItem("fa-X", "Facebook", "a,b") << Records{}
                                                     << Records{};
    // A kind word other than the two known ones, no kind word at all, or no account name each give
    // no record.
    QTest::newRow("other kind word") << scannedItem("tw-x", "Other", "k,s") << Records{} << Records{};
    QTest::newRow("no kind word") << scannedItem("tw-x", QString(), "k,s") << Records{} << Records{};
    QTest::newRow("no account") << scannedItem(QString(), "Twitter", "k,s") << Records{} << Records{};
}

void TestAccountRecords::foundUserSortsItems()
{
    QFETCH(MXAccountRecord, item);
    QFETCH(QList<MXAccountRecord>, twitter);
    QFETCH(QList<MXAccountRecord>, facebook);
    // foundUser files a scanned item into the microblogging list, the social-network list, or
    // neither.
    m_preferences->foundUser(item);
    QCOMPARE(m_preferences->twitterUsers(), twitter);
    QCOMPARE(m_preferences->facebookUsers(), facebook);
}

void TestAccountRecords::tokenWithoutSecretIsLoggedWithoutTheToken()
{
    // A lone token with no comma is rejected with exactly one log line. That line names the
    // account but not the token, and this is checked in both the log and the captured messages.
    m_preferences->foundUser(scannedItem("tw-x", "Twitter", "lonely-token"));
    QCOMPARE(m_log->lines().size(), 1);
    QVERIFY(m_log->lines().first().contains(QStringLiteral("**Error")));
    QVERIFY(m_log->lines().first().contains(QStringLiteral("tw-x")));
    for (const QString &text : m_log->lines() + m_messages->allTexts())
        QVERIFY(!text.contains(QStringLiteral("lonely-token")));
}

void TestAccountRecords::itemDictionary_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("generic");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QByteArray>("secret");
    QTest::addColumn<MXAccountRecord>("expected");

    // Account limits count bytes: an account of 1023 bytes is kept as the username, while 1024
    // bytes drops the key entirely.
    const QString long1023 = QString(1023, QLatin1Char('a'));
    const QString long1024 = QString(1024, QLatin1Char('a'));
    QTest::newRow("every attribute")
        << "tw-a" << "Twitter" << "note" << QByteArray("k,s")
        << MXAccountRecord{{"username", "tw-a"}, {"service", kService}, {"comment", "note"},
                           {"protocol", "Twitter"}, {"password", "k,s"}};
    // An empty generic attribute leaves protocol out, while an empty comment is still present.
    QTest::newRow("no kind word, no comment")
        << "tw-a" << "" << "" << QByteArray("k,s")
        << MXAccountRecord{{"username", "tw-a"}, {"service", kService}, {"comment", ""}, {"password", "k,s"}};
    QTest::newRow("account of 1023 bytes kept")
        << long1023 << "Twitter" << "" << QByteArray("k,s")
        << MXAccountRecord{{"username", long1023}, {"service", kService}, {"comment", ""},
                           {"protocol", "Twitter"}, {"password", "k,s"}};
    QTest::newRow("account of 1024 bytes left out")
        << long1024 << "Twitter" << "" << QByteArray("k,s")
        << MXAccountRecord{{"service", kService}, {"comment", ""}, {"protocol", "Twitter"}, {"password", "k,s"}};
    // 512 two-byte letters total 1024 bytes, so they are left out just like the 1024 ASCII
    // characters.
    QTest::newRow("bytes, not characters: 512 two-byte letters left out")
        << QString(512, QChar(0x00e9)) << "Twitter" << "" << QByteArray("k,s")
        << MXAccountRecord{{"service", kService}, {"comment", ""}, {"protocol", "Twitter"}, {"password", "k,s"}};
    // The secret has no such limit and comes back whole as the password.
    QTest::newRow("password of 2000 bytes whole")
        << "fa-a" << "Facebook" << "" << QByteArray(2000, 'p')
        << MXAccountRecord{{"username", "fa-a"}, {"service", kService}, {"comment", ""},
                           {"protocol", "Facebook"}, {"password", QString(2000, QLatin1Char('p'))}};
}

void TestAccountRecords::itemDictionary()
{
    QFETCH(QString, account);
    QFETCH(QString, generic);
    QFETCH(QString, comment);
    QFETCH(QByteArray, secret);
    QFETCH(MXAccountRecord, expected);
    Item item;
    item.service = kService;
    item.account = account;
    item.generic = generic;
    item.comment = comment;
    item.secret = secret;
    // dictionaryFor turns a raw store item into the same record shape that scannedItem builds.
    QCOMPARE(MXKeychain::dictionaryFor(item), expected);
}

void TestAccountRecords::failedWriteKeepsTheOldCredential()
{
    QVERIFY(m_preferences->addKeychainItem(QStringLiteral("alice"), QStringLiteral("old-key,old-secret"),
                                           QStringLiteral("Twitter")));
    // From here on, every store operation fails with this message.
    m_store->setFailure(QStringLiteral("The keyring is locked."));

    // The failing write returns false. The stored item, the cached list and the log must stay as
    // they were, apart from one error line.
    QVERIFY(!m_preferences->addKeychainItem(QStringLiteral("alice"), QStringLiteral("new-key,new-secret"),
                                            QStringLiteral("Twitter")));

    QCOMPARE(m_store->allItems().size(), 1);
    QCOMPARE(m_store->allItems().first().secret, QByteArray("old-key,old-secret"));
    QCOMPARE(m_preferences->twitterUsers(),
             QList<MXAccountRecord>{twitterRecord("alice", "old-key", "old-secret", "tw-alice")});
    QCOMPARE(m_log->lines().size(), 1);
    QVERIFY(m_log->lines().first().endsWith(QStringLiteral("**Error creating item: The keyring is locked.")));
    QCOMPARE(m_messages->texts(QStringLiteral("murmex.keychain")),
             QStringList{QStringLiteral("**Error creating item: The keyring is locked.")});
    // Neither the old secret nor the new one may appear in any logged or captured text.
    for (const QString &text : m_log->lines() + m_messages->allTexts())
        QVERIFY(!text.contains(QStringLiteral("new-secret")) && !text.contains(QStringLiteral("old-secret")));
}

void TestAccountRecords::failedDeleteIsLogged()
{
    QVERIFY(m_preferences->addKeychainItem(QStringLiteral("alice"), QStringLiteral("k,s"), QStringLiteral("Twitter")));
    m_store->setFailure(QStringLiteral("Access denied."));

    // Deletion goes by account name and service. A failure leaves both the store and the cached
    // list unchanged.
    QVERIFY(!m_preferences->deleteKeychainItem(QStringLiteral("tw-alice"), kService));

    QCOMPARE(m_store->allItems().size(), 1);
    QCOMPARE(m_preferences->twitterUsers().size(), 1);
    QCOMPARE(m_log->lines().size(), 1);
    QVERIFY(m_log->lines().first().endsWith(QStringLiteral("**Error deleting item: Access denied.")));
}

void TestAccountRecords::deleteRemovesTheLastMatch()
{
    // Two items of one account, as another program may leave them.
    m_store->insert({QString(), kService, kService, QStringLiteral("fa-Home"), QStringLiteral("Facebook"),
                     QString(), "older", 0});
    m_store->insert({QString(), kService, kService, QStringLiteral("fa-Home"), QStringLiteral("Facebook"),
                     QString(), "newer", 0});

    // Of the two items matching one account, the one inserted later is removed. The older secret
    // stays and the account is still listed.
    QVERIFY(m_preferences->deleteKeychainItem(QStringLiteral("fa-Home"), kService));

    QCOMPARE(m_store->allItems().size(), 1);
    QCOMPARE(m_store->allItems().first().secret, QByteArray("older"));
    QCOMPARE(m_preferences->facebookUsers().size(), 1);
}

void TestAccountRecords::listsKeepKeychainOrder()
{
    // Added out of alphabetical order, so the comparison shows the list follows insertion order
    // rather than sorting.
    const QStringList names = {"c", "a", "b"};
    for (const QString &name : names)
        QVERIFY(m_preferences->addKeychainItem(name, name + QStringLiteral(",s"), QStringLiteral("Twitter")));
    // Signing a listed account in again leaves it where it was.
    QVERIFY(m_preferences->addKeychainItem("c", QStringLiteral("c2,s2"), QStringLiteral("Twitter")));
    QStringList listed;
    for (const MXAccountRecord &record : m_preferences->twitterUsers())
        listed.append(record.value(QStringLiteral("username")));
    QCOMPARE(listed, names);
    // The re-added account keeps first place but takes the new key.
    QCOMPARE(m_preferences->twitterUsers().first().value(QStringLiteral("key")), QStringLiteral("c2"));
}

void TestAccountRecords::makeDefaultStoresTheNameForItsService_data()
{
    QTest::addColumn<MXAccountRecord>("record");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("otherKey");
    // Each kind writes its own default key and must leave the other kind's key unset.
    QTest::newRow("microblogging") << twitterRecord("alice", "k", "s", "tw-alice") << "defaultTwitterAccount"
                                   << "defaultFacebookAccount";
    QTest::newRow("social network") << facebookRecord("alice", "t", "fa-alice") << "defaultFacebookAccount"
                                    << "defaultTwitterAccount";
}

void TestAccountRecords::makeDefaultStoresTheNameForItsService()
{
    QFETCH(MXAccountRecord, record);
    QFETCH(QString, key);
    QFETCH(QString, otherKey);
    // The spy is created before makeDefault so that its single accountsChanged is caught.
    QSignalSpy changed(m_preferences.get(), &MXPreferencesController::accountsChanged);

    m_preferences->makeDefault(record);

    QCOMPARE(changed.size(), 1);
    // Written to disk at once: a fresh read of the settings file has it.
    MXUserDefaults::resetStandard();
    QCOMPARE(MXUserDefaults::standard()->stringForKey(key), QStringLiteral("alice"));
    QVERIFY(!MXUserDefaults::standard()->contains(otherKey));
}

void TestAccountRecords::noAccountOpensThePreferencesAfterTheRead()
{
    // With an empty keychain the read finds no account. The window must not be visible right after
    // reload returns but must appear later, once the noAccountsFound connection made in init
    // fires.
    m_preferences->reload();
    QVERIFY(!m_windowController->window() || !m_windowController->window()->isVisible());
    QVERIFY(TestWait::waitFor(
        [this] { return m_windowController->window() && m_windowController->window()->isVisible(); }));
}

QTEST_MAIN(TestAccountRecords)
#include "tst_accountrecords.moc"
