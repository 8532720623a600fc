#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <memory>

class MXAboutPanel;
class MXCollectionController;
class MXCollectionsWindow;
class MXGoToWindow;
class MXGrowlController;
class MXImageController;
class MXLogController;
class MXLogView;
class MXMinerController;
class MXMinerFeed;
class MXNetworkController;
class MXNotificationsController;
class MXNotificationsFeed;
class MXPreferencesController;
class MXPreferencesWindowController;
class MXScrollerTheme;
class MXSharedListController;
class MXStatusBarController;
class MXTabHost;
class MXTheme;
class MXUnsavedFiles;
class MXWindowController;
class QAction;
class QMainWindow;
class QMenu;
class QMessageBox;
class QTimer;
class QWidget;

// The hub: made once at start, it builds and owns the shared controllers,
// holds the unread counts, read dates and themes, and answers the application
// menu. Everything else reaches the shared controllers through it.
class MXMurmex : public QObject
{
    Q_OBJECT
public:
    // At quit, how long an account on its way into the keyring is waited for
    // before the user is asked.
    static constexpr int kKeyringQuitWaitMs = 5000;

    explicit MXMurmex(QObject *parent = nullptr);
    ~MXMurmex() override;

    // Shared controllers.
    MXSharedListController *sharedListController() const { return m_sharedListController; }
    void setSharedListController(MXSharedListController *c) { m_sharedListController = c; }
    MXLogController *logController() const { return m_logController; }
    void setLogController(MXLogController *c) { m_logController = c; }
    MXGrowlController *growlController() const { return m_growlController; }
    void setGrowlController(MXGrowlController *c) { m_growlController = c; }
    MXImageController *imageController() const { return m_imageController; }
    void setImageController(MXImageController *c) { m_imageController = c; }
    MXWindowController *mainController() const { return m_mainController; }
    void setMainController(MXWindowController *c) { m_mainController = c; }
    MXPreferencesController *preferencesController() const { return m_preferencesController; }
    void setPreferencesController(MXPreferencesController *c) { m_preferencesController = c; }
    // The preferences window's controller; the window itself is made when
    // it is first shown.
    MXPreferencesWindowController *preferencesWindowController() const { return m_preferencesWindowController; }
    MXStatusBarController *barController() const { return m_barController; }
    void setBarController(MXStatusBarController *c) { m_barController = c; }
    MXMinerController *minerController() const { return m_minerController; }
    void setMinerController(MXMinerController *c) { m_minerController = c; }
    MXNetworkController *networkController() const { return m_networkController; }
    void setNetworkController(MXNetworkController *c) { m_networkController = c; }
    MXCollectionController *collectionController() const { return m_collectionController; }
    void setCollectionController(MXCollectionController *c) { m_collectionController = c; }
    MXNotificationsController *notificationsController() const { return m_notificationsController; }
    void setNotificationsController(MXNotificationsController *c) { m_notificationsController = c; }

    // The same controllers as the layers below the windows see them: the
    // main window as the host of the tabs, the miner as what the posts and
    // trends feed, the notifications panel as what the social tab feeds.
    // Null while the controller is not made.
    MXTabHost *tabHost() const;
    MXMinerFeed *minerFeed() const;
    MXNotificationsFeed *notificationsFeed() const;

    // Unread counts. Setting one does nothing else: the tab that counted calls
    // updateCount() afterwards.
    qint32 twCount() const { return m_twCount; }
    void setTwCount(qint32 count) { m_twCount = count; }
    qint32 fbCount() const { return m_fbCount; }
    void setFbCount(qint32 count) { m_fbCount = count; }
    qint32 dmCount() const { return m_dmCount; }
    void setDmCount(qint32 count) { m_dmCount = count; }

    // Read dates: items up to these dates count as read.
    QDateTime readDate() const { return m_readDate; }
    void setReadDate(const QDateTime &date) { m_readDate = date; }
    QDateTime DMReadDate() const { return m_DMReadDate; }
    void setDMReadDate(const QDateTime &date) { m_DMReadDate = date; }
    QDateTime FBReadDate() const { return m_FBReadDate; }
    void setFBReadDate(const QDateTime &date) { m_FBReadDate = date; }

    std::shared_ptr<MXTheme> currentTheme() const { return m_currentTheme; }
    void setCurrentTheme(std::shared_ptr<MXTheme> theme) { m_currentTheme = std::move(theme); }
    // The theme of the preferences' sample row, or the current one.
    std::shared_ptr<MXTheme> previewTheme() const { return m_previewTheme ? m_previewTheme : m_currentTheme; }
    void setPreviewTheme(std::shared_ptr<MXTheme> theme) { m_previewTheme = std::move(theme); }
    std::shared_ptr<MXScrollerTheme> currentScrollTheme() const { return m_currentScrollTheme; }
    void setCurrentScrollTheme(std::shared_ptr<MXScrollerTheme> theme) { m_currentScrollTheme = std::move(theme); }

    // Tells the tray to refresh and records the read dates, every time; they
    // reach the disk at the next pass of the event loop (once, however
    // often asked meanwhile), or at quit.
    void updateCount();
    // Rebuilds the bookmarks menu from the collection controller.
    void updateBookmarks();
    // Replaces the main window with a new one.
    void resetMainCont();
    // A theme was applied: the shared list metrics are rebuilt, the main
    // window re-themes its tabs and every tab reloads.
    void updateTheme();
    // A setting the rows show changed: every open tab's rows take it in
    // place.
    void restyleRows();

    // Menus built here and installed into every main window.
    QMenu *bookmarksMenu() const { return m_bookmarksMenu; }
    QAction *mouseoverMenu() const { return m_mouseoverMenu; }
    QMenu *twitterMOMenu() const { return m_twitterMOMenu; }
    QMenu *facebookMOMenu() const { return m_facebookMOMenu; }
    QAction *previousTabItem() const { return m_previousTab; }
    QAction *nextTabItem() const { return m_nextTab; }
    QList<QMenu *> mainMenu() const { return m_mainMenu; }
    MXGoToWindow *goToWin() const { return m_goToWin; }
    MXAboutPanel *aboutWin() const { return m_aboutWin; }
    // The Collections window while it is open.
    QWidget *collectionsWindow() const;
    // The log console's view, which the main window's pop-up shows.
    QWidget *logView() const;

    // The files whose last save failed, saved again with every save and at
    // quit. The user hears of a failure once per outage, in the log console
    // and in the main window's notice bar, which names every file that
    // failed until they are saved again.
    MXUnsavedFiles *unsavedFiles() const { return m_unsavedFiles; }
    // The message that told of settings or bookmarks files that could not
    // be read at start, while it is open.
    QMessageBox *unreadableFilesMessage() const;

    // Points the previous-tab and next-tab items at the current main window.
    void setMenuTargets();
    // 0 installs the microblogging mouse-over menu, 1 the social network's.
    void switchMouseoverMenu(int which);

public Q_SLOTS:
    void reloadAll();
    void showPreferences();
    void newPost();
    void showTwitter();
    void showFacebook();
    void fade();
    void showFilter();
    void showBookGroups();
    void showMainWindow();
    void showTwitterFavorites();
    void showFacebookAlbums();
    void bookmark();
    void bookmarkAction(QAction *item);
    void showGoWin();
    // Goes to the go-to field's text when sent by a button, else to the
    // sender's title.
    void goTo(QObject *sender);
    void openHelp();
    void openAboutWindow();
    void openAboutLink(QObject *sender);
    void closeWindow();
    void actionsMenu();
    // Brings the main window to the front (shown again if it was hidden):
    // a click on a desktop notice, another start of the program, a tray item.
    void applicationDidBecomeActive();
    // The Quit item: closes every window and ends the program. A composer
    // holding the user's text asks first; until it has its answer nothing
    // else closes, Cancel ends the quit and Discard goes on with it.
    void quit();
    // The program is about to end: what could not be saved is saved now, or
    // the user is told that it will be lost and may try again.
    void applicationWillTerminate();

private:
    void loadControllers();
    void awakeFromNib();
    void buildMenus();
    void fillMouseoverMenus();
    static void sendRowKey(Qt::Key key);
    void installMenus(QMainWindow *window);
    void showNewMainWindow();
    void watchSaves();
    void fileSaveFailed(const QString &what, const QString &error);
    // Tells of the outage's failed saves once the log console and the main
    // window exist: a save can fail before either is made.
    void tellSaveFailure();
    void showSaveFailureNotice();
    QString saveFailureNotice() const;
    void allSaved(const QStringList &what);
    void storeAccountsBeforeQuitting();
    // Until the keyring has answered every store, a few seconds at most.
    void waitForAccountStores();
    void saveFilesBeforeQuitting();
    // False when the user chose to quit without what the question names.
    bool askToTryAgainAtQuit(const QString &text, const QString &details);
    // Settings or bookmarks read at start from a file that could not be read.
    void tellUnreadableFiles();
    // Gives the window the application's own keys, so that they answer
    // there even while the main window (whose menu bar has them) is hidden.
    void carryApplicationKeys(QWidget *window);

    MXSharedListController *m_sharedListController = nullptr;
    MXLogController *m_logController = nullptr;
    MXGrowlController *m_growlController = nullptr;
    MXImageController *m_imageController = nullptr;
    MXWindowController *m_mainController = nullptr;
    MXPreferencesController *m_preferencesController = nullptr;
    MXPreferencesWindowController *m_preferencesWindowController = nullptr;
    MXStatusBarController *m_barController = nullptr;
    MXMinerController *m_minerController = nullptr;
    MXNetworkController *m_networkController = nullptr;
    MXCollectionController *m_collectionController = nullptr;
    MXNotificationsController *m_notificationsController = nullptr;

    qint32 m_twCount = 0;
    qint32 m_fbCount = 0;
    qint32 m_dmCount = 0;
    QDateTime m_FBReadDate;
    QDateTime m_readDate;
    QDateTime m_DMReadDate;
    std::shared_ptr<MXTheme> m_currentTheme;
    std::shared_ptr<MXTheme> m_previewTheme;
    std::shared_ptr<MXScrollerTheme> m_currentScrollTheme;

    QList<QMenu *> m_mainMenu;
    QMenu *m_bookmarksMenu = nullptr;
    QAction *m_mouseoverMenu = nullptr;  // the item that carries a mouse-over submenu
    QMenu *m_twitterMOMenu = nullptr;
    QMenu *m_facebookMOMenu = nullptr;
    QAction *m_previousTab = nullptr;
    QAction *m_nextTab = nullptr;
    QMetaObject::Connection m_previousTabTarget;
    QMetaObject::Connection m_nextTabTarget;
    MXGoToWindow *m_goToWin = nullptr;
    MXAboutPanel *m_aboutWin = nullptr;
    QPointer<MXCollectionsWindow> m_collectionsWindow;
    MXLogView *m_logView = nullptr;

    QList<QAction *> m_applicationKeys;

    MXUnsavedFiles *m_unsavedFiles = nullptr;
    // Failures of one moment (a change that saves both files) are told
    // together.
    QTimer *m_tellSaveFailure = nullptr;
    bool m_saveFailureTold = false;
    QPointer<QMessageBox> m_unreadableFilesMessage;
};
