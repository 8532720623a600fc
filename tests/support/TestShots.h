#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QTest>

// Pictures of what a test drew, for a person to look at: saved only when the
// environment names a folder for them (MURMEX_SHOT_DIR), never otherwise.
namespace TestShots {

inline void save(const QImage &image, const QString &name)
{
    const QString folder = qEnvironmentVariable("MURMEX_SHOT_DIR");
    if (folder.isEmpty() || image.isNull())
        return;
    QDir().mkpath(folder);
    image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// The whole screen as the X server holds it (the test run on a virtual
// display with the xcb platform), taken with ImageMagick's import.
inline void screen(const QString &name)
{
    const QString folder = qEnvironmentVariable("MURMEX_SHOT_DIR");
    if (folder.isEmpty() || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    QDir().mkpath(folder);
    // Whatever was just asked of the windows gets painted first.
    QTest::qWait(300);
    QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                  QDir(folder).filePath(name + QStringLiteral("-screen.png"))});
}

// Part of the screen (all of it with no frame) as the end-to-end tests leave
// it, kept in endtoend-screenshots/ beside the test programs after every
// run. From the screen rather than a widget: it holds the windows of other
// processes and what the web engine draws itself.
inline void keep(const QString &name, const QRect &frame = QRect())
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/endtoend-screenshots");
    QDir().mkpath(folder);
    // Whatever was just asked of the windows gets painted first.
    QTest::qWait(300);
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect shown = frame.isNull() ? screen->geometry() : frame;
    screen->grabWindow(0, shown.x(), shown.y(), shown.width(), shown.height())
        .save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

} // namespace TestShots
