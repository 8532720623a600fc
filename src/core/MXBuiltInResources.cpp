/*
 * Resolves resource file paths against one folder. That is the compiled-in ":/" tree, or a folder
 * set at run time, stored with a trailing slash so that paths join by plain concatenation.
 */
#include "MXBuiltInResources.h"

namespace {

const QString kCompiledIn = QStringLiteral(":/");

} // namespace

QString &MXBuiltInResources::override()
{
    static QString folder;
    return folder;
}

QString MXBuiltInResources::folder()
{
    return override().isEmpty() ? kCompiledIn : override();
}

void MXBuiltInResources::setFolder(const QString &folder)
{
    // "/tmp/res" is stored as "/tmp/res/", so themePath("Chrome.plist") gives
    // "/tmp/res/themes/Chrome.plist".
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        override() = folder;
    else
        override() = folder + QLatin1Char('/');
}

QString MXBuiltInResources::path(const QString &relativePath)
{
    return folder() + relativePath;
}

QString MXBuiltInResources::themePath(const QString &fileName)
{
    return path(QStringLiteral("themes/") + fileName);
}

QString MXBuiltInResources::scrollerPath(const QString &fileName)
{
    return path(QStringLiteral("scrollers/") + fileName);
}

QString MXBuiltInResources::defaultsPath()
{
    return path(QStringLiteral("defaults.plist"));
}
