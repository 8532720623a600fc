#pragma once

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QString>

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
    QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                  QDir(folder).filePath(name + QStringLiteral("-screen.png"))});
}

} // namespace TestShots
