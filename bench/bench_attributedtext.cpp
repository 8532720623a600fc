// How filling a document from a post's styled text grows with the number of
// its runs: a post of 8,000 and one of 16,000 link, mention and tag runs
// over its base style, as a very long post from outside can hold. Filling
// that grows with n log n takes a little more than twice as long for twice
// the runs; a fill that looks every run up again at every edge takes four
// times as long, and a 1 MB post then holds the window for a minute.
//   bench_attributedtext [rounds]
#include "timelines/MXAttributedText.h"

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
constexpr double kBound = 2.6;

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

double fillMs(const MXAttributedText &text, int rounds)
{
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        QTextDocument document;
        QElapsedTimer clock;
        clock.start();
        text.fillDocument(&document);
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const MXAttributedText small = post(kSmall);
    const MXAttributedText large = post(kLarge);
    const double smallMs = fillMs(small, rounds);
    const double largeMs = fillMs(large, rounds);
    const double ratio = largeMs / smallMs;
    std::printf("fillDocument, median of %d rounds\n", rounds);
    std::printf("  %5d runs (%lld characters): %8.1f ms\n", int(small.runs().size()), qlonglong(small.length()), smallMs);
    std::printf("  %5d runs (%lld characters): %8.1f ms\n", int(large.runs().size()), qlonglong(large.length()), largeMs);
    std::printf("  ratio %.2f (bound %.1f; a fill quadratic in its runs gives 4)\n", ratio, kBound);
    return ratio < kBound ? 0 : 1;
}
