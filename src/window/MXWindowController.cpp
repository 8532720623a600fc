/*
 * Builds and runs the main window: a column of notice bar, tab bar, list area, filter bar and
 * footer, with each tab's view stacked in the list area. m_tabArray holds the tabs at the same
 * indexes as the bar's cells, because addTab appends to both and closeTabAt removes from both at
 * one index. The bar's currentChanged drives tabSelected, which hosts the chosen tab's view,
 * slides from the old picture to the new one, and sets m_shownTab and m_lastTab; the filter,
 * bookmark and close commands act on m_lastTab. loadWindow must run before anything else that
 * needs the widgets.
 */
#include "MXWindowController.h"

#include "MXAlbumViewer.h"
#include "MXCustomTabStyle.h"
#include "MXFilterBar.h"
#include "MXLinkRouter.h"
#include "MXMinerController.h"
#include "MXNotificationsController.h"
#include "MXPostWindow.h"
#include "MXPreview.h"
#include "MXSegmentPopUp.h"
#include "MXStatusBarController.h"
#include "MXTabSlide.h"
#include "MXWindowToolbar.h"
#include "controls/MXFilterField.h"
#include "controls/MXGradientBox.h"
#include "controls/MXNoticeBar.h"
#include "controls/MXNotificationsButton.h"
#include "controls/MXResizeInformer.h"
#include "controls/MXSegmentedControl.h"
#include "controls/MXWindowPlacement.h"
#include "core/MXBuiltInImages.h"
#include "core/MXCollectionController.h"
#include "core/MXGrowlController.h"
#include "core/MXImageController.h"
#include "core/MXLogController.h"
#include "core/MXMurmex.h"
#include "core/MXNetworkController.h"
#include "core/MXSharedMurmex.h"
#include "core/MXTheme.h"
#include "net/MXStringValue.h"
#include "net/MXTwitterEngine.h"
#include "net/MXTwitterRequest.h"
#include "platform/MXModifierKeys.h"
#include "platform/MXNotificationCenter.h"
#include "platform/MXPlainText.h"
#include "platform/MXTimelineDelays.h"
#include "platform/MXUserDefaults.h"
#include "platform/MXWebAddress.h"
#include "timelines/MXComposerRequest.h"
#include "timelines/MXCustomScroller.h"
#include "timelines/MXFacebookExpandItemTab.h"
#include "timelines/MXFacebookTab.h"
#include "timelines/MXListController.h"
#include "timelines/MXSharedListController.h"
#include "timelines/MXTab.h"
#include "timelines/MXTabContentView.h"
#include "timelines/MXTwitterConversationTab.h"
#include "timelines/MXTwitterTab.h"
#include "window/MXTabBarControl.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPropertyAnimation>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using Request = MXTwitterEngine::RequestType;

// Settings keys: a value of 1 under either tab key opens that main tab at start. The count
// notification carries the new count as its payload. The shortcut flag lets closeTab hide the
// window.
const QString kTwitterTabKey = QStringLiteral("twitterTab");
const QString kFacebookTabKey = QStringLiteral("facebookTab");
const QString kNotificationsCount = QStringLiteral("Update Notifications Count");
const QString kCloseWindowShortcutKey = QStringLiteral("closeWindowShortcut");

constexpr qint32 kWallRequest = 0;
constexpr qint32 kCommentsRequest = 0;
// The feed code of both main tabs.
constexpr qint32 kMainTabRequest = 999;
// A timeline code a bookmark may carry besides a user's timeline.
constexpr qint32 kPlainTimelineCode = 0;
// The default size holds until restoreFrame finds a saved frame.
constexpr QSize kDefaultWindowSize(600, 720);
constexpr QSize kMinimumWindowSize(360, 320);
constexpr int kFooterHeight = 34;
constexpr int kFooterMargin = 6;

// An opaque grey with all three channels at the level, from 0 (black) to 1 (white); 0.5 gives a
// mid grey.
QColor grey(double level)
{
    return QColor::fromRgbF(float(level), float(level), float(level));
}

// Null while no hub exists, so every caller tests the result.
MXSharedListController *sharedList()
{
    MXMurmex *hub = murmex();
    return hub ? hub->sharedListController() : nullptr;
}

// One row of the tab-kind table: what the factory makes for a kind.
struct KindEntry
{
    QString label;   // empty: the query is the label
    QString icon;
};

// Gives the label and icon for each kind. An empty label makes addNewTab use the query: a
// SearchTab for "qt" is titled "qt" with the search icon, while a FavoritesTab is titled
// "Favorites" whatever its query. Unknown kinds get "Test", the same kinds for which makeTab makes
// a plain MXTab.
KindEntry entryFor(qint32 kind)
{
    switch (kind) {
    case MXWindowController::UserTab:
    case MXWindowController::WallTab:
        return {QString(), QStringLiteral("userTabIcon")};
    case MXWindowController::SearchTab:
        return {QString(), QStringLiteral("searchTabIcon")};
    case MXWindowController::FavoritesTab:
        return {QStringLiteral("Favorites"), QString()};
    case MXWindowController::ListTab:
        return {QString(), QString()};
    case MXWindowController::InteractionsTab:
        return {QStringLiteral("Interactions"), QStringLiteral("retweetIndicator")};
    case MXWindowController::TwitterMainTab:
        return {QStringLiteral("Twitter"), QString()};
    case MXWindowController::FacebookMainTab:
        return {QStringLiteral("Facebook"), QString()};
    default:
        return {QStringLiteral("Test"), QString()};
    }
}

} // namespace

MXWindowController::MXWindowController(QObject *parent)
    : QObject(parent)
{
    // Single-shot and restarted on every move or resize in eventFilter, so a whole drag saves the
    // frame only once, kFrameSaveDelayMs after it stops.
    m_frameSaveTimer.setSingleShot(true);
    m_frameSaveTimer.setInterval(kFrameSaveDelayMs);
    connect(&m_frameSaveTimer, &QTimer::timeout, this, &MXWindowController::saveFrame);
}

MXWindowController::~MXWindowController()
{
    // Unregisters the count observer, whose handler captures this controller.
    MXNotificationCenter::defaultCenter()->removeObserver(this);
    // Each tab's view goes with its tab.
    qDeleteAll(m_tabArray);
    m_tabArray.clear();
    // The window has no parent, so it is deleted here, and every widget built into it goes with
    // it.
    delete m_window;
}

QString MXWindowController::frameKey()
{
    return QStringLiteral("NSWindow Frame MainWindow");
}

// ---- Set-up ----

void MXWindowController::loadWindow()
{
    // Only the first call builds; later calls leave the existing window as it is.
    if (m_window)
        return;
    // The build comes first, because awakeFromNib adds tabs to the bar and list area that the
    // build makes.
    buildWindow();
    awakeFromNib();
}

void MXWindowController::buildWindow()
{
    // Made without a parent; the destructor deletes it.
    m_window = new QMainWindow;
    m_window->setObjectName(QStringLiteral("StandardWindow"));
    m_window->setWindowTitle(QStringLiteral("Murmex"));
    m_window->setWindowIcon(QIcon(QStringLiteral(":/images/appIcon.svg")));
    m_window->resize(kDefaultWindowSize);
    m_window->setMinimumSize(kMinimumWindowSize);
    m_toolbar = new MXWindowToolbar(this, this);
    m_toolbar->setupToolbar(m_window);

    auto *central = new QWidget(m_window);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_tabBar = new MXTabBarControl(central);
    m_tabBar->setObjectName(QStringLiteral("tabBar"));
    // The bar gets the controller's minimum cell width instead of its own default of 100.
    m_tabBar->setCellMinWidth(kMinimumTabWidth);
    m_tabBar->setStyle(std::make_unique<MXCustomTabStyle>());

    // The list area holds a stack: the empty-state label, a blank page, and each tab's view from
    // the first time that tab is shown.
    m_listView = new QWidget(central);
    m_listView->setObjectName(QStringLiteral("listView"));
    m_listStack = new QStackedLayout(m_listView);
    m_emptyState = new QLabel(tr("No timeline is open.\nSign in to an account in Preferences to see your timelines."),
                              m_listView);
    m_emptyState->setObjectName(QStringLiteral("emptyState"));
    m_emptyState->setAlignment(Qt::AlignCenter);
    m_emptyState->setWordWrap(true);
    m_emptyState->setEnabled(false);
    // A tab without a view of its own (a plain tab) shows an empty area.
    m_blank = new QWidget(m_listView);
    m_blank->setObjectName(QStringLiteral("blankTab"));
    m_listStack->addWidget(m_emptyState);
    m_listStack->addWidget(m_blank);

    m_bottomBar = new MXFilterBar(central);
    connect(m_bottomBar->filterField(), &QLineEdit::textEdited, this, [this](const QString &text) {
        // Filtered as typed; a field emptied by hand shows every post again.
        if (text.isEmpty())
            clearFilter();
        else
            runFilter();
    });
    connect(m_bottomBar->filterField(), &QLineEdit::returnPressed, this, &MXWindowController::runFilter);
    connect(m_bottomBar->runButton(), &QToolButton::clicked, this, &MXWindowController::runFilter);
    connect(m_bottomBar->closeButton(), &QToolButton::clicked, this, &MXWindowController::closeFilter);

    m_noticeBar = new MXNoticeBar(central);
    m_noticeBar->setObjectName(QStringLiteral("noticeBar"));

    // Top to bottom; only the list area stretches (factor 1), so the bars keep their heights when
    // the window grows.
    column->addWidget(m_noticeBar);
    column->addWidget(m_tabBar);
    column->addWidget(m_listView, 1);
    column->addWidget(m_bottomBar);
    column->addWidget(buildFooter(central));
    m_window->setCentralWidget(central);
    // A click on a close button only asks; closeTabAt decides and removes the cell.
    connect(m_tabBar, &MXTabBarControl::currentChanged, this, &MXWindowController::tabSelected);
    connect(m_tabBar, &MXTabBarControl::tabCloseRequested, this, &MXWindowController::closeTabAt);

    // The saved frame is applied before the layout is activated, so the list area already has its
    // final size.
    restoreFrame();
    // Lay the hidden window out now: tabs made during set-up size their
    // lists to the list area.
    m_window->layout()->activate();
    // Live resizes are bracketed: prepResize puts up a picture of the list, and doneSizing
    // measures every tab again.
    m_resizeInformer = new MXResizeInformer(m_window, this);
    connect(m_resizeInformer, &MXResizeInformer::viewWillStartLiveResize, this, &MXWindowController::prepResize);
    connect(m_resizeInformer, &MXResizeInformer::viewDidEndLiveResize, this, &MXWindowController::doneSizing);
}

QWidget *MXWindowController::buildFooter(QWidget *parent)
{
    m_footerGrad = new MXGradientBox(parent);
    m_footerGrad->setObjectName(QStringLiteral("footerGrad"));
    m_footerGrad->setIsBottom(true);
    m_footerGrad->setHasGradient(true);
    m_footerGrad->setFillStartingColor(grey(0.16));
    m_footerGrad->setFillEndingColor(grey(0.27));
    m_footerGrad->setBottomBorderColor(grey(0.1));
    // The footer's fixed height, less its margins, holds the button and the segments on one row.
    m_footerGrad->setFixedHeight(kFooterHeight);
    auto *row = new QHBoxLayout(m_footerGrad);
    row->setContentsMargins(kFooterMargin, 0, kFooterMargin, 0);
    m_notificationsButton = new MXNotificationsButton(m_footerGrad);
    m_notificationsButton->setObjectName(QStringLiteral("notificationsButton"));
    m_notificationsButton->setCheckable(true);
    connect(m_notificationsButton, &QAbstractButton::clicked, this, &MXWindowController::toggleNotifications);
    // segmentView maps the selected segment to the view its pop-up shows.
    m_segmentButton = new MXSegmentedControl({tr("Miner"), tr("Trends"), tr("Log")}, false, m_footerGrad);
    m_segmentButton->setObjectName(QStringLiteral("segmentButton"));
    m_segmentButton->setAccessibleName(tr("Panels"));
    // Light on the dark footer.
    QPalette footer = m_segmentButton->palette();
    footer.setColor(QPalette::Button, grey(0.3));
    footer.setColor(QPalette::ButtonText, grey(0.85));
    footer.setColor(QPalette::Highlight, grey(0.55));
    footer.setColor(QPalette::HighlightedText, Qt::white);
    footer.setColor(QPalette::Mid, grey(0.2));
    footer.setColor(QPalette::Dark, grey(0.12));
    m_segmentButton->setPalette(footer);
    // Each activation, including one on the segment already chosen, goes to toggleSegmentView,
    // which decides whether to open, switch or close.
    connect(m_segmentButton, &MXSegmentedControl::activated, this, [this] { toggleSegmentView(); });
    // The segments stand in the middle, so their pop-up fits over the window.
    row->addWidget(m_notificationsButton);
    row->addStretch(1);
    row->addWidget(m_segmentButton);
    row->addStretch(1);
    // A spacer as wide as the notifications button balances it on the right, so the two stretches
    // centre the segments in the footer.
    row->addSpacing(MXNotificationsButton::kWidth);
    return m_footerGrad;
}

void MXWindowController::awakeFromNib()
{
    // No tab is counted as shown yet and no segment as opened, so the first click on a segment
    // opens its pop-up.
    m_lastTab = 0;
    m_lastSegment = -1;
    // The filter sees the window's moves, resizes, activation and key presses.
    m_window->installEventFilter(this);
    m_tabArray.clear();
    MXModifierKeys::install();

    MXUserDefaults *defaults = MXUserDefaults::standard();
    // Main tabs are added without being selected; the bar itself makes the first cell of an empty
    // bar the selected one.
    if (defaults->integerForKey(kTwitterTabKey) == 1)
        addNewTab(TwitterMainTab, QString());
    if (defaults->integerForKey(kFacebookTabKey) == 1)
        addNewTab(FacebookMainTab, QString());
    // The notifications button shows only while the Facebook main tab is set to open.
    m_notificationsButton->setVisible(defaults->integerForKey(kFacebookTabKey) == 1);

    MXNotificationCenter::defaultCenter()->observe(kNotificationsCount, this, [this](const QVariant &count) {
        setNotificationsCount(count.toString());
    });
    // The count starts as a dimmed zero until the first notification brings a real count.
    m_notificationsButton->setTitle(QStringLiteral("0"));
    m_notificationsButton->setOpacity(kDimmedCount);
    if (MXSharedListController *shared = sharedList())
        shared->createNewThreePartImage();
    // The followers connect after the main tabs exist; followCollections may fill the toolbar's
    // menus at once.
    followCollections();
    followMiner();
    updateEmptyState();
}

// The current trends the miner is given go into the search menu too.
void MXWindowController::followMiner()
{
    MXMurmex *hub = murmex();
    // Without a hub or miner nothing is connected, and the trends menu stays as takeOver or
    // earlier calls left it.
    if (MXMinerController *miner = hub ? hub->minerController() : nullptr)
        connect(miner, &MXMinerController::currentTrendsChanged, this, &MXWindowController::updateTrendsMenu);
}

// The lists and saved searches the collection controller learns, from the
// ones it holds now on.
void MXWindowController::followCollections()
{
    MXMurmex *hub = murmex();
    MXCollectionController *collection = hub ? hub->collectionController() : nullptr;
    if (!collection)
        return;
    // Lists go to updateBookmarks with index 0 and saved searches with index 1. Contents already
    // held are applied now only when not empty, because the signals cover every later change.
    connect(collection, &MXCollectionController::listsChanged, this,
            [this](const QJsonArray &lists) { updateBookmarks(std::optional<QJsonArray>(lists), 0); });
    connect(collection, &MXCollectionController::searchesChanged, this,
            [this](const QJsonArray &searches) { updateBookmarks(std::optional<QJsonArray>(searches), 1); });
    if (!collection->lists().isEmpty())
        updateBookmarks(std::optional<QJsonArray>(collection->lists()), 0);
    if (!collection->searches().isEmpty())
        updateBookmarks(std::optional<QJsonArray>(collection->searches()), 1);
}

void MXWindowController::watchNetwork(MXNetworkController *network)
{
    // Needs the toolbar, so it does nothing before loadWindow. UniqueConnection keeps repeated
    // calls from connecting the menu signal twice.
    if (!network || !m_toolbar)
        return;
    connect(network, &MXNetworkController::usersMenuChanged, m_toolbar, &MXWindowToolbar::setAccountMenu,
            Qt::UniqueConnection);
    m_toolbar->setAccountMenu(network->usersMenu());
    // A dropped sign-in ends the Facebook main tab's busy state.
    connect(network, &MXNetworkController::facebookSignInAbandoned, this, [this] {
        if (MXTab *tab = facebookTab())
            tab->setIsProcessing(false);
    });
}

// ---- Tab factory ----

MXTab *MXWindowController::makeTab(qint32 kind, const QString &query) const
{
    // Only makes the tab; its title, icon, owner and bar cell come later from addMadeTab and
    // addTab. Main tabs ignore the query.
    switch (kind) {
    case UserTab:
        return new MXTwitterTab(query, Request::UserTimeline);
    case SearchTab:
        return new MXTwitterTab(query, Request::Search);
    case WallTab:
        return new MXFacebookTab(query, kWallRequest);
    case FavoritesTab:
        return new MXTwitterTab(query, Request::Favorites);
    case ListTab:
        return new MXTwitterTab(query, Request::ListStatuses);
    case InteractionsTab:
        return new MXTwitterConversationTab(query, Request::UserRecentStatuses);
    case TwitterMainTab:
        return new MXTwitterTab(QString(), kMainTabRequest);
    case FacebookMainTab:
        return new MXFacebookTab(QString(), kMainTabRequest);
    default:
        return new MXTab(QString());
    }
}

MXTab *MXWindowController::addNewTab(qint32 kind, const QString &query)
{
    // The main tabs are remembered, so showTwitter, showFacebook, bookmark and closeTab can find
    // them.
    const KindEntry entry = entryFor(kind);
    MXTab *tab = makeTab(kind, query);
    const bool mainTab = kind == TwitterMainTab || kind == FacebookMainTab;
    if (kind == TwitterMainTab)
        m_twitterTab = tab;
    else if (kind == FacebookMainTab)
        m_facebookTab = tab;
    // Main tabs are never selected on adding; other tabs are selected unless Shift is held.
    addMadeTab(tab, entry.label.isEmpty() ? query : entry.label, entry.icon,
               !mainTab && !MXModifierKeys::shiftHeld());
    // The new cell is the last one, so count() - 1 is its index. With no close button, and that
    // button suppressed, the bar can never ask to close a main tab.
    if (mainTab && m_tabBar) {
        // Main tabs cannot be closed.
        m_tabBar->setCloseButton(m_tabBar->count() - 1, false, true);
    }
    return tab;
}

MXTab *MXWindowController::addNewTab(qint32 kind, const QString &query, MXListObjectController *object)
{
    // Only CommentsTab is handled here; any other kind makes nothing and answers null.
    if (kind != CommentsTab)
        return nullptr;
    auto *tab = new MXFacebookExpandItemTab(query, kCommentsRequest);
    tab->setExpandedItem(object);
    // Opened with the left Shift key alone, the comments stay behind.
    return addMadeTab(tab, QStringLiteral("Comments"), QStringLiteral("comments"), !MXModifierKeys::leftShiftAlone());
}

MXTab *MXWindowController::addNewTab(qint32 kind, const QString &query, const QString &title)
{
    // Every call makes a list tab with the given title, as openList uses it with the list's name.
    Q_UNUSED(kind);
    return addMadeTab(new MXTwitterTab(query, Request::ListStatuses), title, QString(),
                      !MXModifierKeys::shiftHeld());
}

void MXWindowController::addUserTab(const QString &query, int request)
{
    // The request code passes straight to the tab, and the query doubles as the label.
    addMadeTab(new MXTwitterTab(query, request), query, QStringLiteral("userTabIcon"), !MXModifierKeys::shiftHeld());
}

MXTab *MXWindowController::addMadeTab(MXTab *tab, const QString &label, const QString &icon, bool select)
{
    tab->setTitle(label);
    // The icon set's pictures come through the image cache; "comments" is
    // the program's own.
    if (MXImageController::iconNames().contains(icon))
        tab->setIcon(MXImageController::interfaceImage(icon));
    else if (!icon.isEmpty())
        tab->setIcon(MXBuiltInImages::icon(icon));
    // The label and icon are set before addTab, so the cell the bar makes shows them from the
    // start.
    addTab(tab, select);
    return tab;
}

void MXWindowController::addTab(MXTab *tab, bool select)
{
    if (!tab)
        return;
    // From here the controller owns the tab, as its Qt parent and as an entry in m_tabArray,
    // appended at the same index the bar gives its cell.
    tab->setParent(this);
    m_tabArray.append(tab);
    // Rows that come under the filter are counted with it.
    connect(tab, &MXTab::filterMatchesChanged, this, [this, tab](qint32 matches) {
        // Counts reach the filter bar only from the tab in front, and only while the filter bar
        // shows.
        if (tab == m_shownTab && m_bottomBar && !m_bottomBar->isHidden())
            m_bottomBar->filterCount()->setText(QString::number(matches));
    });
    if (m_tabBar) {
        // Without a tab bar the tab is kept but gets no cell.
        const int index = m_tabBar->addTab(tab, tab->label());
        if (select)
            m_tabBar->setCurrentIndex(index);
    }
    updateEmptyState();
}

void MXWindowController::openList(QAction *sender)
{
    if (!sender)
        return;
    // The action's data is the list's JSON as a map. The query joins the list's id and its owner's
    // screen name: id 42 owned by "ann" gives "42,ann".
    const QVariantMap list = sender->data().toMap();
    const QString owner = stringValue(list.value(QStringLiteral("user")).toMap().value(QStringLiteral("screen_name")));
    const QString query =
        QStringLiteral("%1,%2").arg(QString::number(list.value(QStringLiteral("id")).toLongLong()), owner);
    addNewTab(ListTab, query, stringValue(list.value(QStringLiteral("name"))));
}

void MXWindowController::trendsMenuAction(QAction *sender)
{
    if (!sender)
        return;
    // Menu texts double their "&"; the raw name rides along as data.
    const QString text = sender->data().isValid() ? sender->data().toString() : sender->text();
    addNewTab(SearchTab, text);
}

void MXWindowController::showTwitterFavorites()
{
    MXMurmex *hub = murmex();
    MXCollectionController *collection = hub ? hub->collectionController() : nullptr;
    // Favorites need the signed-in user's screen name; without one, a beep is the only answer.
    const QString self = collection ? collection->TWSN() : QString();
    if (self.isEmpty()) {
        QApplication::beep();
        return;
    }
    addNewTab(FavoritesTab, self);
}

void MXWindowController::doSearch(const QString &text)
{
    // A cleared search field sends its action too.
    if (text.isEmpty())
        return;
    if (m_toolbar)
        m_toolbar->addRecentSearch(text);
    addNewTab(SearchTab, text);
}

// ---- Showing tabs ----

MXTab *MXWindowController::twitterTab() const
{
    return m_twitterTab;
}

MXTab *MXWindowController::facebookTab() const
{
    return m_facebookTab;
}

int MXWindowController::selectedTabIndex() const
{
    return m_tabBar ? m_tabBar->currentIndex() : -1;
}

void MXWindowController::tabSelected(int index)
{
    // An index outside the array, such as -1 when the bar empties, gives a null tab, and the empty
    // or blank page shows instead.
    MXTab *next = index >= 0 && index < m_tabArray.size() ? m_tabArray.at(index) : nullptr;
    if (next && next == m_shownTab) {
        // The shown tab only moved: a tab on its left was closed.
        m_lastTab = qMax(0, index);
        return;
    }
    // A filter never outlives its tab's turn in front.
    closeFilter();
    // The old index is read before m_lastTab changes; frames() uses it to choose the direction of
    // the slide.
    const int previous = m_lastTab;
    // The picture of what the list area shows now, to slide out.
    QPixmap before;
    // A picture is taken only when a tab was shown and another follows. Otherwise before stays
    // null and no slide runs.
    if (m_shownTab && next)
        before = m_listView->grab();
    // A slide still running is deleted: its destructor stops it and removes its pictures. Deleting
    // through an empty QPointer does nothing.
    delete m_slide.data();

    // The tabs behind let their lists go; the new one stands in the list
    // area before it shows its list.
    for (qsizetype i = 0; i < m_tabArray.size(); ++i) {
        if (i != index)
            m_tabArray.at(i)->setIsFront(false);
    }
    m_shownTab = next;
    m_lastTab = qMax(0, index);
    // hostShownView reads m_shownTab, so it runs only after that is set.
    hostShownView();
    if (next)
        next->setIsFront(true);
    updateEmptyState();
    if (m_window)
        m_window->setWindowTitle(next ? next->label() : QStringLiteral("Murmex"));
    if (!next)
        return;
    // The mouse-over menu lists what the shown service's rows answer.
    if (MXMurmex *hub = murmex())
        hub->switchMouseoverMenu(next->service());
    if (before.isNull()) {
        // The first tab shown is put in place without a slide.
        if (MXListController *list = next->listController())
            list->insertViews();
        return;
    }
    // The new list is placed, where it can be, before the second picture is grabbed, so the
    // picture shows its rows.
    showListAtOnce(next);
    const QPixmap after = m_listView->grab();
    // From tab 0 to tab 2 in an area 600 wide, the old picture moves from x 0 to x -600 and the
    // new one from x 600 to x 0.
    m_slide = new MXTabSlide(m_listView, before, after, MXTabSlide::frames(index, previous, m_listView->size()), this);
    connect(m_slide, &MXTabSlide::animationDidEnd, this, &MXWindowController::animationDidEnd);
    m_slide->start();
}

// A list seen before at this width has its rows measured: they are placed at
// once, so the tab slides in whole; others are measured when the slide ends.
void MXWindowController::showListAtOnce(MXTab *tab)
{
    MXListController *list = tab->listController();
    if (!list || list->count() == 0 || !list->listView())
        return;
    // The width the rows are measured for is the list area less the scroller, floored. An area 600
    // wide with a scroller width of 15 gives 585.
    const float width = std::floor(float(superFrame().width()) - MXListController::kScrollerWidth);
    // Only a list measured at exactly that width, and not being enumerated, is placed at once.
    if (list->currentWidth() == width && !list->isEnumerating())
        list->instantView();
}

MXTabSlide *MXWindowController::slide() const
{
    return m_slide;
}

void MXWindowController::animationDidEnd()
{
    // The views are inserted for the tab at m_lastTab, which is the tab the slide brought in
    // unless another selection came after it.
    if (m_window)
        m_window->update();
    MXTab *shown = m_tabArray.value(m_lastTab);
    if (MXListController *list = shown ? shown->listController() : nullptr)
        list->insertViews();
}

// The shown tab's content stands in the list area.
void MXWindowController::hostShownView()
{
    if (!m_listStack)
        return;
    QWidget *view = m_shownTab ? m_shownTab->view() : nullptr;
    // With no view, the empty-state label shows when there are no tabs at all; otherwise the blank
    // page shows, for a plain tab or no selection.
    if (!view) {
        m_listStack->setCurrentWidget(m_tabArray.isEmpty() ? static_cast<QWidget *>(m_emptyState) : m_blank);
        return;
    }
    // A view joins the stack only once, the first time its tab shows, and its Tab order is set
    // then.
    if (m_listStack->indexOf(view) < 0) {
        m_listStack->addWidget(view);
        orderTabKeys(view);
    }
    m_listStack->setCurrentWidget(view);
}

// A tab's view joins the window after the footer was made: Tab goes from the
// tab bar through its controls and list, then on to the filter bar and the
// footer, as they stand on screen.
void MXWindowController::orderTabKeys(QWidget *view)
{
    QList<QWidget *> controls;
    // Walks the focus chain from the view and keeps only descendants that take Tab. The walk stops
    // at the first widget outside the view, or at the view itself.
    for (QWidget *w = view->nextInFocusChain(); w != view && view->isAncestorOf(w); w = w->nextInFocusChain()) {
        if (w->focusPolicy() & Qt::TabFocus)
            controls.append(w);
    }
    // The chain starts at the tab bar, so Tab goes from the bar into the view's first control.
    QWidget *previous = m_tabBar;
    for (QWidget *control : std::as_const(controls)) {
        QWidget::setTabOrder(previous, control);
        previous = control;
    }
}

void MXWindowController::selectTab(const MXTab *tab)
{
    // The const_cast is only for the lookup. A tab that is null or not in the array selects
    // nothing.
    const int index = int(m_tabArray.indexOf(const_cast<MXTab *>(tab)));
    if (tab && m_tabBar && index >= 0)
        m_tabBar->setCurrentIndex(index);
}

QRect MXWindowController::superFrame() const
{
    // The list area's geometry in its parent's coordinates; empty before the window is built.
    return m_listView ? m_listView->geometry() : QRect();
}

bool MXWindowController::isLiveResizing(const QWidget *widget) const
{
    // True only for a widget in this window while its resize informer reports a resize.
    return widget && m_window && widget->window() == m_window && m_resizeInformer && m_resizeInformer->isResizing();
}

void MXWindowController::openComposer(const MXComposerRequest &request)
{
    auto *composer = new MXPostWindow;
    composer->loadWindow();
    // Only the fields the request fills are passed on; empty ones leave the composer as loadWindow
    // made it.
    if (!request.user.isEmpty())
        composer->setUser(request.user);
    if (!request.userID.isEmpty())
        composer->setUserID(request.userID);
    if (!request.replyID.isEmpty())
        composer->setReplyID(request.replyID);
    if (!request.text.isEmpty())
        composer->addToEditField(request.text);
    // The type comes last: it sets the composer's title and counter from
    // what is already there.
    composer->setType(request.type);
}

QMenu *MXWindowController::searchCellMenu() const
{
    return m_toolbar ? m_toolbar->searchCellMenu() : nullptr;
}

MXSearchFieldCell *MXWindowController::searchField() const
{
    return m_toolbar ? m_toolbar->searchField() : nullptr;
}

void MXWindowController::updateBookmarks(const std::optional<QJsonArray> &array, int index)
{
    if (!m_toolbar)
        return;
    // Index 0 carries lists and index 1 saved searches. Any other index is ignored here, while the
    // QAction overload takes only index 2.
    if (index == 0)
        m_toolbar->setLists(array);
    else if (index == 1)
        m_toolbar->setSavedSearches(array);
}

void MXWindowController::updateBookmarks(const QList<QAction *> &items, int index)
{
    if (index != 2)
        return;
    // The items are kept even without a toolbar.
    m_bookmarkItems = items;
    if (m_toolbar)
        m_toolbar->setBookmarkItems(items);
}

void MXWindowController::updateTrendsMenu(const QStringList &trends)
{
    // The trends are kept so takeOver can hand them to a later window.
    m_trendsArray = trends;
    updateSearchCellMenu();
}

void MXWindowController::takeOver(const MXWindowController &previous)
{
    if (m_toolbar && previous.m_toolbar)
        m_toolbar->setRecentSearches(previous.m_toolbar->recentSearches());
    // The tray's trend items were copies of the old window's.
    updateTrendsMenu(previous.m_trendsArray);
}

void MXWindowController::updateSearchCellMenu()
{
    if (!m_toolbar)
        return;
    // The toolbar rebuilds the search menu from the trends and returns the trend items, which the
    // status bar controller also adds to its own menu.
    const QList<QAction *> trendItems = m_toolbar->updateSearchCellMenu(m_trendsArray);
    MXMurmex *hub = murmex();
    if (MXStatusBarController *bar = hub ? hub->barController() : nullptr)
        bar->addMenuItems(trendItems);
}

// Both stop at the ends of the bar.
void MXWindowController::previousTab()
{
    if (m_tabBar && m_tabBar->currentIndex() > 0)
        m_tabBar->setCurrentIndex(m_tabBar->currentIndex() - 1);
}

void MXWindowController::nextTab()
{
    if (m_tabBar && m_tabBar->currentIndex() + 1 < m_tabBar->count())
        m_tabBar->setCurrentIndex(m_tabBar->currentIndex() + 1);
}

void MXWindowController::showTwitter()
{
    selectTab(m_twitterTab);
}

void MXWindowController::showFacebook()
{
    selectTab(m_facebookTab);
}

void MXWindowController::toggleBottomBar()
{
    // Showing the bar moves the keyboard to its field; hiding it goes through closeFilter, which
    // clears the filter first.
    if (!m_bottomBar)
        return;
    if (m_bottomBar->isHidden()) {
        m_bottomBar->show();
        m_bottomBar->filterField()->setFocus(Qt::OtherFocusReason);
    } else {
        // The posts are shown again before the bar goes.
        closeFilter();
    }
    m_bottomBar->update();
}

void MXWindowController::filter()
{
    if (!m_bottomBar)
        return;
    // The bar opens if needed, and the field gets the keyboard either way.
    if (m_bottomBar->isHidden())
        toggleBottomBar();
    m_bottomBar->filterField()->setFocus(Qt::OtherFocusReason);
}

void MXWindowController::runFilter()
{
    if (!m_bottomBar)
        return;
    const QString text = m_bottomBar->filterField()->text();
    // The filter works on the tab at m_lastTab. An empty field does nothing here, because clearing
    // goes through clearFilter.
    MXTab *shown = m_tabArray.value(m_lastTab);
    if (text.isEmpty() || !shown)
        return;
    // filterToggle answers the number of matching rows, which the bar shows.
    m_bottomBar->filterCount()->setText(QString::number(shown->filterToggle(true, text)));
}

void MXWindowController::clearFilter()
{
    MXTab *shown = m_tabArray.value(m_lastTab);
    // Turns the shown tab's filter off; the count shown is what filterToggle answers, or 0 without
    // a tab.
    const qint32 count = shown ? shown->filterToggle(false, QString()) : 0;
    m_bottomBar->filterCount()->setText(QString::number(count));
}

void MXWindowController::closeFilter()
{
    // Only a bar that shows is cleared and hidden, so a second call does nothing.
    if (!m_bottomBar || m_bottomBar->isHidden())
        return;
    clearFilter();
    m_bottomBar->hide();
    m_bottomBar->update();
}

void MXWindowController::bookmark()
{
    // Only a tab of service 0 that has a query and is not a main tab can be bookmarked.
    MXTab *tab = m_tabArray.value(m_lastTab);
    if (!tab || tab->service() != 0 || tab->query().isEmpty() || tab->mainTab() || tab == m_twitterTab)
        return;
    MXMurmex *hub = murmex();
    MXCollectionController *collection = hub ? hub->collectionController() : nullptr;
    if (!collection)
        return;
    if (tab->request() == Request::Search) {
        // A search is saved on the service; it comes back through the
        // saved-searches menu.
        auto *main = qobject_cast<MXTwitterTab *>(m_twitterTab.data());
        if (!main)
            return;
        // The request goes out through the Twitter main tab as its delegate, with the signed-in
        // screen name and the search's query.
        auto request = std::make_shared<MXTwitterRequest>();
        request->setDelegate(main);
        request->setUserID(collection->TWSN());
        request->setType(Request::SaveSearch);
        request->setQuery(tab->query());
        main->newMXTRequest(request);
        return;
    }
    // Other requests become a bookmark kept by the collection controller, titled by bookmarkTitle.
    // A request with no title there is not saved.
    const QString title = bookmarkTitle(tab->request(), tab->query());
    if (title.isEmpty())
        return;
    // The bookmark is appended, announced and then saved, so the saved set includes it.
    collection->bookmarks().append(MXBookmark(title, tab->query(), tab->request(), 0));
    if (MXGrowlController *growl = hub->growlController())
        growl->newGrowl(QStringLiteral("Bookmark added\n%1").arg(title));
    collection->saveBookmarks();
}

// The title is shown and kept as a name is; the bookmark keeps the whole
// query to open.
QString MXWindowController::bookmarkTitle(qint32 request, const QString &query)
{
    // A user timeline for query "ann" gives "ann's timeline", with the name as shownName gives it.
    const QString name = MXPlainText::shownName(query);
    switch (request) {
    case kPlainTimelineCode:
    case Request::UserTimeline:
        return QStringLiteral("%1's timeline").arg(name);
    case Request::UserMentionsSearch:
        return QStringLiteral("Tweets mentioning %1").arg(name);
    case Request::UserFavorites:
        return QStringLiteral("%1's favorites").arg(name);
    default:
        return QString();
    }
}

void MXWindowController::closeTab()
{
    // Acts on the tab at m_lastTab, which follows the bar's selection.
    MXTab *shown = m_tabArray.value(m_lastTab);
    if (!shown || !m_tabBar)
        return;
    // A main tab is never closed from here.
    if (shown != m_twitterTab && shown != m_facebookTab) {
        closeTabAt(m_tabBar->currentIndex());
        return;
    }
    // A main tab stays; the shortcut may hide the window instead.
    if (MXUserDefaults::standard()->boolForKey(kCloseWindowShortcutKey) && m_window)
        m_window->hide();
}

void MXWindowController::closeTabAt(int index)
{
    // Bar indexes are checked here. tabViewWillCloseTabViewItem moves the selection off the cell
    // and drops the tab before the bar removes the cell at the same index, so the array and the
    // cells stay aligned.
    if (!m_tabBar || index < 0 || index >= m_tabBar->count())
        return;
    tabViewWillCloseTabViewItem(index);
    m_tabBar->removeTab(index);
}

void MXWindowController::tabViewWillCloseTabViewItem(int index)
{
    if (index < 0 || index >= m_tabArray.size())
        return;
    // Closing the selected first tab of three selects index 1 here. After takeAt, m_lastTab drops
    // from 1 to 0, and if the bar then reports index 0, tabSelected finds that tab already shown
    // and only sets m_lastTab.
    if (index == m_lastTab && m_tabBar) {
        // The slide runs to the neighbour before the tab goes; the first
        // tab hands over to the one on its right.
        if (index > 0)
            m_tabBar->setCurrentIndex(index - 1);
        else if (m_tabArray.size() > 1)
            m_tabBar->setCurrentIndex(1);
    }
    // The tab is still m_shownTab only when no neighbour could take over, that is, when it was the
    // last tab.
    MXTab *tab = m_tabArray.takeAt(index);
    if (tab == m_shownTab) {
        // The last tab: the list area empties.
        m_shownTab = nullptr;
        hostShownView();
    }
    // Tabs to the right of the closed one move down by one, so m_lastTab follows when it lay to
    // the right.
    if (index < m_lastTab)
        --m_lastTab;
    // Its signals are cut before it closes, so the filter-count handler no longer fires. Deletion
    // waits for the event loop.
    disconnect(tab, nullptr, this, nullptr);
    tab->close();
    tab->deleteLater();
    updateEmptyState();
}

void MXWindowController::fade()
{
    if (!m_window)
        return;
    auto *animation = new QPropertyAnimation(m_window, "windowOpacity", this);
    animation->setDuration(MXTimelineDelays::scaled(kFadeMs));
    // Toggles: a fully opaque window fades to kFadedOpacity, and a window at any other opacity
    // returns to 1.
    animation->setEndValue(m_window->windowOpacity() == 1.0 ? kFadedOpacity : 1.0);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// ---- Pop-ups ----

MXNotificationsPopUp *MXWindowController::segmentWindow() const
{
    return m_segmentWindow;
}

MXNotificationsPopUp *MXWindowController::notificationsWindow() const
{
    return m_notificationsWindow;
}

// The middle of the button's lower edge, in the window's base coordinates
// (from its lower left corner, y upward).
QPointF MXWindowController::anchorOf(const QWidget *button) const
{
    if (!button || !m_window)
        return {};
    // In a window 720 high, a button whose lower edge lies at y 700 gives y 20.
    const QPoint bottom = button->mapTo(m_window, QPoint(button->width() / 2, button->height()));
    return QPointF(bottom.x(), m_window->height() - bottom.y());
}

QWidget *MXWindowController::segmentView(int segment) const
{
    MXMurmex *hub = murmex();
    if (!hub)
        return nullptr;
    // Null for a segment with no view, such as either miner segment while there is no miner
    // controller.
    switch (segment) {
    case MinerSegment:
        return hub->minerController() ? hub->minerController()->mineView() : nullptr;
    case TrendsSegment:
        return hub->minerController() ? hub->minerController()->trendView() : nullptr;
    case LogSegment:
        return hub->logView();
    default:
        return nullptr;
    }
}

void MXWindowController::showPopUp(MXNotificationsPopUp *popUp)
{
    // The pop-up starts fully transparent and fades to kPopUpOpacity. The animation is the
    // pop-up's child, so it goes with the pop-up.
    popUp->setUp();
    popUp->setWindowOpacity(0.0);
    popUp->show();
    popUp->raise();
    popUp->activateWindow();
    auto *fadeIn = new QPropertyAnimation(popUp, "windowOpacity", popUp);
    fadeIn->setDuration(MXTimelineDelays::scaled(kPopUpFadeMs));
    fadeIn->setEndValue(kPopUpOpacity);
    fadeIn->start(QAbstractAnimation::DeleteWhenStopped);
}

void MXWindowController::toggleSegmentView()
{
    if (!m_segmentButton)
        return;
    // Opening either pop-up closes the other first.
    closeNotifs();
    const int selected = m_segmentButton->selectedSegment();
    // Clicking the segment whose pop-up is open closes it. If that pop-up was closed from outside,
    // m_segmentWindow is null and the pop-up opens again.
    if (selected < 0 || selected == m_lastSegment) {
        // The same segment again closes its pop-up.
        if (m_segmentWindow) {
            closeSegments();
            m_lastSegment = m_segmentButton->selectedSegment();
            return;
        }
    } else if (m_segmentWindow) {
        // Another segment replaces the open pop-up.
        MXNotificationsPopUp *old = m_segmentWindow;
        m_segmentWindow = nullptr;
        old->close();
    }
    // A segment with no view is deselected and opens nothing.
    QWidget *view = selected >= 0 ? segmentView(selected) : nullptr;
    if (!view) {
        m_segmentButton->setSelectedSegment(-1);
        return;
    }
    m_segmentButton->setSelectedSegment(selected);
    auto *popUp = new MXSegmentPopUp(view, anchorOf(m_segmentButton), m_window);
    m_segmentWindow = popUp;
    popUp->setOpener(m_segmentButton);
    connect(popUp, &MXNotificationsPopUp::closed, this, [this, popUp] {
        // Closed from outside (the Close item): the segments follow.
        if (m_segmentWindow == popUp) {
            m_segmentWindow = nullptr;
            m_segmentButton->setSelectedSegment(-1);
        }
    });
    showPopUp(popUp);
    MXMurmex *hub = murmex();
    MXMinerController *miner = hub ? hub->minerController() : nullptr;
    // The miner controller names the control in the view that should get the keyboard, if any.
    if (QWidget *first = miner ? miner->firstResponderForView(view) : nullptr)
        first->setFocus(Qt::PopupFocusReason);
    // Remembered so the next click on the same segment closes this pop-up.
    m_lastSegment = selected;
}

void MXWindowController::closeSegments()
{
    if (!m_segmentWindow)
        return;
    // The pointer is cleared before close, so the closed handler no longer treats this pop-up as
    // the current one.
    MXNotificationsPopUp *popUp = m_segmentWindow;
    m_segmentWindow = nullptr;
    popUp->close();
    if (m_segmentButton)
        m_segmentButton->setSelectedSegment(-1);
}

void MXWindowController::toggleNotifications()
{
    closeSegments();
    if (m_notificationsWindow) {
        closeNotifs();
        return;
    }
    MXMurmex *hub = murmex();
    MXNotificationsController *panel = hub ? hub->notificationsController() : nullptr;
    QWidget *view = panel ? panel->view() : nullptr;
    // With no panel view, the button is unchecked and nothing opens.
    if (!view || !m_notificationsButton) {
        if (m_notificationsButton)
            m_notificationsButton->setChecked(false);
        return;
    }
    auto *popUp = new MXNotificationsPopUp(view, anchorOf(m_notificationsButton), m_window);
    m_notificationsWindow = popUp;
    popUp->setOpener(m_notificationsButton);
    m_notificationsButton->setChecked(true);
    connect(popUp, &MXNotificationsPopUp::closed, this, [this, popUp] {
        if (m_notificationsWindow == popUp)
            closeNotifs();
    });
    showPopUp(popUp);
}

void MXWindowController::closeNotifs()
{
    if (m_notificationsWindow) {
        MXNotificationsPopUp *popUp = m_notificationsWindow;
        m_notificationsWindow = nullptr;
        popUp->close();
    }
    if (m_notificationsButton)
        m_notificationsButton->setChecked(false);
    // The button's rectangle is redrawn now, and the whole footer again after kFooterRedrawMs.
    if (m_footerGrad && m_notificationsButton) {
        m_footerGrad->update(m_notificationsButton->geometry());
        QTimer::singleShot(MXTimelineDelays::scaled(kFooterRedrawMs), m_footerGrad, qOverload<>(&QWidget::update));
    }
}

void MXWindowController::windowDidBecomeKey()
{
    // Open pop-ups are brought back in front when the window becomes active.
    if (m_segmentWindow)
        m_segmentWindow->activateWindow();
    if (m_notificationsWindow)
        m_notificationsWindow->activateWindow();
}

// ---- Forwarding to the tabs ----

void MXWindowController::markRead()
{
    for (MXTab *tab : std::as_const(m_tabArray))
        tab->markRead();
    // The hub recounts after every tab is marked read.
    if (MXMurmex *hub = murmex())
        hub->updateCount();
}

void MXWindowController::updateTheme()
{
    for (MXTab *tab : std::as_const(m_tabArray))
        tab->updateTheme();
}

void MXWindowController::prepResize()
{
    // A picture of the list stands in for it until the resize ends.
    if (MXTabContentView *content = m_shownTab ? m_shownTab->contentView() : nullptr)
        content->prepResize();
}

void MXWindowController::doneSizing()
{
    // The shared list's images are made again for the new size before each tab adjusts its own
    // sizes.
    if (MXSharedListController *shared = sharedList()) {
        shared->noteSizeChanged();
        shared->createNewThreePartImage();
    }
    for (MXTab *tab : std::as_const(m_tabArray))
        tab->adjustSizes();
    // The themed scroller leaves its knob out while the window is resized.
    if (MXTabContentView *content = m_shownTab ? m_shownTab->contentView() : nullptr) {
        if (QScrollArea *scroll = content->scrollView())
            scroll->verticalScrollBar()->update();
    }
}

void MXWindowController::setNotificationsCount(const QString &count)
{
    if (!m_notificationsButton)
        return;
    m_notificationsButton->setTitle(count);
    // Zero dims the count. Text that is not a number also reads as 0 through toInt, so it is
    // dimmed too.
    m_notificationsButton->setOpacity(count.toInt() == 0 ? kDimmedCount : kShownCount);
}

void MXWindowController::linkClicked(const QUrl &url)
{
    // The router decides what the link opens. Tab routes carry the kind and query for addNewTab.
    const MXLinkRouter::Route route = MXLinkRouter::route(url);
    switch (route.action) {
    case MXLinkRouter::Route::Preview: {
        auto *preview = new MXPreview;
        preview->setService(route.previewService);
        preview->loadWindow();
        preview->setURL(route.value);
        break;
    }
    case MXLinkRouter::Route::Tab:
        addNewTab(route.tabKind, route.value);
        break;
    case MXLinkRouter::Route::Albums:
        // Albums are the social network's: only while its main tab is open.
        if (facebookTab())
            openAlbums(route.value, route.albumID);
        break;
    case MXLinkRouter::Route::Browser:
        MXWebAddress::openInBrowser(route.url);
        break;
    case MXLinkRouter::Route::Nothing:
        break;
    }
}

void MXWindowController::openAlbums(const QString &userID, const QString &albumID)
{
    MXMurmex *hub = murmex();
    MXNetworkController *network = hub ? hub->networkController() : nullptr;
    // The viewer gets a null engine when there is no network controller.
    auto *viewer = new MXAlbumViewer(network ? network->facebookEngine() : nullptr);
    viewer->setUserID(userID);
    if (!albumID.isEmpty())
        viewer->setTargetAlbum(albumID);
    viewer->loadWindow();
    QWidget *window = viewer->window();
    window->setWindowTitle(QStringLiteral("%1's Photos").arg(MXPlainText::shownName(userID)));
    MXWindowPlacement::present(window);
}

// ---- Window frame ----

bool MXWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // Moves and resizes restart the save timer. The event passes on to the window either way.
    if (watched == m_window && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        m_frameSaveTimer.start();
    if (watched == m_window && event->type() == QEvent::WindowActivate)
        windowDidBecomeKey();
    // Scroll keys that no control took, also while nothing has the keyboard,
    // scroll the shown timeline.
    if (watched == m_window && event->type() == QEvent::KeyPress) {
        MXTabContentView *content = m_shownTab ? m_shownTab->contentView() : nullptr;
        if (content && content->scrollByKey(static_cast<QKeyEvent *>(event)))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

void MXWindowController::saveFrame()
{
    if (!m_window)
        return;
    // Stored as four space-separated integers, x y width height, for example "100 80 600 720".
    const QRect g = m_window->geometry();
    MXUserDefaults::standard()->setObject(
        frameKey(), QStringLiteral("%1 %2 %3 %4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height()));
}

void MXWindowController::restoreFrame()
{
    // Anything other than four integers with a positive width and height is ignored, keeping the
    // default size; "100 80 0 720" is rejected.
    const QStringList parts = MXUserDefaults::standard()->stringForKey(frameKey()).split(QLatin1Char(' '));
    if (parts.size() != 4)
        return;
    bool ok[4] = {};
    const QRect g(parts[0].toInt(&ok[0]), parts[1].toInt(&ok[1]), parts[2].toInt(&ok[2]), parts[3].toInt(&ok[3]));
    if (ok[0] && ok[1] && ok[2] && ok[3] && g.width() > 0 && g.height() > 0)
        m_window->setGeometry(g);
}

void MXWindowController::updateEmptyState()
{
    if (!m_listStack)
        return;
    // The empty label shows only when there are no tabs. Once a tab exists and the label still
    // shows, hostShownView puts back the shown view or the blank page.
    if (m_tabArray.isEmpty())
        m_listStack->setCurrentWidget(m_emptyState);
    else if (m_listStack->currentWidget() == m_emptyState)
        hostShownView();
}
