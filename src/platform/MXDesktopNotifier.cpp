/*
 * Sends desktop notifications through the freedesktop notification service on the session bus,
 * with every call asynchronous. notify() sends at once when the server's capabilities are known;
 * otherwise it queues the notice and asks for them, and capabilitiesArrived() sends everything
 * queued. send() builds the Notify call, and sent() records the id the server returns in m_shown,
 * which the ActionInvoked and NotificationClosed signals check and prune. A change of server
 * owner, or a failed Notify, drops the cached capabilities so that the next notice asks again, and
 * the missing server is logged once until the owner changes.
 */
#include "MXDesktopNotifier.h"

#include "MXPlainText.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcNotifier, "murmex.notifications", QtInfoMsg)

const QString MXDesktopNotifier::kService = QStringLiteral("org.freedesktop.Notifications");
const QString MXDesktopNotifier::kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString MXDesktopNotifier::kInterface = QStringLiteral("org.freedesktop.Notifications");

namespace {

const QString kDefaultAction = QStringLiteral("default");
// Urgency levels of the notification protocol.
constexpr uchar kLowUrgency = 0;
constexpr uchar kNormalUrgency = 1;
constexpr uchar kCriticalUrgency = 2;
// Expiry: the server's own choice, or never.
constexpr int kServerTimeout = -1;
constexpr int kNeverExpires = 0;

// The picture in the protocol's "image-data" form: width, height, row
// stride, alpha, bits per sample, channels and the RGBA bytes.
QVariant imageData(QImage image)
{
    // Only a side past kLargestPicture triggers scaling, and the aspect ratio is kept: a 512×256
    // picture is sent as 128×64.
    if (image.width() > MXDesktopNotifier::kLargestPicture || image.height() > MXDesktopNotifier::kLargestPicture)
        image = image.scaled(MXDesktopNotifier::kLargestPicture, MXDesktopNotifier::kLargestPicture,
                             Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // RGBA8888 stores the bytes in the R, G, B, A order that the alpha flag, 8 bits per sample and
    // 4 channels describe; the stride is read from the converted image, so row padding is declared
    // rather than assumed.
    image = image.convertToFormat(QImage::Format_RGBA8888);
    QDBusArgument argument;
    argument.beginStructure();
    argument << image.width() << image.height() << int(image.bytesPerLine()) << true << 8 << 4
             << QByteArray(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes());
    argument.endStructure();
    return QVariant::fromValue(argument);
}

} // namespace

MXDesktopNotifier::MXDesktopNotifier(const QString &applicationName, QObject *parent)
    : QObject(parent)
    , m_applicationName(applicationName)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a bus, no signals are connected and no watcher exists; askCapabilities() later drops
    // the queued notice and reports the missing bus.
    if (!bus.isConnected())
        return;
    bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                SLOT(onActionInvoked(uint, QString)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(onNotificationClosed(uint, uint)));
    // Another server may take over; it may read markup differently.
    m_serverWatcher = new QDBusServiceWatcher(kService, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    // The new owner's capabilities and ids are unknown: clearing them makes the next notify()
    // queue and ask again, and lets a missing server be reported once more.
    connect(m_serverWatcher, &QDBusServiceWatcher::serviceOwnerChanged, this, [this] {
        m_capabilities.reset();
        m_shown.clear();
        m_reportedMissing = false;
    });
}

MXDesktopNotifier::~MXDesktopNotifier() = default;

QString MXDesktopNotifier::bodyFor(const QString &text, const QStringList &capabilities)
{
    if (!capabilities.contains(QLatin1String("body-markup")))
        return text;
    QString escaped = text;
    // The ampersand goes first, so that the entities added for < and > are not escaped a second
    // time: "a<b & c" becomes "a&lt;b &amp; c".
    escaped.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    escaped.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    escaped.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return escaped;
}

void MXDesktopNotifier::notify(const Notice &notice)
{
    if (m_capabilities) {
        send(notice);
        return;
    }
    m_waiting.append(notice);
    askCapabilities();
}

void MXDesktopNotifier::askCapabilities()
{
    // The call already in flight sends every queued notice when it answers, including this one.
    if (m_asking)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        m_waiting.clear();
        reportNoServer(QStringLiteral("there is no session bus"));
        return;
    }
    m_asking = true;
    const QDBusMessage ask = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
    auto *call = new QDBusPendingCallWatcher(bus.asyncCall(ask), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, &MXDesktopNotifier::capabilitiesArrived);
}

void MXDesktopNotifier::capabilitiesArrived(QDBusPendingCallWatcher *call)
{
    // The watcher is the sender of the signal being handled, so it is deleted only once control
    // returns to the event loop.
    call->deleteLater();
    m_asking = false;
    const QDBusPendingReply<QStringList> reply = *call;
    // The queue is emptied before the error check, so a failed answer discards the waiting notices
    // instead of keeping them for the next request.
    const QList<Notice> waiting = std::exchange(m_waiting, {});
    if (reply.isError()) {
        reportNoServer(reply.error().message());
        return;
    }
    m_capabilities = reply.value();
    for (const Notice &notice : waiting)
        send(notice);
}

void MXDesktopNotifier::send(const Notice &notice)
{
    QVariantMap hints;
    // Any negative priority maps to low and any positive one to critical: -3 gives 0 and 5 gives
    // 2.
    const uchar urgency = notice.priority < 0 ? kLowUrgency : (notice.priority > 0 ? kCriticalUrgency : kNormalUrgency);
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(urgency));
    if (!notice.image.isNull())
        hints.insert(QStringLiteral("image-data"), imageData(notice.image));
    else if (!notice.iconName.isEmpty())
        hints.insert(QStringLiteral("image-path"), notice.iconName);
    QStringList actions;
    // Both callers set m_capabilities before this runs, so the dereference always has a list. The
    // action is offered only to a server that reports it can show actions.
    if (m_capabilities->contains(QLatin1String("actions")))
        actions << kDefaultAction << tr("Show");

    // Notify takes, in order: the application name, a replaces-id of 0 (a new notice), no
    // application icon, the summary, the body, the actions, the hints and the expiry in
    // milliseconds.
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // Names and posts are someone else's text: no override in them turns
    // the notice around, and a notice shows a few lines of a post that can
    // be megabytes long.
    message << m_applicationName << uint(0) << QString() << MXPlainText::shownField(notice.title)
            << bodyFor(MXPlainText::shownField(notice.text), *m_capabilities)
            << actions << hints << (notice.sticky ? kNeverExpires : kServerTimeout);
    auto *call = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, &MXDesktopNotifier::sent);
}

void MXDesktopNotifier::sent(QDBusPendingCallWatcher *call)
{
    call->deleteLater();
    const QDBusPendingReply<uint> reply = *call;
    if (reply.isError()) {
        // The server went away since it answered: ask again next time.
        m_capabilities.reset();
        reportNoServer(reply.error().message());
        return;
    }
    // Recording the id lets onActionInvoked() ignore clicks on other programs' notices, since
    // those arrive through the same signal.
    m_shown.insert(reply.value());
}

void MXDesktopNotifier::reportNoServer(const QString &why)
{
    if (m_reportedMissing)
        return;
    m_reportedMissing = true;
    qCInfo(lcNotifier, "Desktop notifications are not shown: no notification server answers (%s).",
           qPrintable(why));
}

void MXDesktopNotifier::onActionInvoked(uint id, const QString &action)
{
    // Only the default action, invoked on one of this notifier's own notices, counts as a click.
    if (m_shown.contains(id) && action == kDefaultAction)
        Q_EMIT clicked();
}

void MXDesktopNotifier::onNotificationClosed(uint id, uint reason)
{
    Q_UNUSED(reason);
    m_shown.remove(id);
}
