// What the social network hands the notifications panel, as it may come:
// the first byte picks the way in (the answer to each of the panel's three
// requests, the notification and application rows, friend requests,
// birthdays, or names with message threads), the rest is the text. Nothing
// may crash; every count stays within its list, the segments show the
// counts and the total is what they add up to.

#include "FuzzSupport.h"

#include "core/MXImageController.h"
#include "net/MXEndpoints.h"
#include "net/MXFacebookEngine.h"
#include "net/MXFacebookRequest.h"
#include "window/MXNotificationsController.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>

#include <limits>
#include <memory>

namespace {

MXNotificationsController *panel = nullptr;

void answer(qint32 type, const QString &text)
{
    auto request = std::make_shared<MXFacebookRequest>();
    request->setType(type);
    panel->requestSucceeded(text, request);
}

void check()
{
    const qint32 counts[] = {panel->unreadNotifs(), panel->unreadEvents(), panel->unreadInvites(),
                             panel->unreadMessages(), panel->unreadBdays()};
    qint64 sum = 0;
    for (int segment = 0; segment < MXNotificationsController::kSegmentCount; ++segment) {
        if (counts[segment] < 0)
            MXFuzz::fail("a count below zero", QString::number(segment));
        if (panel->segment(segment)->text() != QString::number(counts[segment]))
            MXFuzz::fail("a segment that does not show its count", panel->segment(segment)->text());
        if (segment != MXNotificationsController::EventsSegment)
            sum += counts[segment];
    }
    if (panel->totalUnread() != qMin<qint64>(sum, std::numeric_limits<qint32>::max()))
        MXFuzz::fail("a total that is not the sum", QString::number(panel->totalUnread()));
    if (panel->unreadNotifs() > panel->notificationsArray().size()
        || panel->unreadEvents() > panel->eventsArray().size()
        || panel->unreadInvites() != panel->invitesArray().size()
        || panel->unreadBdays() != panel->bdayTodayArray().size())
        MXFuzz::fail("a count past its list");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    MXFuzz::startApplication();
    // Addresses in the input are fetched by the entries and the image cache:
    // every one of them goes to a proxy where nobody listens.
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 9));
    MXEndpoints::setAllHosts(QStringLiteral("http://127.0.0.1:9"));
    auto *engine = new MXFacebookEngine;
    engine->setAccessToken(QStringLiteral("fuzz-token"));
    panel = new MXNotificationsController(engine, new MXImageController);
    panel->loadView();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest = MXFuzz::bytes(data + 1, size - 1);
    const QString text = QString::fromUtf8(rest);
    const QJsonDocument json = QJsonDocument::fromJson(rest);
    switch (data[0] % 7) {
    case 0:
        answer(MXFacebookEngine::MultiQuery, text);
        break;
    case 1:
        answer(MXFacebookEngine::Events, text);
        break;
    case 2:
        answer(MXFacebookEngine::MarkNotificationsRead, text);
        break;
    case 3:
        panel->newNotifications(json.object());
        break;
    case 4:
        panel->setRequests(json.array());
        panel->updateRead();
        break;
    case 5:
        panel->setBdaysForToday(json.array(), json.array());
        break;
    default:
        panel->setUsers(json.array());
        panel->setMessages(json.array());
        panel->updateRead();
        break;
    }
    check();
    // Entries of earlier lists close their downloads on the way out.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
