#pragma once

#include "TestHub.h"
#include "TestWait.h"
#include "core/MXMurmex.h"
#include "core/MXNetworkController.h"
#include "core/MXPreferencesController.h"
#include "core/MXTrends.h"
#include "net/MXFacebookEngine.h"
#include "platform/MXMemoryKeychainStore.h"
#include "platform/MXNotificationCenter.h"
#include "window/MXAlbumViewer.h"
#include "window/MXNotificationsController.h"
#include "window/MXNotificationsModel.h"
#include "window/MXWindowController.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QTest>

#include <memory>
#include <utility>

// Where text that the services send shows outside the timelines: each
// function feeds the program the answers it is given, as the services would
// send them, and reads back what the user sees, place by place. Header-only,
// as TestHub is.
namespace TestOutsideText {

// Each place and the text it shows.
using Shown = QList<std::pair<QString, QString>>;

const QString kAlbumUser = QStringLiteral("100001");
const QString kSocialToken = QStringLiteral("123456789012345%7C2.AbCdEf-12345%7Cs3cr3t");

inline QString modelText(QAbstractItemModel *model, int role)
{
    return model && model->rowCount() > 0 ? model->index(0, 0).data(role).toString() : QString();
}

// The album viewer of kAlbumUser, given the albums answer (album 1001) and
// the answer of album 1001's photos: the album's name and the photo's
// caption.
inline Shown albumViewer(TestHub &world, const QByteArray &albums, const QByteArray &photos)
{
    FakeWebService &service = world.service();
    service.setResponse("GET", QStringLiteral("/%1/albums").arg(kAlbumUser), FakeResponse::json(albums));
    service.setResponse("GET", QStringLiteral("/method/photos.getAlbums"), FakeResponse::json("[]"));
    service.setResponse("GET", QStringLiteral("/1001/photos"), FakeResponse::json(photos));
    service.setResponse("GET", QStringLiteral("/method/comments.get"), FakeResponse::json("[]"));
    MXFacebookEngine *engine = world.hub()->networkController()->facebookEngine();
    engine->setAccessToken(kSocialToken);
    QPointer<MXAlbumViewer> viewer = new MXAlbumViewer(engine);
    viewer->setUserID(kAlbumUser);
    viewer->loadWindow();
    viewer->window()->show();
    Shown shown;
    if (TestWait::waitFor([viewer] { return !viewer->caption()->text().isEmpty(); })) {
        shown.append({QStringLiteral("album name"), modelText(viewer->albumCollection()->model(), Qt::DisplayRole)});
        shown.append({QStringLiteral("photo caption"), viewer->caption()->text()});
    }
    delete viewer.data();
    return shown;
}

// The window's search menu after the current trends are answered: the
// last trend's item.
inline Shown trendsMenu(TestHub &world, const QByteArray &current)
{
    FakeWebService &service = world.service();
    const QByteArray none = R"({"trends":{}})";
    service.setResponse("GET", QStringLiteral("/trends/weekly.json"), FakeResponse::json(none));
    service.setResponse("GET", QStringLiteral("/trends/daily.json"), FakeResponse::json(none));
    service.setResponse("GET", QStringLiteral("/trends/current.json"), FakeResponse::json(current));
    MXWindowController *window = world.hub()->mainController();
    new MXTrends(window);
    if (!TestWait::waitFor([window] { return !window->trendsArray().isEmpty(); }))
        return {};
    const QList<QAction *> items = window->searchCellMenu()->actions();
    return {{QStringLiteral("search menu"), items.isEmpty() ? QString() : items.last()->text()}};
}

// The notifications panel of the main social-network tab (which the hub
// must show), given the feed multiquery's answer (its notifications), the
// messages multiquery's answer and the events answer: the first entry's
// title and body of each of the three segments.
inline Shown notificationsPanel(TestHub &world, const QByteArray &feed, const QByteArray &messages,
                                const QByteArray &events)
{
    FakeWebService &service = world.service();
    service.setHandler("GET", QStringLiteral("/method/FQL.multiQuery"), [feed, messages](const RecordedRequest &r) {
        return FakeResponse::json(r.rawQuery.contains("mailbox") ? messages : feed);
    });
    service.setResponse("GET", QStringLiteral("/method/events.get"), FakeResponse::json(events));
    MXMurmex *hub = world.hub();
    hub->preferencesController()->setKeychainStore(std::make_shared<MXMemoryKeychainStore>());
    hub->preferencesController()->addKeychainItem(QStringLiteral("carol"), kSocialToken, QStringLiteral("Facebook"));
    hub->networkController()->facebookEngine()->setAccessToken(kSocialToken);
    MXNotificationCenter::defaultCenter()->post(QStringLiteral("Facebook user changed"));

    MXNotificationsController *panel = hub->notificationsController();
    if (!TestWait::waitFor([panel] {
            return !panel->notificationsArray().isEmpty() && !panel->eventsArray().isEmpty()
                   && !panel->messagesArray().isEmpty();
        }))
        return {};
    Shown shown;
    const std::pair<int, const char *> segments[] = {{0, "notification"}, {1, "event"}, {3, "message"}};
    for (const auto &[segment, name] : segments) {
        QTest::mouseClick(panel->segment(segment), Qt::LeftButton);
        QAbstractItemModel *model = panel->collectionView()->model();
        shown.append({QStringLiteral("%1 title").arg(QLatin1String(name)),
                      modelText(model, MXNotificationsModel::TitleRole)});
        shown.append({QStringLiteral("%1 body").arg(QLatin1String(name)), modelText(model, MXNotificationsModel::BodyRole)});
    }
    return shown;
}

} // namespace TestOutsideText
