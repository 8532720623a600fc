// How the cost of finding links, mentions and tags grows with a post's text.
// A text without white space is the hard case: every marker in it starts a
// run. For each kind of text the three scans are timed at one size and at ten
// times that size; the ratio should stay near 10 (or below, once a text
// reaches the bound on matches), never near 100.
// Then whole posts: one status of a long text without white space made into
// a timeline item (found, styled, handed to the miner), each in a process of
// its own, with the time it took and the process's peak memory.
//   bench_linkifier                       the scaling table, then every post
//   bench_linkifier post <pattern> <KB>   one post: the pattern repeated to
//                                         that many kilobytes
#include "BenchHome.h"
#include "core/MXMurmex.h"
#include "timelines/MXLinkifier.h"
#include "timelines/MXListController.h"
#include "timelines/MXListObjectController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct Kind
{
    const char *name;
    QString unit;
};

// Texts of one unit repeated: markers with short words, markers that make no
// match (every one of them is looked at), links in links, and ordinary words
// for comparison.
const Kind kKinds[] = {
    {"tags #a#a#a", QStringLiteral("#a")},
    {"mentions @a@a@a", QStringLiteral("@a")},
    {"lone markers @:#.", QStringLiteral("@:#.")},
    {"links http://a", QStringLiteral("http://a")},
    {"secure links https://a", QStringLiteral("https://a")},
    {"links in links ?u=http://", QStringLiteral("http://x.com/?u=")},
    {"refused links http://%", QStringLiteral("http://%")},
    {"ordinary words", QStringLiteral("see http://a.com/x for @bob and #qt, ")},
};

QString repeated(const QString &unit, qsizetype characters)
{
    QString text;
    text.reserve(characters + unit.size());
    while (text.size() < characters)
        text += unit;
    text.truncate(characters);
    return text;
}

// Microseconds of the three scans over the text, the median of the rounds.
double scanTime(const QString &text, int rounds)
{
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        const qsizetype found = MXLinkifier::findURLs(text).size() + MXLinkifier::findMentions(text).size()
            + MXLinkifier::findTags(text).size();
        times.push_back(double(clock.nsecsElapsed()) / 1000.0);
        if (found < 0)
            std::printf("impossible\n");
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void scalingTable()
{
    constexpr qsizetype kSmall = 6400;
    constexpr qsizetype kLarge = 64000;
    std::printf("the three scans over one text (median of 9 rounds)\n");
    std::printf("  %-28s %12s %12s %8s\n", "text", "6.4K chars", "64K chars", "ratio");
    for (const Kind &kind : kKinds) {
        const double small = scanTime(repeated(kind.unit, kSmall), 9);
        const double large = scanTime(repeated(kind.unit, kLarge), 9);
        std::printf("  %-28s %9.0f us %9.0f us %8.1f\n", kind.name, small, large, large / small);
    }
}

// The process's peak resident memory in kilobytes, -1 when unknown.
qint64 peakKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

QJsonObject status(const QString &text)
{
    const QJsonObject user{{QStringLiteral("screen_name"), QStringLiteral("poster")},
                           {QStringLiteral("name"), QStringLiteral("Poster")},
                           {QStringLiteral("profile_image_url"), QStringLiteral("http://127.0.0.1:9/p.png")}};
    return QJsonObject{{QStringLiteral("id"), qint64(1234567890123456000)},
                       {QStringLiteral("text"), text},
                       {QStringLiteral("source"), QStringLiteral("web")},
                       {QStringLiteral("created_at"), QStringLiteral("Tue Mar 02 10:15:30 +0000 2021")},
                       {QStringLiteral("user"), user}};
}

// One post in this process: prints "<ms> <peak KB> <peak KB before>".
int onePost(const QString &pattern, int kilobytes)
{
    std::unique_ptr<MXMurmex> hub(BenchHome::makeQuietHub());
    const QJsonObject dictionary = status(repeated(pattern, qsizetype(kilobytes) * 1024));
    const qint64 before = peakKilobytes();
    MXListController list(nullptr);
    QElapsedTimer clock;
    clock.start();
    const auto item = std::make_unique<MXListObjectController>(&list, dictionary);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    std::printf("%.1f %lld %lld\n", ms, peakKilobytes(), before);
    return 0;
}

void everyPost(const QString &program)
{
    struct Post
    {
        QString pattern;
        int kilobytes;
    };
    const Post posts[] = {{QStringLiteral("#a"), 64},    {QStringLiteral("@a"), 20},   {QStringLiteral("@a"), 64},
                          {QStringLiteral("http://a"), 64}, {QStringLiteral("https://a"), 64}};
    std::printf("\none post made into a timeline item, each in a process of its own\n");
    std::printf("  %-18s %10s %14s %14s\n", "text", "time", "peak memory", "before it");
    for (const Post &post : posts) {
        QProcess child;
        // What the hub says about its missing keyring is no news here.
        child.setStandardErrorFile(QProcess::nullDevice());
        child.start(program, {QStringLiteral("post"), post.pattern, QString::number(post.kilobytes)});
        const bool done = child.waitForFinished(600000);
        const QList<QByteArray> words = child.readAllStandardOutput().trimmed().split(' ');
        const QString label = QStringLiteral("%1 x %2 KB").arg(post.pattern).arg(post.kilobytes);
        if (!done || words.size() != 3) {
            std::printf("  %-18s did not finish\n", qPrintable(label));
            child.kill();
            child.waitForFinished();
            continue;
        }
        std::printf("  %-18s %7s ms %11lld KB %11lld KB\n", qPrintable(label), words[0].constData(),
                    words[1].toLongLong(), words[2].toLongLong());
    }
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    BenchHome::prepareEnvironment(home);
    QApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "post")
        return onePost(QString::fromUtf8(argv[2]), QByteArray(argv[3]).toInt());
    scalingTable();
    everyPost(QCoreApplication::applicationFilePath());
    return 0;
}
