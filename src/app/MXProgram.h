#pragma once

#include "core/MXMurmex.h"
#include "net/MXEndpoints.h"
#include "platform/MXWebViewLoader.h"

#include <QApplication>
#include <QIcon>

#include <functional>

// The program's start, shared by main(), the sandbox's launcher (which
// points the service addresses at the sandbox after the application object
// exists and before the hub is made; when that step fails, the program ends)
// and the end-to-end tests, which start the program inside their own
// application object.
namespace MXProgram {

// Before the application object exists: the sign-in sheets' web engine,
// loaded later as a plugin, must be announced now.
inline void prepareApplication()
{
    MXWebViewLoader::prepareApplication();
}

// The application's names, which also name its settings and folders.
inline void describeApplication()
{
    QApplication::setApplicationName(QStringLiteral("Murmex"));
    QApplication::setOrganizationName(QString());
    QApplication::setApplicationVersion(MXEndpoints::version());
    QApplication::setDesktopFileName(MXEndpoints::bundleIdentifier());
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/appIcon.svg")));
}

inline int run(int argc, char *argv[], const std::function<bool()> &beforeHub = {})
{
    prepareApplication();
    QApplication app(argc, argv);
    describeApplication();
    if (beforeHub && !beforeHub())
        return 1;
    MXMurmex hub;
    return app.exec();
}

} // namespace MXProgram
