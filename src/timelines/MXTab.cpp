/*
 * Keeps one tab's state (title, query, service, counts, busy flag, front state) and connects it to
 * the list it shows and to its content view. setIsFront puts the list's view into the content view
 * or takes its rows out; setListController and filterAddedRows carry a filter in force over to new
 * lists and rows, and filterMatchesChanged reports the new count. markRead and updateCount recount
 * the unread rows and pass the result to setObjectCount. Delayed work goes through runLater, whose
 * calls hang off m_pendingCalls, so close() cancels every pending one at once along with the
 * reload timer.
 */
#include "MXTab.h"

#include "MXListChildController.h"
#include "MXListController.h"
#include "MXListObjectController.h"
#include "MXListViewController.h"
#include "MXTabContentView.h"
#include "MXTabHost.h"
#include "core/MXGrowlController.h"
#include "core/MXMinerFeed.h"
#include "core/MXMurmex.h"
#include "core/MXSharedMurmex.h"
#include "net/MXAccountRefusal.h"
#include "platform/MXPlainText.h"
#include "platform/MXTimelineDelays.h"
#include "platform/MXUserDefaults.h"

#include <QWidget>

namespace {

// The setting refreshRate() reads; its value multiplies each refresh timer's base interval.
const QString kRefreshRateKey = QStringLiteral("refreshRate");
// A rate this high already rebuilds at every refresh; the cap keeps the
// intervals inside a timer's range.
constexpr qint64 kMaximumRefreshRate = 10000;

} // namespace

MXTab::MXTab(const QString &title, QObject *parent)
    : QObject(parent)
    , m_pendingCalls(std::make_unique<QObject>())
    , m_title(MXPlainText::shownName(title))
{
}

MXTab::~MXTab() = default;

qint32 MXTab::refreshRate()
{
    // Clamped to 1..10000: a stored 0 or a negative value gives 1, and 50000 gives 10000.
    return qint32(qBound<qint64>(1, MXUserDefaults::standard()->integerForKey(kRefreshRateKey), kMaximumRefreshRate));
}

void MXTab::setContentView(std::unique_ptr<MXTabContentView> contentView)
{
    m_contentView = std::move(contentView);
}

QWidget *MXTab::view() const
{
    return m_contentView ? m_contentView->view() : nullptr;
}

MXListController *MXTab::listController() const
{
    return m_listController;
}

void MXTab::setListController(MXListController *list)
{
    // Compared before the assignment, since afterwards the old list can no longer be told apart
    // from the new one.
    const bool another = list != m_listController;
    m_listController = list;
    // A list shown in the old one's place (a segment, a rebuild) shows the
    // filter the bar still names.
    if (another && list && !m_filterText.isEmpty()) {
        // The answer of filterRows is dropped; the count signalled is taken again over the whole
        // list by filterMatches.
        filterRows(list->controllerArray());
        Q_EMIT filterMatchesChanged(filterMatches());
    }
}

void MXTab::setQuery(const QString &query)
{
    m_query = MXPlainText::withoutDirectionControls(query);
}

void MXTab::setTitle(const QString &title)
{
    m_title = MXPlainText::shownName(title);
}

void MXTab::setObjectCount(qint32 count)
{
    // Only a real change signals, so the tab bar is not told of a count it already shows.
    if (m_objectCount == count)
        return;
    m_objectCount = count;
    Q_EMIT objectCountChanged(count);
}

void MXTab::setActiveArray(qint32 index)
{
    m_activeArray = index;
}

void MXTab::setIcon(const QIcon &icon)
{
    m_icon = icon;
    // Unlike the count and the busy flag, the icon signals on every call, even when it is the
    // same.
    Q_EMIT iconChanged();
}

void MXTab::setIsProcessing(bool processing)
{
    if (m_isProcessing == processing)
        return;
    m_isProcessing = processing;
    Q_EMIT isProcessingChanged(processing);
}

void MXTab::setIsFront(bool front)
{
    m_isFront = front;
    if (front) {
        // The list's view goes into the content view only when both exist; otherwise the front
        // flag is just recorded.
        if (m_contentView && m_listController)
            m_contentView->setSubview(m_listController->view());
        return;
    }
    // A tab moved to the background closes its drawer and has its list take its rows out of the
    // view.
    if (m_contentView)
        m_contentView->closeDrawer();
    if (m_listController)
        m_listController->removeFromSuperview();
}

QRectF MXTab::superFrame()
{
    MXTabHost *host = MXTabHost::current();
    return host ? QRectF(host->superFrame()) : QRectF();
}

void MXTab::announceBatch()
{
    // Static: the hub is looked up at each call, and a missing hub means no alerts and no sorting.
    MXMurmex *hub = murmex();
    if (!hub)
        return;
    if (MXGrowlController *growl = hub->growlController())
        QTimer::singleShot(MXTimelineDelays::scaled(kShowNewDelayMs), growl, &MXGrowlController::showNew);
    if (hub->minerFeed()) {
        // The feed is looked up again when the timer fires, since it may be gone by then; the hub
        // is the context.
        QTimer::singleShot(MXTimelineDelays::scaled(kSortContentsDelayMs), hub, [hub] {
            if (MXMinerFeed *miner = hub->minerFeed())
                miner->sortContents();
        });
    }
}

void MXTab::runLater(int delayMs, std::function<void()> action)
{
    // close() resets m_pendingCalls, so after it there is no context left; this check keeps a
    // closed tab from scheduling anything.
    if (m_closed)
        return;
    // Each call hangs off m_pendingCalls: destroying that object in close() drops every call still
    // waiting.
    QTimer::singleShot(MXTimelineDelays::scaled(delayMs), m_pendingCalls.get(), std::move(action));
}

void MXTab::startReloadTimer(int intervalMs)
{
    // Making a new timer deletes any earlier one, so only the latest interval drives
    // updateTimeline.
    m_reloadTimer = std::make_unique<QTimer>();
    connect(m_reloadTimer.get(), &QTimer::timeout, this, &MXTab::updateTimeline);
    m_reloadTimer->start(MXTimelineDelays::scaled(intervalMs));
}

void MXTab::forceReload()
{
    // Set before the refresh runs so that updateTimeline sees the forced value and rebuilds.
    m_passes = kPassesForcedReload;
    // Only tabs with a reload timer refresh at once; the signal goes out for every tab.
    if (m_reloadTimer)
        updateTimeline();
    Q_EMIT reloadRequested();
}

void MXTab::adjustSizes()
{
    // The front tab resizes now; a background tab resizes kDelayedResizeMs later, and each call
    // schedules its own resize.
    if (m_isFront) {
        if (m_listController)
            m_listController->resizeRect(superFrame());
        return;
    }
    runLater(kDelayedResizeMs, [this] { delayedResize(); });
}

void MXTab::delayedResize()
{
    if (m_listController)
        m_listController->resizeRect(superFrame());
}

void MXTab::markRead()
{
    if (m_listController) {
        // Every row checks whether it has been read before the count is taken.
        for (MXListObjectController *item : m_listController->controllerArray())
            item->checkRead();
    }
    updateCount();
}

void MXTab::updateCount()
{
    qint32 unread = 0;
    if (m_listController) {
        for (MXListObjectController *item : m_listController->controllerArray())
            unread += item->read() ? 0 : 1;
    }
    m_unreadCount = unread;
    // m_unreadCount is always stored, while setObjectCount signals only when the number changes.
    setObjectCount(unread);
}

void MXTab::updateTheme()
{
    // Every row takes the current theme in place, at once: some tabs never
    // fetch again (interactions, comments) and a reload would leave the
    // others half in the old theme until the answer comes.
    for (MXListController *list : themedLists())
        list->updateTheme();
    // The new styles measure differently.
    adjustSizes();
    if (QWidget *shown = view())
        shown->update();
}

QList<MXListController *> MXTab::themedLists() const
{
    // m_listController is a QPointer: a list destroyed elsewhere reads as null here, giving an
    // empty list.
    if (!m_listController)
        return {};
    return {m_listController.data()};
}

qint32 MXTab::filterToggle(bool on, const QString &text)
{
    // Turning the filter off empties m_filterText, which stops setListController and
    // filterAddedRows from filtering.
    m_filterText = on ? text : QString();
    if (on)
        return m_listController ? filterRows(m_listController->controllerArray()) : 0;
    // Every list the tab keeps, so that none shows a filter that is gone.
    QList<MXListController *> lists = themedLists();
    // A subclass's themedLists may leave out the shown list, so it is added whenever it is
    // missing.
    if (m_listController && !lists.contains(m_listController.data()))
        lists.append(m_listController);
    for (MXListController *list : std::as_const(lists)) {
        for (MXListObjectController *item : list->controllerArray()) {
            // Restores the look of every post and comment, undoing what the filter changed.
            item->restoreAttributes();
            for (MXListChildController *comment : item->children())
                comment->restoreAttributes();
        }
    }
    return 0;
}

void MXTab::filterAddedRows(const MXListController *list, const QList<MXListObjectController *> &rows)
{
    // A list not shown yet is filtered whole when it is shown.
    if (m_filterText.isEmpty() || !list || list != m_listController)
        return;
    // Only the new rows are filtered, but the count signalled covers the whole shown list.
    filterRows(rows);
    Q_EMIT filterMatchesChanged(filterMatches());
}

// A post's comments are matched, and counted, on their own.
qint32 MXTab::filterRows(const QList<MXListObjectController *> &rows) const
{
    // Posts and comments count one each: a matching post with one of two comments matching, plus a
    // non-matching post whose single comment matches, gives 3.
    qint32 matches = 0;
    for (MXListObjectController *item : rows) {
        matches += item->containsText(m_filterText) ? 1 : 0;
        for (MXListChildController *comment : item->children())
            matches += comment->containsText(m_filterText) ? 1 : 0;
    }
    return matches;
}

qint32 MXTab::filterMatches() const
{
    qint32 matches = 0;
    // No shown list, or no filter in force, counts as no matches.
    if (!m_listController || m_filterText.isEmpty())
        return 0;
    for (const MXListObjectController *item : m_listController->controllerArray()) {
        // Counts rows that are not dimmed rather than testing the text again.
        matches += item->isDimmed() ? 0 : 1;
        for (const MXListChildController *comment : item->children())
            matches += comment->isDimmed() ? 0 : 1;
    }
    return matches;
}

void MXTab::close()
{
    // Set first so that any runLater during or after closing schedules nothing.
    m_closed = true;
    // Destroying the parent object cancels every delayed call still waiting.
    m_pendingCalls.reset();
    if (m_contentView) {
        m_contentView->close();
        // The content view's pointer back to the tab is cleared before the view is deleted.
        m_contentView->setTab(nullptr);
    }
    m_contentView.reset();
    // Goes through setIcon so that iconChanged tells the tab bar the icon is gone.
    setIcon(QIcon());
    // The tab does not own its list: it is only forgotten here.
    m_listController = nullptr;
    if (m_reloadTimer)
        m_reloadTimer->stop();
    m_reloadTimer.reset();
    m_query.clear();
    m_title.clear();
}

QString MXTab::refusalNotice(const QString &service, const QString &account)
{
    // The wording comes entirely from MXAccountRefusal.
    return MXAccountRefusal::notice(service, account);
}
