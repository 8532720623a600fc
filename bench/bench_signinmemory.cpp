// Resident memory around one sign-in sheet, with the whole program running
// against the sandbox: once both main tabs are full, while a microblogging
// sign-in sheet shows the sandbox's sign-in page, and 10 s after the sheet
// has closed. The program's own process is what a user keeps for days; the
// processes it started for the sheet (the web engine's helpers) are shown
// beside it, the sandbox left out.
//
//   bench_signinmemory [ROUNDS]
//
// Target: at most 30 MB more in the program's own process 10 s after the
// sheet closed than before it opened.
//
// It needs a display and a session keyring with nothing of its own at stake:
//   xvfb-run -a -s '-screen 0 1280x800x24' tests/endtoend/own-session build/bench/bench_signinmemory 3
#include "BenchHome.h"
#include "ResidentMemory.h"
#include "app/MXProgram.h"
#include "client/SandboxClient.h"
#include "core/MXMurmex.h"
#include "preferences/MXPreferencesWindow.h"
#include "preferences/MXPreferencesWindowController.h"
#include "preferences/MXWebSheet.h"
#include "timelines/MXListController.h"
#include "timelines/MXTab.h"
#include "window/MXWindowController.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <unistd.h>

namespace {

constexpr int kFullTimeoutMs = 30000;
constexpr int kSettleMs = 3000;
constexpr int kAfterCloseMs = 10000;
constexpr double kTargetMb = 30.0;

bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QTest::qWait(50);
    }
    return true;
}

qint64 residentKb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

qint64 parentOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The name in parentheses may hold blanks; the fields after it do not.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() : -1;
}

// Every process below ours, but the one left out.
qint64 descendantsKb(qint64 leftOut)
{
    const qint64 self = ::getpid();
    qint64 total = 0;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number || pid == self || pid == leftOut)
            continue;
        for (qint64 up = parentOf(pid); up > 1; up = parentOf(up)) {
            if (up == leftOut)
                break;
            if (up == self) {
                total += residentKb(pid);
                break;
            }
        }
    }
    return total;
}

struct Reading
{
    double programMb = 0;
    double othersMb = 0;
};

Reading read(qint64 sandboxPid)
{
    return {double(ResidentMemory::kilobytes()) / 1024.0, double(descendantsKb(sandboxPid)) / 1024.0};
}

// The sandbox is our child of that name.
qint64 sandboxPid()
{
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile name(QStringLiteral("/proc/%1/comm").arg(entry));
        if (parentOf(entry.toLongLong()) == ::getpid() && name.open(QIODevice::ReadOnly)
            && name.readAll().trimmed() == "murmex-sandbox")
            return entry.toLongLong();
    }
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    BenchHome::prepareForChildren(home);
    QApplication app(argc, argv);
    MXProgram::describeApplication();
    const int rounds = BenchHome::rounds(argc, argv, 3);

    SandboxProcess sandbox;
    QString error;
    QJsonObject config;
    if (!sandbox.start(&error) || (config = SandboxClient::fetchConfig(sandbox.origin(), &error)).isEmpty()
        || !SandboxClient::apply(config, &error) || !SandboxClient::storeAccounts(config, &error)) {
        std::fprintf(stderr, "bench_signinmemory: %s\n", qPrintable(error));
        return 1;
    }
    const qint64 leftOut = sandboxPid();

    int code = 0;
    {
        MXMurmex hub;
        MXPreferencesWindowController *preferences = hub.preferencesWindowController();
        const auto full = [&hub] {
            MXWindowController *window = hub.mainController();
            return window && window->twitterTab() && window->facebookTab() && window->twitterTab()->listController()
                && window->facebookTab()->listController() && window->twitterTab()->listController()->count() > 0
                && window->facebookTab()->listController()->count() > 0;
        };
        if (!waitFor(full, kFullTimeoutMs)) {
            std::fprintf(stderr, "bench_signinmemory: the main tabs did not fill\n");
            return 1;
        }
        QTest::qWait(kSettleMs);
        std::printf("resident memory around a sign-in sheet, against the sandbox (MB: program / processes it started)\n");
        for (int round = 0; round < rounds; ++round) {
            const Reading before = read(leftOut);
            preferences->addAccount(MXPreferencesWindow::kAddTwitterTag);
            const bool shown = waitFor(
                [preferences] {
                    MXWebSheet *sheet = preferences->webSheet();
                    return sheet && sheet->lastAddress().path().endsWith(QLatin1String("/oauth/authorize"));
                },
                kFullTimeoutMs);
            if (!shown) {
                std::fprintf(stderr, "bench_signinmemory: the sign-in page did not show\n");
                code = 1;
                break;
            }
            QTest::qWait(kSettleMs);
            const Reading open = read(leftOut);
            preferences->windowWillClose();
            waitFor([preferences] { return !preferences->webSheet(); }, kFullTimeoutMs);
            QTest::qWait(kAfterCloseMs);
            const Reading after = read(leftOut);
            const double kept = after.programMb - before.programMb;
            std::printf("  round %d: before %6.1f / %6.1f   open %6.1f / %6.1f   10 s after closing %6.1f / %6.1f"
                        "   kept by the program %+.1f MB, target at most %.0f MB: %s\n",
                        round + 1, before.programMb, before.othersMb, open.programMb, open.othersMb, after.programMb,
                        after.othersMb, kept, kTargetMb, kept <= kTargetMb ? "met" : "MISSED");
            std::fflush(stdout);
        }
    }
    SandboxClient::removeAccounts(config);
    MXNetworkAccess::shutDown();
    return code;
}
