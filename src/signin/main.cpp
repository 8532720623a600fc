// murmex-signin: the window in which a service's own sign-in pages show,
// started by Murmex for one sign-in and ended when that sign-in ends. The web
// engine it needs is heavy and cannot be unloaded: in a process of its own
// it leaves with the window, and Murmex, which may run for days, never
// carries it. It talks to Murmex over its standard input and output only
// (see MXSignInChannel); what the pages hand over goes back that way and
// nowhere else.
#include "MXSignInChannel.h"
#include "MXSignInWindow.h"

#include <QApplication>
#include <QLoggingCategory>

#include <sys/prctl.h>
#include <csignal>

namespace {

// The web engine reads its log levels once, when it starts: Chromium's own
// (its flag) and Qt's, at which it reports its OpenGL set-up and its sandbox
// (information this program has no use for). Warnings and errors still show;
// QT_LOGGING_RULES brings the rest back.
void quietWebEngine()
{
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--log-level"))
        flags += (flags.isEmpty() ? "" : " ") + QByteArray("--log-level=2");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false\ndefault.info=false"));
}

} // namespace

int main(int argc, char *argv[])
{
    // Murmex may end without closing the pipe (a crash): the window goes too.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    quietWebEngine();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Murmex"));
    QApplication::setQuitOnLastWindowClosed(false);

    MXSignInChannel channel;
    MXSignInWindow window;
    QObject::connect(&channel, &MXSignInChannel::loadRequested, &window, &MXSignInWindow::load);
    QObject::connect(&channel, &MXSignInChannel::htmlRequested, &window, &MXSignInWindow::setHtml);
    QObject::connect(&channel, &MXSignInChannel::showRequested, &window, &MXSignInWindow::showOver);
    // Murmex has gone or ended the sign-in: nothing more is reported.
    QObject::connect(&channel, &MXSignInChannel::ended, &app, [&] {
        window.disconnect(&channel);
        QCoreApplication::quit();
    });
    QObject::connect(&window, &MXSignInWindow::loadFinished, &channel, &MXSignInChannel::reportLoaded);
    QObject::connect(&window, &MXSignInWindow::urlChanged, &channel, &MXSignInChannel::reportAddress);
    QObject::connect(&window, &MXSignInWindow::titleChanged, &channel, &MXSignInChannel::reportTitle);
    QObject::connect(&window, &MXSignInWindow::cancelPressed, &channel, &MXSignInChannel::reportCancel);
    QObject::connect(&window, &MXSignInWindow::closeRequested, &channel, &MXSignInChannel::reportClose);
    return app.exec();
}
