#pragma once

#include <QString>
#include <QStringList>

class MXWebViewFactory;

// Finds and loads the web plugin the first time a web view is needed. Once
// loaded it stays loaded for the rest of the run (the web engine cannot be
// unloaded safely).
class MXWebViewLoader
{
public:
    // The plugin's file name, without folder.
    static const char *const kPluginFileName;

    // Called before the application object exists: the web engine shares
    // its drawing contexts with the application, which must be said first.
    // It costs nothing until a web view is made.
    static void prepareApplication();

    // The factory of the plugin, loading it when needed; null, with the
    // reason in error, when no usable plugin was found.
    static MXWebViewFactory *factory(QString *error = nullptr);

    // Where the plugin is looked for, in this order: the folder "plugins"
    // beside the program, then the build's plugin folder.
    static QStringList searchPaths();
    static bool isLoaded();
};
