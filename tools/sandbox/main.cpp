// murmex-sandbox: both services of Murmex on 127.0.0.1, from sample data of
// our own, so that the program can be watched at work without the network.
//
//   murmex-sandbox [--port N] [--data FILE] [--quiet] [--cmake-args]
//
// It prints the address it listens at on its first line. --cmake-args prints
// the build settings that point a build of the program at it (with --port,
// so that the address stays the same) and exits: it does not listen at that
// port, so it answers as well while a sandbox runs there.
#include "server/SandboxServer.h"

#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>
#include <QJsonObject>

#include <cstdio>
#include <optional>

namespace {

// A port past 65535, or no number at all, would wrap or fall to 0 and name
// a port nobody asked for.
std::optional<quint16> portFrom(const QString &text)
{
    bool isNumber = false;
    const uint number = text.toUInt(&isNumber, 10);
    if (!isNumber || number > 65535)
        return std::nullopt;
    return quint16(number);
}

} // namespace

int main(int argc, char *argv[])
{
    // Pictures are drawn off screen; the sandbox needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("murmex-sandbox"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Both services of Murmex on 127.0.0.1, from sample data."));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port to listen at (0: any free port)."),
                                  QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("The sample-data file."), QStringLiteral("FILE"),
                                  QStringLiteral(MURMEX_SANDBOX_DATA));
    const QCommandLineOption quiet(QStringLiteral("quiet"), QStringLiteral("Print no line per request."));
    const QCommandLineOption cmakeArgs(QStringLiteral("cmake-args"),
                                       QStringLiteral("Print the build settings that point a build at the sandbox, then exit."));
    parser.addOptions({port, data, quiet, cmakeArgs});
    parser.process(app);

    const std::optional<quint16> portNumber = portFrom(parser.value(port));
    if (!portNumber) {
        std::fprintf(stderr,
                     "murmex-sandbox: --port takes a port number from 1 to 65535 (or 0 for any free port), "
                     "not \"%s\".\n",
                     qPrintable(parser.value(port)));
        return 2;
    }

    QFile file(parser.value(data));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "murmex-sandbox: cannot read %s: %s\n", qPrintable(file.fileName()),
                     qPrintable(file.errorString()));
        return 1;
    }
    SandboxServer sandbox;
    QString error;
    // Settings for a given port need nothing to listen there; for any free
    // port, one is taken to name it.
    const bool describeOnly = parser.isSet(cmakeArgs) && *portNumber != 0;
    const bool ready = describeOnly ? sandbox.describe(*portNumber, file.readAll(), &error)
                                    : sandbox.start(*portNumber, file.readAll(), &error);
    if (!ready) {
        std::fprintf(stderr, "murmex-sandbox: %s\n", qPrintable(error));
        return 1;
    }
    if (parser.isSet(cmakeArgs)) {
        const QJsonObject settings = sandbox.settings();
        for (auto it = settings.constBegin(); it != settings.constEnd(); ++it)
            std::printf("-D%s=%s\n", qPrintable(it.key()), qPrintable(it.value().toString()));
        return 0;
    }
    std::printf("Murmex sandbox listening on %s\n", qPrintable(sandbox.origin()));
    std::fflush(stdout);
    sandbox.setLogging(!parser.isSet(quiet));
    return app.exec();
}
