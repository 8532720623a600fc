// Start-up time and resident memory of the whole program with one stored
// microblogging account, measured from the outside: the benchmark starts
// itself again as a child process (so that loading the libraries the program
// links counts), the child builds the hub as the program's main() does and
// says when its main window has been shown, then how much memory it holds
// once the start-up work has settled (after the keychain scan and the
// sign-in).
//
//   bench_startup [ROUNDS]
//
// Run it as the tests run, under a display, a private D-Bus session and an
// unlocked keyring, as scripts/test-session makes them; for example a script
// that runs `eval "$(printf pw | gnome-keyring-daemon --unlock --components=secrets)"`
// and then `build/bench/bench_startup 15`, started with
// `xvfb-run -a dbus-run-session -- bash SCRIPT`.
// Everything lives in a temporary HOME; the service hosts point at a closed
// local port, so nothing leaves the machine.
#include "BenchHome.h"
#include "ChildRun.h"
#include "ResidentMemory.h"
#include "core/MXMurmex.h"
#include "core/MXPreferencesController.h"
#include "net/MXEndpoints.h"
#include "platform/MXSecretKeychainStore.h"
#include "window/MXWindowController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

const QString kChildFlag = QStringLiteral("--child");
const QString kAccount = QStringLiteral("tw-benchmark");
// Long enough for the keychain scan, its doneLoading one second later and
// the sign-in 0.1 s after start.
constexpr int kSettleMs = 1600;
constexpr int kChildTimeoutMs = 30000;
constexpr int kDefaultRounds = 11;
// Nothing listens on the discard port of the loopback address.
const QString kClosedHost = QStringLiteral("http://127.0.0.1:9");

int runChild(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Murmex"));
    MXEndpoints::setAllHosts(kClosedHost);
    MXMurmex hub;
    // The window is on screen once the events of its showing have run.
    QTimer::singleShot(0, &app, [] {
        std::printf("ready\n");
        std::fflush(stdout);
    });
    QTimer::singleShot(kSettleMs, &app, [&app] {
        std::printf("rss %lld\n", static_cast<long long>(ResidentMemory::kilobytes()));
        std::fflush(stdout);
        app.quit();
    });
    return app.exec();
}

struct Round
{
    double readyMs = 0.0;
    qint64 rssKb = 0;
};

bool runRound(const QString &program, Round *round)
{
    bool ready = false;
    ChildRun::run(program, {kChildFlag}, kChildTimeoutMs, [&](const QList<QByteArray> &words, double elapsedMs) {
        if (words.value(0) == "ready" && !ready) {
            round->readyMs = elapsedMs;
            ready = true;
        } else if (words.value(0) == "rss") {
            round->rssKb = words.value(1).toLongLong();
        }
    });
    return ready && round->rssKb > 0;
}

int runParent(int argc, char **argv)
{
    QTemporaryDir home;
    BenchHome::prepareForChildren(home);
    QCoreApplication app(argc, argv);
    MXSecretKeychainStore keyring;
    QString error;
    if (!keyring.store(MXPreferencesController::kKeychainService, kAccount, QStringLiteral("Twitter"),
                       QByteArrayLiteral("benchmark-token,benchmark-secret"), &error)) {
        std::fprintf(stderr, "No session keyring to store the account in: %s\n", qPrintable(error));
        return 1;
    }
    const int rounds = BenchHome::rounds(argc, argv, kDefaultRounds);
    QList<double> ready;
    QList<qint64> rss;
    // The first start fills the file cache and writes the first settings.
    Round warmUp;
    runRound(QCoreApplication::applicationFilePath(), &warmUp);
    for (int i = 0; i < rounds; ++i) {
        Round round;
        if (!runRound(QCoreApplication::applicationFilePath(), &round)) {
            std::fprintf(stderr, "round %d failed\n", i);
            continue;
        }
        ready.append(round.readyMs);
        rss.append(round.rssKb);
    }
    QList<MXKeychainStore::Item> items;
    keyring.search(MXPreferencesController::kKeychainService, kAccount, &items, nullptr);
    for (const MXKeychainStore::Item &item : items)
        keyring.remove(item, nullptr);
    if (ready.isEmpty())
        return 1;
    std::printf("start-up with one stored account, %lld rounds\n", static_cast<long long>(ready.size()));
    std::printf("  main window shown: best %.0f ms, median %.0f ms\n", *std::min_element(ready.begin(), ready.end()),
                ResidentMemory::median(ready));
    std::printf("  resident memory after %d ms: best %.1f MB, median %.1f MB\n", kSettleMs,
                double(*std::min_element(rss.begin(), rss.end())) / 1024.0, double(ResidentMemory::median(rss)) / 1024.0);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (QString::fromLocal8Bit(argv[i]) == kChildFlag)
            return runChild(argc, argv);
    }
    return runParent(argc, argv);
}
