// The program as an installation gives it: `cmake --install` into a
// temporary prefix, the files a desktop reads checked with the desktop's own
// validators, then the installed program started on the virtual display
// against the sandbox. It must find its sign-in program where it was
// installed, not in the build. A Debian package is built from the same
// installation and its dependencies read from the binaries.
#include "client/SandboxClient.h"
#include "net/MXEndpoints.h"
#include "preferences/MXPreferencesWindow.h"
#include "support/DesktopInput.h"
#include "support/TestShots.h"
#include "support/TestWait.h"

#include <QApplication>
#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

constexpr int kToolTimeoutMs = 300000;
constexpr int kStartTimeoutMs = 30000;

// Runs a tool to its end; its output, or the reason it failed in error.
bool runTool(const QString &program, const QStringList &arguments, QByteArray *output, QString *error)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(program, arguments);
    const bool finished = tool.waitForStarted() && tool.waitForFinished(kToolTimeoutMs);
    *output = tool.readAll();
    if (!finished || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        *error = QStringLiteral("%1 %2 failed: %3").arg(program, arguments.join(QLatin1Char(' ')), QString::fromUtf8(*output));
        return false;
    }
    return true;
}

// The processes whose parent is the process.
QList<qint64> childrenOf(qint64 parent)
{
    QList<qint64> children;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1).toLongLong() == parent)
            children.append(entry.toLongLong());
    }
    return children;
}

} // namespace

class TestInstall : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void desktopFilesAreValid();
    void iconsAtTheUsualSizes();
    void installedProgramFillsBothTimelines();
    void installedProgramOpensASignInSheet();
    void packageDependsOnWhatTheBinariesLink();

private:
    QString installed(const QString &path) const { return m_prefix.filePath(path); }
    bool startInstalled(bool storeAccounts, QString *error);
    bool served(const QString &path, int status = 200) const;
    QJsonArray sandboxRequests() const;

    QTemporaryDir m_prefix;
    QTemporaryDir m_home;
    SandboxProcess m_sandbox;
    QJsonObject m_config;
    QProcess m_program;
};

void TestInstall::initTestCase()
{
    QVERIFY(m_prefix.isValid());
    QByteArray output;
    QString error;
    const QString build = QStringLiteral(MURMEX_BINARY_DIR);
    QVERIFY2(runTool(QStringLiteral(MURMEX_CMAKE_COMMAND), {QStringLiteral("--install"), build, QStringLiteral("--prefix"), m_prefix.path()},
                     &output, &error),
             qPrintable(error));
    // The sandbox's launcher is no part of an installation; beside the
    // installed program it starts that program as a user's desktop would.
    QVERIFY2(runTool(QStringLiteral(MURMEX_CMAKE_COMMAND),
                     {QStringLiteral("--install"), build, QStringLiteral("--prefix"), m_prefix.path(),
                      QStringLiteral("--component"), QStringLiteral("sandbox")},
                     &output, &error),
             qPrintable(error));
    for (const char *path : {"bin/murmex", "bin/murmex-sandboxed", "libexec/murmex/murmex-signin"})
        QVERIFY2(QFileInfo(installed(QLatin1String(path))).isExecutable(), path);
    QVERIFY(m_sandbox.start(&error));
    m_config = SandboxClient::fetchConfig(m_sandbox.origin(), &error);
    QVERIFY2(!m_config.isEmpty(), qPrintable(error));
}

void TestInstall::cleanupTestCase()
{
    SandboxClient::removeAccounts(m_config);
}

void TestInstall::cleanup()
{
    if (m_program.state() != QProcess::NotRunning) {
        m_program.terminate();
        if (!m_program.waitForFinished(10000))
            m_program.kill();
        m_program.waitForFinished();
    }
}

QJsonArray TestInstall::sandboxRequests() const
{
    QNetworkAccessManager network;
    network.setProxy(QNetworkProxy::NoProxy);
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(m_sandbox.origin() + QStringLiteral("/_sandbox/requests")))));
    TestWait::waitFor([&] { return reply->isFinished(); }, kStartTimeoutMs);
    return QJsonDocument::fromJson(reply->readAll()).array();
}

// Whether the sandbox has answered a request whose path starts with the text
// (in any case: the social network's method names are not case-sensitive).
bool TestInstall::served(const QString &path, int status) const
{
    for (const QJsonValue &entry : sandboxRequests()) {
        if (entry.toObject().value(QLatin1String("path")).toString().startsWith(path, Qt::CaseInsensitive)
            && entry.toObject().value(QLatin1String("status")).toInt() == status)
            return true;
    }
    return false;
}

bool TestInstall::startInstalled(bool storeAccounts, QString *error)
{
    const QString home = m_home.filePath(QString::number(QDateTime::currentMSecsSinceEpoch()));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    m_program.setProcessEnvironment(environment);
    m_program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments{QStringLiteral("--sandbox"), m_sandbox.origin()};
    if (storeAccounts)
        arguments << QStringLiteral("--store-accounts");
    m_program.start(installed(QStringLiteral("bin/murmex-sandboxed")), arguments);
    if (!m_program.waitForStarted(kStartTimeoutMs)
        || !TestWait::waitFor([this] { return m_program.canReadLine(); }, kStartTimeoutMs)) {
        *error = QStringLiteral("the installed program did not start");
        return false;
    }
    const QByteArray line = m_program.readLine();
    if (!line.startsWith("Murmex runs against the sandbox at")) {
        *error = QString::fromUtf8(line);
        return false;
    }
    return true;
}

void TestInstall::desktopFilesAreValid()
{
    const QString id = MXEndpoints::bundleIdentifier();
    const QString desktop = installed(QStringLiteral("share/applications/%1.desktop").arg(id));
    const QString metainfo = installed(QStringLiteral("share/metainfo/%1.metainfo.xml").arg(id));
    QByteArray output;
    QString error;
    QVERIFY2(runTool(QStringLiteral("desktop-file-validate"), {desktop}, &output, &error), qPrintable(error));
    QVERIFY2(output.trimmed().isEmpty(), output.constData());
    QVERIFY2(runTool(QStringLiteral("appstreamcli"), {QStringLiteral("validate"), QStringLiteral("--no-net"), metainfo},
                     &output, &error),
             qPrintable(error));

    QFile file(desktop);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray entry = file.readAll();
    QVERIFY(entry.contains("\nExec=murmex\n"));
    QVERIFY(entry.contains("\nIcon=" + id.toUtf8() + "\n"));

    // The AppStream data names the desktop file; the version the about panel
    // shows is the project's (the package carries it too, below).
    QFile xml(metainfo);
    QVERIFY(xml.open(QIODevice::ReadOnly));
    QXmlStreamReader reader(&xml);
    QHash<QString, QString> found;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == QLatin1String("id") || reader.name() == QLatin1String("launchable"))
            found.insert(reader.name().toString(), reader.readElementText());
    }
    QVERIFY(!reader.hasError());
    QCOMPARE(found.value(QStringLiteral("id")), id);
    QCOMPARE(found.value(QStringLiteral("launchable")), id + QStringLiteral(".desktop"));
    QCOMPARE(MXEndpoints::version(), QStringLiteral(MURMEX_PROJECT_VERSION));
}

void TestInstall::iconsAtTheUsualSizes()
{
    const QString id = MXEndpoints::bundleIdentifier();
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QImage icon(installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(id)));
        QCOMPARE(icon.size(), QSize(size, size));
    }
    QVERIFY(QFileInfo::exists(installed(QStringLiteral("share/icons/hicolor/scalable/apps/%1.svg").arg(id))));
}

void TestInstall::installedProgramFillsBothTimelines()
{
    QString error;
    QVERIFY2(startInstalled(true, &error), qPrintable(error));
    // Both main tabs fetched their posts and drew their rows, whose avatars
    // they then asked for: the microblogging one's and the social network's.
    for (const QString &path : {QStringLiteral("/api/1/statuses/home_timeline.json"), QStringLiteral("/rest/method/fql.multiquery"),
                                QStringLiteral("/pictures/ada_normal.png"), QStringLiteral("/pictures/social/")}) {
        QVERIFY2(TestWait::waitFor([&] { return served(path); }, kStartTimeoutMs), qPrintable(path));
    }
    QTest::qWait(1500);
    TestShots::keep(QStringLiteral("installed-program"));
}

void TestInstall::installedProgramOpensASignInSheet()
{
    // Without an account the preferences open by themselves on the accounts
    // pane, whose first button adds a microblogging account.
    SandboxClient::removeAccounts(m_config);
    QString error;
    QVERIFY2(startInstalled(false, &error), qPrintable(error));
    const qint64 pid = m_program.processId();
    QString preferences;
    QVERIFY(TestWait::waitFor([&] { return !(preferences = DesktopInput::window(pid, QStringLiteral("Preferences"))).isEmpty(); },
                              kStartTimeoutMs));
    // Where that button is in the window: laid out here, never shown, with
    // the same fonts and style as the program's.
    MXPreferencesWindow layout;
    layout.setAttribute(Qt::WA_DontShowOnScreen);
    layout.pane(MXPreferencesWindow::Accounts)->show();
    layout.show();
    const QPoint button = layout.addTwitterButton()->mapTo(&layout, layout.addTwitterButton()->rect().center());
    layout.hide();
    qint64 signIn = 0;
    const QString helper = QFileInfo(installed(QStringLiteral("libexec/murmex/murmex-signin"))).canonicalFilePath();
    QVERIFY(TestWait::waitFor(
        [&] {
            for (const qint64 child : childrenOf(pid)) {
                if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(child)).canonicalFilePath() == helper)
                    signIn = child;
            }
            if (signIn == 0) {
                DesktopInput::click(preferences, button);
                QTest::qWait(500);
            }
            return signIn != 0;
        },
        kStartTimeoutMs));
    // The sign-in program that runs is the installed one, and it shows the
    // sandbox's sign-in page in its window.
    QVERIFY(TestWait::waitFor([&] { return served(QStringLiteral("/signin/oauth/authorize")); }, kStartTimeoutMs));
    QVERIFY(TestWait::waitFor([&] { return !DesktopInput::window(signIn, QStringLiteral("Sign In")).isEmpty(); },
                              kStartTimeoutMs));
    QTest::qWait(1500);
    TestShots::keep(QStringLiteral("installed-sign-in"));
}

void TestInstall::packageDependsOnWhatTheBinariesLink()
{
    QTemporaryDir out;
    QByteArray output;
    QString error;
    QVERIFY2(runTool(QStringLiteral(MURMEX_CPACK_COMMAND),
                     {QStringLiteral("--config"), QStringLiteral(MURMEX_BINARY_DIR "/CPackConfig.cmake"), QStringLiteral("-B"), out.path()},
                     &output, &error),
             qPrintable(error));
    const QStringList packages = QDir(out.path()).entryList({QStringLiteral("murmex_*.deb")}, QDir::Files);
    QCOMPARE(packages.size(), 1);
    QVERIFY(packages.first().startsWith(QStringLiteral("murmex_%1_").arg(MXEndpoints::version())));
    const QString package = QDir(out.path()).filePath(packages.first());
    QVERIFY2(runTool(QStringLiteral("dpkg-deb"), {QStringLiteral("--field"), package, QStringLiteral("Version")}, &output, &error),
             qPrintable(error));
    QCOMPARE(QString::fromUtf8(output.trimmed()), MXEndpoints::version());
    QVERIFY2(runTool(QStringLiteral("dpkg-deb"), {QStringLiteral("--field"), package, QStringLiteral("Depends")}, &output, &error),
             qPrintable(error));
    // Read from the binaries: the libraries the program and its sign-in
    // program link, and what the web engine runs its pages in; and what they
    // load without linking (the SVG plugins).
    for (const char *dependency : {"libqt6widgets6", "libqt6network6", "libqt6webenginewidgets6", "libsecret-1-0",
                                   "libplist3", "zlib1g", "libqt6webenginecore6-bin", "libqt6svg6"})
        QVERIFY2(output.contains(dependency), output.constData());
    QVERIFY2(runTool(QStringLiteral("dpkg-deb"), {QStringLiteral("--contents"), package}, &output, &error), qPrintable(error));
    for (const char *file : {"./usr/bin/murmex", "./usr/libexec/murmex/murmex-signin", "./usr/share/applications/",
                             "./usr/share/metainfo/", "./usr/share/icons/hicolor/48x48/apps/"})
        QVERIFY2(output.contains(file), file);
    QVERIFY(!output.contains("murmex-sandboxed"));
}

QTEST_MAIN(TestInstall)
#include "tst_install.moc"
