// A 200-post page with 50 distinct avatars, served by the tests' fake
// service to a user tab shown in the main window: the time from the answer
// to every row painted with its avatar, and the memory the page adds per
// row, avatars included (each picture is cached once however many rows
// show it).
//   bench_avatars [rounds]
#include "BenchHome.h"
#include "core/MXCollectionController.h"
#include "core/MXImageController.h"
#include "core/MXMurmex.h"
#include "core/MXNetworkController.h"
#include "net/MXEndpoints.h"
#include "net/MXTwitterEngine.h"
#include "platform/MXTimelineDelays.h"
#include "support/FakeWebService.h"
#include "timelines/MXAvatarView.h"
#include "timelines/MXListController.h"
#include "timelines/MXListObjectController.h"
#include "timelines/MXListViewController.h"
#include "timelines/MXTab.h"
#include "window/MXWindowController.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMainWindow>
#include <QPainter>
#include <QTemporaryDir>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kPosts = 200;
constexpr int kAvatars = 50;
constexpr int kAvatarSide = 48;
const QString kTimeline = QStringLiteral("/1/statuses/user_timeline.json");

QByteArray avatar(int n)
{
    QImage picture(kAvatarSide, kAvatarSide, QImage::Format_ARGB32);
    picture.fill(QColor::fromHsl((n * 37) % 360, 140, 120));
    QPainter painter(&picture);
    painter.setPen(Qt::white);
    painter.drawText(picture.rect(), Qt::AlignCenter, QString::number(n));
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return png;
}

QByteArray page(const QString &base, int round)
{
    QJsonArray statuses;
    for (int n = 0; n < kPosts; ++n) {
        const int author = n % kAvatars;
        const QJsonObject user{
            {QStringLiteral("screen_name"), QStringLiteral("user_%1").arg(author)},
            {QStringLiteral("name"), QStringLiteral("User Number %1").arg(author)},
            {QStringLiteral("profile_image_url"), QStringLiteral("%1/r%2/avatar_%3.png").arg(base).arg(round).arg(author)},
        };
        statuses.append(QJsonObject{
            {QStringLiteral("id"), qint64(1234567890123456000) + kPosts - n},
            {QStringLiteral("text"),
             QStringLiteral("Post %1 of the page, with a link http://example.com/%1 for @user_%2 and #tag%1").arg(n).arg(author)},
            {QStringLiteral("source"), QStringLiteral("web")},
            {QStringLiteral("created_at"),
             QStringLiteral("Tue Mar 02 %1:%2:30 +0000 2021").arg(10 + n / 60).arg(59 - n % 60, 2, 10, QLatin1Char('0'))},
            {QStringLiteral("user"), user},
        });
    }
    return QJsonDocument(statuses).toJson(QJsonDocument::Compact);
}

size_t heapInUse()
{
    malloc_trim(0);
    return mallinfo2().uordblks;
}

bool everyRowHasItsAvatar(const MXListController *list)
{
    if (!list || list->count() != kPosts)
        return false;
    for (MXListObjectController *item : list->controllerArray()) {
        if (item->avatarImage().isNull() || !item->view())
            return false;
    }
    return true;
}

struct Result
{
    double ms = 0.0;
    double kbPerRow = 0.0;
    int downloads = 0;
};

// One tab, one answer: from the moment the answer is asked for and given
// until every row is painted with its avatar.
Result oneRound(MXMurmex *hub, FakeWebService &service, int round)
{
    const QByteArray answer = page(service.baseUrl(), round);
    for (int a = 0; a < kAvatars; ++a)
        service.setResponse("GET", QStringLiteral("/r%1/avatar_%2.png").arg(round).arg(a),
                            FakeResponse::withBody("image/png", avatar(a)));
    service.setResponse("GET", kTimeline, FakeResponse::json(answer));
    service.clearRequests();

    const size_t before = heapInUse();
    QElapsedTimer clock;
    bool answered = false;
    // The tab asks for more than its timeline (the profile, the friendship):
    // the clock starts with the timeline, whichever request comes first.
    const QMetaObject::Connection watch =
        QObject::connect(&service, &FakeWebService::requestReceived, &service, [&](const RecordedRequest &request) {
            if (request.path == kTimeline && !answered) {
                answered = true;
                clock.start();
            }
        });

    MXTab *tab = hub->mainController()->addNewTab(MXWindowController::UserTab, QStringLiteral("user_%1").arg(round));
    while (!answered || !everyRowHasItsAvatar(tab->listController()) || tab->listController()->isEnumerating())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QObject::disconnect(watch);
    Result result;
    {
        // Every row painted, in sight or not.
        QWidget *list = tab->listController()->listView();
        QImage painted(list->size(), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&painted);
        list->render(&painter);
        painter.end();
        result.ms = double(clock.nsecsElapsed()) / 1e6;
    }
    result.kbPerRow = double(heapInUse() - before) / kPosts / 1024.0;
    for (const RecordedRequest &request : service.requests())
        result.downloads += request.path.startsWith(QStringLiteral("/r%1/").arg(round)) ? 1 : 0;
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    BenchHome::prepareEnvironment(home);
    QApplication app(argc, argv);
    const int rounds = BenchHome::rounds(argc, argv, 5);
    FakeWebService service;
    MXEndpoints::setAllHosts(service.baseUrl());
    auto *hub = BenchHome::makeQuietHub();
    hub->networkController()->twitterEngine()->setUsername(QStringLiteral("bench"));
    hub->collectionController()->setTWSN(QStringLiteral("bench"));
    hub->mainController()->window()->resize(600, 720);
    // The fixed waits (the first fetch, the stacking after a height pass)
    // are not what is measured.
    MXTimelineDelays::setScale(0.05);

    std::vector<Result> results;
    for (int round = 0; round < rounds; ++round)
        results.push_back(oneRound(hub, service, round));
    std::sort(results.begin(), results.end(), [](const Result &a, const Result &b) { return a.ms < b.ms; });
    const Result &median = results[results.size() / 2];
    std::printf("%d posts, %d distinct avatars, each round a new tab with new pictures (%d rounds)\n", kPosts, kAvatars,
                rounds);
    std::printf("  from the answer to every row painted with its avatar: best %.1f ms, median %.1f ms\n",
                results.front().ms, median.ms);
    std::printf("  avatar downloads per round: %d\n", median.downloads);
    std::printf("  memory added per row, avatars included: median %.1f KB\n", median.kbPerRow);
    delete hub;
    return 0;
}
