#include "MXWebViewLoader.h"

#include "BuildSettings.h"
#include "MXWebView.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>

#include <unistd.h>

const char *const MXWebViewLoader::kPluginFileName = "libmurmex_webengine.so";

namespace {

QPluginLoader *&loadedPlugin()
{
    static QPluginLoader *loader = nullptr;
    return loader;
}

// The web engine's sandbox refuses to start for the superuser; it runs only
// when told to do without it.
bool sandboxRefusesUs()
{
    return ::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX");
}

} // namespace

void MXWebViewLoader::prepareApplication()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

QStringList MXWebViewLoader::searchPaths()
{
    QStringList folders;
    if (QCoreApplication::instance())
        folders.append(QCoreApplication::applicationDirPath() + QStringLiteral("/plugins"));
    folders.append(QStringLiteral(MURMEX_PLUGIN_DIR));
    folders.removeDuplicates();
    return folders;
}

bool MXWebViewLoader::isLoaded()
{
    return loadedPlugin() != nullptr;
}

MXWebViewFactory *MXWebViewLoader::factory(QString *error)
{
    if (QPluginLoader *loader = loadedPlugin())
        return qobject_cast<MXWebViewFactory *>(loader->instance());
    // Started without it, the engine would crash when its first view draws.
    if (!QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts)) {
        if (error)
            *error = QStringLiteral("the program was not prepared for the web engine at start");
        return nullptr;
    }
    if (sandboxRefusesUs()) {
        if (error)
            *error = QStringLiteral("the web engine does not run for the superuser unless "
                                    "QTWEBENGINE_DISABLE_SANDBOX=1 is set");
        return nullptr;
    }
    QStringList reasons;
    for (const QString &folder : searchPaths()) {
        const QString file = QDir(folder).filePath(QLatin1String(kPluginFileName));
        if (!QFileInfo::exists(file))
            continue;
        auto *loader = new QPluginLoader(file);
        if (auto *factory = qobject_cast<MXWebViewFactory *>(loader->instance())) {
            loadedPlugin() = loader;
            return factory;
        }
        reasons.append(loader->errorString());
        delete loader;
    }
    if (error) {
        *error = reasons.isEmpty()
            ? QStringLiteral("%1 is in none of %2").arg(QLatin1String(kPluginFileName), searchPaths().join(QStringLiteral(", ")))
            : reasons.join(QStringLiteral("; "));
    }
    return nullptr;
}
