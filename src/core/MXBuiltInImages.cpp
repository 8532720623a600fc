#include "MXBuiltInImages.h"

#include <QFile>
#include <QHash>

namespace {

// The icon-theme name of a desktop picture, from the freedesktop icon naming
// scheme that desktop icon themes follow; our bundled fallback carries the
// same name. Empty for a name the program does not know.
QString iconThemeName(const QString &name)
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("NSUser"), QStringLiteral("avatar-default")},
        {QStringLiteral("NSUserAccounts"), QStringLiteral("system-users")},
        {QStringLiteral("NSPreferencesGeneral"), QStringLiteral("preferences-system")},
        {QStringLiteral("NSColorPanel"), QStringLiteral("preferences-desktop-theme")},
    };
    return names.value(name);
}

} // namespace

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

QIcon MXBuiltInImages::systemImage(const QString &name)
{
    const QString themeName = iconThemeName(name);
    if (themeName.isEmpty())
        return QIcon();
    // Asked each time, so a change of the desktop's icon theme shows.
    return QIcon::fromTheme(themeName, icon(themeName));
}
