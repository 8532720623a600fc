#pragma once

#include "core/MXMurmex.h"
#include "net/MXEndpoints.h"
#include "platform/MXNetworkAccess.h"

#include <QApplication>
#include <QIcon>

#include <functional>

// The program's start, shared by main(), the sandbox's launcher (which
// points the service addresses at the sandbox after the application object
// exists and before the hub is made; when that step fails, the program ends)
// and the end-to-end tests, which start the program inside their own
// application object.
namespace MXProgram {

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
    QApplication app(argc, argv);
    describeApplication();
    if (beforeHub && !beforeHub())
        return 1;
    int code = 0;
    {
        MXMurmex hub;
        code = app.exec();
    }
    // Requests still under way keep the network thread busy; it has to end
    // before the application and Qt's globals go.
    MXNetworkAccess::shutDown();
    return code;
}

} // namespace MXProgram
