// Times building the rows of a 100-post news feed answer, every post with 3
// comments and 2 pictures, beside parsing the answer's JSON alone: first the
// items (what reading the answer makes: texts, comment rows and more-comments
// rows as data, picture strips), then the widgets of every row as a shown
// list makes them (each post's row view, its comment rows and more-comments
// row). Then what one post row with its comments costs in memory. The
// pictures' downloads go to a port where nobody listens.
//   bench_facebook_rows [rounds]
#include "BenchHome.h"
#include "core/MXCollectionController.h"
#include "core/MXMurmex.h"
#include "platform/MXUserDefaults.h"
#include "timelines/MXListChildController.h"
#include "timelines/MXListController.h"
#include "timelines/MXListExtraObjectController.h"
#include "timelines/MXListEnclosingView.h"
#include "timelines/MXListObjectController.h"
#include "timelines/MXListView.h"
#include "timelines/MXListViewController.h"
#include "timelines/MXTab.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QTemporaryDir>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kPosts = 100;
constexpr int kComments = 3;
constexpr int kPictures = 2;
constexpr int kPeople = 12;
// Person ids run from kFirstPerson to kFirstPerson + kPeople - 1, and posts and comments pick
// among them by remainder: post 13 is by person 1 (13 % 12).
constexpr qint64 kFirstPerson = 9007199254740993LL;

// Comment c of post n is from person (n + c) % kPeople, so comment 2 of post 11 is from person 1.
// The reported comment count is kComments + n % 3: post 4 claims 4 comments but lists only 3.
QJsonObject post(int n)
{
    QJsonArray comments;
    for (int c = 0; c < kComments; ++c)
        comments.append(QJsonObject{{"fromid", kFirstPerson + (n + c) % kPeople},
                                    {"text", QStringLiteral("Comment %1 on post %2, with a few words to wrap.").arg(c).arg(n)},
                                    {"time", 2200000000LL + n * 60 + c}});
    QJsonArray media;
    for (int p = 0; p < kPictures; ++p)
        media.append(QJsonObject{{"type", "photo"},
                                 {"src", QStringLiteral("http://127.0.0.1:9/pictures/%1_%2.jpg").arg(n).arg(p)},
                                 {"alt", ""},
                                 {"href", QStringLiteral("http://127.0.0.1:9/photo.php?pid=%1").arg(n * 10 + p)}});
    // Posts are 60 seconds apart, and comment c comes c seconds after its post. post_id joins the
    // poster's id and n with an underscore.
    return QJsonObject{
        {"post_id", QStringLiteral("%1_%2").arg(kFirstPerson + n % kPeople).arg(n)},
        {"actor_id", kFirstPerson + n % kPeople},
        {"target_id", QJsonValue()},
        {"message", QStringLiteral("Post %1: pictures from the weekend, see http://example.org/trip/%1").arg(n)},
        {"created_time", 2200000000LL + n * 60},
        {"likes", QJsonObject{{"count", n % 4}}},
        {"attachment", QJsonObject{{"fb_object_type", "album"}, {"media", media}}},
        {"comments", QJsonObject{{"count", kComments + n % 3}, {"comment_list", comments}}},
    };
}

QByteArray answer()
{
    QJsonArray posts;
    // Posts are appended newest first, so index 0 of the array holds post 99.
    for (int n = kPosts - 1; n >= 0; --n)
        posts.append(post(n));
    QJsonArray people;
    for (int p = 0; p < kPeople; ++p)
        people.append(QJsonObject{{"id", kFirstPerson + p}, {"name", QStringLiteral("Person Number %1").arg(p)},
                                  {"pic_square", QJsonValue()}});
    // The two result sets are found by their "name" field, not by their position, in postsOf and
    // storeProfiles.
    return QJsonDocument(QJsonArray{QJsonObject{{"name", "user_stream"}, {"fql_result_set", posts}},
                                    QJsonObject{{"name", "actor_info"}, {"fql_result_set", people}}})
        .toJson(QJsonDocument::Compact);
}

double elapsedUs(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1000.0;
}

// One list under one tab, with its items and their row views. document is the parent widget of
// every row view, 583 wide.
struct Rows
{
    MXTab tab;
    std::unique_ptr<MXListController> list;
    std::vector<std::unique_ptr<MXListObjectController>> items;
    std::vector<std::unique_ptr<MXListViewController>> rows;
    std::unique_ptr<MXListEnclosingView> document = std::make_unique<MXListEnclosingView>(QRectF(0, 0, 583, 100));

    Rows()
    {
        tab.setService(1);
        list = std::make_unique<MXListController>(&tab);
    }
    // Each row view holds a raw pointer to its item from setObject, so rows are cleared before
    // items. Each item also gets prepRelease before it is destroyed.
    ~Rows()
    {
        rows.clear();
        for (const auto &item : items)
            item->prepRelease();
        items.clear();
    }

    void makeItems(const QJsonArray &posts)
    {
        // Walking backwards undoes the newest-first order of answer(), so items are made from post
        // 0 to post 99.
        for (qsizetype i = posts.size() - 1; i >= 0; --i)
            items.push_back(std::make_unique<MXListObjectController>(list.get(), posts.at(i).toObject()));
    }
    // Each row view is made, given its item and loaded, then parented to document. After it, the
    // item's comment rows and its extra row, when there is one, load their views.
    void makeRowViews()
    {
        for (const auto &item : items) {
            auto row = std::make_unique<MXListViewController>();
            row->setObject(item.get());
            row->loadView();
            row->view()->setParent(document.get());
            rows.push_back(std::move(row));
            // What a shown list makes when it places them.
            for (MXListChildController *comment : item->children())
                comment->loadView();
            if (item->extra())
                item->extra()->loadView();
        }
    }
};

// With no "user_stream" set this returns an empty array, and makeItems then makes no items.
QJsonArray postsOf(const QJsonDocument &document)
{
    for (const QJsonValue &set : document.array()) {
        if (set.toObject().value(QLatin1String("name")).toString() == QLatin1String("user_stream"))
            return set.toObject().value(QLatin1String("fql_result_set")).toArray();
    }
    return {};
}

// Each profile is stored under its id written in decimal, read with toInteger so the 64-bit ids
// stay whole.
void storeProfiles(MXMurmex *hub, const QJsonDocument &document)
{
    for (const QJsonValue &set : document.array()) {
        if (set.toObject().value(QLatin1String("name")).toString() != QLatin1String("actor_info"))
            continue;
        for (const QJsonValue &person : set.toObject().value(QLatin1String("fql_result_set")).toArray())
            hub->collectionController()->addProfile(
                QString::number(person.toObject().value(QLatin1String("id")).toInteger()), person.toObject());
    }
}

// malloc_trim returns free memory first. uordblks, from glibc's mallinfo2, counts the bytes in
// chunks still in use.
size_t heapInUse()
{
    malloc_trim(0);
    return mallinfo2().uordblks;
}

void benchBuilding(int rounds)
{
    const QByteArray text = answer();
    std::vector<double> parse, build, items;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer clock;
        clock.start();
        const QJsonDocument document = QJsonDocument::fromJson(text);
        parse.push_back(elapsedUs(clock));
        Rows rows;
        // The clock is not restarted after the items, so the build time covers the items and their
        // widgets together.
        clock.restart();
        rows.makeItems(postsOf(document));
        items.push_back(elapsedUs(clock));
        rows.makeRowViews();
        build.push_back(elapsedUs(clock));
        // Runs the deleteLater deletions that tearing down this round's Rows posted, so freed
        // objects do not pile up across rounds.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    std::sort(parse.begin(), parse.end());
    std::sort(build.begin(), build.end());
    // For an even count this takes the upper middle: with 20 rounds it is index 10, the 11th
    // smallest time.
    const double p = parse[parse.size() / 2];
    const double b = build[build.size() / 2];
    std::sort(items.begin(), items.end());
    const double it = items[items.size() / 2];
    std::printf("a news feed answer of %d posts, %d comments and %d pictures each (%lld bytes; median of %d rounds)\n",
                kPosts, kComments, kPictures, static_cast<long long>(text.size()), rounds);
    std::printf("  parsing its JSON                         %10.1f us\n", p);
    std::printf("  reading it into items: texts, comment\n"
                "    rows, more-comments rows, strips       %10.1f us  (%.2f x the parse; target at most 3)\n",
                it, it / p);
    std::printf("  and every row's widgets, as a shown list\n"
                "    makes them                             %10.1f us  (%.2f x the parse)\n",
                b, b / p);
}

void benchMemory()
{
    // Parsing happens before the first heap reading, so only items and widgets fall between the
    // two readings. For example, 5,120,000 bytes over 100 posts prints 50.0 KB.
    const QJsonArray posts = postsOf(QJsonDocument::fromJson(answer()));
    const size_t before = heapInUse();
    auto rows = std::make_unique<Rows>();
    rows->makeItems(posts);
    rows->makeRowViews();
    const size_t after = heapInUse();
    std::printf("memory of one post row with its %d comment rows, more-comments row and picture strip\n"
                "  (pictures not downloaded; %d made, heap in use)  %9.1f KB  (target under 80 KB)\n",
                kComments, kPosts, double(after - before) / kPosts / 1024.0);
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    // The temporary home is prepared before QApplication exists, so the settings and files it uses
    // land there.
    BenchHome::prepareEnvironment(home);
    QApplication app(argc, argv);
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 9));
    const int rounds = BenchHome::rounds(argc, argv, 20);
    auto *hub = BenchHome::makeQuietHub();
    MXUserDefaults::standard()->setObject(QStringLiteral("displayFBImages"), true);
    // Profiles are stored in the hub once, before both benchmarks, and outside any timed span.
    storeProfiles(hub, QJsonDocument::fromJson(answer()));
    benchBuilding(rounds);
    benchMemory();
    delete hub;
    return 0;
}
