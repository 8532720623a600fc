#pragma once

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <QVariantMap>

class MXDesktopNotifier;

// Announces new posts and the outcome of some actions as desktop
// notifications. New posts wait in a short queue and go out in bursts when a
// tab asks after a batch: at most one burst per throttle period
// ("updateFrequency" minutes), at most five posts per burst, and a summary of
// the unread counts when more were waiting. A post whose text begins like one
// already queued is left out of the burst. Single notices (a post favourited,
// a user followed) go out at once. Nothing is shown unless "growlAlerts" is 1.
class MXGrowlController : public QObject
{
    Q_OBJECT
public:
    static const QString kApplicationName;
    static const QString kNotificationName;
    static const QString kDefaultUserIcon;
    // The queue keeps the newest six; a burst shows five of them when more
    // than four wait, and then the summary.
    static constexpr qsizetype kQueueLength = 6;
    static constexpr qsizetype kBurstLength = 5;
    static constexpr qsizetype kSummaryAfter = 4;
    // Posts are told apart by the start of their text.
    static constexpr qsizetype kCacheKeyLength = 10;
    static constexpr int kSummaryDelayMs = 1500;
    static constexpr int kMinuteMs = 60 * 1000;

    explicit MXGrowlController(QObject *parent = nullptr);
    ~MXGrowlController() override;

    // Queues a new post: its text, the poster's picture (may be null) and
    // name.
    virtual void newTweet(const QString &text, const QImage &image, const QString &user);
    // Shows what is queued as one burst when the gate is open; the queue is
    // emptied in every case.
    void showNew();
    // One notice at once, titled with the application's name.
    virtual void newGrowl(const QString &text);
    // The same as newGrowl(); the notice is not made sticky.
    void newSticky(const QString &text);
    // The gate timer's tick: saves the settings and opens the gate.
    void display();

    QDateTime lastGrowled() const { return m_lastGrowled; }
    void setLastGrowled(const QDateTime &date) { m_lastGrowled = date; }
    // Whether a burst may be shown.
    bool showBool() const { return m_showBool; }
    qsizetype queuedCount() const { return m_queue.size(); }

    // What the application registers under: its name, the notices it sends
    // and those on by default.
    QString applicationNameForGrowl() const { return kApplicationName; }
    QVariantMap registrationDictionaryForGrowl() const;

    // The summary of the unread counts shown after a full burst.
    static QString summaryText(qint32 twCount, qint32 dmCount, qint32 fbCount);

private:
    struct Alert
    {
        QImage img;
        QString text;
        QString user;
    };

    static bool alertsOn();
    void startGateTimer();
    void show(const Alert &alert);

    MXDesktopNotifier *m_notifier = nullptr;
    QList<Alert> m_queue;
    // The starts of the texts queued since the last burst.
    QSet<QString> m_cache;
    QTimer m_displayTimer;
    bool m_showBool = true;
    QDateTime m_lastGrowled;
};
