#pragma once

#include <QDir>
#include <QImage>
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

} // namespace TestShots
