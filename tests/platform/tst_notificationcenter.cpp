/*
 * Exercises MXNotificationCenter as its callers use it: observe() ties a callback to a name and a
 * receiver QObject, post() calls each callback registered under that name with the given QVariant,
 * and removeObserver() or the receiver's destruction takes entries away. The tests pin down call
 * order, which entries a removal takes, what a post sees when its own callbacks change the
 * registrations, and that defaultCenter() hands out one shared instance. Each test but the last
 * builds its own center, so no registrations carry over between tests.
 */
#include "platform/MXNotificationCenter.h"

#include <QtTest>

#include <memory>

class TestNotificationCenter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void deliversObjectToObserversOfThatName();
    void removal_data();
    void removal();
    void observerDroppedWhenReceiverDeleted();
    void changesDuringPost_data();
    void changesDuringPost();
    void defaultCenterIsOneInstance();
};

void TestNotificationCenter::deliversObjectToObserversOfThatName()
{
    MXNotificationCenter center;
    QObject first;
    QObject second;
    QStringList calls;
    // Callbacks capture calls by reference, so the list records which observers ran and in what
    // order.
    center.observe(QStringLiteral("reload"), &first, [&](const QVariant &object) {
        calls.append(QStringLiteral("first:") + object.toString());
    });
    center.observe(QStringLiteral("reload"), &second, [&](const QVariant &object) {
        calls.append(QStringLiteral("second:") + object.toString());
    });
    center.observe(QStringLiteral("other"), &first, [&](const QVariant &) { calls.append(QStringLiteral("other")); });

    center.post(QStringLiteral("reload"), QStringLiteral("tab 3"));
    // Both "reload" observers run, in the order they were registered; the "other" observer of the
    // same receiver is not called.
    QCOMPARE(calls, (QStringList{QStringLiteral("first:tab 3"), QStringLiteral("second:tab 3")}));

    calls.clear();
    // A post with no object and no observers under its name calls nothing and does not fail.
    center.post(QStringLiteral("nobody listens"));
    QVERIFY(calls.isEmpty());
}

void TestNotificationCenter::removal_data()
{
    QTest::addColumn<bool>("everyName");
    QTest::addColumn<QStringList>("heard");

    // Removing only "a" from receiver leaves its "b" observer, so posting "b" then "a" gives "b"
    // and then other's "a".
    QTest::newRow("one name") << false << QStringList{QStringLiteral("b"), QStringLiteral("other:a")};
    // Removing receiver without a name clears both of its names, yet other's observer of "a"
    // stays, since removal goes by receiver.
    QTest::newRow("every name") << true << QStringList{QStringLiteral("other:a")};
}

void TestNotificationCenter::removal()
{
    QFETCH(bool, everyName);
    QFETCH(QStringList, heard);

    MXNotificationCenter center;
    QObject receiver;
    QObject other;
    QStringList calls;
    center.observe(QStringLiteral("a"), &receiver, [&](const QVariant &) { calls.append(QStringLiteral("a")); });
    center.observe(QStringLiteral("b"), &receiver, [&](const QVariant &) { calls.append(QStringLiteral("b")); });
    center.observe(QStringLiteral("a"), &other, [&](const QVariant &) { calls.append(QStringLiteral("other:a")); });

    if (everyName)
        center.removeObserver(&receiver);
    else
        center.removeObserver(&receiver, QStringLiteral("a"));

    center.post(QStringLiteral("b"));
    center.post(QStringLiteral("a"));
    QCOMPARE(calls, heard);
}

void TestNotificationCenter::observerDroppedWhenReceiverDeleted()
{
    MXNotificationCenter center;
    // Held in a unique_ptr so the test can destroy it while the center still lists it.
    auto receiver = std::make_unique<QObject>();
    QObject survivor;
    int deadCalls = 0;
    int liveCalls = 0;
    center.observe(QStringLiteral("tick"), receiver.get(), [&](const QVariant &) { ++deadCalls; });
    center.observe(QStringLiteral("tick"), &survivor, [&](const QVariant &) { ++liveCalls; });
    QCOMPARE(center.observerCount(QStringLiteral("tick")), 2);

    receiver.reset();
    // The count drops at destruction, before any post, so a dead receiver's entry is gone rather
    // than skipped at the next post.
    QCOMPARE(center.observerCount(QStringLiteral("tick")), 1);
    center.post(QStringLiteral("tick"));
    QCOMPARE(deadCalls, 0);
    QCOMPARE(liveCalls, 1);
}

void TestNotificationCenter::changesDuringPost_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("firstPost");
    QTest::addColumn<QStringList>("secondPost");

    const QString first = QStringLiteral("first");
    const QString second = QStringLiteral("second");
    const QString added = QStringLiteral("added");
    // Removing or destroying the second receiver inside the first callback stops it being called
    // in that same post and in every later one.
    QTest::newRow("later observer removed") << QStringLiteral("remove") << QStringList{first}
                                            << QStringList{first};
    QTest::newRow("later receiver deleted") << QStringLiteral("delete") << QStringList{first}
                                            << QStringList{first};
    // An observer added during a post is not called by that post, only by the next one, where it
    // comes last.
    QTest::newRow("observer added") << QStringLiteral("add") << QStringList{first, second}
                                    << QStringList{first, second, added};
}

void TestNotificationCenter::changesDuringPost()
{
    QFETCH(QString, change);
    QFETCH(QStringList, firstPost);
    QFETCH(QStringList, secondPost);

    MXNotificationCenter center;
    const QString name = QStringLiteral("changed");
    QObject firstReceiver;
    // Only the second receiver is destroyed mid-post, hence the unique_ptr.
    auto secondReceiver = std::make_unique<QObject>();
    QObject addedReceiver;
    QStringList calls;
    // Lets the first callback change the registrations only once; on the second post it just
    // records itself.
    bool changed = false;

    center.observe(name, &firstReceiver, [&](const QVariant &) {
        calls.append(QStringLiteral("first"));
        if (changed)
            return;
        changed = true;
        if (change == QLatin1String("remove"))
            center.removeObserver(secondReceiver.get(), name);
        else if (change == QLatin1String("delete"))
            secondReceiver.reset();
        else
            center.observe(name, &addedReceiver, [&](const QVariant &) { calls.append(QStringLiteral("added")); });
    });
    // Registered after the first observer, so it is the one the first callback's change reaches
    // during the same post.
    center.observe(name, secondReceiver.get(), [&](const QVariant &) { calls.append(QStringLiteral("second")); });

    center.post(name);
    QCOMPARE(calls, firstPost);
    calls.clear();
    center.post(name);
    QCOMPARE(calls, secondPost);
}

void TestNotificationCenter::defaultCenterIsOneInstance()
{
    MXNotificationCenter *center = MXNotificationCenter::defaultCenter();
    QVERIFY(center);
    // Two calls give the same pointer, and a post through one call reaches an observer registered
    // through the other.
    QCOMPARE(MXNotificationCenter::defaultCenter(), center);

    QObject receiver;
    QVariant received;
    center->observe(QStringLiteral("shared"), &receiver, [&](const QVariant &object) { received = object; });
    MXNotificationCenter::defaultCenter()->post(QStringLiteral("shared"), 42);
    QCOMPARE(received, QVariant(42));
    center->removeObserver(&receiver);
}

QTEST_GUILESS_MAIN(TestNotificationCenter)
#include "tst_notificationcenter.moc"
