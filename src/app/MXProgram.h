#pragma once

#include "core/MXMurmex.h"
#include "net/MXEndpoints.h"
#include "platform/MXNetworkAccess.h"
#include "platform/MXSingleInstance.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <functional>
#include <optional>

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

// Two programs over one set of settings and bookmarks would each save over
// the other's, so there is one per session bus. Returns the exit status when
// this start ends here: another Murmex runs and was asked to come to the
// front. Each outcome but the plain one says so in one console line.
inline std::optional<int> claimInstance(MXSingleInstance &instance)
{
    switch (instance.claim()) {
    case MXSingleInstance::Claimed:
        return std::nullopt;
    case MXSingleInstance::NoSessionBus:
        std::fprintf(stderr, "Murmex: there is no session bus (%s), so a Murmex already running cannot be found; "
                             "this one runs all the same.\n",
                     qPrintable(instance.errorString()));
        return std::nullopt;
    case MXSingleInstance::RunningElsewhere:
        break;
    }
    if (!instance.activateRunning()) {
        std::fprintf(stderr, "Murmex is already running but does not answer (%s); this start ends.\n",
                     qPrintable(instance.errorString()));
        return 1;
    }
    std::printf("Murmex is already running; its window has been brought to the front.\n");
    std::fflush(stdout);
    return 0;
}

// Another start's request brings the main window to the front.
inline void answerActivation(MXSingleInstance &instance, MXMurmex &hub)
{
    QObject::connect(&instance, &MXSingleInstance::activationRequested, &hub, &MXMurmex::applicationDidBecomeActive);
}

inline int run(int argc, char *argv[], const std::function<bool()> &beforeHub = {})
{
    QApplication app(argc, argv);
    describeApplication();
    MXSingleInstance instance(MXEndpoints::bundleIdentifier());
    if (const std::optional<int> ended = claimInstance(instance))
        return *ended;
    if (beforeHub && !beforeHub())
        return 1;
    int code = 0;
    {
        MXMurmex hub;
        answerActivation(instance, hub);
        code = app.exec();
    }
    // Requests still under way keep the network thread busy; it has to end
    // before the application and Qt's globals go.
    MXNetworkAccess::shutDown();
    return code;
}

} // namespace MXProgram
