#pragma once

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QSize>
#include <QString>

#include <functional>

class QImage;

// Draws the sandbox's pictures as PNG files: avatars with initials, photos as
// small landscapes with their caption, application icons and the default
// avatar. Nothing is downloaded; each picture is drawn once and kept.
class PictureMaker
{
public:
    QByteArray avatar(const QString &name, const QColor &color, int size);
    QByteArray photo(const QString &caption, const QColor &color, QSize size);
    QByteArray icon(const QString &name, const QColor &color, int size);
    QByteArray defaultAvatar(int size);

    // A colour from the data, or one made from the name when the data gives none.
    static QColor colorFor(const QString &color, const QString &name);

private:
    QByteArray cached(const QString &key, const std::function<QImage()> &draw);

    QHash<QString, QByteArray> m_cache;
};
