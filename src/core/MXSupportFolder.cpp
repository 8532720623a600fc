/*
 * Lays out the per-user data folder: the path helpers name its subfolders and files, and prepare()
 * creates the root, themes, icon-set and scroller folders in turn, copying built-in files in from
 * the resources. Before a copy replaces an existing file that no longer parses, that file is
 * renamed aside. Failures are only logged, and start-up goes on.
 */
#include "MXSupportFolder.h"

#include "MXBuiltInResources.h"
#include "MXThemeObject.h"
#include "platform/MXFileSaver.h"
#include "platform/MXPropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <optional>

Q_LOGGING_CATEGORY(lcSupport, "murmex.support", QtInfoMsg)

namespace {

const QString kThemes = QStringLiteral("Themes");
const QString kScrollers = QStringLiteral("Scrollers");
const QString kIconSets = QStringLiteral("Icon Sets");
const QString kBookmarks = QStringLiteral("bookmarks.xml");
const QString kPlistSuffix = QStringLiteral(".plist");
const QString kVersionKey = QStringLiteral("version");
// The installed copy whose version stands for all five built-in themes.
const QString kVersionWitness = QStringLiteral("Chrome.plist");
const QString kBaseTheme = QStringLiteral("StandardTheme.plist");
const QString kFirstScroller = QStringLiteral("Soft White.plist");
const QString kAlwaysScroller = QStringLiteral("Sky.plist");
const QStringList kBuiltInThemes = {
    QStringLiteral("Bubbles.plist"), QStringLiteral("Chrome.plist"), QStringLiteral("Pseudo Twitter.plist"),
    QStringLiteral("Shine.plist"), QStringLiteral("Matte.plist"),
};
const QString kAsideSuffix = QStringLiteral(".corrupt");
constexpr int kMaxAsideNames = 1000;

// Gives null when the property-list reader reports failure; installFile treats that null as a
// broken copy to move aside.
std::optional<QVariantMap> readDictionary(const QString &file)
{
    const auto result = MXPropertyList::readFile(file);
    if (!result.ok())
        return std::nullopt;
    return MXThemeObject::dictionary(result.value);
}

// Null both for an unreadable file and for one without a usable version, so builtInThemesAreNewer
// reinstalls in either case.
std::optional<qint64> versionOf(const QString &file)
{
    const auto dictionary = readDictionary(file);
    return dictionary ? MXSupportFolder::themeVersion(*dictionary) : std::nullopt;
}

} // namespace

const char *const MXSupportFolder::kCreateError = "Error creating necessary Application Support files";

QString MXSupportFolder::path()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString MXSupportFolder::themesPath()
{
    return path() + QLatin1Char('/') + kThemes;
}

QString MXSupportFolder::scrollersPath()
{
    return path() + QLatin1Char('/') + kScrollers;
}

QString MXSupportFolder::iconSetsPath()
{
    return path() + QLatin1Char('/') + kIconSets;
}

QString MXSupportFolder::bookmarksPath()
{
    return path() + QLatin1Char('/') + kBookmarks;
}

// A missing key, or a value number() reads below zero (its fallback here is -1), gives null; 0 is
// kept as a real version.
std::optional<qint64> MXSupportFolder::themeVersion(const QVariantMap &theme)
{
    const auto found = theme.constFind(kVersionKey);
    if (found == theme.cend() || MXThemeObject::number(*found, -1.0) < 0.0)
        return std::nullopt;
    return MXThemeObject::wideInteger(*found);
}

// Rejects names that could not be one path component inside the folder: empty, containing a slash
// or NUL, or exactly "." or "..". A name like "..foo" passes.
bool MXSupportFolder::isUsableName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".")
        && name != QLatin1String("..") && !name.contains(QChar(0));
}

// An empty result tells the caller to use the built-in one; otherwise "Sky" becomes
// <folder>/Sky.plist.
QString MXSupportFolder::nameFile(const QString &folder, const QString &name, const char *what)
{
    if (!isUsableName(name)) {
        qCWarning(lcSupport, "The %s name \"%s\" cannot be a file name; the built-in one is used.", what,
                  qPrintable(name));
        return {};
    }
    return folder + QLatin1Char('/') + name + kPlistSuffix;
}

QString MXSupportFolder::themeFile(const QString &name)
{
    return nameFile(themesPath(), name, "theme");
}

QString MXSupportFolder::scrollerFile(const QString &name)
{
    return nameFile(scrollersPath(), name, "scroller theme");
}

// Tries file.corrupt, then file.corrupt-1 up to -999, taking the first unused name. It gives empty
// when all 1000 exist or the rename fails, and tries no other name after a failed rename.
QString MXSupportFolder::moveAside(const QString &file)
{
    for (int attempt = 0; attempt < kMaxAsideNames; ++attempt) {
        const QString target = file + kAsideSuffix + (attempt ? QStringLiteral("-%1").arg(attempt) : QString());
        if (QFileInfo::exists(target))
            continue;
        return QFile::rename(file, target) ? target : QString();
    }
    return {};
}

void MXSupportFolder::prepare()
{
    makeFolder(path());
    prepareThemes();
    makeFolder(iconSetsPath());
    prepareScrollers();
}

// mkpath also makes missing parents; the fixed message names no path.
bool MXSupportFolder::makeFolder(const QString &folder)
{
    if (QFileInfo(folder).isDir())
        return true;
    if (QDir().mkpath(folder))
        return true;
    qWarning("%s", kCreateError);
    return false;
}

void MXSupportFolder::prepareThemes()
{
    // Nothing is copied when the themes folder cannot be made or the installed themes are at least
    // as new as the built-in ones.
    if (!makeFolder(themesPath()) || !builtInThemesAreNewer())
        return;
    for (const QString &theme : kBuiltInThemes)
        installFile(MXBuiltInResources::themePath(theme), themesPath() + QLatin1Char('/') + theme);
}

void MXSupportFolder::prepareScrollers()
{
    // Checked before makeFolder, since afterwards the folder exists and a new folder could not be
    // told from an old one.
    const bool existed = QFileInfo(scrollersPath()).isDir();
    if (!makeFolder(scrollersPath()))
        return;
    // "Soft White" comes only with a new folder, so a user may delete it;
    // "Sky" comes back whenever it is missing.
    if (!existed)
        installFile(MXBuiltInResources::scrollerPath(kFirstScroller), scrollersPath() + QLatin1Char('/') + kFirstScroller);
    const QString sky = scrollersPath() + QLatin1Char('/') + kAlwaysScroller;
    if (!QFileInfo::exists(sky))
        installFile(MXBuiltInResources::scrollerPath(kAlwaysScroller), sky);
}

// Installed 3 and built-in 4 reinstalls, equal versions do not. A built-in base without a version
// counts as 0, so it never beats an installed version, which is never below zero.
bool MXSupportFolder::builtInThemesAreNewer()
{
    const auto installed = versionOf(themesPath() + QLatin1Char('/') + kVersionWitness);
    if (!installed)
        return true;
    return versionOf(MXBuiltInResources::themePath(kBaseTheme)).value_or(0) > *installed;
}

void MXSupportFolder::installFile(const QString &source, const QString &destination)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        qCWarning(lcSupport, "Cannot read the built-in file %s: %s", qPrintable(source), qPrintable(in.errorString()));
        return;
    }
    // Read fully before anything is moved aside, so an unreadable resource leaves the user's copy
    // untouched.
    const QByteArray bytes = in.readAll();
    // A copy the user broke is kept beside the new one rather than lost.
    if (QFileInfo::exists(destination) && !readDictionary(destination)) {
        const QString aside = moveAside(destination);
        if (aside.isEmpty()) {
            qCWarning(lcSupport, "%s cannot be read and cannot be moved aside; it is left as it is.",
                      qPrintable(destination));
            return;
        }
        qCWarning(lcSupport, "%s could not be read; it is kept as %s.", qPrintable(destination), qPrintable(aside));
    }
    // A copy that still parses is overwritten in place without being kept.
    QString error;
    if (!MXFileSaver::save(destination, bytes, &error))
        qCWarning(lcSupport, "Cannot write %s", qPrintable(error));
}
