#pragma once

#include "MXReadingPosition.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QTimer>

#include <memory>
#include <vector>

class MXListObjectController;
class MXTab;
class QKeyEvent;
class QScrollBar;
class QWidget;

// One timeline list of a tab: its items, oldest first, capped near forty,
// measured and stacked bottom to top (y grows upward, the newest item on top),
// one selected row, arrow-key navigation, and relative times refreshed every
// minute. The tab owns the list; the list owns its items.
class MXListController : public QObject
{
    Q_OBJECT
public:
    static constexpr qsizetype kMaximumItems = 40;
    static constexpr float kScrollerWidth = 17.0f;
    static constexpr float kProvisionalTextHeight = 30.0f;
    static constexpr float kProvisionalRowSpacing = 100.0f;
    static constexpr float kMoreCommentsHeight = 30.0f;
    static constexpr double kFirstRowY = 1.0;
    static constexpr double kScrollTailMargin = 29.0;
    static constexpr double kScrollLead = 100.0;
    static constexpr int kStackDelayMs = 100;
    static constexpr int kRenumberDelayMs = 500;
    static constexpr int kScrollToSelectedDelayMs = 500;
    // The window lays every tab out again this long after the last batch.
    static constexpr int kDoneSizingDelayMs = 1000;
    static constexpr int kTimeRefreshMs = 60000;

    explicit MXListController(MXTab *tab, QObject *parent = nullptr);
    ~MXListController() override;

    // How many of the oldest items a batch pushes out: none while the list
    // holds at most one item or when the batch alone exceeds the cap;
    // otherwise, once count + batch would pass the cap, as many as the batch
    // holds but never more than the list has.
    static qsizetype trimCount(qsizetype count, qsizetype batch);

    MXTab *tab() const;
    qsizetype count() const { return qsizetype(m_items.size()); }
    QList<MXListObjectController *> controllerArray() const;
    MXListObjectController *itemAt(qsizetype index) const;

    // The list's document view, made on first use.
    QWidget *view();
    QWidget *listView() const;
    // The view laid out at once from the heights known now, unmeasured.
    QWidget *instantView();

    // Appends a batch, oldest first; the list takes the items.
    void addViews(QList<MXListObjectController *> items);
    // Measures every row at the width of the given tab area and stacks
    // them a moment later.
    void resizeRect(const QRectF &area);
    // The list is being shown: measure, then bring the selection back.
    void insertViews();
    void scrollToSelected();

    qint32 selectedRow() const { return m_selectedRow; }
    void setSelectedRow(qint32 row);
    // Up and down arrows move the selection; returns whether it was one.
    bool keyDown(QKeyEvent *event);

    // The relative times of every item, again.
    void updateTimes();
    // Every item, its row and the rows under it take the current theme.
    void updateTheme();
    // The newest item's id (its "created_time" on the social network), the
    // oldest's "created_time"; null for an empty list.
    QString lastUpdate() const;
    QString pageDate() const;

    void removeFromSuperview();
    // Drops every item and the view before the tab lets the list go.
    void prepRelease();

    void resetRowNumbers();
    void positionViews();
    void setScrollFrame();

    // The post across the middle of the visible area and where its row
    // stands; invalid while the list is not shown in a scroll area. Every
    // stacking keeps it where it was, and a list that replaces this one in
    // the same tab takes it over when it holds the same post.
    MXReadingPosition readingPosition() const;
    void restoreReadingPosition(const MXReadingPosition &position);

    QRectF frameRect() const { return m_frameRect; }
    void setFrameRect(const QRectF &frame) { m_frameRect = frame; }
    QRectF scrollFrame() const { return m_scrollFrame; }
    void setScrollFrame(const QRectF &frame) { m_scrollFrame = frame; }
    bool initialLoad() const { return m_initialLoad; }
    void setInitialLoad(bool initialLoad) { m_initialLoad = initialLoad; }
    bool needsAutoScroll() const { return m_needsAutoScroll; }
    void setNeedsAutoScroll(bool needsAutoScroll) { m_needsAutoScroll = needsAutoScroll; }
    bool isEnumerating() const { return m_enumerating; }
    float currentWidth() const { return m_currentWidth; }
    float totalHeight() const { return m_totalHeight; }

Q_SIGNALS:
    // A height pass and its stacking are done; frames are final.
    void stacked();

private:
    void trimOldest(qsizetype howMany);
    void scrollIntoView(QWidget *rowView);
    void placeProvisionally(const QList<MXListObjectController *> &items);
    void measureNewestFirst();
    void addRowView(MXListObjectController *item);
    // A comment row or a more-comments row under its post: placed in the
    // list view (when there is one) at the y-up frame.
    void placeRowUnder(QWidget *row, const QRectF &frame, QObject *controller);
    void releaseItem(MXListObjectController *item);
    void dropListView();
    QScrollBar *scrollBar() const;
    MXListObjectController *itemWithID(const QString &id) const;
    MXReadingPosition positionToKeep();

    QPointer<MXTab> m_tab;
    std::vector<std::unique_ptr<MXListObjectController>> m_items;
    QPointer<QWidget> m_listView;
    QRectF m_frameRect;
    QRectF m_scrollFrame;
    QRectF m_pendingArea;
    float m_totalHeight = 0.0f;
    float m_currentWidth = 0.0f;
    float m_measuredWidth = 0.0f;
    qint32 m_selectedRow = -1;
    bool m_enumerating = false;
    bool m_resizeWaiting = false;
    bool m_needsAutoScroll = true;
    bool m_initialLoad = true;
    QTimer m_stackTimer;
    QTimer m_renumberTimer;
    QTimer m_scrollToSelectedTimer;
    QTimer m_doneSizingTimer;
    QTimer m_updateDate;
};
