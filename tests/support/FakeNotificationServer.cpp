/*
 * Stands in for the desktop notification service on the session bus, through a bus connection of
 * its own, so tests can see what the program sends and answer as a user would. The constructor
 * claims the service name and exports this object's scriptable slots and signals. Notify records
 * each notice with its decoded image and emits received. click and CloseNotification emit the
 * signals a server sends back, and the destructor gives up the name and path and closes the
 * connection.
 */
#include "FakeNotificationServer.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QUuid>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// Reads the image-data structure field by field. Only 8-bit, four-channel data whose bytes cover
// stride × height is taken, as RGBA8888; anything else gives a null image. copy() detaches the
// image from bytes, which goes out of scope on return.
QImage readImage(const QVariant &hint)
{
    if (!hint.canConvert<QDBusArgument>())
        return QImage();
    const QDBusArgument argument = hint.value<QDBusArgument>();
    int width = 0, height = 0, stride = 0, bitsPerSample = 0, channels = 0;
    bool alpha = false;
    QByteArray bytes;
    argument.beginStructure();
    argument >> width >> height >> stride >> alpha >> bitsPerSample >> channels >> bytes;
    argument.endStructure();
    if (bitsPerSample != 8 || channels != 4 || bytes.size() < qsizetype(stride) * height)
        return QImage();
    return QImage(reinterpret_cast<const uchar *>(bytes.constData()), width, height, stride,
                  QImage::Format_RGBA8888)
        .copy();
}

} // namespace

FakeNotificationServer::FakeNotificationServer(const QStringList &capabilities, QObject *parent)
    : QObject(parent)
    , m_connectionName(QStringLiteral("fake-notifications-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    , m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName))
    , m_capabilities(capabilities)
{
    if (!m_bus.isConnected())
        return;
    m_registered = m_bus.registerObject(kPath, this,
                                        QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportScriptableSignals)
        && m_bus.registerService(kService);
}

FakeNotificationServer::~FakeNotificationServer()
{
    if (m_bus.isConnected()) {
        m_bus.unregisterService(kService);
        m_bus.unregisterObject(kPath);
    }
    QDBusConnection::disconnectFromBus(m_connectionName);
}

void FakeNotificationServer::click(uint id, const QString &action)
{
    Q_EMIT ActionInvoked(id, action);
}

uint FakeNotificationServer::Notify(const QString &app_name, uint replaces_id, const QString &app_icon,
                                    const QString &summary, const QString &body, const QStringList &actions,
                                    const QVariantMap &hints, int expire_timeout)
{
    // Every call takes an id from m_nextId, even when the notice isn't recorded. replaces_id is
    // only stored.
    Notice notice{m_nextId++, app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout,
                  readImage(hints.value(QStringLiteral("image-data")))};
    // Only D-Bus calls from this process's shared session connection are recorded; other bus
    // clients get an id but leave no record.
    if (calledFromDBus() && message().service() != QDBusConnection::sessionBus().baseService())
        return notice.id;
    m_notices.append(notice);
    Q_EMIT received();
    return notice.id;
}

QStringList FakeNotificationServer::GetCapabilities()
{
    ++m_capabilityRequests;
    return m_capabilities;
}

QString FakeNotificationServer::GetServerInformation(QString &vendor, QString &version, QString &spec_version)
{
    vendor = QStringLiteral("Murmex tests");
    version = QStringLiteral("1");
    spec_version = QStringLiteral("1.2");
    return QStringLiteral("fake-notifications");
}

void FakeNotificationServer::CloseNotification(uint id)
{
    Q_EMIT NotificationClosed(id, 3);
}
