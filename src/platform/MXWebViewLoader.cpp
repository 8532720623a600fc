#include "MXWebViewLoader.h"

#include "BuildSettings.h"
#include "MXWebView.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QOpenGLContext>
#include <QPluginLoader>

#include <unistd.h>

const char *const MXWebViewLoader::kPluginFileName = "libmurmex_webengine.so";

// Exported by Qt's GUI library, which keeps the application's shared context.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);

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

// The context every web view shares its drawing with. The web engine finds
// it where the application would have put it had it been asked to at start.
bool shareGraphicsContext()
{
    if (QOpenGLContext::globalShareContext())
        return true;
    auto *context = new QOpenGLContext(QCoreApplication::instance());
    if (!context->create()) {
        delete context;
        return false;
    }
    qt_gl_set_global_share_context(context);
    return true;
}

QStringList &chosenSearchPaths()
{
    static QStringList folders;
    return folders;
}

} // namespace

QStringList MXWebViewLoader::searchPaths()
{
    if (!chosenSearchPaths().isEmpty())
        return chosenSearchPaths();
    QStringList folders;
    if (QCoreApplication::instance())
        folders.append(QCoreApplication::applicationDirPath() + QStringLiteral("/plugins"));
    folders.append(QStringLiteral(MURMEX_PLUGIN_DIR));
    folders.removeDuplicates();
    return folders;
}

void MXWebViewLoader::setSearchPaths(const QStringList &folders)
{
    chosenSearchPaths() = folders;
}

bool MXWebViewLoader::isLoaded()
{
    return loadedPlugin() != nullptr;
}

MXWebViewFactory *MXWebViewLoader::factory(QString *error)
{
    if (QPluginLoader *loader = loadedPlugin())
        return qobject_cast<MXWebViewFactory *>(loader->instance());
    // Without it, the engine would crash when its first view draws.
    if (!shareGraphicsContext()) {
        if (error)
            *error = QStringLiteral("no OpenGL context could be made for the web engine");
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
