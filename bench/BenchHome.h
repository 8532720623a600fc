#pragma once

#include "core/MXMurmex.h"
#include "platform/MXUserDefaults.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QTemporaryDir>

// What every benchmark does before it measures: settings in a throwaway home
// (set up before the application object exists, so Qt reads it), offscreen
// windows unless asked otherwise, and a hub without main tabs so that
// nothing goes to the network.
namespace BenchHome {

inline void prepareEnvironment(const QTemporaryDir &home)
{
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/.cache")).toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// For a benchmark that starts whole programs: they draw on the real display
// when there is one.
inline void prepareForChildren(const QTemporaryDir &home)
{
    prepareEnvironment(home);
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qunsetenv("QT_QPA_PLATFORM");
}

inline MXMurmex *makeQuietHub()
{
    QLoggingCategory::setFilterRules(QStringLiteral("murmex.*.warning=false"));
    MXUserDefaults *defaults = MXUserDefaults::standard();
    defaults->setObject(QStringLiteral("twitterTab"), 0);
    defaults->setObject(QStringLiteral("facebookTab"), 0);
    defaults->synchronize();
    return new MXMurmex;
}

inline int rounds(int argc, char **argv, int fallback)
{
    return argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : fallback;
}

} // namespace BenchHome
