#include "net/MXEndpoints.h"
#include "core/MXMurmex.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char *argv[])
{
    // The sign-in sheets' web engine, loaded later as a plugin, shares its
    // drawing contexts with the application; this must be said before the
    // application object exists (it costs nothing until a sheet opens).
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Murmex"));
    QApplication::setOrganizationName(QString());
    QApplication::setApplicationVersion(MXEndpoints::version());
    QApplication::setDesktopFileName(MXEndpoints::bundleIdentifier());
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/appIcon.svg")));

    MXMurmex hub;
    return app.exec();
}
