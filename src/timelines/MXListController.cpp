/*
 * Keeps a tab's posts as item controllers in m_items, oldest first, and stacks each post's row,
 * its comment rows and its more-comments row into one enclosing list view. Adding a batch trims
 * the oldest items past the cap and places the new rows provisionally. resizeRect then runs a
 * height pass, and positionViews applies its result on a debounced single-shot timer;
 * m_enumerating and m_resizeWaiting hold back a resize that arrives mid-pass and run it
 * afterwards. Stacking keeps the reading position, and the selection is an index moved by the
 * arrow keys. Rows outlive the list view: dropListView and prepRelease unparent them before it is
 * deleted.
 */
#include "MXListController.h"

#include "MXListChildController.h"
#include "MXListEnclosingView.h"
#include "MXListExtraObjectController.h"
#include "MXListObjectController.h"
#include "MXListView.h"
#include "MXSharedListController.h"
#include "MXTab.h"
#include "MXTabContentView.h"
#include "MXTabHost.h"
#include "core/MXMurmex.h"
#include "core/MXSharedMurmex.h"
#include "net/MXStringValue.h"
#include "platform/MXTimelineDelays.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

namespace {

// The tab service value for which lastUpdate reports the newest post's created_time instead of its
// object ID.
constexpr qint32 kSocialNetwork = 1;

// The smallest rectangle on whole points that holds the given one; an empty
// rectangle gives the zero rectangle.
QRectF integral(const QRectF &rect)
{
    // Uses y as the bottom edge (y-up). Example: y 1.2 and height 3.5 give bottom 1 and top
    // ceil(4.7) = 5, so height 4.
    if (rect.width() <= 0.0 || rect.height() <= 0.0)
        return QRectF();
    const double left = std::floor(rect.x());
    const double bottom = std::floor(rect.y());
    return QRectF(left, bottom, std::ceil(rect.x() + rect.width()) - left,
                  std::ceil(rect.y() + rect.height()) - bottom);
}

MXSharedListController *sharedList()
{
    MXMurmex *hub = murmex();
    return hub ? hub->sharedListController() : nullptr;
}

MXTabContentView *contentViewOf(MXTab *tab)
{
    return tab ? tab->contentView() : nullptr;
}

void startDebounced(QTimer &timer, int delayMs)
{
    // Starting a running single-shot timer restarts its countdown, so repeated calls give one
    // timeout after the last.
    timer.start(MXTimelineDelays::scaled(delayMs));
}

// The views that stand under a post: its comment rows and its
// more-comments row.
QList<QWidget *> rowsUnder(const MXListObjectController *item)
{
    // Rows never made into widgets are left out.
    QList<QWidget *> views;
    for (MXListChildController *comment : item->children()) {
        if (comment->view())
            views.append(comment->view());
    }
    if (MXListExtraObjectController *extra = item->extra(); extra && extra->view())
        views.append(extra->view());
    return views;
}

// Takes the comment rows and the more-comments row out of the list view;
// their controllers keep them for the next showing.
void dismissRowsUnder(const MXListObjectController *item)
{
    // The in-view flags are cleared before the widgets are unparented.
    for (MXListChildController *comment : item->children())
        comment->setInView(false);
    if (MXListExtraObjectController *extra = item->extra())
        extra->setInView(false);
    for (QWidget *row : rowsUnder(item))
        row->setParent(nullptr);
}

} // namespace

MXListController::MXListController(MXTab *tab, QObject *parent)
    : QObject(parent)
    , m_tab(tab)
{
    const QRectF area = MXTab::superFrame();
    // The list's frame is the tab's area less the scroller's width.
    m_frameRect = QRectF(0.0, 0.0, area.width() - double(kScrollerWidth), area.height());
    m_currentWidth = float(m_frameRect.width());
    // On an empty list this stays -1.
    setSelectedRow(-1);
    // Four timers fire once per start; m_updateDate is left repeating for the time refresh.
    for (QTimer *timer : {&m_stackTimer, &m_renumberTimer, &m_scrollToSelectedTimer, &m_doneSizingTimer})
        timer->setSingleShot(true);
    connect(&m_stackTimer, &QTimer::timeout, this, &MXListController::positionViews);
    connect(&m_renumberTimer, &QTimer::timeout, this, &MXListController::resetRowNumbers);
    connect(&m_scrollToSelectedTimer, &QTimer::timeout, this, &MXListController::scrollToSelected);
    connect(&m_updateDate, &QTimer::timeout, this, &MXListController::updateTimes);
    // The host is looked up when the timer fires, not when it is connected.
    connect(&m_doneSizingTimer, &QTimer::timeout, this, [] {
        if (MXTabHost *host = MXTabHost::current())
            host->doneSizing();
    });
    m_updateDate.start(MXTimelineDelays::scaled(kTimeRefreshMs));
}

MXListController::~MXListController()
{
    dropListView();
}

qsizetype MXListController::trimCount(qsizetype count, qsizetype batch)
{
    // "count > 40 - batch" in unsigned arithmetic: a batch above the cap
    // wraps the limit round to a huge number, so nothing is trimmed.
    if (count <= 1 || batch > kMaximumItems || count <= kMaximumItems - batch)
        return 0;
    return std::min(batch, count);
}

MXTab *MXListController::tab() const
{
    return m_tab;
}

QWidget *MXListController::listView() const
{
    return m_listView;
}

QList<MXListObjectController *> MXListController::controllerArray() const
{
    QList<MXListObjectController *> items;
    // Plain pointers; m_items keeps owning the items.
    items.reserve(qsizetype(m_items.size()));
    for (const auto &item : m_items)
        items.append(item.get());
    return items;
}

MXListObjectController *MXListController::itemAt(qsizetype index) const
{
    // Out of range, -1 included, gives null.
    return index >= 0 && index < count() ? m_items[size_t(index)].get() : nullptr;
}

// ---- Views ----

QWidget *MXListController::view()
{
    // The first view arms both flags, so the first selection scrolls into view once.
    if (!m_listView) {
        auto *document = new MXListEnclosingView(m_frameRect);
        document->setController(this);
        m_listView = document;
        m_initialLoad = true;
        m_needsAutoScroll = true;
    }
    return m_listView;
}

QWidget *MXListController::instantView()
{
    // Unlike view(), this leaves the auto-scroll flags alone.
    if (!m_listView) {
        auto *document = new MXListEnclosingView(m_frameRect);
        document->setController(this);
        m_listView = document;
    }
    // Stacks posts only, from kFirstRowY in list order, with each row's current height and no
    // height pass.
    double y = kFirstRowY;
    for (const auto &item : m_items) {
        QRectF frame = item->frame();
        frame.moveTop(y);
        y += double(item->rowHeight());
        item->setFrame(frame);
        addRowView(item.get());
        item->setPositioning();
    }
    m_frameRect.setHeight(y);
    MXTabContentView *content = contentViewOf(m_tab);
    // A short list hangs from the top of the visible area.
    const double visibleHeight = content ? double(content->visiblePartOfList().height()) : 0.0;
    // Example: a list 400 high under a visible part 600 high is moved to a top of 200.
    if (m_frameRect.height() < visibleHeight)
        m_frameRect.moveTop(visibleHeight - m_frameRect.height());
    m_listView->resize(integral(m_frameRect).size().toSize());
    return m_listView;
}

void MXListController::addRowView(MXListObjectController *item)
{
    // A row already in view is not prepared or shown again.
    if (!m_listView || item->inView())
        return;
    if (QWidget *row = item->prepareView()) {
        row->setParent(m_listView);
        row->show();
    }
}

void MXListController::removeFromSuperview()
{
    // Every row and the rows under it are taken out before the list view is dropped.
    for (const auto &item : m_items) {
        item->dismissView();
        dismissRowsUnder(item.get());
    }
    dropListView();
}

void MXListController::dropListView()
{
    if (!m_listView)
        return;
    // The rows outlive the list view: the items keep them for the next show.
    for (const auto &item : m_items) {
        if (QWidget *row = item->view(); row && row->parentWidget() == m_listView)
            row->setParent(nullptr);
        for (QWidget *row : rowsUnder(item.get())) {
            if (row->parentWidget() == m_listView)
                row->setParent(nullptr);
        }
    }
    // Deleted only after the rows were unparented, so they do not die as its children.
    delete m_listView.data();
}

// ---- Batches ----

void MXListController::addViews(QList<MXListObjectController *> items)
{
    // Trimming happens before the new items are counted, so the new rows get row numbers from the
    // shortened list.
    const qsizetype trimmed = trimCount(count(), items.size());
    if (trimmed > 0) {
        trimOldest(trimmed);
        // The row numbers left by the trim are renumbered later, after the debounce.
        startDebounced(m_renumberTimer, kRenumberDelayMs);
    }
    placeProvisionally(items);
    if (m_listView) {
        if (MXSharedListController *shared = sharedList()) {
            shared->noteSizeChanged();
            shared->createNewThreePartImage();
        }
        // The height pass runs only when there is a list view to stack into.
        resizeRect(MXTab::superFrame());
    }
    // The first batch selects the newest item.
    if (m_selectedRow == -1)
        setSelectedRow(qint32(count() - 1));
    // A reload or a theme change brings the rows anew under the filter bar.
    if (m_tab)
        m_tab->filterAddedRows(this, items);
    startDebounced(m_doneSizingTimer, kDoneSizingDelayMs);
}

void MXListController::trimOldest(qsizetype howMany)
{
    // Stops early if the list runs out.
    for (qsizetype i = 0; i < howMany && !m_items.empty(); ++i) {
        releaseItem(m_items.front().get());
        m_items.erase(m_items.begin());
    }
}

void MXListController::releaseItem(MXListObjectController *item)
{
    if (QWidget *row = item->view())
        row->setParent(nullptr);
    dismissRowsUnder(item);
    item->prepRelease();
}

// Rows stand where they will roughly end up until the height pass has
// measured them.
void MXListController::placeProvisionally(const QList<MXListObjectController *> &items)
{
    const double listHeight = m_listView ? double(m_listView->height()) : 0.0;
    const double listWidth = m_listView ? double(m_listView->width()) : 0.0;
    const double spread = double(kProvisionalRowSpacing) * double(items.size());
    const bool wasEmpty = m_items.empty();
    double y = kFirstRowY;
    // Example: a list 500 high and a spread of 300 start the first row at trunc(201) = 201; on a
    // non-empty list the start moves a further list height up.
    if (listHeight > spread)
        y = std::trunc(listHeight - spread + 1.0);
    if (!wasEmpty)
        y = std::trunc(y + listHeight);
    for (MXListObjectController *item : items) {
        item->setRow(qint32(count()));
        // A provisional text height gives each row a height before real measuring.
        item->rowHeightForWidth(kProvisionalTextHeight);
        const double height = double(item->rowHeight());
        if (items.size() == 1 && m_items.empty())
            y = std::trunc(listHeight - height);
        item->setFrame(integral(QRectF(0.0, y, listWidth, height)));
        // Each next row starts one point past the truncated end of the one before.
        y = std::trunc(y + height) + 1.0;
        // From here m_items holds the item.
        m_items.emplace_back(item);
        addRowView(item);
    }
}

// ---- Height pass and stacking ----

void MXListController::resizeRect(const QRectF &area)
{
    // Example: an area 820.6 wide with a scroller of 15 gives floor(805.6) = 805.
    const float width = std::floor(float(area.width()) - kScrollerWidth);
    m_frameRect.setWidth(double(width));
    m_currentWidth = width;
    // A pass is already running: only the newest area is kept, and positionViews runs it later.
    if (m_enumerating) {
        // Measured at the old width: measure once more after the stacking.
        m_resizeWaiting = true;
        m_pendingArea = area;
        return;
    }
    m_enumerating = true;
    // The total starts at 1, not 0.
    m_totalHeight = 1.0f;
    m_measuredWidth = width;
    // With no items there is nothing to stack; the content view just adjusts its sizes.
    if (m_items.empty()) {
        m_enumerating = false;
        if (MXTabContentView *content = m_listView ? contentViewOf(m_tab) : nullptr)
            content->adjustSizes();
        return;
    }
    measureNewestFirst();
    // Stacking waits for the debounce, so a burst of resizes stacks once.
    startDebounced(m_stackTimer, kStackDelayMs);
}

void MXListController::measureNewestFirst()
{
    MXSharedListController *shared = sharedList();
    // Measured newest first; only the row heights and their sum depend on it.
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
        MXListObjectController *item = it->get();
        const float textHeight = shared ? shared->heightForAttributedString(item->textContent()) : 0.0f;
        item->rowHeightForWidth(textHeight);
        m_totalHeight += item->rowHeight();
        for (MXListChildController *comment : item->children()) {
            // Without the shared list posts measure 0 and comments the provisional height.
            comment->rowHeightForWidth(shared ? shared->commentHeightForAttributedString(comment->textContent())
                                              : kProvisionalTextHeight);
            m_totalHeight += comment->rowHeight();
        }
        // A more-comments row always counts a fixed height.
        if (item->extra())
            m_totalHeight += kMoreCommentsHeight;
    }
}

void MXListController::positionViews()
{
    // Taken before any frame moves, so it describes what the user saw.
    const MXReadingPosition reading = positionToKeep();
    if (!m_items.empty()) {
        // The list's frame takes the measured total height.
        m_frameRect = integral(QRectF(m_frameRect.topLeft(), QSizeF(std::floor(double(m_currentWidth)),
                                                                     std::floor(double(m_totalHeight)))));
        if (MXTabContentView *content = m_listView ? contentViewOf(m_tab) : nullptr)
            content->adjustSizes();
    }
    std::optional<QRectF> previous;
    // Each row starts at the rounded top of the one below it; under every
    // post its comments, then its more-comments row.
    auto nextFrame = [&](float rowHeight) {
        // Rounding each next y keeps fractional heights from adding up to gaps or overlaps.
        const double y = previous ? std::floor(previous->y() + previous->height() + 0.5) : kFirstRowY;
        previous = QRectF(0.0, y, double(m_currentWidth), double(rowHeight));
        return *previous;
    };
    // Comment rows and more-comments rows get their widgets when they are
    // first placed in a list view.
    const bool shown = m_listView != nullptr;
    for (const auto &item : m_items) {
        for (MXListChildController *comment : item->children()) {
            if (shown && !comment->view())
                comment->loadView();
            placeRowUnder(comment->view(), nextFrame(comment->rowHeight()), comment);
        }
        if (MXListExtraObjectController *extra = item->extra()) {
            if (shown && !extra->view())
                extra->loadView();
            placeRowUnder(extra->view(), nextFrame(kMoreCommentsHeight), extra);
        }
        const QRectF placed = nextFrame(item->rowHeight());
        // The item's frame is kept even without a list view, for setScrollFrame and the next
        // showing.
        item->setFrame(integral(placed));
        if (m_listView) {
            if (QWidget *row = item->view())
                row->setGeometry(integral(placed).toRect());
            item->setPositioning();
        }
    }
    // Shows item rows that were not in the view yet.
    for (const auto &item : m_items)
        addRowView(item.get());
    // Restored only after every row has its final geometry.
    restoreReadingPosition(reading);
    // Cleared before a waiting resize, so resizeRect can start a new pass.
    m_enumerating = false;
    setScrollFrame();
    Q_EMIT stacked();
    if (m_resizeWaiting) {
        m_resizeWaiting = false;
        // Measuring again only if the width really changed since this pass measured.
        if (m_currentWidth != m_measuredWidth)
            resizeRect(m_pendingArea);
    }
}

void MXListController::placeRowUnder(QWidget *row, const QRectF &frame, QObject *controller)
{
    if (!row)
        return;
    // Only an enclosing view takes rows; otherwise the row is only sized.
    auto *document = qobject_cast<MXListEnclosingView *>(m_listView.data());
    if (document) {
        if (row->parentWidget() != document) {
            row->setParent(document);
            row->show();
        }
        document->setRowFrame(row, integral(frame));
    } else {
        row->resize(integral(frame).size().toSize());
    }
    if (auto *comment = qobject_cast<MXListChildController *>(controller)) {
        // A row counts as in view only when it was placed in an enclosing view.
        comment->setInView(document != nullptr);
        comment->setPositioning();
    } else if (auto *extra = qobject_cast<MXListExtraObjectController *>(controller)) {
        extra->setInView(document != nullptr);
        extra->updateBackground();
        extra->setPositioning();
    }
}

// ---- Reading position ----

QScrollBar *MXListController::scrollBar() const
{
    auto *document = qobject_cast<MXListEnclosingView *>(m_listView.data());
    QAbstractScrollArea *area = document ? document->scrollArea() : nullptr;
    return area ? area->verticalScrollBar() : nullptr;
}

MXListObjectController *MXListController::itemWithID(const QString &id) const
{
    // An empty ID never matches, even an item with an empty ID.
    if (id.isEmpty())
        return nullptr;
    for (const auto &item : m_items) {
        if (item->objectID() == id)
            return item.get();
    }
    return nullptr;
}

MXReadingPosition MXListController::readingPosition() const
{
    MXReadingPosition position;
    auto *document = qobject_cast<MXListEnclosingView *>(m_listView.data());
    QAbstractScrollArea *area = document ? document->scrollArea() : nullptr;
    if (!area || m_items.empty())
        return position;
    QWidget *viewport = area->viewport();
    // Finds the row nearest the viewport's middle; the first of equally near rows wins.
    const int middle = viewport->height() / 2;
    int nearest = INT_MAX;
    for (const auto &item : m_items) {
        QWidget *row = item->view();
        // Rows not in this list view are skipped.
        if (!row || row->parentWidget() != m_listView)
            continue;
        const int top = row->mapTo(viewport, QPoint(0, 0)).y();
        const int bottom = top + row->height();
        // Example: middle 300 and a row from 320 gives 20; a row from 100 to 200 gives 300 − 200 +
        // 1 = 101; a row holding the middle gives 0.
        const int distance = middle < top ? top - middle : (middle >= bottom ? middle - bottom + 1 : 0);
        if (distance < nearest) {
            nearest = distance;
            position.itemID = item->objectID();
            // The row's top in viewport terms, used to put it back at the same height.
            position.offset = top;
            position.valid = true;
        }
    }
    const QScrollBar *bar = area->verticalScrollBar();
    // Whether the list is scrolled fully to the top.
    position.atTop = bar->value() <= bar->minimum();
    return position;
}

void MXListController::restoreReadingPosition(const MXReadingPosition &position)
{
    QScrollBar *bar = position.valid ? scrollBar() : nullptr;
    if (!bar)
        return;
    // A list that was at the top goes back to the top, whatever rows it holds.
    if (position.atTop) {
        bar->setValue(bar->minimum());
        return;
    }
    const MXListObjectController *item = itemWithID(position.itemID);
    QWidget *row = item ? item->view() : nullptr;
    // Nothing moves if the remembered post is gone or not in this list view.
    if (!row || row->parentWidget() != m_listView)
        return;
    const QWidget *viewport = qobject_cast<MXListEnclosingView *>(m_listView.data())->scrollArea()->viewport();
    // Scrolls by how far the row moved: now at 150 after being at 100, the value goes up by 50.
    bar->setValue(bar->value() + row->mapTo(viewport, QPoint(0, 0)).y() - position.offset);
}

// What this stacking keeps in place: where the user reads now or, on the
// first stacking of a list that replaced a dropped one, where they read
// there, when this list holds the same post.
MXReadingPosition MXListController::positionToKeep()
{
    MXTabContentView *content = m_listView ? contentViewOf(m_tab) : nullptr;
    // Without a content view showing this list, the live position is used.
    if (!content || m_items.empty() || content->currentView() != m_listView)
        return readingPosition();
    const MXReadingPosition carried = content->takeCarriedReadingPosition();
    // A carried position is used only if it was at the top or names a post this list holds.
    if (!carried.valid || (!carried.atTop && !itemWithID(carried.itemID)))
        return readingPosition();
    // The newest post is not brought into view over it.
    m_initialLoad = false;
    // Clearing both flags spends the one automatic scroll here.
    m_needsAutoScroll = false;
    return carried;
}

void MXListController::insertViews()
{
    // Measures and stacks at the tab's area, then after a delay reapplies the selection.
    resizeRect(MXTab::superFrame());
    startDebounced(m_scrollToSelectedTimer, kScrollToSelectedDelayMs);
}

void MXListController::scrollToSelected()
{
    // Reapplies the clamping and, when an auto-scroll turn is left, scrolls into view.
    setSelectedRow(m_selectedRow);
}

void MXListController::setScrollFrame()
{
    const qsizetype items = count();
    // An index outside the list moves to the newest item.
    if (m_selectedRow < 0 || m_selectedRow >= items)
        m_selectedRow = qint32(items - 1);
    if (m_listView) {
        // Example: a list 1000 high with a visible part from 200 to 500 gives a y-up origin of
        // 500.
        const QRect visible = m_listView->visibleRegion().boundingRect();
        // Converted once into the list's y-up terms.
        m_scrollFrame = QRectF(visible.x(), m_listView->height() - (visible.y() + visible.height()),
                               visible.width(), visible.height());
    } else {
        // Without a view the scroll frame is estimated from the selected row's frame.
        const double areaHeight = MXTab::superFrame().height();
        MXListObjectController *selected = itemAt(m_selectedRow);
        if (selected && areaHeight <= m_frameRect.height()) {
            const double y = double(float(selected->frame().y()));
            double offset = 0.0;
            // A row in the first area needs no offset; one near the end shows the tail, one
            // further down is centred less the lead.
            if (areaHeight < y) {
                offset = m_frameRect.height() - y <= areaHeight ? m_frameRect.height() - areaHeight + kScrollTailMargin
                                                                 : y - areaHeight * 0.5 - kScrollLead;
            }
            m_scrollFrame = integral(QRectF(0.0, offset, m_frameRect.width(), areaHeight));
        } else {
            // A list shorter than the area, or no selection, gives no scroll frame.
            m_scrollFrame = QRectF();
        }
    }
    setSelectedRow(m_selectedRow);
}

void MXListController::resetRowNumbers()
{
    // Numbers run 0 to count − 1, oldest first.
    qint32 row = 0;
    for (const auto &item : m_items)
        item->setRow(row++);
}

// ---- Selection ----

void MXListController::setSelectedRow(qint32 row)
{
    m_selectedRow = row;
    // Compared as unsigned: -1 means "the newest" on a list that has items
    // and stays -1 on an empty one.
    const quint64 last = quint64(qint64(count()) - 1);
    // Example: with 5 items a row of -1 or 7 becomes 4; on an empty list the limit is the largest
    // number, so -1 stays.
    if (quint64(qint64(row)) > last)
        m_selectedRow = qint32(count() - 1);
    if (m_items.empty() || !m_listView)
        return;
    // Every row is unselected first, so only one row stays selected.
    for (const auto &item : m_items) {
        if (auto *other = qobject_cast<MXListView *>(item->view())) {
            other->setBackgroundColor(QColor());
            other->setSelected(false);
        }
    }
    MXListObjectController *selected = itemAt(m_selectedRow);
    QWidget *rowView = selected ? selected->view() : nullptr;
    if (!rowView)
        return;
    if (auto *bubble = qobject_cast<MXListView *>(rowView))
        bubble->setSelected(true);
    // Scrolls only if this selection still has an auto-scroll turn.
    scrollIntoView(rowView);
    // Focus follows the selection only inside the list, never out of a
    // search or filter field.
    QWidget *focus = QApplication::focusWidget();
    if (!focus || m_listView->isAncestorOf(focus))
        rowView->setFocus();
    // Repaints the row so the new selection shows.
    rowView->update();
}

// The first selection after the view was made, and a selection moved by the
// arrow keys, bring a row that is not wholly visible into view.
void MXListController::scrollIntoView(QWidget *rowView)
{
    auto *document = qobject_cast<MXListEnclosingView *>(m_listView.data());
    auto *area = document ? qobject_cast<QScrollArea *>(document->scrollArea()) : nullptr;
    if (!area)
        return;
    // The first showing brings the selection into view once; after it only
    // the arrow keys and a list switch may move the list, never a refresh,
    // a resize or a reload while the user reads further down. A selection
    // already in view uses its turn up all the same.
    if (m_initialLoad)
        m_initialLoad = m_needsAutoScroll = false;
    else if (m_needsAutoScroll)
        m_needsAutoScroll = false;
    else
        return;
    // A row that is wholly visible does not move the list.
    if (rowView->visibleRegion().boundingRect().height() < rowView->height())
        area->ensureWidgetVisible(rowView, 0, 0);
}

bool MXListController::keyDown(QKeyEvent *event)
{
    if (!event)
        return false;
    // Down moves to lower indexes, toward older posts, and Up toward newer ones.
    const bool arrow = event->key() == Qt::Key_Down || event->key() == Qt::Key_Up;
    // With nothing to select the arrows move nothing.
    if (arrow && m_items.empty())
        return true;
    if (event->key() == Qt::Key_Down) {
        // At the oldest row Down does nothing, but the key counts as handled.
        if (m_selectedRow != 0) {
            m_needsAutoScroll = true;
            setSelectedRow(m_selectedRow - 1);
        }
        return true;
    }
    if (event->key() == Qt::Key_Up) {
        // At the newest row Up does nothing, but the key counts as handled.
        if (m_selectedRow != count() - 1) {
            m_needsAutoScroll = true;
            setSelectedRow(m_selectedRow + 1);
        }
        return true;
    }
    // Any other key is left for other handlers.
    event->ignore();
    return false;
}

// ---- Times, ids, tear-down ----

void MXListController::updateTimes()
{
    // Refreshes the relative time of each post.
    for (const auto &item : m_items)
        item->setDate();
}

QString MXListController::lastUpdate() const
{
    // An empty list gives an empty string.
    if (m_items.empty())
        return QString();
    const MXListObjectController *newest = m_items.back().get();
    // For this service the newest post's created_time; for any other, its object ID.
    if (m_tab && m_tab->service() == kSocialNetwork)
        return stringValue(newest->details().value(QLatin1String("created_time")));
    return newest->objectID();
}

QString MXListController::pageDate() const
{
    if (m_items.empty())
        return QString();
    // The oldest post's created_time.
    return stringValue(m_items.front()->details().value(QLatin1String("created_time")));
}

void MXListController::updateTheme()
{
    // Each item restyles its own rows before the list repaints.
    for (const auto &item : m_items)
        item->updateTheme();
    if (m_listView)
        m_listView->update();
}

void MXListController::prepRelease()
{
    // The list that takes this one's place starts where the user was.
    if (MXTabContentView *content = m_listView ? contentViewOf(m_tab) : nullptr;
        content && content->currentView() == m_listView) {
        if (const MXReadingPosition reading = readingPosition(); reading.valid)
            content->setCarriedReadingPosition(reading);
    }
    // Every item lets go of its rows and data before the list empties.
    for (const auto &item : m_items)
        releaseItem(item.get());
    m_items.clear();
    dropListView();
    // Stops every timer, so no stacking, renumbering or time refresh runs after release.
    for (QTimer *timer : {&m_stackTimer, &m_renumberTimer, &m_scrollToSelectedTimer, &m_doneSizingTimer, &m_updateDate})
        timer->stop();
}
