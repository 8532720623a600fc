#include "FuzzSupport.h"

#include "net/MXEndpoints.h"
#include "platform/MXNetworkAccess.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFontDatabase>
#include <QJsonDocument>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace MXFuzz {

namespace {

// libFuzzer may close stderr for speed (-close_fd_mask=2); failure reports
// go to a copy taken before it does.
int reportFd()
{
    static const int fd = dup(STDERR_FILENO);
    return fd;
}

void dropMessage(QtMsgType, const QMessageLogContext &, const QString &)
{
}

} // namespace

// The application lives until the process ends, so fontconfig, which it
// would have shut down, still holds its caches when LeakSanitizer looks.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

void startApplication()
{
    // Never destroyed: at exit the fuzzer or the replay just ends, and Qt's
    // own globals may be gone before a static application would be.
    static QApplication *app = nullptr;
    if (app)
        return;
    reportFd();
    qInstallMessageHandler(dropMessage);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "murmex-fuzz";
    static char *argv[] = {name, nullptr};
    app = new QApplication(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Murmex"));
    QApplication::setOrganizationName(QString());
    QApplication::setApplicationVersion(MXEndpoints::version());
    // Fontconfig builds its caches on the first font question and keeps
    // them; asked here, that happens before the fuzzer starts counting leaks.
    QFontDatabase::families();
}

QString scratchHome()
{
    static const auto home = std::make_unique<TempHome>();
    if (!home->isValid())
        fail("no temporary home");
    return home->path();
}

QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        fail("cannot write a scratch file", path);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void fail(const char *what, const QString &detail)
{
    const QByteArray text = QByteArray("murmex fuzz: ") + what
        + (detail.isEmpty() ? QByteArray() : QByteArray(": ") + detail.toUtf8().left(2000)) + '\n';
    [[maybe_unused]] const ssize_t written = write(reportFd(), text.constData(), size_t(text.size()));
    std::abort();
}

QString describe(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return QStringLiteral("date:") + value.toDateTime().toString(Qt::ISODateWithMs);
    case QMetaType::QVariantList:
    case QMetaType::QVariantMap:
        return QString::fromUtf8(QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact));
    default:
        return QLatin1String(value.typeName()) + QLatin1Char(':') + value.toString();
    }
}

} // namespace MXFuzz

extern "C" void MXFuzzFinish()
{
    // The application stays, but the network thread must not be connecting
    // while the process's globals are destroyed.
    MXNetworkAccess::shutDown();
}
