// How filling a document from a post's styled text grows with the number of
// its runs: a post of 8,000 and one of 16,000 link, mention and tag runs
// over its base style, as a very long post from outside can hold. Filling
// that grows with n log n takes a little more than twice as long for twice
// the runs; a fill that looks every run up again at every edge takes four
// times as long, and a 1 MB post then holds the window for a minute.
//   bench_attributedtext [rounds]
#include "platform/MXAttributedText.h"

#include <QGuiApplication>
#include <QElapsedTimer>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kSmall = 8000;
constexpr int kLarge = 16000;
// Twice the runs may take at most this many times as long.
constexpr double kBound = 3.0;

// Words, every other one styled as a link, mention or tag, in one base
// style, as the linkifier leaves a post.
MXAttributedText post(int runs)
{
    QString text;
    QList<std::pair<qsizetype, qsizetype>> words;
    for (int i = 0; i < runs; ++i) {
        const QString word = i % 3 == 0 ? QStringLiteral("http://l.test/%1").arg(i)
            : i % 3 == 1               ? QStringLiteral("@name%1").arg(i)
                                       : QStringLiteral("#tag%1").arg(i);
        words.append({text.size(), word.size()});
        text += word + QStringLiteral(" plain words ");
    }
    MXAttributedText styled(text);
    QTextCharFormat base;
    base.setForeground(Qt::black);
    styled.addAttributes(base);
    QTextCharFormat link;
    link.setForeground(Qt::blue);
    const QTextCharFormat anchor = MXAttributedText::linkStyle(link);
    for (int i = 0; i < runs; ++i)
        styled.addLink(anchor, QStringLiteral("http://l.test/%1").arg(i), i % 3 ? QStringLiteral("tip") : QString(),
                       words.at(i).first, words.at(i).second);
    return styled;
}

double fillOnceMs(const MXAttributedText &text)
{
    QTextDocument document;
    QElapsedTimer clock;
    clock.start();
    text.fillDocument(&document);
    return double(clock.nsecsElapsed()) / 1e6;
}

struct Times
{
    std::vector<double> small;
    std::vector<double> large;
};

// The two sizes take turns, so that both see the same load of the machine;
// the best of the rounds is the least disturbed.
Times measure(const MXAttributedText &small, const MXAttributedText &large, int rounds)
{
    fillOnceMs(small);
    fillOnceMs(large);
    Times times;
    for (int round = 0; round < rounds; ++round) {
        times.small.push_back(fillOnceMs(small));
        times.large.push_back(fillOnceMs(large));
    }
    std::sort(times.small.begin(), times.small.end());
    std::sort(times.large.begin(), times.large.end());
    return times;
}

} // namespace

int main(int argc, char **argv)
{
    // Documents need fonts, not a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const MXAttributedText small = post(kSmall);
    const MXAttributedText large = post(kLarge);
    const Times times = measure(small, large, rounds);
    const double smallMs = times.small.front();
    const double largeMs = times.large.front();
    const double ratio = largeMs / smallMs;
    std::printf("fillDocument, best (median) of %d rounds taken in turns\n", rounds);
    std::printf("  %5d runs (%lld characters): %8.1f ms (%.1f ms)\n", int(small.runs().size()),
                qlonglong(small.length()), smallMs, times.small.at(times.small.size() / 2));
    std::printf("  %5d runs (%lld characters): %8.1f ms (%.1f ms)\n", int(large.runs().size()),
                qlonglong(large.length()), largeMs, times.large.at(times.large.size() / 2));
    std::printf("  ratio of the best times %.2f (bound %.1f; a fill quadratic in its runs gives 4)\n", ratio,
                kBound);
    return ratio < kBound ? 0 : 1;
}
