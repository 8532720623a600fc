// One program per session bus: the first start owns the name made from the
// bundle identifier, a later start finds it taken and asks the first to
// come to the front; without a bus, nothing can be asked.
#include "platform/MXSingleInstance.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QSignalSpy>
#include <QTest>

class TestSingleInstance : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void busNameFromTheBundleIdentifier_data();
    void busNameFromTheBundleIdentifier();
    void secondStartFindsTheFirstAndBringsItForward();
    void withoutABusNothingCanBeAsked();

private:
    // A name no other test process of the suite holds.
    static QString bundleIdentifier()
    {
        return QStringLiteral("org.murmex.test.Instance%1").arg(QCoreApplication::applicationPid());
    }
};

void TestSingleInstance::busNameFromTheBundleIdentifier_data()
{
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");
    QTest::newRow("as built") << "org.murmex.Murmex" << "org.murmex.Murmex" << "/org/murmex/Murmex";
    QTest::newRow("hyphen") << "org.murmex.my-build" << "org.murmex.my-build" << "/org/murmex/my_build";
    QTest::newRow("blank and slash") << "org.murmex.my build/2" << "org.murmex.my_build_2" << "/org/murmex/my_build_2";
    QTest::newRow("element starting with a digit") << "org.7zip.Tool" << "org._7zip.Tool" << "/org/_7zip/Tool";
    QTest::newRow("empty elements") << ".org..murmex." << "org.murmex" << "/org/murmex";
    QTest::newRow("one element") << "Murmex" << "local.Murmex" << "/local/Murmex";
    QTest::newRow("nothing") << "" << "local.Murmex" << "/local/Murmex";
}

void TestSingleInstance::busNameFromTheBundleIdentifier()
{
    QFETCH(QString, identifier);
    QFETCH(QString, name);
    QFETCH(QString, path);
    QCOMPARE(MXSingleInstance::busNameFor(identifier), name);
    QCOMPARE(MXSingleInstance::objectPathFor(name), path);
}

void TestSingleInstance::secondStartFindsTheFirstAndBringsItForward()
{
    QVERIFY(QDBusConnection::sessionBus().isConnected());
    auto first = std::make_unique<MXSingleInstance>(bundleIdentifier());
    QCOMPARE(first->claim(), MXSingleInstance::Claimed);
    QCOMPARE(QDBusConnection::sessionBus().interface()->serviceOwner(first->busName()).value(),
             QDBusConnection::sessionBus().baseService());
    QSignalSpy activated(first.get(), &MXSingleInstance::activationRequested);

    {
        // Another process, played by a connection of its own.
        const QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("second"));
        MXSingleInstance second(bundleIdentifier(), other);
        QCOMPARE(second.claim(), MXSingleInstance::RunningElsewhere);
        QVERIFY2(second.activateRunning(), qPrintable(second.errorString()));
        QCOMPARE(activated.size(), 1);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("second"));

    // Once the first has gone, the name is free for the next start.
    first.reset();
    const QDBusConnection third = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("third"));
    {
        MXSingleInstance next(bundleIdentifier(), third);
        QCOMPARE(next.claim(), MXSingleInstance::Claimed);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("third"));
}

void TestSingleInstance::withoutABusNothingCanBeAsked()
{
    const QDBusConnection none =
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/murmex-no-bus"), QStringLiteral("none"));
    MXSingleInstance instance(bundleIdentifier(), none);
    QCOMPARE(instance.claim(), MXSingleInstance::NoSessionBus);
    QVERIFY(!instance.errorString().isEmpty());
    QDBusConnection::disconnectFromBus(QStringLiteral("none"));
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
