/*
 * Starts a separate dbus-daemon session bus and keeps the address and process id it prints, so the
 * environment can be pointed at the bus and the daemon stopped when the object goes.
 */
#include "PrivateSessionBus.h"

#include <QProcess>
#include <QtGlobal>

#include <csignal>

PrivateSessionBus::PrivateSessionBus()
{
    QProcess daemon;
    // It forks and leaves, printing where it listens and who it is.
    daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--fork"),
                                                 QStringLiteral("--print-address=1"), QStringLiteral("--print-pid=1")});
    if (!daemon.waitForFinished(10000) || daemon.exitCode() != 0) {
        qWarning("dbus-daemon did not start: %s", daemon.readAllStandardError().constData());
        return;
    }
    // The address is read from the first line of standard output and the pid from the second.
    const QList<QByteArray> lines = daemon.readAllStandardOutput().split('\n');
    if (lines.size() < 2)
        return;
    m_address = lines.at(0).trimmed();
    m_pid = lines.at(1).trimmed().toLongLong();
}

PrivateSessionBus::~PrivateSessionBus()
{
    // A pid that failed to parse is 0, so no signal is sent.
    if (m_pid > 0)
        ::kill(pid_t(m_pid), SIGTERM);
}

void PrivateSessionBus::becomeSessionBus() const
{
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address);
}
