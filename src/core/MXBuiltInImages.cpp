#include "MXBuiltInImages.h"

#include <QFile>
#include <QHash>

QIcon MXBuiltInImages::icon(const QString &name)
{
    static QHash<QString, QIcon> cache;
    const auto found = cache.constFind(name);
    if (found != cache.cend())
        return *found;
    QIcon loaded;
    for (const QString &suffix : {QStringLiteral(".svg"), QStringLiteral(".png")}) {
        const QString path = QStringLiteral(":/images/") + name + suffix;
        if (QFile::exists(path)) {
            loaded = QIcon(path);
            break;
        }
    }
    cache.insert(name, loaded);
    return loaded;
}
