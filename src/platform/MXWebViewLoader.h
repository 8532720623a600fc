#pragma once

#include <QString>
#include <QStringList>

class MXWebViewFactory;

// Finds and loads the web plugin the first time a web view is needed. Once
// loaded it stays loaded for the rest of the run (the web engine cannot be
// unloaded safely). The web engine draws with OpenGL contexts shared with the
// application's; that shared context is made here, on first need, and not at
// start, where it would load the GL driver (on a software renderer, tens of
// megabytes and a fifth of a second) into every run that never signs in.
class MXWebViewLoader
{
public:
    // The plugin's file name, without folder.
    static const char *const kPluginFileName;

    // The factory of the plugin, loading it when needed; null, with the
    // reason in error, when no usable plugin was found.
    static MXWebViewFactory *factory(QString *error = nullptr);

    // Where the plugin is looked for, in this order: the folder "plugins"
    // beside the program, then the build's plugin folder.
    static QStringList searchPaths();
    // Replaces those folders (tests look for the plugin where it is not);
    // an empty list goes back to the usual ones.
    static void setSearchPaths(const QStringList &folders);
    static bool isLoaded();
};
