#pragma once

#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>

// Clicks and keys for windows of other processes (the sign-in program, an
// installed program), sent through the X server as a user's would be, with
// xdotool. It needs the virtual display the tests run on.
namespace DesktopInput {

inline bool run(const QStringList &arguments, QString *output = nullptr, int timeoutMs = 10000)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), arguments);
    if (!xdotool.waitForFinished(timeoutMs) || xdotool.exitStatus() != QProcess::NormalExit || xdotool.exitCode() != 0)
        return false;
    if (output)
        *output = QString::fromUtf8(xdotool.readAllStandardOutput()).trimmed();
    return true;
}

// The first visible window of the process with the title, or empty.
inline QString window(qint64 processId, const QString &title)
{
    QString found;
    run({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(processId),
         QStringLiteral("--name"), QStringLiteral("^%1$").arg(title)},
        &found);
    return found.section(QLatin1Char('\n'), 0, 0);
}

// A visible window of any process with the title, or empty.
inline QString window(const QString &title)
{
    QString found;
    run({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), QStringLiteral("^%1$").arg(title)},
        &found);
    return found.section(QLatin1Char('\n'), 0, 0);
}

// A left click at the point of the window. The window comes to the top
// first, as a window manager would raise it for a user's click: the virtual
// display has none, so another of the program's windows may cover it.
inline bool click(const QString &window, const QPoint &at)
{
    return !window.isEmpty() && run({QStringLiteral("windowraise"), window})
        && run({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(at.x()),
                QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
}

// Gives the window the keyboard and presses the keys ("Return", "space").
inline bool key(const QString &window, const QString &keys)
{
    return !window.isEmpty()
        && run({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window, QStringLiteral("key"), keys});
}

} // namespace DesktopInput
