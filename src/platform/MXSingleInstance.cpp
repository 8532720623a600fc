/*
 * Keeps one running copy per session bus. claim() first exports this object's scriptable Activate
 * slot at a path made from the bus name, then asks for that well-known name without queueing or
 * replacement. A later start that loses the claim calls activateRunning(), which makes a blocking
 * Activate call to the owner. On the owner's side the slot turns that call into
 * activationRequested(). m_claimed and m_exported record what the destructor must undo.
 */
#include "MXSingleInstance.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>
#include <QStringList>

namespace {

// The same interface the class info declares; activateRunning() calls Activate on it.
const QString kInterface = QStringLiteral("org.freedesktop.Application");

// Only these characters may appear in a bus name element; busNameFor() turns any other into "_".
bool isNameCharacter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_'
           || c == u'-';
}

} // namespace

MXSingleInstance::MXSingleInstance(const QString &bundleIdentifier, QObject *parent)
    : MXSingleInstance(bundleIdentifier, QDBusConnection::sessionBus(), parent)
{
}

MXSingleInstance::MXSingleInstance(const QString &bundleIdentifier, const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
    , m_busName(busNameFor(bundleIdentifier))
    , m_objectPath(objectPathFor(m_busName))
{
}

// The name is released before the object goes, the reverse of claim(), so another process never
// finds the name owned with no object behind it.
MXSingleInstance::~MXSingleInstance()
{
    if (m_claimed)
        m_bus.unregisterService(m_busName);
    if (m_exported)
        m_bus.unregisterObject(m_objectPath);
}

QString MXSingleInstance::busNameFor(const QString &bundleIdentifier)
{
    QStringList elements;
    // Empty parts are skipped, so "org..murmex." yields org.murmex; every element is therefore
    // non-empty, which keeps front() below within range.
    for (const QString &part : bundleIdentifier.split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
        QString element;
        for (const QChar c : part)
            element.append(isNameCharacter(c) ? c : QLatin1Char('_'));
        // Example: "com.9lives.app" becomes com._9lives.app.
        if (element.front().isDigit())
            element.prepend(QLatin1Char('_'));
        elements.append(element);
    }
    // With no usable element, as for "" or "...", the name falls back to local.Murmex. A single
    // element such as "Murmex" also gets "local." in front, since a well-known name needs at least
    // two elements.
    if (elements.isEmpty())
        elements.append(QStringLiteral("Murmex"));
    if (elements.size() == 1)
        elements.prepend(QStringLiteral("local"));
    return elements.join(QLatin1Char('.'));
}

QString MXSingleInstance::objectPathFor(const QString &busName)
{
    QString path = QLatin1Char('/') + busName;
    path.replace(QLatin1Char('.'), QLatin1Char('/'));
    // Bus names may hold "-" but object path elements may not, so local.my-app maps to
    // /local/my_app.
    path.replace(QLatin1Char('-'), QLatin1Char('_'));
    return path;
}

MXSingleInstance::Claim MXSingleInstance::claim()
{
    m_error.clear();
    // Without a connection nothing has been exported, so there is nothing to undo.
    if (!m_bus.isConnected()) {
        const QDBusError error = m_bus.lastError();
        m_error = error.isValid() ? error.message() : QStringLiteral("not connected");
        return NoSessionBus;
    }
    // The object answers before the name is taken, so that a start racing
    // this one never finds the name without it.
    m_exported = m_bus.registerObject(m_objectPath, this, QDBusConnection::ExportScriptableSlots);
    // A missing bus interface is turned into an error reply, so it takes the same NoSessionBus
    // path as a failed call.
    QDBusConnectionInterface *bus = m_bus.interface();
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        bus ? bus->registerService(m_busName, QDBusConnectionInterface::DontQueueService,
                                   QDBusConnectionInterface::DontAllowReplacement)
            : QDBusReply<QDBusConnectionInterface::RegisterServiceReply>(
                  QDBusError(QDBusError::Disconnected, QStringLiteral("no bus daemon")));
    // With DontQueueService the request never waits in line: a valid answer other than
    // ServiceRegistered means another process holds the name.
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        m_claimed = true;
        return Claimed;
    }
    // A lost claim withdraws the object, so nothing stays exported on this connection under the
    // other owner's path.
    if (m_exported) {
        m_bus.unregisterObject(m_objectPath);
        m_exported = false;
    }
    if (!reply.isValid()) {
        m_error = reply.error().message();
        return NoSessionBus;
    }
    return RunningElsewhere;
}

bool MXSingleInstance::activateRunning()
{
    QDBusMessage call = QDBusMessage::createMethodCall(m_busName, m_objectPath, kInterface, QStringLiteral("Activate"));
    // Activate takes a map of platform data; an empty one is sent.
    call << QVariantMap();
    // Events keep flowing while it waits: the owner may be in this process.
    const QDBusMessage reply = m_bus.call(call, QDBus::BlockWithGui, kActivateTimeoutMs);
    // Any error reply counts as failure, including no answer within kActivateTimeoutMs.
    if (reply.type() == QDBusMessage::ErrorMessage) {
        m_error = reply.errorMessage();
        return false;
    }
    return true;
}

void MXSingleInstance::Activate(const QVariantMap &platformData)
{
    // The platform data is not read; each call only emits the signal.
    Q_UNUSED(platformData);
    Q_EMIT activationRequested();
}
