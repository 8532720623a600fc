#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class MXListController;
class MXListObjectController;
class MXTabContentView;
class QWidget;

// One tab of the main window: which service and feed it shows, the list it
// shows now, its content view, its unread count and its busy flag. A bare tab
// fetches nothing; the service tabs override the refresh. The main window
// owns its tabs; lists and items refer to their tab without owning it.
//
// The tab bar watches isProcessing, objectCount and icon: every change of
// them is signalled.
class MXTab : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isProcessing READ isProcessing WRITE setIsProcessing NOTIFY isProcessingChanged)
    Q_PROPERTY(qint32 objectCount READ objectCount WRITE setObjectCount NOTIFY objectCountChanged)
    Q_PROPERTY(QIcon icon READ icon WRITE setIcon NOTIFY iconChanged)

public:
    // Values of passes that make the next refresh rebuild the lists.
    static constexpr qint32 kPassesForcedReload = 9000;
    static constexpr qint32 kPassesSegmentChanged = 5000;
    static constexpr qint32 kPassesAfterDelete = 9001;
    // A tab in the background resizes its list this much later.
    static constexpr int kDelayedResizeMs = 1000;
    // After a batch: the new items' desktop alerts, then the miner's sorting
    // of what they fed it.
    static constexpr int kShowNewDelayMs = 5000;
    static constexpr int kSortContentsDelayMs = 1000;

    // The "refreshRate" setting, at least 1: every refresh timer is its base
    // interval times this.
    static qint32 refreshRate();

    // A bare tab with the given title.
    explicit MXTab(const QString &title = QString(), QObject *parent = nullptr);
    ~MXTab() override;

    // The main window's list area, or an empty rectangle without a window.
    static QRectF superFrame();

    // The title the tab bar shows.
    QString label() const { return m_title; }

    MXTabContentView *contentView() const { return m_contentView.get(); }
    void setContentView(std::unique_ptr<MXTabContentView> contentView);
    // The content view's view; none for a bare tab.
    QWidget *view() const;
    MXListController *listController() const;
    virtual void setListController(MXListController *list);

    qint32 service() const { return m_service; }
    void setService(qint32 service) { m_service = service; }
    qint32 request() const { return m_request; }
    void setRequest(qint32 request) { m_request = request; }
    qint32 passes() const { return m_passes; }
    void setPasses(qint32 passes) { m_passes = passes; }
    // The query and the title come from links, searches and answers, and
    // show in the tab bar, the window title and the header: a tab keeps
    // them without direction controls. The title is only shown, so it is
    // kept as a name is (MXPlainText::shownName); the query is asked for
    // whole.
    QString query() const { return m_query; }
    void setQuery(const QString &query);
    QString title() const { return m_title; }
    virtual void setTitle(const QString &title);
    bool mainTab() const { return m_mainTab; }
    void setMainTab(bool mainTab) { m_mainTab = mainTab; }
    qint32 unreadCount() const { return m_unreadCount; }
    qint32 objectCount() const { return m_objectCount; }
    void setObjectCount(qint32 count);
    qint32 activeArray() const { return m_activeArray; }
    virtual void setActiveArray(qint32 index);
    QIcon icon() const { return m_icon; }
    void setIcon(const QIcon &icon);
    bool isProcessing() const { return m_isProcessing; }
    void setIsProcessing(bool processing);
    bool isFront() const { return m_isFront; }
    void setIsFront(bool front);
    bool isClosed() const { return m_closed; }

    // The refresh; a bare tab fetches nothing.
    virtual void updateTimeline() {}
    // Rebuilds the lists at the next refresh and refreshes now.
    virtual void forceReload();
    virtual void adjustSizes();
    virtual void markRead();
    virtual void updateCount();
    virtual void updateTheme();
    // Filters the shown list by the text and returns how many posts and
    // comments match, each counted on its own; false shows everything again
    // and returns 0. The filter stays in force, on the rows a reload, a theme
    // change or a refresh brings and on a list shown in the old one's place,
    // until it is turned off.
    qint32 filterToggle(bool on, const QString &text);
    // The filter in force; empty when none is.
    QString filterText() const { return m_filterText; }
    // The list added the rows (its newest batch): when it is the one shown,
    // the filter in force reaches them.
    void filterAddedRows(const MXListController *list, const QList<MXListObjectController *> &rows);
    // Lets the content view, the list and the timers go; the tab does no work
    // of its own afterwards.
    virtual void close();
    // The social-network tabs' refresh timer; none on other tabs.
    const QTimer *reloadTimer() const { return m_reloadTimer.get(); }

Q_SIGNALS:
    void isProcessingChanged(bool processing);
    void objectCountChanged(qint32 count);
    void iconChanged();
    // forceReload() was asked for.
    void reloadRequested();
    // Rows came to the shown list, or another list is shown, while a filter
    // is in force: this many posts and comments match it now.
    void filterMatchesChanged(qint32 matches);

protected:
    void setUnreadCount(qint32 count) { m_unreadCount = count; }
    // The lists whose rows a theme change reaches: the shown one, unless the
    // tab keeps more.
    virtual QList<MXListController *> themedLists() const;
    // Runs the action after the delay unless the tab has closed by then.
    // Calls scheduled this way are never cancelled by later ones.
    void runLater(int delayMs, std::function<void()> action);
    // The social-network tabs' refresh timer; forceReload() fires it.
    void startReloadTimer(int intervalMs);
    // Whatever a batch brought: the desktop alerts go out a little later and
    // the miner sorts what the new items fed it. Both run even when the tab
    // has closed by then.
    static void announceBatch();
    // What a tab says when the service refused its account's sign-in.
    static QString refusalNotice(const QString &service, const QString &account);

private:
    void delayedResize();
    // Filters the rows and their comments; answers how many match.
    qint32 filterRows(const QList<MXListObjectController *> &rows) const;
    // How many rows and comments of the shown list match the filter.
    qint32 filterMatches() const;

    std::unique_ptr<MXTabContentView> m_contentView;
    QPointer<MXListController> m_listController;
    // Parent of every pending delayed call: dropping it cancels them all.
    std::unique_ptr<QObject> m_pendingCalls;
    std::unique_ptr<QTimer> m_reloadTimer;
    QString m_query;
    QString m_title;
    QString m_filterText;
    QIcon m_icon;
    qint32 m_service = 0;
    qint32 m_request = 0;
    qint32 m_passes = 0;
    qint32 m_unreadCount = 0;
    qint32 m_objectCount = 0;
    qint32 m_activeArray = 0;
    bool m_mainTab = false;
    bool m_isProcessing = false;
    bool m_isFront = false;
    bool m_closed = false;
};
