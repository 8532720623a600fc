/*
 * Collects new posts in a capped queue, kept apart by the first ten characters of their text, and
 * shows them when showNew is called while a gate is open. A single-shot timer, restarted on each
 * tick, reopens the gate every "updateFrequency" minutes, bounded to 1 through 1440, and saves the
 * user defaults. showNew closes the gate after a burst and always empties the queue and the key
 * set. Single notices from newGrowl bypass the queue and the gate. Both paths go through one
 * desktop notifier, whose clicks activate the application.
 */
#include "MXGrowlController.h"

#include "MXMurmex.h"
#include "MXSharedMurmex.h"
#include "platform/MXDesktopNotifier.h"
#include "platform/MXTimelineDelays.h"
#include "platform/MXUserDefaults.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcGrowl, "murmex.growl", QtInfoMsg)

const QString MXGrowlController::kApplicationName = QStringLiteral("Murmex");
const QString MXGrowlController::kNotificationName = QStringLiteral("MurmexNotification");
// The desktop's picture of a user, for posters without their own.
const QString MXGrowlController::kDefaultUserIcon = QStringLiteral("avatar-default");

namespace {

const QString kGrowlAlertsKey = QStringLiteral("growlAlerts");
const QString kUpdateFrequencyKey = QStringLiteral("updateFrequency");
// A frequency this high already means hours; the cap keeps the timer valid.
constexpr qint64 kLongestFrequency = 24 * 60;

} // namespace

MXGrowlController::MXGrowlController(QObject *parent)
    : QObject(parent)
    , m_notifier(new MXDesktopNotifier(kApplicationName, this))
{
    // A click on a notice brings the program forward.
    connect(m_notifier, &MXDesktopNotifier::clicked, this, [] {
        if (MXMurmex *hub = murmex())
            hub->applicationDidBecomeActive();
    });
    // Single-shot because display() restarts it itself, so a changed updateFrequency applies from
    // the next period.
    m_displayTimer.setSingleShot(true);
    connect(&m_displayTimer, &QTimer::timeout, this, &MXGrowlController::display);
    // The gate starts open (m_showBool is true), so the first batch shows without waiting a
    // period.
    startGateTimer();
    // Only posts newer than what was read when the program started are
    // announced; without a read date, those newer than the start.
    MXMurmex *hub = murmex();
    m_lastGrowled = hub && hub->readDate().isValid() ? hub->readDate() : QDateTime::currentDateTimeUtc();
}

MXGrowlController::~MXGrowlController() = default;

QVariantMap MXGrowlController::registrationDictionaryForGrowl() const
{
    return {{QStringLiteral("ApplicationName"), kApplicationName},
            {QStringLiteral("AllNotifications"), QStringList{kNotificationName}},
            {QStringLiteral("DefaultNotifications"), QStringList{kNotificationName}}};
}

bool MXGrowlController::alertsOn()
{
    return MXUserDefaults::standard()->integerForKey(kGrowlAlertsKey) == 1;
}

void MXGrowlController::startGateTimer()
{
    // A zero, negative or missing setting becomes one minute. For example, 5 gives 300,000 ms
    // before scaling.
    const qint64 minutes = qBound<qint64>(1, MXUserDefaults::standard()->integerForKey(kUpdateFrequencyKey),
                                          kLongestFrequency);
    m_displayTimer.start(MXTimelineDelays::scaled(int(minutes * kMinuteMs)));
}

void MXGrowlController::newTweet(const QString &text, const QImage &image, const QString &user)
{
    if (text.isEmpty())
        return;
    const QString key = text.left(kCacheKeyLength);
    // Two different posts that both begin "Good morni" count as one.
    if (m_cache.contains(key))
        return;
    m_queue.append(Alert{image, text, user});
    // Appended and then trimmed from the front, so a seventh post drops the oldest. The dropped
    // post's key stays in m_cache, so a repeat of it is still refused until showNew clears the
    // set.
    if (m_queue.size() > kQueueLength)
        m_queue.removeFirst();
    m_cache.insert(key);
}

void MXGrowlController::showNew()
{
    if (alertsOn() && m_showBool) {
        // With six waiting, the five oldest are shown and the sixth is covered only by the
        // summary. With five, all five show and then the summary; with four or fewer, all show and
        // no summary follows.
        if (m_queue.size() > kSummaryAfter) {
            for (qsizetype i = 0; i < kBurstLength; ++i)
                show(m_queue.at(i));
            MXMurmex *hub = murmex();
            const QString summary =
                hub ? summaryText(hub->twCount(), hub->dmCount(), hub->fbCount()) : summaryText(0, 0, 0);
            QTimer::singleShot(MXTimelineDelays::scaled(kSummaryDelayMs), this, [this, summary] { newGrowl(summary); });
        } else {
            for (const Alert &alert : std::as_const(m_queue))
                show(alert);
        }
        // The gate stays closed until the timer's next tick calls display().
        m_showBool = false;
        m_lastGrowled = QDateTime::currentDateTimeUtc();
    }
    // Alerts that came while the gate was closed are dropped, not kept.
    m_queue.clear();
    m_cache.clear();
}

QString MXGrowlController::summaryText(qint32 twCount, qint32 dmCount, qint32 fbCount)
{
    // Counts 3, 0 and 2 give "Total Unread -\n  Tweets: 3\n  FB Posts: 2". Zero counts leave their
    // line out, so all zeros give the heading alone.
    QString summary = QStringLiteral("Total Unread -\n");
    if (twCount > 0)
        summary += QStringLiteral("  Tweets: %1\n").arg(twCount);
    if (dmCount > 0)
        summary += QStringLiteral("  Messages: %1\n").arg(dmCount);
    if (fbCount > 0)
        summary += QStringLiteral("  FB Posts: %1").arg(fbCount);
    return summary;
}

void MXGrowlController::show(const Alert &alert)
{
    MXDesktopNotifier::Notice notice;
    notice.title = alert.user;
    notice.text = alert.text;
    notice.image = alert.img;
    if (alert.img.isNull())
        notice.iconName = kDefaultUserIcon;
    m_notifier->notify(notice);
}

void MXGrowlController::newGrowl(const QString &text)
{
    // Unlike showNew, this ignores the gate: only growlAlerts decides.
    if (!alertsOn())
        return;
    MXDesktopNotifier::Notice notice;
    notice.title = kApplicationName;
    notice.text = text;
    m_notifier->notify(notice);
}

void MXGrowlController::newSticky(const QString &text)
{
    newGrowl(text);
}

void MXGrowlController::display()
{
    // Every tick of a long outage fails alike: the first failure says it.
    MXUserDefaults *defaults = MXUserDefaults::standard();
    // Read before synchronize(), so it reflects the previous tick's outcome.
    const bool failingAlready = defaults->isSaveFailing();
    if (!defaults->synchronize() && !failingAlready)
        qCWarning(lcGrowl, "Error saving user defaults.");
    // The gate opens even when saving failed.
    m_showBool = true;
    startGateTimer();
}
