// The sandbox's command line: --port names a port, or the sandbox refuses
// to start and says why, rather than printing settings for another port.
#include <QProcess>
#include <QTest>

namespace {

// exitCode stays -1 when the program timed out or did not end normally, so neither case can pass
// as a refusal or as a success.
struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the sandbox program with the given arguments and waits up to 60 seconds. On a timeout it
// kills the process and puts the reason in err, leaving out empty.
Run sandbox(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(MURMEX_SANDBOX_PROGRAM), arguments);
    Run run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        run.err = QStringLiteral("did not end: ") + process.errorString();
        return run;
    }
    // A crash gives -1 instead of Qt's exit code, which would otherwise be undefined for a crashed
    // process.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace

class TestSandboxCommand : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void portOutsideTheRangeIsRefused_data();
    void portOutsideTheRangeIsRefused();
    void portsAtTheEdgesAreTaken_data();
    void portsAtTheEdgesAreTaken();
};

void TestSandboxCommand::portOutsideTheRangeIsRefused_data()
{
    QTest::addColumn<QString>("port");
    // With --cmake-args the program would print settings, and without it, it would start
    // listening. The rows cover both paths, and each must refuse.
    QTest::addColumn<bool>("cmakeArgs");
    QTest::newRow("past the last port, settings") << "99999" << true;
    QTest::newRow("one past the last port, settings") << "65536" << true;
    QTest::newRow("past the last port, listening") << "99999" << false;
    QTest::newRow("words") << "abc" << true;
    QTest::newRow("negative") << "-1" << true;
    QTest::newRow("number and words") << "80x" << true;
    QTest::newRow("empty") << "" << true;
    // 4294967376 is 2^32 + 80, so a parse that wraps at 32 bits would quietly take port 80.
    QTest::newRow("past 32 bits") << "4294967376" << true;
}

void TestSandboxCommand::portOutsideTheRangeIsRefused()
{
    QFETCH(QString, port);
    QFETCH(bool, cmakeArgs);
    QStringList arguments{QStringLiteral("--port"), port, QStringLiteral("--quiet")};
    if (cmakeArgs)
        arguments << QStringLiteral("--cmake-args");
    const Run run = sandbox(arguments);
    // Requiring an exit code above zero rules out success (0) as well as the -1 for a crash or
    // timeout.
    QVERIFY2(run.exitCode > 0, qPrintable(run.out + run.err));
    QVERIFY2(run.out.isEmpty(), qPrintable(run.out));
    const QString refusal =
        QStringLiteral("murmex-sandbox: --port takes a port number from 1 to 65535 (or 0 for any free port), not \"%1\".")
            .arg(port);
    // The refusal must be one whole line of stderr, with the rejected text quoted exactly as
    // given, the empty string included.
    QVERIFY2(run.err.split(QLatin1Char('\n')).contains(refusal), qPrintable(run.err));
}

void TestSandboxCommand::portsAtTheEdgesAreTaken_data()
{
    QTest::addColumn<QString>("port");
    QTest::newRow("first") << "1";
    QTest::newRow("last") << "65535";
}

void TestSandboxCommand::portsAtTheEdgesAreTaken()
{
    QFETCH(QString, port);
    // The edge ports must be accepted, and the printed API address must carry exactly that port.
    const Run run = sandbox({QStringLiteral("--port"), port, QStringLiteral("--cmake-args")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY2(run.out.contains(QStringLiteral("-DMURMEX_API_URL=http://127.0.0.1:%1/").arg(port)), qPrintable(run.out));
}

QTEST_GUILESS_MAIN(TestSandboxCommand)

#include "tst_sandboxcommand.moc"
