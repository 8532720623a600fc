#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// The application-support folder: the user's themes, scroller themes, icon
// sets and bookmarks. prepare() makes it and its subfolders and installs
// the built-in themes at every start.
//
// Setting values become file names here (the chosen theme, scroller theme
// and icon set), so every name is checked before it is joined to a folder:
// one that is empty, holds a "/" or is "." or ".." never leaves its folder.
class MXSupportFolder
{
public:
    // The log text of every folder that cannot be made.
    static const char *const kCreateError;

    static QString path();
    static QString themesPath();
    static QString scrollersPath();
    static QString iconSetsPath();
    static QString bookmarksPath();

    // The "version" of a theme file as a whole number (one beyond the qint64
    // range gives its nearest end); nothing when it is missing or negative.
    static std::optional<qint64> themeVersion(const QVariantMap &theme);

    // Whether a setting's value may name a file or folder.
    static bool isUsableName(const QString &name);
    // "<Themes>/<name>.plist", or empty (and reported) for an unusable name.
    static QString themeFile(const QString &name);
    static QString scrollerFile(const QString &name);

    // Puts an unreadable file aside under a free name next to it (first
    // "<file>.corrupt"), so that nothing written later replaces its bytes.
    // Returns the new path, or empty when it could not be moved.
    static QString moveAside(const QString &file);

    // Makes the folder and its subfolders when missing, copies the five
    // built-in themes into "Themes" when the built-in version is newer than
    // the installed one (or none is installed), and the scroller themes into
    // "Scrollers" where they are missing. Failures are logged; it goes on.
    static void prepare();

private:
    static bool makeFolder(const QString &folder);
    static void prepareThemes();
    static void prepareScrollers();
    static bool builtInThemesAreNewer();
    static void installFile(const QString &source, const QString &destination);
    static QString nameFile(const QString &folder, const QString &name, const char *what);
};
