#include "MXWindowController.h"

#include "MXAlbumViewer.h"
#include "core/MXNetworkController.h"
#include "MXLinkRouter.h"
#include "MXModifierKeys.h"
#include "MXPreview.h"
#include "controls/MXGradientBox.h"
#include "controls/MXNotificationsButton.h"
#include "controls/MXResizeInformer.h"
#include "core/MXBuiltInImages.h"
#include "core/MXCollectionController.h"
#include "core/MXImageController.h"
#include "core/MXMurmex.h"
#include "core/MXSharedMurmex.h"
#include "core/MXStatusBarController.h"
#include "net/MXStringValue.h"
#include "net/MXTwitterEngine.h"
#include "platform/MXNotificationCenter.h"
#include "platform/MXUserDefaults.h"
#include "timelines/MXFacebookExpandItemTab.h"
#include "timelines/MXFacebookTab.h"
#include "timelines/MXListController.h"
#include "timelines/MXSharedListController.h"
#include "timelines/MXTab.h"
#include "timelines/MXTabContentView.h"
#include "timelines/MXTwitterConversationTab.h"
#include "timelines/MXTwitterTab.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

using Request = MXTwitterEngine::RequestType;

const QString kTwitterTabKey = QStringLiteral("twitterTab");
const QString kFacebookTabKey = QStringLiteral("facebookTab");
const QString kNotificationsCount = QStringLiteral("Update Notifications Count");

constexpr qint32 kWallRequest = 0;
constexpr qint32 kCommentsRequest = 0;
// The feed code of both main tabs.
constexpr qint32 kMainTabRequest = 999;
constexpr QSize kDefaultWindowSize(600, 720);
constexpr QSize kMinimumWindowSize(360, 320);
constexpr int kFooterHeight = 34;
constexpr int kFooterMargin = 6;

QColor grey(double level)
{
    return QColor::fromRgbF(float(level), float(level), float(level));
}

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
    m_frameSaveTimer.setSingleShot(true);
    m_frameSaveTimer.setInterval(kFrameSaveDelayMs);
    connect(&m_frameSaveTimer, &QTimer::timeout, this, &MXWindowController::saveFrame);
}

MXWindowController::~MXWindowController()
{
    MXNotificationCenter::defaultCenter()->removeObserver(this);
    // Each tab's view goes with its tab.
    qDeleteAll(m_tabArray);
    m_tabArray.clear();
    delete m_window;
}

QString MXWindowController::frameKey()
{
    return QStringLiteral("NSWindow Frame MainWindow");
}

// ---- Set-up ----

void MXWindowController::loadWindow()
{
    if (m_window)
        return;
    buildWindow();
    awakeFromNib();
}

void MXWindowController::buildWindow()
{
    m_window = new QMainWindow;
    m_window->setObjectName(QStringLiteral("StandardWindow"));
    m_window->setWindowTitle(QStringLiteral("Murmex"));
    m_window->setWindowIcon(QIcon(QStringLiteral(":/images/appIcon.svg")));
    m_window->resize(kDefaultWindowSize);
    m_window->setMinimumSize(kMinimumWindowSize);

    auto *central = new QWidget(m_window);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_tabBar = new QTabBar(central);
    m_tabBar->setObjectName(QStringLiteral("tabBar"));
    m_tabBar->setDocumentMode(true);
    m_tabBar->setExpanding(false);
    m_tabBar->setTabsClosable(true);
    m_tabBar->setStyleSheet(QStringLiteral("QTabBar::tab { min-width: %1px; }").arg(kMinimumTabWidth));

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

    column->addWidget(m_tabBar);
    column->addWidget(m_listView, 1);
    column->addWidget(buildFooter(central));
    m_window->setCentralWidget(central);
    connect(m_tabBar, &QTabBar::currentChanged, this, &MXWindowController::tabSelected);

    restoreFrame();
    // Lay the hidden window out now: tabs made during set-up size their
    // lists to the list area.
    m_window->layout()->activate();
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
    m_footerGrad->setFixedHeight(kFooterHeight);
    auto *row = new QHBoxLayout(m_footerGrad);
    row->setContentsMargins(kFooterMargin, 0, kFooterMargin, 0);
    m_notificationsButton = new MXNotificationsButton(m_footerGrad);
    m_notificationsButton->setObjectName(QStringLiteral("notificationsButton"));
    row->addWidget(m_notificationsButton);
    row->addStretch(1);
    return m_footerGrad;
}

void MXWindowController::awakeFromNib()
{
    m_lastTab = 0;
    m_lastSegment = -1;
    m_window->installEventFilter(this);
    m_tabArray.clear();
    MXModifierKeys::install();

    MXUserDefaults *defaults = MXUserDefaults::standard();
    if (defaults->integerForKey(kTwitterTabKey) == 1)
        addNewTab(TwitterMainTab, QString());
    if (defaults->integerForKey(kFacebookTabKey) == 1)
        addNewTab(FacebookMainTab, QString());
    m_notificationsButton->setVisible(defaults->integerForKey(kFacebookTabKey) == 1);

    MXNotificationCenter::defaultCenter()->observe(kNotificationsCount, this, [this](const QVariant &count) {
        setNotificationsCount(count.toString());
    });
    m_notificationsButton->setTitle(QStringLiteral("0"));
    m_notificationsButton->setOpacity(kDimmedCount);
    if (MXSharedListController *shared = sharedList())
        shared->createNewThreePartImage();
    updateEmptyState();
}

// ---- Tab factory ----

MXTab *MXWindowController::makeTab(qint32 kind, const QString &query) const
{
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
    const KindEntry entry = entryFor(kind);
    MXTab *tab = makeTab(kind, query);
    const bool mainTab = kind == TwitterMainTab || kind == FacebookMainTab;
    if (kind == TwitterMainTab)
        m_twitterTab = tab;
    else if (kind == FacebookMainTab)
        m_facebookTab = tab;
    addMadeTab(tab, entry.label.isEmpty() ? query : entry.label, entry.icon,
               !mainTab && !MXModifierKeys::shiftHeld());
    if (mainTab && m_tabBar) {
        // Main tabs cannot be closed.
        const int index = m_tabBar->count() - 1;
        m_tabBar->setTabButton(index, QTabBar::RightSide, nullptr);
        m_tabBar->setTabButton(index, QTabBar::LeftSide, nullptr);
    }
    return tab;
}

MXTab *MXWindowController::addNewTab(qint32 kind, const QString &query, MXListObjectController *object)
{
    if (kind != CommentsTab)
        return nullptr;
    auto *tab = new MXFacebookExpandItemTab(query, kCommentsRequest);
    tab->setExpandedItem(object);
    // Opened with the left Shift key alone, the comments stay behind.
    return addMadeTab(tab, QStringLiteral("Comments"), QStringLiteral("comments"), !MXModifierKeys::leftShiftAlone());
}

MXTab *MXWindowController::addNewTab(qint32 kind, const QString &query, const QString &title)
{
    Q_UNUSED(kind);
    return addMadeTab(new MXTwitterTab(query, Request::ListStatuses), title, QString(),
                      !MXModifierKeys::shiftHeld());
}

void MXWindowController::addUserTab(const QString &query, int request)
{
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
    addTab(tab, select);
    return tab;
}

void MXWindowController::addTab(MXTab *tab, bool select)
{
    if (!tab)
        return;
    tab->setParent(this);
    m_tabArray.append(tab);
    if (m_tabBar) {
        connect(tab, &MXTab::iconChanged, this, [this, tab] {
            const int index = int(m_tabArray.indexOf(tab));
            if (m_tabBar && index >= 0 && index < m_tabBar->count())
                m_tabBar->setTabIcon(index, tab->icon());
        });
        const int index = m_tabBar->addTab(tab->icon(), tab->label());
        if (select)
            m_tabBar->setCurrentIndex(index);
    }
    updateEmptyState();
}

void MXWindowController::openList(QAction *sender)
{
    if (!sender)
        return;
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

void MXWindowController::updateTrendsMenu(const QStringList &trends)
{
    m_trendsArray = trends;
    updateSearchCellMenu();
}

void MXWindowController::updateSearchCellMenu()
{
    if (!m_searchCellMenu)
        m_searchCellMenu = std::make_unique<QMenu>();
    QMenu *menu = m_searchCellMenu.get();
    menu->clear();
    auto add = [this, menu](const QString &title, bool enabled, bool opensSearch) {
        QAction *item = menu->addAction(title);
        item->setEnabled(enabled);
        if (opensSearch)
            connect(item, &QAction::triggered, this, [this, item] { trendsMenuAction(item); });
        return item;
    };
    add(tr("Clear Searches"), true, false);
    menu->addSeparator();
    add(tr("Recent Searches"), false, false);
    add(tr("Start Recents"), true, true);
    add(tr("No Recent Searches"), true, false);
    menu->addSeparator();
    add(tr("Trends"), false, false);
    QList<QAction *> trendItems;
    for (const QString &trend : std::as_const(m_trendsArray)) {
        QAction *item = add(QString(trend).replace(QLatin1Char('&'), QLatin1String("&&")), true, true);
        item->setData(trend);
        trendItems.append(item);
    }
    MXMurmex *hub = murmex();
    if (MXStatusBarController *bar = hub ? hub->barController() : nullptr)
        bar->addMenuItems(trendItems);
}

void MXWindowController::showTwitterFavorites()
{
    MXMurmex *hub = murmex();
    MXCollectionController *collection = hub ? hub->collectionController() : nullptr;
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
    MXTab *next = index >= 0 && index < m_tabArray.size() ? m_tabArray.at(index) : nullptr;
    if (next == m_shownTab)
        return;
    hideTab(m_shownTab);
    m_lastTab = qMax(0, index);
    showTab(next);
}

void MXWindowController::hideTab(MXTab *tab)
{
    if (tab)
        tab->setIsFront(false);
    m_shownTab = nullptr;
}

void MXWindowController::showTab(MXTab *tab)
{
    m_shownTab = tab;
    if (!tab)
        return;
    hostShownView();
    tab->setIsFront(true);
    if (MXListController *list = tab->listController())
        list->insertViews();
}

// The shown tab's content stands in the list area.
void MXWindowController::hostShownView()
{
    if (!m_listStack)
        return;
    QWidget *view = m_shownTab ? m_shownTab->view() : nullptr;
    if (!view) {
        m_listStack->setCurrentWidget(m_tabArray.isEmpty() ? static_cast<QWidget *>(m_emptyState) : m_blank);
        return;
    }
    if (m_listStack->indexOf(view) < 0)
        m_listStack->addWidget(view);
    m_listStack->setCurrentWidget(view);
}

void MXWindowController::selectTab(const MXTab *tab)
{
    const int index = int(m_tabArray.indexOf(const_cast<MXTab *>(tab)));
    if (tab && m_tabBar && index >= 0)
        m_tabBar->setCurrentIndex(index);
}

QRect MXWindowController::superFrame() const
{
    return m_listView ? m_listView->geometry() : QRect();
}

void MXWindowController::updateBookmarks(const QList<QAction *> &items, int index)
{
    if (index == 2)
        m_bookmarkItems = items;
}

void MXWindowController::previousTab()
{
    if (m_tabBar && m_tabBar->count() > 0)
        m_tabBar->setCurrentIndex((m_tabBar->currentIndex() - 1 + m_tabBar->count()) % m_tabBar->count());
}

void MXWindowController::nextTab()
{
    if (m_tabBar && m_tabBar->count() > 0)
        m_tabBar->setCurrentIndex((m_tabBar->currentIndex() + 1) % m_tabBar->count());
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
}

void MXWindowController::bookmark()
{
}

void MXWindowController::closeTab()
{
}

void MXWindowController::fade()
{
}

// ---- Forwarding to the tabs ----

void MXWindowController::markRead()
{
    for (MXTab *tab : std::as_const(m_tabArray))
        tab->markRead();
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
    if (MXSharedListController *shared = sharedList()) {
        shared->noteSizeChanged();
        shared->createNewThreePartImage();
    }
    for (MXTab *tab : std::as_const(m_tabArray))
        tab->adjustSizes();
}

void MXWindowController::setNotificationsCount(const QString &count)
{
    if (!m_notificationsButton)
        return;
    m_notificationsButton->setTitle(count);
    m_notificationsButton->setOpacity(count.toInt() == 0 ? kDimmedCount : kShownCount);
}

void MXWindowController::linkClicked(const QUrl &url)
{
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
        QDesktopServices::openUrl(route.url);
        break;
    case MXLinkRouter::Route::Nothing:
        break;
    }
}

void MXWindowController::openAlbums(const QString &userID, const QString &albumID)
{
    MXMurmex *hub = murmex();
    MXNetworkController *network = hub ? hub->networkController() : nullptr;
    auto *viewer = new MXAlbumViewer(network ? network->facebookEngine() : nullptr);
    viewer->setUserID(userID);
    if (!albumID.isEmpty())
        viewer->setTargetAlbum(albumID);
    viewer->loadWindow();
    QWidget *window = viewer->window();
    window->setWindowTitle(QStringLiteral("%1's Photos").arg(userID));
    MXMurmex::centre(window);
    window->show();
    window->raise();
    window->activateWindow();
}

// ---- Window frame ----

bool MXWindowController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        m_frameSaveTimer.start();
    return QObject::eventFilter(watched, event);
}

void MXWindowController::saveFrame()
{
    if (!m_window)
        return;
    const QRect g = m_window->geometry();
    MXUserDefaults::standard()->setObject(
        frameKey(), QStringLiteral("%1 %2 %3 %4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height()));
}

void MXWindowController::restoreFrame()
{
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
    if (m_tabArray.isEmpty())
        m_listStack->setCurrentWidget(m_emptyState);
    else if (m_listStack->currentWidget() == m_emptyState)
        hostShownView();
}
