#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QImage>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

// A desktop-notification server for tests: it owns
// org.freedesktop.Notifications on the session bus through a connection of
// its own and records every notice this process sends it (other test
// programs on the same bus are answered, not recorded). It can click a
// notice, as a user would, and answers with the capabilities it is given.
class FakeNotificationServer : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Notice
    {
        uint id = 0;
        QString appName;
        uint replacesId = 0;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = 0;
        // The "image-data" hint read back into a picture; null without one.
        QImage image;
    };

    explicit FakeNotificationServer(const QStringList &capabilities = {QStringLiteral("body"),
                                                                       QStringLiteral("actions")},
                                    QObject *parent = nullptr);
    ~FakeNotificationServer() override;

    // Whether it got the name (another server may hold it).
    bool isRegistered() const { return m_registered; }
    void setCapabilities(const QStringList &capabilities) { m_capabilities = capabilities; }
    QList<Notice> notices() const { return m_notices; }
    int capabilityRequests() const { return m_capabilityRequests; }
    void clear() { m_notices.clear(); }
    // The user clicks the notice (its default action, unless told otherwise).
    void click(uint id, const QString &action = QStringLiteral("default"));

public Q_SLOTS:
    Q_SCRIPTABLE uint Notify(const QString &app_name, uint replaces_id, const QString &app_icon,
                             const QString &summary, const QString &body, const QStringList &actions,
                             const QVariantMap &hints, int expire_timeout);
    Q_SCRIPTABLE QStringList GetCapabilities();
    Q_SCRIPTABLE QString GetServerInformation(QString &vendor, QString &version, QString &spec_version);
    Q_SCRIPTABLE void CloseNotification(uint id);

Q_SIGNALS:
    Q_SCRIPTABLE void ActionInvoked(uint id, const QString &action_key);
    Q_SCRIPTABLE void NotificationClosed(uint id, uint reason);
    // Not on the bus: a notice arrived.
    void received();

private:
    QString m_connectionName;
    QDBusConnection m_bus;
    bool m_registered = false;
    QStringList m_capabilities;
    QList<Notice> m_notices;
    int m_capabilityRequests = 0;
    uint m_nextId = 1;
};
