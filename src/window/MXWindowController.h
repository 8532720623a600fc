#pragma once

#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <optional>

#include "timelines/MXTabHost.h"

class MXFilterBar;
class MXGradientBox;
class MXListObjectController;
class MXNetworkController;
class MXNoticeBar;
class MXNotificationsPopUp;
class MXSegmentedControl;
class MXSearchFieldCell;
class MXNotificationsButton;
class MXResizeInformer;
class MXTab;
class MXTabBarControl;
class MXTabSlide;
class MXWindowToolbar;
class QAction;
class QLabel;
class QMainWindow;
class QMenu;
class QScrollArea;
class QStackedLayout;

// The main window: a bar of tabs over the list area where the shown tab's
// timeline stands, and a footer with the notifications count. It makes every
// kind of tab (the tab factory), owns the open tabs and hands read marking,
// theme changes and resizes on to all of them.
class MXWindowController : public QObject, public MXTabHost
{
    Q_OBJECT
public:
    static constexpr int kMinimumTabWidth = 70;
    static constexpr double kDimmedCount = 0.7;
    static constexpr double kShownCount = 1.0;
    static constexpr int kFrameSaveDelayMs = 400;   // window moves arrive in bursts
    static constexpr int kFadeMs = 750;
    static constexpr int kPopUpFadeMs = 250;
    static constexpr double kPopUpOpacity = 0.95;
    // The footer is drawn again once a pop-up has gone.
    static constexpr int kFooterRedrawMs = 1000;
    enum Segment { MinerSegment = 0, TrendsSegment = 1, LogSegment = 2 };
    static constexpr double kFadedOpacity = 0.5;

    explicit MXWindowController(QObject *parent = nullptr);
    ~MXWindowController() override;

    // Builds the window ("StandardWindow") and opens the main tabs the
    // settings ask for; until then window() is null.
    void loadWindow();
    QMainWindow *window() const { return m_window; }
    bool isWindowLoaded() const { return m_window != nullptr; }

    QList<MXTab *> tabArray() const { return m_tabArray; }
    MXTab *twitterTab() const;
    MXTab *facebookTab() const;
    int selectedTabIndex() const;
    qint32 lastTab() const { return m_lastTab; }
    qint32 lastSegment() const { return m_lastSegment; }

    MXTabBarControl *tabBar() const { return m_tabBar; }
    // The list area: the shown tab's timeline stands in it.
    QWidget *listView() const { return m_listView; }
    MXNotificationsButton *notificationsButton() const { return m_notificationsButton; }
    MXGradientBox *footerGrad() const { return m_footerGrad; }
    // The footer's segments: the miner, the trends and the log.
    MXSegmentedControl *segmentButton() const { return m_segmentButton; }
    MXNotificationsPopUp *segmentWindow() const;
    MXNotificationsPopUp *notificationsWindow() const;
    MXResizeInformer *resizeInformer() const { return m_resizeInformer; }
    MXWindowToolbar *toolbar() const { return m_toolbar; }
    // The filter bar, hidden while no filter is in force.
    MXFilterBar *bottomBar() const { return m_bottomBar; }
    // The strip above the tabs that tells of a fault of the whole program
    // (files it cannot save) without taking the keyboard from what the user
    // is typing; hidden while it has nothing to say.
    MXNoticeBar *noticeBar() const { return m_noticeBar; }
    MXSearchFieldCell *searchField() const;

    // The tab factory: makes the tab of the kind, labels it and adds it at
    // the end; it is shown unless Shift is held (main tabs never are).
    MXTab *addNewTab(qint32 kind, const QString &query) override;
    // Only the comments tab of a post; other kinds add nothing.
    MXTab *addNewTab(qint32 kind, const QString &query, MXListObjectController *object) override;
    // A list tab with its own title; the kind is not read.
    MXTab *addNewTab(qint32 kind, const QString &query, const QString &title);
    // Puts a tab at the end of the bar; the window owns it from then on.
    void addTab(MXTab *tab, bool select);
    // The tab bar's close button, or closing the shown tab: the tab leaves
    // the window and is let go.
    void closeTabAt(int index);
    // Before the tab at the index is removed from the bar: when it is the
    // shown one its left neighbour is shown first; the tab is closed and
    // dropped, and the index of the shown tab follows.
    void tabViewWillCloseTabViewItem(int index);
    // The slide between two tabs while it runs.
    MXTabSlide *slide() const;

    // A menu item of the lists menu, carrying the list's dictionary.
    void openList(QAction *sender);
    // A trend, recent search or saved search of the search menu.
    void trendsMenuAction(QAction *sender);

    // The list area, to which every tab and list sizes itself.
    QRect superFrame() const override;
    bool isLiveResizing(const QWidget *widget) const override;
    void openComposer(const MXComposerRequest &request) override;

    // The lists (index 0) or saved searches (index 1) of the signed-in
    // account for their submenus; nothing takes the submenu away.
    void updateBookmarks(const std::optional<QJsonArray> &array, int index) override;
    // The items of the bookmarks menu (index 2), copied into the bookmark
    // pop-up.
    void updateBookmarks(const QList<QAction *> &items, int index);
    QList<QAction *> bookmarkItems() const { return m_bookmarkItems; }
    // The current trends arrived: they replace the old ones in the search
    // menu and below the tray's counts.
    void updateTrendsMenu(const QStringList &trends);
    // Rebuilds the search menu: its fixed items, then one item per trend.
    void updateSearchCellMenu();
    QStringList trendsArray() const { return m_trendsArray; }
    QMenu *searchCellMenu() const;
    // The account menu the network controller builds, now and whenever it
    // builds it again, and the social sign-in that will not come.
    void watchNetwork(MXNetworkController *network);
    // A window made in place of another takes over what it had gathered:
    // the recent searches and the trends, in the search menu and the tray.
    void takeOver(const MXWindowController &previous);

    static QString frameKey();
    // The title of a bookmark of a tab with this code and query; none for a
    // code that makes no bookmark.
    static QString bookmarkTitle(qint32 request, const QString &query);

public Q_SLOTS:
    void previousTab();
    void nextTab();
    void showTwitter();
    void showFacebook();
    void showTwitterFavorites();
    // The segment button was pressed: opens the pop-up of its segment,
    // replaces the open one, or closes it when its segment is pressed again.
    void toggleSegmentView();
    // The notifications button was pressed: opens or closes its pop-up.
    void toggleNotifications();
    void closeSegments();
    void closeNotifs();
    // The main window became the front window: an open pop-up keeps the
    // keyboard.
    void windowDidBecomeKey();
    // Shows the filter bar with the keyboard in its field, or closes it.
    void toggleBottomBar();
    // Shows the filter bar if needed and puts the keyboard in its field.
    void filter();
    // Dims the shown tab's posts without the field's text and shows how
    // many contain it; an empty text changes nothing.
    void runFilter();
    // Shows every post again and hides the bar; nothing when it is hidden.
    void closeFilter();
    void bookmark();
    void closeTab();
    void fade();
    void markRead() override;
    void updateTheme();
    // A live resize started; the rows keep their width until it ends.
    void prepResize();
    // The list area has its final size: measure and lay every tab out again.
    void doneSizing() override;
    void doSearch(const QString &text);
    void addUserTab(const QString &query, int request);
    // The photo-album viewer of a social-network user, on one album when
    // one is named.
    void openAlbums(const QString &userID, const QString &albumID) override;
    // Every link followed inside the program: a picture preview, a search,
    // a user's or two users' tab, a photo album, a wall or the browser.
    void linkClicked(const QUrl &url) override;
    // The notifications panel's unread total, as text.
    void setNotificationsCount(const QString &count);

private:
    void awakeFromNib();
    void followCollections();
    void followMiner();
    void buildWindow();
    QWidget *buildFooter(QWidget *parent);
    MXTab *makeTab(qint32 kind, const QString &query) const;
    MXTab *addMadeTab(MXTab *tab, const QString &label, const QString &icon, bool select);
    // The tab bar selected another cell (the tab switch).
    void tabSelected(int index);
    void animationDidEnd();
    void clearFilter();
    QWidget *segmentView(int segment) const;
    QPointF anchorOf(const QWidget *button) const;
    void showPopUp(MXNotificationsPopUp *popUp);
    void showListAtOnce(MXTab *tab);
    void hostShownView();
    void orderTabKeys(QWidget *view);
    void selectTab(const MXTab *tab);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void saveFrame();
    void restoreFrame();
    void updateEmptyState();

    QMainWindow *m_window = nullptr;
    MXTabBarControl *m_tabBar = nullptr;
    QWidget *m_listView = nullptr;
    QStackedLayout *m_listStack = nullptr;
    QLabel *m_emptyState = nullptr;
    QWidget *m_blank = nullptr;
    MXGradientBox *m_footerGrad = nullptr;
    MXNotificationsButton *m_notificationsButton = nullptr;
    MXSegmentedControl *m_segmentButton = nullptr;
    QPointer<MXNotificationsPopUp> m_segmentWindow;
    QPointer<MXNotificationsPopUp> m_notificationsWindow;
    MXResizeInformer *m_resizeInformer = nullptr;
    QList<MXTab *> m_tabArray;
    QPointer<MXTab> m_twitterTab;
    QPointer<MXTab> m_facebookTab;
    QPointer<MXTab> m_shownTab;
    QPointer<MXTabSlide> m_slide;
    QList<QAction *> m_bookmarkItems;
    QStringList m_trendsArray;
    MXWindowToolbar *m_toolbar = nullptr;
    MXFilterBar *m_bottomBar = nullptr;
    MXNoticeBar *m_noticeBar = nullptr;
    QTimer m_frameSaveTimer;
    qint32 m_lastTab = 0;
    qint32 m_lastSegment = -1;
};
