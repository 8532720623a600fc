// Times feeding the miner the links, mentions and tags of many posts and then
// sorting what it collected, as the timelines do after a batch: 1,000 posts of
// five links, five mentions and five tags each, and 10,000 of the same, to see
// that the cost grows in line with the number of posts.
//   bench_miner [rounds]
#include "BenchHome.h"
#include "net/MXEndpoints.h"
#include "window/DataMinerNode.h"
#include "window/MXMinerController.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kDigsOfEachKind = 5;
constexpr int kPostsPerPoster = 5;
constexpr int kTagPool = 24;

// Who posts and whom they mention. An hour of a timeline comes from the
// accounts the user follows, so the realistic case keeps those numbers fixed;
// the stress case lets them grow with the posts, which also makes every
// group the miner sorts grow.
struct People
{
    int posters = 0;
    int mentioned = 0;
};

People fixedPeople(int)
{
    return People{200, 500};
}

People growingPeople(int posts)
{
    return People{std::max(1, posts / kPostsPerPoster), std::max(1, posts / 2)};
}

// One post as the timeline items hand it over: poster, text, then its links,
// mentions and tags. Three links lead to web pages, one to a picture, one to
// a video; short links are left out, as they would go to the network.
QVariantList post(int i, const People &people)
{
    const QString poster = QStringLiteral("poster_%1").arg(i % people.posters);
    const QString picture = MXEndpoints::domain(MXEndpoints::Image1);
    const QString video = MXEndpoints::domain(MXEndpoints::Video);
    QVariantList digs{poster, QStringLiteral("Post number %1 with its links, mentions and tags.").arg(i)};
    for (int k = 0; k < kDigsOfEachKind; ++k) {
        QString address = QStringLiteral("http://example.com/post/%1/link/%2").arg(i).arg(k);
        if (k == 3)
            address = QStringLiteral("http://%1/%2").arg(picture).arg(i);
        else if (k == 4)
            address = QStringLiteral("http://%1/watch?v=%2").arg(video).arg(i);
        digs.append(QUrl(address));
    }
    for (int k = 0; k < kDigsOfEachKind; ++k)
        digs.append(QStringLiteral("@user_%1").arg((i * 7 + k * 13) % people.mentioned));
    for (int k = 0; k < kDigsOfEachKind; ++k)
        digs.append(QStringLiteral("#tag%1").arg((i + k * 5) % kTagPool));
    return digs;
}

struct Timing
{
    std::vector<double> total;
    std::vector<double> filing;
    std::vector<double> sorting;
};

double best(const std::vector<double> &values)
{
    return *std::min_element(values.begin(), values.end());
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::vector<QVariantList> postsFor(int posts, People (*people)(int))
{
    std::vector<QVariantList> input;
    input.reserve(size_t(posts));
    for (int i = 0; i < posts; ++i)
        input.push_back(post(i, people(posts)));
    return input;
}

// The processor time this thread has used: on a busy machine the time the
// thread waits for a processor is not the miner's.
qint64 cpuNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Between rounds the program does other work: what the last round left in
// the processor's caches is pushed out, so that no size starts warm.
void coolCaches()
{
    static std::vector<char> scratch(size_t(128) << 20);
    for (size_t i = 0; i < scratch.size(); i += 64)
        scratch[i] = char(scratch[i] + 1);
}

// One round: a fresh miner is fed every post, then sorts.
void measure(const std::vector<QVariantList> &input, Timing &timing)
{
    auto miner = std::make_unique<MXMinerController>();
    coolCaches();
    const qint64 start = cpuNanoseconds();
    for (const QVariantList &digs : input)
        miner->addDigs(digs);
    const qint64 fed = cpuNanoseconds() - start;
    // What sortContents() does at once and, three seconds later, to links.
    miner->sortContents();
    miner->linksNode()->sortContents();
    const qint64 all = cpuNanoseconds() - start;
    timing.total.push_back(double(all) / 1e6);
    timing.filing.push_back(double(fed) / 1e6);
    timing.sorting.push_back(double(all - fed) / 1e6);
}

void report(const char *what, const Timing &t)
{
    std::printf("  %s best %.2f, median %.2f ms (filing %.2f, sorting %.2f)\n", what, best(t.total), median(t.total),
                median(t.filing), median(t.sorting));
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    BenchHome::prepareEnvironment(home);
    QApplication app(argc, argv);
    const int rounds = BenchHome::rounds(argc, argv, 20);

    std::printf("miner: %d links, mentions and tags per post, processor time, best and median of %d rounds of each size\n",
                kDigsOfEachKind, rounds);
    const struct
    {
        const char *title;
        People (*people)(int);
    } cases[] = {{"200 posters mentioning 500 people", fixedPeople},
                 {"a poster per 5 posts, mentioning one in 2 (stress)", growingPeople}};
    for (const auto &c : cases) {
        const std::vector<QVariantList> small = postsFor(1000, c.people);
        const std::vector<QVariantList> large = postsFor(10000, c.people);
        Timing thousand, tenThousand;
        // One round of each size first, unmeasured, to warm up the allocator.
        measure(small, thousand);
        measure(large, tenThousand);
        thousand = {};
        tenThousand = {};
        for (int round = 0; round < rounds; ++round)
            measure(small, thousand);
        for (int round = 0; round < rounds; ++round)
            measure(large, tenThousand);
        std::printf("%s:\n", c.title);
        report("1,000 posts: ", thousand);
        report("10,000 posts:", tenThousand);
        std::printf("  10,000 / 1,000: %.1fx best, %.1fx median (targets: 1,000 under 50 ms, at most 12x)\n",
                    best(tenThousand.total) / best(thousand.total), median(tenThousand.total) / median(thousand.total));
    }
    // How the cost per post moves as the collection grows, and with it the
    // memory it takes.
    std::printf("processor time per post, best of %d rounds, 200 posters:", rounds);
    for (const int posts : {500, 1000, 2000, 5000, 10000, 20000}) {
        const std::vector<QVariantList> input = postsFor(posts, fixedPeople);
        Timing timing;
        for (int round = 0; round < std::max(3, rounds * 1000 / std::max(posts, 1000)); ++round)
            measure(input, timing);
        std::printf(" %d: %.1f us%s", posts, best(timing.total) * 1000.0 / posts, posts == 20000 ? "\n" : ",");
    }
    return 0;
}
