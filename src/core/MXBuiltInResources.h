#pragma once

#include <QString>

// Where the application's own resource files live: the themes, scroller
// themes and first settings compiled into the program. Tests point it at a
// folder of their own to stand in for a newer or broken build.
class MXBuiltInResources
{
public:
    // The folder, ending in "/"; the compiled-in resources unless replaced.
    static QString folder();
    // Replaces the folder; an empty text goes back to the compiled-in one.
    static void setFolder(const QString &folder);

    // A file of the folder by its path inside it ("themes/Chrome.plist").
    static QString path(const QString &relativePath);
    static QString themePath(const QString &fileName);
    static QString scrollerPath(const QString &fileName);
    static QString defaultsPath();

private:
    static QString &override();
};
