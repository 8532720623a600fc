#pragma once

#include <QImage>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <optional>

class QDBusPendingCallWatcher;
class QDBusServiceWatcher;

// Shows desktop notifications through the freedesktop notification server on
// the session bus. Every call is asynchronous, so a slow or missing server
// never holds up the program; without a server the notices are dropped and
// one calm line says so. The server's capabilities are asked for before the
// first notice and again whenever another server takes over: a server that
// reads markup gets the text escaped. Clicks come back as clicked(), for
// this notifier's own notices only.
class MXDesktopNotifier : public QObject
{
    Q_OBJECT
public:
    struct Notice
    {
        QString title;
        QString text;
        // A picture to show, or else an icon of the desktop's icon theme by
        // name; neither for a notice without icon.
        QImage image;
        QString iconName;
        // 0 normal; below 0 low, above 0 critical.
        int priority = 0;
        // Stays until the user closes it.
        bool sticky = false;
    };

    static const QString kService;
    static const QString kPath;
    static const QString kInterface;
    // Pictures are sent at most this wide and high.
    static constexpr int kLargestPicture = 128;

    explicit MXDesktopNotifier(const QString &applicationName, QObject *parent = nullptr);
    ~MXDesktopNotifier() override;

    void notify(const Notice &notice);

    // The text as the server will show it: markup characters escaped for a
    // server that reads markup.
    static QString bodyFor(const QString &text, const QStringList &capabilities);

Q_SIGNALS:
    // The user clicked one of our notices.
    void clicked();

private Q_SLOTS:
    void onActionInvoked(uint id, const QString &action);
    void onNotificationClosed(uint id, uint reason);

private:
    void askCapabilities();
    void capabilitiesArrived(QDBusPendingCallWatcher *call);
    void send(const Notice &notice);
    void sent(QDBusPendingCallWatcher *call);
    void reportNoServer(const QString &why);

    QString m_applicationName;
    std::optional<QStringList> m_capabilities;
    bool m_asking = false;
    // Notices waiting for the server's capabilities.
    QList<Notice> m_waiting;
    // Our notices still on screen, by the server's id.
    QSet<uint> m_shown;
    bool m_reportedMissing = false;
    QDBusServiceWatcher *m_serverWatcher = nullptr;
};
