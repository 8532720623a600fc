#include "net/MXEndpoints.h"
#include "core/MXMurmex.h"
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

    MXMurmex hub;
    return app.exec();
}
