// The desktop keyring for real: every test runs against the gnome-keyring of
// the test session, under a service name of its own so that runs and other
// tests never see each other's items.
#include "platform/MXSecretKeychainStore.h"

#include <libsecret/secret.h>

#include <QTest>
#include <QUuid>

using Item = MXKeychainStore::Item;

namespace {

// An item written the way another tool would: its own schema name, a comment
// and a label of its choosing.
bool storeAsOtherTool(const QString &service, const QString &account, const QString &generic, const QString &comment,
                      const QByteArray &secret)
{
    // Zero-initialised so that the attribute entries after the fourth have null names, which ends
    // the list libsecret reads. The schema name differs from the store's, which makes the item
    // look like it came from another tool.
    SecretSchema schema{};
    schema.name = "org.example.Other";
    schema.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    schema.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
    schema.attributes[2] = {"generic", SECRET_SCHEMA_ATTRIBUTE_STRING};
    schema.attributes[3] = {"comment", SECRET_SCHEMA_ATTRIBUTE_STRING};
    // The length is passed explicitly, so a secret is taken byte for byte and not cut at a zero.
    SecretValue *value = secret_value_new(secret.constData(), secret.size(), "text/plain");
    GError *error = nullptr;
    // The name/value pairs follow the schema's order and end with nullptr. The temporary UTF-8
    // arrays last until the end of this full expression, so their pointers stay valid for the
    // whole call. The label is the one checked later in otherToolsItemsAreFoundAndReplaced.
    const bool ok = secret_password_store_binary_sync(
        &schema, SECRET_COLLECTION_DEFAULT, "written by another tool", value, nullptr, &error, "service",
        service.toUtf8().constData(), "account", account.toUtf8().constData(), "generic", generic.toUtf8().constData(),
        "comment", comment.toUtf8().constData(), nullptr);
    // Released whether or not the store call succeeded.
    secret_value_unref(value);
    // Only the bool goes back to the caller, so the message is dropped here.
    if (error)
        g_error_free(error);
    return ok;
}

} // namespace

// Runs each test against the real desktop keyring under its own service name. init chooses that
// name, and cleanup removes every item under it and then checks that none is left.
class TestSecretKeychainStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void storedItemIsFoundWithItsAttributes();
    void storingAgainReplacesTheSecretInPlace();
    void longSecretIsReadWhole_data();
    void longSecretIsReadWhole();
    void itemsComeOldestFirst();
    void searchForOneAccount();
    void otherToolsItemsAreFoundAndReplaced();
    void removeDeletesOnlyThatItem();
    void removingAGoneItemFails();
    void servicesStayApart();
    void olderOrder_data();
    void olderOrder();

private:
    // An empty account means no account filter. On failure it warns and returns an empty list, so
    // the test then fails on a count.
    QList<Item> all();
    // A single store object serves every test; only m_service keeps their items apart.
    MXSecretKeychainStore m_store;
    QString m_service;
};

void TestSecretKeychainStore::init()
{
    // A new UUID every time, so items left by a crashed run sit under another name and are never
    // found.
    m_service = QStringLiteral("MurmexTest-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

void TestSecretKeychainStore::cleanup()
{
    // Removal errors are ignored here, and the check that follows catches any item that was not
    // removed.
    for (const Item &item : all())
        m_store.remove(item, nullptr);
    QVERIFY(all().isEmpty());
}

QList<Item> TestSecretKeychainStore::all()
{
    QList<Item> items;
    QString error;
    if (!m_store.search(m_service, QString(), &items, &error))
        qWarning("search failed: %s", qPrintable(error));
    return items;
}

void TestSecretKeychainStore::storedItemIsFoundWithItsAttributes()
{
    QString error;
    QVERIFY2(m_store.store(m_service, QStringLiteral("tw-alice"), QStringLiteral("Twitter"), "key,secret", &error),
             qPrintable(error));
    const QList<Item> items = all();
    QCOMPARE(items.size(), 1);
    const Item &item = items.first();
    // The store labels its items with the service name and leaves the comment empty.
    QCOMPARE(item.label, m_service);
    QCOMPARE(item.service, m_service);
    QCOMPARE(item.account, QStringLiteral("tw-alice"));
    QCOMPARE(item.generic, QStringLiteral("Twitter"));
    QCOMPARE(item.comment, QString());
    QCOMPARE(item.secret, QByteArray("key,secret"));
    QVERIFY(!item.id.isEmpty());
    // created is in seconds since the epoch and must be within a minute of now.
    QVERIFY(qAbs(item.created - QDateTime::currentSecsSinceEpoch()) < 60);
}

void TestSecretKeychainStore::storingAgainReplacesTheSecretInPlace()
{
    QVERIFY(m_store.store(m_service, QStringLiteral("tw-alice"), QStringLiteral("Twitter"), "old,pair", nullptr));
    QVERIFY(m_store.store(m_service, QStringLiteral("tw-bob"), QStringLiteral("Twitter"), "bob,pair", nullptr));
    // alice was stored first and items come oldest first, so first() is alice.
    const QString aliceId = all().first().id;

    QVERIFY(m_store.store(m_service, QStringLiteral("tw-alice"), QStringLiteral("Twitter"), "new,pair", nullptr));

    const QList<Item> items = all();
    QCOMPARE(items.size(), 2);
    QCOMPARE(items.at(0).account, QStringLiteral("tw-alice"));
    QCOMPARE(items.at(0).secret, QByteArray("new,pair"));
    // Replaced, not deleted and added again: it keeps its place in the list.
    QCOMPARE(items.at(0).id, aliceId);
    // bob stays second, which shows that replacing alice did not move her behind bob.
    QCOMPARE(items.at(1).secret, QByteArray("bob,pair"));
}

void TestSecretKeychainStore::longSecretIsReadWhole_data()
{
    QTest::addColumn<QByteArray>("secret");
    // 1000 + 1 + 999 makes 2000 bytes.
    QTest::newRow("2000 bytes") << QByteArray(1000, 'k') + ',' + QByteArray(999, 's');
    QTest::newRow("1024 bytes") << QByteArray(1024, 'x');
    // Each repeat is 14 UTF-8 bytes, so 200 repeats make 2800 bytes of multi-byte text.
    QTest::newRow("multi-byte text") << QStringLiteral("t\u00f6k\u00e9n,\u79d8\u5bc6").repeated(200).toUtf8();
    // A zero-length secret must also come back as it went in.
    QTest::newRow("empty") << QByteArray();
}

void TestSecretKeychainStore::longSecretIsReadWhole()
{
    QFETCH(QByteArray, secret);
    QVERIFY(m_store.store(m_service, QStringLiteral("fa-Home"), QStringLiteral("Facebook"), secret, nullptr));
    const QList<Item> items = all();
    QCOMPARE(items.size(), 1);
    // The sizes are compared first, so a shortened read reports two lengths rather than a long
    // byte dump.
    QCOMPARE(items.first().secret.size(), secret.size());
    QCOMPARE(items.first().secret, secret);
}

void TestSecretKeychainStore::itemsComeOldestFirst()
{
    // Neither alphabetical nor grouped by prefix, so an order by name would not match the order of
    // storing.
    const QStringList accounts = {QStringLiteral("tw-c"), QStringLiteral("tw-a"), QStringLiteral("fa-b"),
                                  QStringLiteral("tw-e"), QStringLiteral("fa-d")};
    for (const QString &account : accounts)
        QVERIFY(m_store.store(m_service, account, QStringLiteral("Twitter"), "k,s", nullptr));
    // Three reads must each give the same order, so the match cannot be by chance.
    for (int round = 0; round < 3; ++round) {
        QStringList found;
        for (const Item &item : all())
            found.append(item.account);
        QCOMPARE(found, accounts);
    }
}

void TestSecretKeychainStore::searchForOneAccount()
{
    QVERIFY(m_store.store(m_service, QStringLiteral("tw-alice"), QStringLiteral("Twitter"), "a,1", nullptr));
    QVERIFY(m_store.store(m_service, QStringLiteral("tw-alicia"), QStringLiteral("Twitter"), "b,2", nullptr));
    QList<Item> items;
    // tw-alicia does not match tw-alice, so accounts are matched whole and not by prefix.
    QVERIFY(m_store.search(m_service, QStringLiteral("tw-alice"), &items, nullptr));
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.first().secret, QByteArray("a,1"));
    // A search that finds nothing still succeeds, and it empties the list left from the previous
    // call.
    QVERIFY(m_store.search(m_service, QStringLiteral("tw-nobody"), &items, nullptr));
    QVERIFY(items.isEmpty());
}

void TestSecretKeychainStore::otherToolsItemsAreFoundAndReplaced()
{
    QVERIFY(storeAsOtherTool(m_service, QStringLiteral("fa-Work"), QStringLiteral("Facebook"),
                             QStringLiteral("migrated"), "old-token"));
    QList<Item> items = all();
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.first().comment, QStringLiteral("migrated"));
    QCOMPARE(items.first().label, QStringLiteral("written by another tool"));

    // Its attributes differ from ours, so the keyring adds a second item;
    // the old one goes only after the new secret is in.
    QVERIFY(m_store.store(m_service, QStringLiteral("fa-Work"), QStringLiteral("Facebook"), "new-token", nullptr));
    items = all();
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.first().secret, QByteArray("new-token"));
    QCOMPARE(items.first().comment, QString());
    QCOMPARE(items.first().label, m_service);
}

void TestSecretKeychainStore::removeDeletesOnlyThatItem()
{
    QVERIFY(m_store.store(m_service, QStringLiteral("tw-a"), QStringLiteral("Twitter"), "1,1", nullptr));
    QVERIFY(m_store.store(m_service, QStringLiteral("tw-b"), QStringLiteral("Twitter"), "2,2", nullptr));
    QString error;
    // all().first() is tw-a, the older item, so tw-b has to be the one left.
    QVERIFY2(m_store.remove(all().first(), &error), qPrintable(error));
    const QList<Item> items = all();
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.first().account, QStringLiteral("tw-b"));
}

void TestSecretKeychainStore::removingAGoneItemFails()
{
    QVERIFY(m_store.store(m_service, QStringLiteral("tw-a"), QStringLiteral("Twitter"), "1,1", nullptr));
    const Item item = all().first();
    QVERIFY(m_store.remove(item, nullptr));
    QString error;
    // The second removal of the same item fails and says why.
    QVERIFY(!m_store.remove(item, &error));
    QVERIFY(!error.isEmpty());
}

void TestSecretKeychainStore::servicesStayApart()
{
    // The other name begins with m_service, so keeping them apart shows that service names are
    // matched whole.
    const QString other = m_service + QStringLiteral("-other");
    QVERIFY(m_store.store(other, QStringLiteral("tw-a"), QStringLiteral("Twitter"), "other,1", nullptr));
    QVERIFY(m_store.store(m_service, QStringLiteral("tw-a"), QStringLiteral("Twitter"), "mine,1", nullptr));
    QList<Item> items;
    QVERIFY(m_store.search(other, QString(), &items, nullptr));
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.first().secret, QByteArray("other,1"));
    // cleanup only looks under m_service, so the other service's item is removed here.
    QVERIFY(m_store.remove(items.first(), nullptr));
    QCOMPARE(all().size(), 1);
}

// Created seconds decide first. Within the same second, the trailing number of the path is
// compared as a number, so 9 comes before 10. An item is never older than itself, and without
// numbers "a" counts as older than "b".
void TestSecretKeychainStore::olderOrder_data()
{
    QTest::addColumn<qint64>("createdA");
    QTest::addColumn<QString>("idA");
    QTest::addColumn<qint64>("createdB");
    QTest::addColumn<QString>("idB");
    QTest::addColumn<bool>("older");
    const QString base = QStringLiteral("/org/freedesktop/secrets/collection/login/");
    QTest::newRow("earlier second") << qint64(10) << base + "9" << qint64(11) << base + "2" << true;
    QTest::newRow("later second") << qint64(12) << base + "1" << qint64(11) << base + "2" << false;
    QTest::newRow("same second, number not text") << qint64(10) << base + "9" << qint64(10) << base + "10" << true;
    QTest::newRow("same second, higher number") << qint64(10) << base + "10" << qint64(10) << base + "9" << false;
    QTest::newRow("same item") << qint64(10) << base + "3" << qint64(10) << base + "3" << false;
    QTest::newRow("paths without numbers") << qint64(10) << base + "a" << qint64(10) << base + "b" << true;
}

void TestSecretKeychainStore::olderOrder()
{
    QFETCH(qint64, createdA);
    QFETCH(QString, idA);
    QFETCH(qint64, createdB);
    QFETCH(QString, idB);
    QFETCH(bool, older);
    Item a;
    a.id = idA;
    a.created = createdA;
    Item b;
    b.id = idB;
    b.created = createdB;
    // isOlder is static and only reads id and created, so no keyring is touched.
    QCOMPARE(MXSecretKeychainStore::isOlder(a, b), older);
}

// A core application with no GUI.
QTEST_GUILESS_MAIN(TestSecretKeychainStore)
#include "tst_secretkeychainstore.moc"
