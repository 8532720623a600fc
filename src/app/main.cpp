#include "net/MXEndpoints.h"
#include "core/MXMurmex.h"
#include "platform/MXNetworkAccess.h"
#include "platform/MXWebViewLoader.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char *argv[])
{
    // The sign-in sheets' web engine is loaded later, as a plugin.
    MXWebViewLoader::prepareApplication();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Murmex"));
    QApplication::setOrganizationName(QString());
    QApplication::setApplicationVersion(MXEndpoints::version());
    QApplication::setDesktopFileName(MXEndpoints::bundleIdentifier());
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/appIcon.svg")));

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
