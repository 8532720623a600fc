// Start-up of the whole program against the sandbox, side by side with a
// bare Qt Widgets program that only opens a window (bench/bare): from the
// start of the process to the first posts painted, with one stored account
// of each service, and the resident memory once both main tabs are full.
//
//   bench_firstposts [ROUNDS]
//
// Targets: posts painted at most the bare window's time plus the program's
// own start-up delays (the sign-in 0.1 s after start) plus 250 ms; resident
// memory at most twice the bare program's.
//
// It needs a display and a session keyring with nothing of its own at stake,
// as the end-to-end tests have them:
//   xvfb-run -a -s '-screen 0 1280x800x24' tests/endtoend/own-session build/bench/bench_firstposts 15
// Everything else lives in a temporary home, and the sandbox is started and
// ended by the benchmark.
#include "BenchHome.h"
#include "ChildRun.h"
#include "ResidentMemory.h"
#include "app/MXProgram.h"
#include "client/SandboxClient.h"
#include "core/MXMurmex.h"
#include "timelines/MXListController.h"
#include "timelines/MXListObjectController.h"
#include "timelines/MXTab.h"
#include "window/MXWindowController.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>

namespace {

const QString kChildFlag = QStringLiteral("--child");
// Long enough for the pictures of the first posts to arrive and be drawn.
constexpr int kSettleMs = 2000;
constexpr int kFullTimeoutMs = 15000;
constexpr int kPollMs = 20;
constexpr int kChildTimeoutMs = 40000;
constexpr int kDefaultRounds = 11;
// The program's own delay before the first request: the sign-in 0.1 s after
// the network controller is made.
constexpr double kStartUpDelaysMs = 100.0;
constexpr double kAllowanceMs = 250.0;
constexpr double kMemoryFactor = 2.0;

QList<MXTab *> mainTabs(MXMurmex *hub)
{
    QList<MXTab *> tabs;
    if (MXWindowController *window = hub->mainController()) {
        for (MXTab *tab : {window->twitterTab(), window->facebookTab()}) {
            // A main tab that shows no list yet stands in for a kind of tab
            // this build does not have.
            if (tab && tab->listController())
                tabs.append(tab);
        }
    }
    return tabs;
}

// Where the child's time went, from its main() on: for whoever makes the
// start faster.
QElapsedTimer g_childClock;

void stage(const char *name)
{
    std::printf("stage %s %lld\n", name, static_cast<long long>(g_childClock.elapsed()));
    std::fflush(stdout);
}

// Tells when the first row of a main tab has been painted.
class PaintWatcher : public QObject
{
public:
    explicit PaintWatcher(MXMurmex *hub) : m_hub(hub) {}
    bool painted() const { return m_painted; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_painted && event->type() == QEvent::Paint && watched->isWidgetType() && isRow(static_cast<QWidget *>(watched))) {
            m_painted = true;
            std::printf("painted\n");
            stage("painted");
        }
        return false;
    }

private:
    bool isRow(QWidget *widget) const
    {
        for (MXTab *tab : mainTabs(m_hub)) {
            for (MXListObjectController *item : tab->listController()->controllerArray()) {
                QWidget *row = item->view();
                if (row && (row == widget || row->isAncestorOf(widget)))
                    return true;
            }
        }
        return false;
    }

    MXMurmex *m_hub;
    bool m_painted = false;
};

int runChild(const QString &configFile, int argc, char **argv)
{
    g_childClock.start();
    QApplication app(argc, argv);
    MXProgram::describeApplication();
    stage("application");
    QFile file(configFile);
    QString error;
    if (!file.open(QIODevice::ReadOnly) || !SandboxClient::apply(QJsonDocument::fromJson(file.readAll()).object(), &error)) {
        std::fprintf(stderr, "no sandbox settings: %s\n", qPrintable(error));
        return 1;
    }
    MXMurmex hub;
    stage("hub");
    PaintWatcher watcher(&hub);
    app.installEventFilter(&watcher);

    // Full: every main tab this build has holds posts; then their pictures
    // get a moment to arrive before the memory is read.
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    poll.setInterval(kPollMs);
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        const QList<MXTab *> tabs = mainTabs(&hub);
        const bool full = !tabs.isEmpty() && watcher.painted()
            && std::all_of(tabs.begin(), tabs.end(), [](MXTab *tab) { return tab->listController()->count() > 0; });
        if (!full && clock.elapsed() < kFullTimeoutMs)
            return;
        poll.stop();
        QTimer::singleShot(kSettleMs, &app, [&app, full, count = tabs.size()] {
            std::printf("full %d %lld\n", full ? int(count) : 0, static_cast<long long>(ResidentMemory::kilobytes()));
            std::fflush(stdout);
            app.quit();
        });
    });
    poll.start();
    return app.exec();
}

struct Round
{
    double paintedMs = -1.0;
    qint64 rssKb = -1;
    int fullTabs = 0;
    QList<QPair<QByteArray, double>> stages;
};

// Runs a program to its end, timing its "painted" line from the start of
// the process.
bool runRound(const QString &program, const QStringList &arguments, Round *round)
{
    ChildRun::run(program, arguments, kChildTimeoutMs, [round](const QList<QByteArray> &words, double elapsedMs) {
        if (words.value(0) == "painted" && round->paintedMs < 0) {
            round->paintedMs = elapsedMs;
        } else if (words.value(0) == "stage") {
            round->stages.append({words.value(1), words.value(2).toDouble()});
        } else if (words.value(0) == "rss") {
            round->rssKb = words.value(1).toLongLong();
        } else if (words.value(0) == "full") {
            round->fullTabs = words.value(1).toInt();
            round->rssKb = words.value(2).toLongLong();
        }
    });
    return round->paintedMs >= 0 && round->rssKb > 0;
}

struct Series
{
    QList<double> painted;
    QList<qint64> rss;
    int fullTabs = 0;
    QList<QByteArray> stageNames;
    QHash<QByteArray, QList<double>> stages;

    void add(const Round &round)
    {
        painted.append(round.paintedMs);
        rss.append(round.rssKb);
        fullTabs = round.fullTabs;
        for (const auto &[name, ms] : round.stages) {
            if (!stageNames.contains(name))
                stageNames.append(name);
            stages[name].append(ms);
        }
    }
    void printStages() const
    {
        for (const QByteArray &name : stageNames)
            std::printf("    %-26s median %6.0f ms after main()\n", name.constData(), ResidentMemory::median(stages.value(name)));
    }
    void print(const char *name) const
    {
        std::printf("  %-28s painted: best %6.0f ms, median %6.0f ms   resident: best %6.1f MB, median %6.1f MB\n", name,
                    *std::min_element(painted.begin(), painted.end()), ResidentMemory::median(painted),
                    double(*std::min_element(rss.begin(), rss.end())) / 1024.0, double(ResidentMemory::median(rss)) / 1024.0);
    }
};

int runParent(int argc, char **argv)
{
    QTemporaryDir home;
    BenchHome::prepareForChildren(home);
    QCoreApplication app(argc, argv);

    SandboxProcess sandbox;
    QString error;
    QJsonObject config;
    if (!sandbox.start(&error) || (config = SandboxClient::fetchConfig(sandbox.origin(), &error)).isEmpty()
        || !SandboxClient::storeAccounts(config, &error)) {
        std::fprintf(stderr, "bench_firstposts: %s\n", qPrintable(error));
        return 1;
    }
    const QString configFile = home.filePath(QStringLiteral("sandbox.json"));
    QFile file(configFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(config).toJson()) < 0)
        return 1;
    file.close();

    const QString program = QCoreApplication::applicationFilePath();
    const QString bare = QStringLiteral(MURMEX_BARE_WINDOW_PROGRAM);
    const QStringList childArguments{kChildFlag, configFile};
    const int rounds = BenchHome::rounds(argc, argv, kDefaultRounds);
    // The first start of each fills the file cache and writes the first settings.
    Round warmUp;
    runRound(bare, {}, &warmUp);
    runRound(program, childArguments, &warmUp);

    Series bareSeries;
    Series programSeries;
    for (int i = 0; i < rounds; ++i) {
        Round bareRound;
        Round programRound;
        if (!runRound(bare, {}, &bareRound) || !runRound(program, childArguments, &programRound)) {
            std::fprintf(stderr, "round %d failed\n", i);
            continue;
        }
        bareSeries.add(bareRound);
        programSeries.add(programRound);
    }
    SandboxClient::removeAccounts(config);
    if (programSeries.painted.isEmpty())
        return 1;

    std::printf("start-up against the sandbox, one stored account of each service, %lld rounds\n",
                static_cast<long long>(programSeries.painted.size()));
    bareSeries.print("bare window");
    programSeries.print("Murmex, first posts");
    programSeries.printStages();
    std::printf("  main tabs full when the memory was read: %d\n", programSeries.fullTabs);
    const double paintTarget = ResidentMemory::median(bareSeries.painted) + kStartUpDelaysMs + kAllowanceMs;
    const double memoryTarget = kMemoryFactor * double(ResidentMemory::median(bareSeries.rss));
    const double painted = ResidentMemory::median(programSeries.painted);
    const double memory = double(ResidentMemory::median(programSeries.rss));
    std::printf("  posts painted %.0f ms, target at most %.0f ms: %s\n", painted, paintTarget,
                painted <= paintTarget ? "met" : "MISSED");
    std::printf("  resident memory %.1f MB, target at most %.1f MB: %s\n", memory / 1024.0, memoryTarget / 1024.0,
                memory <= memoryTarget ? "met" : "MISSED");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (QString::fromLocal8Bit(argv[i]) == kChildFlag)
            return runChild(QString::fromLocal8Bit(argv[i + 1]), argc, argv);
    }
    return runParent(argc, argv);
}
