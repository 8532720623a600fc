/*
 * Runs the sandboxed program as a separate process in a temporary home and checks it from outside,
 * through the sandbox's own HTTP endpoints and what the process prints. initTestCase reads the
 * sandbox's address from the first console line and fetches its config, which the later cases use.
 * The cases depend on running in their declared order: requests are checked while the program
 * runs, then its output and settings file are checked for the config's secrets, and last it is
 * stopped. Every byte read from the merged output is collected in m_console.
 */
#include "support/TestShots.h"
#include "support/TestWait.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One limit for starting, for each sandbox request and for each wait.
constexpr int kStartTimeoutMs = 30000;

} // namespace

// The program as the README's first command runs it: murmex-sandboxed, a
// process of its own that starts its own sandbox, stores the sandbox's
// accounts and fills its main window, in a home of its own. What it prints
// and what it writes hold no secret, and its sandbox ends with it.
class TestRunCommand : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void mainWindowFillsFromItsOwnSandbox();
    void nothingItPrintsOrWritesHoldsASecret();
    void itsSandboxEndsWithIt();

private:
    QJsonDocument sandboxGet(const QString &path);
    bool served(const QString &path);

    QTemporaryDir m_home;
    QProcess m_program;
    QString m_origin;
    QJsonObject m_config;
    QByteArray m_console;
};

void TestRunCommand::initTestCase()
{
    QVERIFY(m_home.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // HOME and the XDG directories point into the temporary home, so the settings file the secret
    // check reads is written there.
    environment.insert(QStringLiteral("HOME"), m_home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral(".config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral(".local/share")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral(".cache")));
    m_program.setProcessEnvironment(environment);
    // Merged channels put error output into the same console text that is checked for secrets.
    m_program.setProcessChannelMode(QProcess::MergedChannels);
    m_program.start(QStringLiteral(MURMEX_SANDBOXED_PROGRAM), {QStringLiteral("--store-accounts")});
    QVERIFY(m_program.waitForStarted(kStartTimeoutMs));
    // It names its sandbox first.
    QVERIFY(TestWait::waitFor([this] { return m_program.canReadLine(); }, kStartTimeoutMs));
    const QByteArray line = m_program.readLine();
    m_console += line;
    QVERIFY2(line.startsWith("Murmex runs against the sandbox at http://127.0.0.1:"), line.constData());
    m_origin = QString::fromUtf8(line.mid(line.indexOf("http://")).trimmed());
    m_config = sandboxGet(QStringLiteral("/_sandbox/config")).object();
    QVERIFY(!m_config.isEmpty());
}

void TestRunCommand::cleanupTestCase()
{
    // Still running only if the last case failed before stopping it or did not run.
    if (m_program.state() != QProcess::NotRunning) {
        m_program.kill();
        m_program.waitForFinished();
    }
}

QJsonDocument TestRunCommand::sandboxGet(const QString &path)
{
    QNetworkAccessManager network;
    // No proxy, so a proxy set in the environment cannot take requests meant for the local
    // sandbox.
    network.setProxy(QNetworkProxy::NoProxy);
    // The reply is declared after the manager, so it is destroyed first; after a timeout or once
    // the sandbox has gone, readAll gives no valid JSON and a null document, which the last case
    // relies on.
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(m_origin + path))));
    TestWait::waitFor([&] { return reply->isFinished(); }, kStartTimeoutMs);
    return QJsonDocument::fromJson(reply->readAll());
}

bool TestRunCommand::served(const QString &path)
{
    // The whole request log is fetched on each call; only an exact path answered with status 200
    // counts.
    for (const QJsonValue &entry : sandboxGet(QStringLiteral("/_sandbox/requests")).array()) {
        if (entry.toObject().value(QLatin1String("path")).toString() == path
            && entry.toObject().value(QLatin1String("status")).toInt() == 200)
            return true;
    }
    return false;
}

void TestRunCommand::mainWindowFillsFromItsOwnSandbox()
{
    // Signed in with the stored account without a click, it fetches
    // everything the main microblogging tab shows.
    for (const char *path : {"/api/1/statuses/home_timeline.json", "/api/1/direct_messages.json",
                             "/api/1/statuses/mentions.json", "/api/1/ada/lists.json", "/api/1/saved_searches.json"}) {
        QVERIFY2(TestWait::waitFor([&] { return served(QLatin1String(path)); }, kStartTimeoutMs), path);
    }
    // For a person to look at: the screen as the program left it.
    QTest::qWait(1500);
    TestShots::keep(QStringLiteral("run-command"));
}

void TestRunCommand::nothingItPrintsOrWritesHoldsASecret()
{
    QStringList secrets;
    const QJsonObject settings = m_config.value(QLatin1String("settings")).toObject();
    for (const char *name : {"MURMEX_CONSUMER_KEY", "MURMEX_CONSUMER_SECRET", "MURMEX_SHORTENER_LOGIN",
                             "MURMEX_SHORTENER_API_KEY", "MURMEX_IMAGE1_API_KEY", "MURMEX_IMAGE2_API_KEY"})
        secrets << settings.value(QLatin1String(name)).toString();
    for (const QJsonValue &account : m_config.value(QLatin1String("accounts")).toArray()) {
        // Each comma part of an account secret adds its text before '&' and the whole part with
        // "%7C" turned into '|': "a%7Cb&x" adds "a%7Cb" and "a|b&x".
        for (const QString &part : account.toObject().value(QLatin1String("secret")).toString().split(QLatin1Char(',')))
            secrets << part.section(QLatin1Char('&'), 0, 0) << QString(part).replace(QLatin1String("%7C"), QLatin1String("|"));
    }
    m_console += m_program.readAll();
    const QDir config(m_home.filePath(QStringLiteral(".config")));
    const QStringList files = config.entryList({QStringLiteral("*.plist")}, QDir::Files);
    // The home is the program's own, so exactly one plist is expected; it must hold "twitterTab",
    // so the check cannot pass on an unrelated file.
    QCOMPARE(files.size(), 1);
    QFile settingsFile(config.filePath(files.first()));
    QVERIFY(settingsFile.open(QIODevice::ReadOnly));
    const QByteArray written = settingsFile.readAll();
    QVERIFY(written.contains("twitterTab"));
    for (const QString &secret : std::as_const(secrets)) {
        // A short or empty value would match too easily; the messages show only four characters so
        // a failure does not print the secret.
        QVERIFY(secret.size() >= 8);
        QVERIFY2(!m_console.contains(secret.toUtf8()), qPrintable(QStringLiteral("on the console: ") + secret.left(4)));
        QVERIFY2(!written.contains(secret.toUtf8()), qPrintable(QStringLiteral("in the settings: ") + secret.left(4)));
    }
}

void TestRunCommand::itsSandboxEndsWithIt()
{
    // Terminate, not kill, gives the program the chance to stop its sandbox, after which the
    // config request answers with nothing.
    m_program.terminate();
    QVERIFY(m_program.waitForFinished(kStartTimeoutMs));
    QVERIFY(TestWait::waitFor([this] { return sandboxGet(QStringLiteral("/_sandbox/config")).isNull(); }, kStartTimeoutMs));
}

QTEST_MAIN(TestRunCommand)
#include "tst_runcommand.moc"
