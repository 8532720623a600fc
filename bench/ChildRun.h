#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

// Runs a benchmark's child program to its end and hands each line it prints,
// split into words, to the caller with the time since the process started.
namespace ChildRun {

using LineHandler = std::function<void(const QList<QByteArray> &words, double elapsedMs)>;

inline bool run(const QString &program, const QStringList &arguments, int timeoutMs, const LineHandler &onLine)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    child.start(program, arguments);
    if (!child.waitForStarted(timeoutMs))
        return false;
    while (child.state() != QProcess::NotRunning || child.canReadLine()) {
        if (!child.canReadLine() && !child.waitForReadyRead(timeoutMs))
            break;
        while (child.canReadLine()) {
            const double elapsedMs = double(clock.nsecsElapsed()) / 1e6;
            onLine(child.readLine().trimmed().split(' '), elapsedMs);
        }
    }
    return child.waitForFinished(timeoutMs) || child.state() == QProcess::NotRunning;
}

} // namespace ChildRun
