/*
 * Runs the web sign-in window as a separate program and talks to it in lines. Commands go to its
 * standard input as a word and an argument; its reports come back on standard output, where report
 * turns each one into a signal. start finds the program in the search folders and launches it, and
 * end closes its input and lets it quit on its own. ended treats an exit, a crash or oversized
 * output as the user closing the window, and reports that once per start.
 */
#include "MXSignInProcess.h"

#include "BuildSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

const char *const MXSignInProcess::kProgramName = "murmex-signin";

namespace {

// An address or a title is far below this; more is not the sign-in program.
constexpr qsizetype kMaxReportBytes = 8 * 1024 * 1024;

// The web engine's sandbox refuses to start for the superuser; it runs only
// when told to do without it.
bool sandboxRefusesUs()
{
    return ::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX");
}

QStringList &chosenSearchPaths()
{
    // Empty until setSearchPaths fills it; once it holds folders, they replace the default ones
    // entirely.
    static QStringList folders;
    return folders;
}

} // namespace

MXSignInProcess::MXSignInProcess(QObject *parent)
    : QObject(parent)
{
}

MXSignInProcess::~MXSignInProcess()
{
    end();
}

QStringList MXSignInProcess::searchPaths()
{
    if (!chosenSearchPaths().isEmpty())
        return chosenSearchPaths();
    QStringList folders;
    // applicationDirPath needs an application object, so without one only the build folder is
    // searched.
    if (QCoreApplication::instance())
        folders.append(QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/')
                                       + QStringLiteral(MURMEX_SIGNIN_RELATIVE_DIR)));
    folders.append(QStringLiteral(MURMEX_SIGNIN_BUILD_DIR));
    folders.removeDuplicates();
    return folders;
}

void MXSignInProcess::setSearchPaths(const QStringList &folders)
{
    chosenSearchPaths() = folders;
}

bool MXSignInProcess::start(QString *error)
{
    if (sandboxRefusesUs()) {
        *error = QStringLiteral("the web engine does not run for the superuser unless "
                                "QTWEBENGINE_DISABLE_SANDBOX=1 is set");
        return false;
    }
    QString program;
    for (const QString &folder : searchPaths()) {
        const QFileInfo file(QDir(folder).filePath(QLatin1String(kProgramName)));
        if (file.isFile() && file.isExecutable()) {
            program = file.filePath();
            break;
        }
    }
    if (program.isEmpty()) {
        *error = QStringLiteral("%1 is in none of %2").arg(QLatin1String(kProgramName), searchPaths().join(QStringLiteral(", ")));
        return false;
    }
    // Any earlier process is ended first, and what the last session reported is reset.
    end();
    auto *process = new QProcess(this);
    m_process = process;
    m_url.clear();
    m_title.clear();
    m_shown = false;
    m_closedReported = false;
    // Its own error lines (the web engine's, should it fail) reach the
    // console; its standard output is the pipe.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // On Linux the child is sent SIGTERM when its parent dies, so the sign-in window does not
    // outlive this program.
    process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    connect(process, &QProcess::readyReadStandardOutput, this, &MXSignInProcess::readReports);
    connect(process, &QProcess::finished, this, &MXSignInProcess::ended);
    // Only a crash or a failed start ends the session here; other process errors leave it running.
    // A crash also emits finished, and ended reports windowClosed only once either way.
    connect(process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError failure) {
        if (failure == QProcess::Crashed || failure == QProcess::FailedToStart)
            ended();
    });
    process->start(program, {});
    if (!process->waitForStarted()) {
        *error = QStringLiteral("%1 did not start: %2").arg(program, process->errorString());
        process->disconnect(this);
        delete process;
        return false;
    }
    return true;
}

void MXSignInProcess::send(const QByteArray &line)
{
    // Lines meant for a program that is not running are dropped, and each command ends at its
    // newline.
    if (isRunning())
        m_process->write(line + '\n');
}

void MXSignInProcess::load(const QUrl &url)
{
    send("load " + url.toEncoded());
}

void MXSignInProcess::setHtml(const QString &html)
{
    // Base64 keeps newlines in the page from ending the command early.
    send("html " + html.toUtf8().toBase64());
}

void MXSignInProcess::show(quintptr parentWindow, const QRect &parentFrame)
{
    m_shown = true;
    // The parent window's handle, then the frame's x, y, width and height, all written in decimal
    // and separated by blanks.
    send("show " + QByteArray::number(qulonglong(parentWindow)) + ' ' + QByteArray::number(parentFrame.x()) + ' '
         + QByteArray::number(parentFrame.y()) + ' ' + QByteArray::number(parentFrame.width()) + ' '
         + QByteArray::number(parentFrame.height()));
}

void MXSignInProcess::end()
{
    QProcess *process = m_process;
    // Cleared first, so that isRunning and send see no process from here on.
    m_process = nullptr;
    m_shown = false;
    if (!process)
        return;
    process->disconnect(this);
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    // It quits when its input closes; it is not waited for here, and is
    // killed should it linger.
    process->setParent(QCoreApplication::instance());
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    // The timer is tied to the process, so the kill is dropped if the process is deleted first.
    QTimer::singleShot(kEndTimeoutMs, process, &QProcess::kill);
    process->closeWriteChannel();
}

bool MXSignInProcess::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

qint64 MXSignInProcess::processId() const
{
    return m_process ? m_process->processId() : 0;
}

void MXSignInProcess::readReports()
{
    if (!m_process)
        return;
    // m_process is checked before every line because a slot of an emitted signal may call end(),
    // which clears it; chopped(1) removes the newline.
    while (m_process && m_process->canReadLine())
        report(m_process->readLine().chopped(1));
    // A partial line of more than 8 MiB cannot be a report from the sign-in program, so the
    // session ends.
    if (m_process && m_process->bytesAvailable() > kMaxReportBytes)
        ended();
}

void MXSignInProcess::report(const QByteArray &line)
{
    // The first blank splits the word from its argument; "close" is all word with an empty
    // argument. Words it does not know are ignored.
    const qsizetype blank = line.indexOf(' ');
    const QByteArray word = blank < 0 ? line : line.left(blank);
    const QByteArray argument = blank < 0 ? QByteArray() : line.mid(blank + 1);
    if (word == "loaded" || word == "address") {
        m_url = QUrl::fromEncoded(argument);
        if (word == "loaded")
            Q_EMIT loadFinished(m_url);
        else
            Q_EMIT urlChanged(m_url);
    } else if (word == "title") {
        m_title = QString::fromUtf8(QByteArray::fromBase64(argument));
        Q_EMIT titleChanged(m_title);
    } else if (word == "cancel") {
        Q_EMIT cancelPressed();
    } else if (word == "close") {
        Q_EMIT windowClosed();
    }
}

void MXSignInProcess::ended()
{
    // The window has gone without being asked to: as if the user closed it.
    end();
    // Reset by start, this keeps windowClosed from ended to one per session.
    if (!m_closedReported) {
        m_closedReported = true;
        Q_EMIT windowClosed();
    }
}
