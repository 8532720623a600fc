/*
 * Builds and owns the program's hub: it registers itself as the shared hub, builds the application
 * menus, watches the settings and bookmark saves, then makes the controllers in a fixed order and
 * shows the main window. Menu items reach the current main window controller, which resetMainCont
 * can replace at run time; the tab items, bookmarks and network watching are then attached to the
 * new one. Save failures reported by MXUnsavedFiles are told once per outage, in the log console
 * and the main window's notice strip, and cleared when everything saves again. At quit, account
 * stores and failed saves are retried in loops that ask the user before giving up.
 */
#include "MXMurmex.h"

#include "MXCollectionController.h"
#include "MXGrowlController.h"
#include "MXImageController.h"
#include "MXLogController.h"
#include "MXNetworkController.h"
#include "MXPreferencesController.h"
#include "MXScrollerTheme.h"
#include "MXSharedMurmex.h"
#include "MXTheme.h"
#include "MXUnsavedFiles.h"
#include "controls/MXNoticeBar.h"
#include "controls/MXWindowPlacement.h"
#include "net/MXEndpoints.h"
#include "platform/MXNotificationCenter.h"
#include "platform/MXPlainText.h"
#include "platform/MXTimelineDelays.h"
#include "platform/MXUserDefaults.h"
#include "platform/MXWebAddress.h"
#include "preferences/MXPreferencesWindowController.h"
#include "timelines/MXSharedListController.h"
#include "timelines/MXTab.h"
#include "window/MXAboutPanel.h"
#include "window/MXAlbumViewer.h"
#include "window/MXCollectionsWindow.h"
#include "window/MXGoToWindow.h"
#include "window/MXLogView.h"
#include "window/MXMinerController.h"
#include "window/MXNotificationsController.h"
#include "window/MXPostWindow.h"
#include "window/MXStatusBarController.h"
#include "window/MXWindowController.h"

#include <QPushButton>
#include <QApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>

#include <optional>

namespace {

// The bookmark kind that bookmarkAction sends to doSearch with the item's tool tip; every other
// kind that opens a tab goes to addUserTab.
constexpr int kSearchBookmarkCode = 50;
// The items at the top of the Bookmarks menu that updateBookmarks never removes: Bookmark This
// Tab, Collections… and the separator after them, as buildMenus adds them.
constexpr int kBookmarkMenuFixedItems = 3;
constexpr int kBookmarkPopUpIndex = 2;

// A change of this setting rebuilds the main window through resetMainCont.
const QString kWindowTypeKey = QStringLiteral("windowType");
// The names under which each file is registered with MXUnsavedFiles and reported in its failed and
// saved calls.
const QString kSettingsFile = QStringLiteral("settings");
const QString kBookmarksFile = QStringLiteral("bookmarks");
// Settings the rows show: a change reaches the rows on screen at once.
const QStringList kRowSettingKeys{QStringLiteral("preferUsernames"), QStringLiteral("offsetMode"),
                                  QStringLiteral("displaySource"), QStringLiteral("displayFBImages")};

// A target the program may hand on: a URL Qt accepts strictly, in plain
// ASCII and without blanks.
bool isValidTarget(const QString &text)
{
    if (text.isEmpty() || text.contains(QLatin1Char(' ')))
        return false;
    // Only printable ASCII from '!' to '~' passes, so a control character or any non-ASCII letter
    // rules the target out; for example a search for a word with an accented letter beeps in goTo.
    for (const QChar c : text) {
        if (c.unicode() > 0x7e || c.unicode() < 0x21)
            return false;
    }
    // Parsed strictly, so a malformed percent escape or a forbidden character makes the URL
    // invalid instead of being repaired.
    const QUrl url(text, QUrl::StrictMode);
    // A web address names a site: "https://" alone goes nowhere.
    return url.isValid() && (!MXWebAddress::hasWebScheme(url) || MXWebAddress::isWebAddress(url));
}

// A file read at start that could not be read, as the user is told of it.
struct UnreadableFile
{
    // name is the short phrase joined into the message's first line, paragraph goes into the
    // message's details, and logLine is the console's error line.
    QString name;
    QString paragraph;
    QString logLine;
};

// Nothing when the user defaults read their file; otherwise their path and reason fill both the
// paragraph and the log line.
std::optional<UnreadableFile> unreadableSettings()
{
    const MXUserDefaults *defaults = MXUserDefaults::standard();
    if (!defaults->fileWasUnreadable())
        return std::nullopt;
    const QString path = defaults->filePath();
    const QString reason = defaults->unreadableReason();
    return UnreadableFile{
        MXMurmex::tr("its settings file"),
        MXMurmex::tr("The settings file “%1” (%2) was left as it is. Murmex runs on its built-in settings, and changes "
                     "you make now will not be kept. To keep them, quit Murmex, repair the file or move it away, and "
                     "start Murmex again.")
            .arg(path, reason),
        QStringLiteral("**Error: Murmex could not read its settings file %1 (%2); it was left as it is, and changes "
                       "made now will not be kept.")
            .arg(path, reason)};
}

// Nothing when there is no collection controller or it names no unreadable file; otherwise the
// wording depends on whether the unreadable file was kept under another name.
std::optional<UnreadableFile> unreadableBookmarks(const MXCollectionController *collection)
{
    const QString path = collection ? collection->unreadableFile() : QString();
    if (path.isEmpty())
        return std::nullopt;
    const QString keptAs = collection->unreadableFileKeptAs();
    // With no kept copy the file stays where it was, so the text warns that new bookmarks are not
    // kept.
    if (keptAs.isEmpty()) {
        return UnreadableFile{
            MXMurmex::tr("your bookmarks file"),
            MXMurmex::tr("The bookmarks file “%1” was left as it is. The bookmarks start empty, and bookmarks you make "
                         "now will not be kept. To keep them, quit Murmex, repair the file or move it away, and start "
                         "Murmex again.")
                .arg(path),
            QStringLiteral("**Error: Murmex could not read the bookmarks file %1; it was left as it is, and bookmarks "
                           "made now will not be kept.")
                .arg(path)};
    }
    return UnreadableFile{
        MXMurmex::tr("your bookmarks file"),
        MXMurmex::tr("The bookmarks file “%1” was kept as “%2”, and the bookmarks start empty. Bookmarks you make now "
                     "are saved in a new file; to have the old ones back, repair the kept file and put it in its place "
                     "while Murmex is not running.")
            .arg(path, keptAs),
        QStringLiteral("**Error: Murmex could not read the bookmarks file %1; it was kept as %2, and the bookmarks "
                       "start empty.")
            .arg(path, keptAs)};
}

// Lines of reasons ("the Twitter account …: …", "your bookmarks: …") that
// stand on their own in a question's details, each begun as a sentence.
QString asSentences(const QStringList &lines)
{
    // Only the first character of each line is upper-cased, e.g. "your bookmarks: disk full"
    // becomes "Your bookmarks: disk full"; an empty line stays and still takes its own line in the
    // join.
    QStringList sentences;
    for (QString line : lines) {
        if (!line.isEmpty())
            line[0] = line.at(0).toUpper();
        sentences << line;
    }
    return sentences.join(QLatin1Char('\n'));
}

} // namespace

// The order counts: the hub is registered first so code run while it is built finds it, saves are
// watched before loadControllers registers the bookmarks file with m_unsavedFiles, and the menus
// exist before loadControllers shows the main window and installs them.
MXMurmex::MXMurmex(QObject *parent)
    : QObject(parent)
{
    setSharedMurmex(this);
    buildMenus();
    watchSaves();
    loadControllers();
    // Only two kinds of change are acted on here: the window type rebuilds the main window, and
    // the row settings restyle the rows without reloading them.
    connect(MXUserDefaults::standard(), &MXUserDefaults::valueChanged, this, [this](const QString &key) {
        if (key == kWindowTypeKey)
            resetMainCont();
        else if (kRowSettingKeys.contains(key))
            restyleRows();
    });
    // These steps need the main window and log console that loadControllers made; a save that
    // failed while loading is told here, since tellSaveFailure returns early while the window or
    // console is missing.
    awakeFromNib();
    tellSaveFailure();
    tellUnreadableFiles();
    connect(qApp, &QCoreApplication::aboutToQuit, this, &MXMurmex::applicationWillTerminate);
    // Each time focus moves to another window, the application-wide items are added to the active
    // window so their keys work there.
    connect(qApp, &QGuiApplication::focusWindowChanged, this,
            [this] { carryApplicationKeys(QApplication::activeWindow()); });
}

// Deleted by hand because the menus, the Go To and About windows and the log view were made
// without a parent; the main window controller goes first and the hub stays registered until the
// end.
MXMurmex::~MXMurmex()
{
    delete m_mainController;
    m_mainController = nullptr;
    qDeleteAll(m_mainMenu);
    delete m_twitterMOMenu;
    delete m_facebookMOMenu;
    delete m_goToWin;
    delete m_aboutWin;
    delete m_collectionsWindow.data();
    delete m_logView;
    clearSharedMurmex(this);
}

MXTabHost *MXMurmex::tabHost() const
{
    return m_mainController;
}

MXMinerFeed *MXMurmex::minerFeed() const
{
    return m_minerController;
}

MXNotificationsFeed *MXMurmex::notificationsFeed() const
{
    return m_notificationsController;
}

void MXMurmex::loadControllers()
{
    // Order matters: the preferences set up the settings and themes that the
    // list metrics draw with, and the main window needs both.
    m_imageController = new MXImageController(this);

    m_preferencesController = new MXPreferencesController(this);
    // The settings are loaded before the preferences window is made from the controller.
    m_preferencesController->loadPrefs();
    m_preferencesWindowController = new MXPreferencesWindowController(m_preferencesController, this);
    connect(m_preferencesController, &MXPreferencesController::noAccountsFound, this, &MXMurmex::showPreferences);
    m_preferencesWindowController->loadWindow();

    m_sharedListController = new MXSharedListController(this);
    m_sharedListController->doInitialSetup();

    m_collectionController = new MXCollectionController(this);
    // The writer given to add is what MXUnsavedFiles calls to save the bookmarks again; the
    // collection's saveFailed and saved signals report each outcome under kBookmarksFile.
    m_unsavedFiles->add(kBookmarksFile, tr("your bookmarks"), [this] { return m_collectionController->writeBookmarks(); });
    connect(m_collectionController, &MXCollectionController::saveFailed, this,
            [this](const QString &error) { m_unsavedFiles->failed(kBookmarksFile, error); });
    connect(m_collectionController, &MXCollectionController::saved, this,
            [this] { m_unsavedFiles->saved(kBookmarksFile); });
    m_collectionController->loadBookmarks();

    m_logController = new MXLogController(this);
    // The keyring was read before the console existed.
    if (!m_preferencesController->keychainProblem().isEmpty())
        m_logController->logError(QStringLiteral("**Error: ") + m_preferencesController->keychainProblem());
    m_logView = new MXLogView(m_logController);

    m_minerController = new MXMinerController(this);

    m_barController = new MXStatusBarController(this);

    m_mainController = new MXWindowController(this);

    m_growlController = new MXGrowlController(this);

    // The main window is shown before the network controller exists; watchNetwork attaches it
    // afterwards.
    showNewMainWindow();

    m_networkController = new MXNetworkController(this);
    m_networkController->setLog(m_logController);
    m_networkController->setPreferencesController(m_preferencesController);
    m_mainController->watchNetwork(m_networkController);

    // Made last, since it is built on the network controller's Facebook engine.
    m_notificationsController =
        new MXNotificationsController(m_networkController->facebookEngine(), m_imageController, this);
    m_notificationsController->setLog(m_logController);
    m_notificationsController->loadView();
}

// Runs after loadControllers: updateBookmarks and setMenuTargets use the main window controller,
// and the mouse-over item starts on the Twitter menu.
void MXMurmex::awakeFromNib()
{
    updateBookmarks();
    setMenuTargets();
    switchMouseoverMenu(0);
    m_aboutWin->versionString()->setText(tr("Version %1").arg(MXEndpoints::version()));
}

void MXMurmex::buildMenus()
{
    // The keys default to an empty sequence, so an item given no keys carries no shortcut.
    auto addItem = [this](QMenu *menu, const QString &title, auto slot, const QKeySequence &keys = {}) {
        QAction *item = menu->addAction(title);
        item->setShortcut(keys);
        connect(item, &QAction::triggered, this, slot);
        return item;
    };

    // The menu bar belongs to the main window, yet the application's own
    // items answer their keys in every window of the program.
    auto everywhere = [this](QAction *item) {
        // m_applicationKeys keeps these items for carryApplicationKeys, which adds each to every
        // window that becomes active.
        item->setShortcutContext(Qt::ApplicationShortcut);
        m_applicationKeys.append(item);
        return item;
    };

    auto *app = new QMenu(tr("&Murmex"));
    addItem(app, tr("About Murmex"), &MXMurmex::openAboutWindow);
    everywhere(addItem(app, tr("Preferences…"), &MXMurmex::showPreferences, QKeySequence::Preferences));
    app->addSeparator();
    QAction *quit = everywhere(app->addAction(tr("Quit Murmex")));
    quit->setShortcut(QKeySequence::Quit);
    connect(quit, &QAction::triggered, this, &MXMurmex::quit);

    auto *file = new QMenu(tr("&File"));
    everywhere(addItem(file, tr("New Tweet"), &MXMurmex::newPost, QKeySequence::New));
    everywhere(addItem(file, tr("Go To…"), &MXMurmex::showGoWin, QKeySequence(tr("Ctrl+L"))));
    file->addSeparator();
    everywhere(addItem(file, tr("Reload All"), &MXMurmex::reloadAll, QKeySequence::Refresh));
    everywhere(addItem(file, tr("Close"), &MXMurmex::closeWindow, QKeySequence::Close));

    // A focused post row owns Ctrl with 1, 2, 3, 4 and 6 (with or without
    // Shift), Backspace and Delete: the menus keep clear of them.
    auto *view = new QMenu(tr("&View"));
    addItem(view, tr("Twitter"), &MXMurmex::showTwitter, QKeySequence(tr("Alt+1")));
    addItem(view, tr("Facebook"), &MXMurmex::showFacebook, QKeySequence(tr("Alt+2")));
    addItem(view, tr("Favorites"), &MXMurmex::showTwitterFavorites);
    addItem(view, tr("Photo Albums"), &MXMurmex::showFacebookAlbums);
    view->addSeparator();
    addItem(view, tr("Filter"), &MXMurmex::showFilter, QKeySequence::Find);
    view->addSeparator();
    // Previous Tab and Next Tab get no slot here: setMenuTargets connects them to whichever window
    // controller is current.
    m_previousTab = view->addAction(tr("Previous Tab"));
    m_previousTab->setShortcut(QKeySequence(tr("Ctrl+PgUp")));
    m_nextTab = view->addAction(tr("Next Tab"));
    m_nextTab->setShortcut(QKeySequence(tr("Ctrl+PgDown")));
    view->addSeparator();
    m_twitterMOMenu = new QMenu(tr("Mouse-over"));
    m_facebookMOMenu = new QMenu(tr("Mouse-over"));
    fillMouseoverMenus();
    // One submenu item whose menu switchMouseoverMenu swaps between the Twitter and Facebook
    // menus; it starts with the Twitter one.
    m_mouseoverMenu = view->addMenu(m_twitterMOMenu);

    m_bookmarksMenu = new QMenu(tr("&Bookmarks"));
    // These two items and the separator below are the kBookmarkMenuFixedItems at the top; saved
    // bookmarks follow them.
    addItem(m_bookmarksMenu, tr("Bookmark This Tab"), &MXMurmex::bookmark, QKeySequence(tr("Ctrl+D")));
    everywhere(
        addItem(m_bookmarksMenu, tr("Collections…"), &MXMurmex::showBookGroups, QKeySequence(tr("Ctrl+Shift+B"))));
    m_bookmarksMenu->addSeparator();

    auto *window = new QMenu(tr("&Window"));
    everywhere(addItem(window, tr("Main Window"), &MXMurmex::showMainWindow, QKeySequence(tr("Ctrl+0"))));
    addItem(window, tr("Fade"), &MXMurmex::fade, QKeySequence(tr("Ctrl+Shift+F")));

    auto *help = new QMenu(tr("&Help"));
    everywhere(addItem(help, tr("Murmex Help"), &MXMurmex::openHelp, QKeySequence::HelpContents));

    // Kept in this order for installMenus, which adds them to each new main window's bar, and for
    // the destructor, which deletes them.
    m_mainMenu = {app, file, view, m_bookmarksMenu, window, help};

    m_goToWin = new MXGoToWindow;
    connect(m_goToWin->goButton(), &QAbstractButton::clicked, this, [this] { goTo(m_goToWin->goButton()); });
    m_aboutWin = new MXAboutPanel;
    connect(m_aboutWin->homePageButton(), &QAbstractButton::clicked, this,
            [this] { openAboutLink(m_aboutWin->homePageButton()); });
}

// What can be done to the post under the mouse: the keys its row answers,
// listed with their keys and sent to the row from the menu. The items carry
// no shortcut of their own, so the keys still reach the row.
void MXMurmex::fillMouseoverMenus()
{
    struct Entry
    {
        QString title;
        Qt::Key key;
    };
    const QList<Entry> twitter = {{tr("Reply"), Qt::Key_1}, {tr("Direct Message"), Qt::Key_2},
                                  {tr("Favorite"), Qt::Key_3}, {tr("Follow"), Qt::Key_4},
                                  {tr("Open Profile"), Qt::Key_6}};
    const QList<Entry> facebook = {{tr("Comment"), Qt::Key_1}, {tr("Like"), Qt::Key_3},
                                   {tr("Open Profile"), Qt::Key_6}};
    auto fill = [this](QMenu *menu, const QList<Entry> &entries) {
        for (const Entry &entry : entries) {
            // Control plus the row's key, e.g. Ctrl+1 for Reply; the keys after the tab are only
            // part of the item's text, so the item takes no shortcut from the row.
            const QKeySequence keys(Qt::ControlModifier | entry.key);
            QAction *item = menu->addAction(entry.title + QLatin1Char('\t') + keys.toString(QKeySequence::NativeText));
            const Qt::Key key = entry.key;
            // Each item's key is copied into its slot, so every item sends its own key.
            connect(item, &QAction::triggered, this, [key] { sendRowKey(key); });
        }
    };
    fill(m_twitterMOMenu, twitter);
    fill(m_facebookMOMenu, facebook);
}

void MXMurmex::sendRowKey(Qt::Key key)
{
    // The key goes to whatever widget has focus; with none there is nothing to send it to, so the
    // program beeps.
    QWidget *row = QApplication::focusWidget();
    if (!row) {
        QApplication::beep();
        return;
    }
    // A press and then a release, both with Control, delivered synchronously to the widget as a
    // keyboard would send them.
    QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier);
    QApplication::sendEvent(row, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::ControlModifier);
    QApplication::sendEvent(row, &release);
}

void MXMurmex::installMenus(QMainWindow *window)
{
    // The same menu objects are added to the bar of each new main window, so one set of menus
    // serves every main window made.
    QMenuBar *bar = window->menuBar();
    for (QMenu *menu : std::as_const(m_mainMenu))
        bar->addMenu(menu);
}

void MXMurmex::showNewMainWindow()
{
    m_mainController->loadWindow();
    QMainWindow *window = m_mainController->window();
    installMenus(window);
    // A window with a saved frame opens where the user left it.
    const bool placed = !MXUserDefaults::standard()->stringForKey(MXWindowController::frameKey()).isEmpty();
    MXWindowPlacement::present(window, placed ? MXWindowPlacement::WhereItIs : MXWindowPlacement::Centred);
}

void MXMurmex::watchSaves()
{
    m_unsavedFiles = new MXUnsavedFiles(this);
    connect(m_unsavedFiles, &MXUnsavedFiles::fileFailed, this, &MXMurmex::fileSaveFailed);
    connect(m_unsavedFiles, &MXUnsavedFiles::allSaved, this, &MXMurmex::allSaved);
    // A single-shot timer of zero: a first failure is told on the next pass of the event loop, and
    // several failures in one pass lead to one telling.
    m_tellSaveFailure = new QTimer(this);
    m_tellSaveFailure->setSingleShot(true);
    m_tellSaveFailure->setInterval(0);
    connect(m_tellSaveFailure, &QTimer::timeout, this, &MXMurmex::tellSaveFailure);

    MXUserDefaults *defaults = MXUserDefaults::standard();
    // The writer given to add is what MXUnsavedFiles calls to save the settings again.
    m_unsavedFiles->add(kSettingsFile, tr("its settings"), [defaults] { return defaults->synchronize(); });
    connect(defaults, &MXUserDefaults::saveFailed, this,
            [this](const QString &error) { m_unsavedFiles->failed(kSettingsFile, error); });
    connect(defaults, &MXUserDefaults::saved, this, [this] { m_unsavedFiles->saved(kSettingsFile); });
}

void MXMurmex::fileSaveFailed(const QString &what, const QString &error)
{
    // Before the user is told, a failure only starts the timer; once told, each further failure is
    // logged and the notice is refreshed with the file added.
    if (!m_saveFailureTold) {
        m_tellSaveFailure->start();
        return;
    }
    // The user knows of this outage already: the console notes the file,
    // and the notice names it too.
    if (m_logController)
        m_logController->logError(QStringLiteral("**Error: Saving %1 failed as well: %2").arg(what, error));
    showSaveFailureNotice();
}

void MXMurmex::tellSaveFailure()
{
    QMainWindow *window = m_mainController ? m_mainController->window() : nullptr;
    // Nothing to tell without unsaved files or once told; without the console or main window it
    // waits, and the constructor calls it again once both exist.
    if (m_unsavedFiles->isEmpty() || m_saveFailureTold || !m_logController || !window)
        return;
    // A pending timeout is dropped; m_saveFailureTold keeps this outage from being told again
    // until allSaved clears it.
    m_tellSaveFailure->stop();
    m_saveFailureTold = true;
    m_logController->logError(QStringLiteral("**Error: Murmex could not save %1. What was changed is kept in memory "
                                             "and saved with the next save that succeeds, or at quit.")
                                  .arg(m_unsavedFiles->errors().join(QLatin1String("; "))));
    showSaveFailureNotice();
}

// In the main window's own strip, not a message box: a save fails at any
// moment, often while the user types, and the keys must stay where they go.
void MXMurmex::showSaveFailureNotice()
{
    if (!m_mainController || !m_mainController->noticeBar())
        return;
    // The notice shows only while an outage has been told and files are still unsaved; otherwise
    // an empty notice clears it, which is how allSaved and a new main window remove an old one.
    const bool failing = m_saveFailureTold && !m_unsavedFiles->isEmpty();
    m_mainController->noticeBar()->setNotice(failing ? saveFailureNotice() : QString());
}

QString MXMurmex::saveFailureNotice() const
{
    return tr("Murmex could not save %1. Nothing is lost yet: the files on the disk are as they were, and Murmex "
              "keeps your changes while it runs and saves them as soon as it can (it tries again with every save, "
              "and when you quit). Free some space on the disk, or make the folder writable.\n%2")
        .arg(MXUnsavedFiles::listed(m_unsavedFiles->what()), m_unsavedFiles->errors().join(QLatin1Char('\n')));
}

void MXMurmex::allSaved(const QStringList &what)
{
    // A failure after this is a new outage, told anew.
    m_saveFailureTold = false;
    showSaveFailureNotice();
    MXLogController::write(QStringLiteral("Murmex saved %1 again.").arg(MXUnsavedFiles::listed(what)));
}

void MXMurmex::quit()
{
    // Asked first, so that a Cancel leaves every other window as it was.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        // Only visible post windows are asked; the first that refuses stops the quit before any
        // other window is asked.
        auto *composer = qobject_cast<MXPostWindow *>(window);
        if (composer && composer->isVisible() && !composer->closeForQuit())
            return;
    }
    QApplication::quit();
}

void MXMurmex::applicationWillTerminate()
{
    // Pending settings are written first, then accounts go into the keyring, then every file still
    // unsaved is saved.
    MXUserDefaults::standard()->writePending();
    storeAccountsBeforeQuitting();
    saveFilesBeforeQuitting();
}

// An account just added may still be on its way into the keyring (which may
// be asking for its password): it is waited for a few seconds, and named in
// a question when it is still not stored, since quitting loses it.
void MXMurmex::storeAccountsBeforeQuitting()
{
    MXPreferencesController *preferences = m_preferencesController;
    if (!preferences)
        return;
    preferences->holdRefusedAccounts();
    // Each pass waits for stores in progress, then asks only while accounts remain unstored; Try
    // Again stores the refused ones again and loops, Quit Anyway returns with them lost.
    for (;;) {
        waitForAccountStores();
        const QStringList unstored = preferences->unstoredAccounts();
        if (unstored.isEmpty())
            return;
        const QString details =
            tr("%1\n\nIf Murmex quits now, %2. Answer the keyring's password prompt if it shows one, or start the "
               "desktop's keyring, then choose Try Again.")
                .arg(asSentences(preferences->unstoredReasons()),
                     unstored.size() == 1 ? tr("the account is lost and you will need to add it again")
                                          : tr("the accounts are lost and you will need to add them again"));
        if (!askToTryAgainAtQuit(
                tr("Murmex could not store %1 in the keyring before quitting.").arg(MXUnsavedFiles::listed(unstored)),
                details)) {
            qWarning("Murmex quits without storing %s in the keyring.", qPrintable(MXUnsavedFiles::listed(unstored)));
            return;
        }
        preferences->storeRefusedAgain();
    }
}

void MXMurmex::waitForAccountStores()
{
    // The wait runs only while a store is in progress and ends at accountStoresSettled or after
    // the scaled kKeyringQuitWaitMs, whichever comes first.
    if (!m_preferencesController->isStoringAccounts())
        return;
    QEventLoop wait;
    QTimer::singleShot(MXTimelineDelays::scaled(kKeyringQuitWaitMs), &wait, &QEventLoop::quit);
    connect(m_preferencesController, &MXPreferencesController::accountStoresSettled, &wait, &QEventLoop::quit);
    // User input is held back during the wait, so no click or key acts in the closing program
    // while timers and other events still run.
    wait.exec(QEventLoop::ExcludeUserInputEvents);
}

void MXMurmex::saveFilesBeforeQuitting()
{
    // saveAgain tells whether everything saved; the loop asks after each failed try and leaves
    // only on success or Quit Anyway.
    while (!m_unsavedFiles->saveAgain()) {
        const QString details =
            tr("%1\n\nIf Murmex quits now, the changes made since the save failed are lost; the files on the disk "
               "stay as they were.\n\nFree some space on the disk, or make the folder writable, then choose Try "
               "Again.")
                .arg(asSentences(m_unsavedFiles->errors()));
        if (!askToTryAgainAtQuit(tr("Murmex could not save %1 before quitting.")
                                     .arg(MXUnsavedFiles::listed(m_unsavedFiles->what())),
                                 details)) {
            qWarning("Murmex quits without saving %s.",
                     qPrintable(m_unsavedFiles->errors().join(QLatin1String("; "))));
            return;
        }
    }
}

// True only for Try Again: Enter picks it, while Escape or closing the box count as Quit Anyway.
// The box has the main window as parent only while that window is visible.
bool MXMurmex::askToTryAgainAtQuit(const QString &text, const QString &details)
{
    QMainWindow *main = m_mainController ? m_mainController->window() : nullptr;
    QMessageBox message(QMessageBox::Warning, tr("Murmex"), text, QMessageBox::NoButton,
                        main && main->isVisible() ? main : nullptr);
    // Plain text, so paths and error texts are never read as markup.
    message.setTextFormat(Qt::PlainText);
    message.setInformativeText(details);
    QPushButton *again = message.addButton(tr("Try Again"), QMessageBox::AcceptRole);
    QPushButton *quit = message.addButton(tr("Quit Anyway"), QMessageBox::DestructiveRole);
    message.setDefaultButton(again);
    message.setEscapeButton(quit);
    message.exec();
    return message.clickedButton() == again;
}

// Runs once at start, after the main window exists: each unreadable file gets its own error line
// in the console, and one message names them all.
void MXMurmex::tellUnreadableFiles()
{
    QMainWindow *window = m_mainController ? m_mainController->window() : nullptr;
    if (!m_logController || !window)
        return;
    QList<UnreadableFile> files;
    if (const auto settings = unreadableSettings())
        files << *settings;
    if (const auto bookmarks = unreadableBookmarks(m_collectionController))
        files << *bookmarks;
    if (files.isEmpty())
        return;
    QStringList names;
    QStringList paragraphs;
    for (const UnreadableFile &file : std::as_const(files)) {
        m_logController->logError(file.logLine);
        names << file.name;
        paragraphs << file.paragraph;
    }
    // open() shows the box window-modal and returns at once, so the constructor is not held up;
    // the box deletes itself when closed.
    auto *message = new QMessageBox(QMessageBox::Warning, tr("Murmex"),
                                    tr("Murmex could not read %1.").arg(MXUnsavedFiles::listed(names)),
                                    QMessageBox::Ok, window);
    message->setTextFormat(Qt::PlainText);
    message->setInformativeText(paragraphs.join(QLatin1String("\n\n")));
    message->setAttribute(Qt::WA_DeleteOnClose);
    m_unreadableFilesMessage = message;
    message->open();
}

QMessageBox *MXMurmex::unreadableFilesMessage() const
{
    return m_unreadableFilesMessage;
}

void MXMurmex::carryApplicationKeys(QWidget *window)
{
    // Menus and modal dialogs keep to their own keys.
    if (!window || qobject_cast<QMenu *>(window) || window->windowType() == Qt::Popup || window->isModal())
        return;
    // An item a window already carries is skipped, so coming back to a window adds nothing twice.
    for (QAction *item : std::as_const(m_applicationKeys)) {
        if (!window->actions().contains(item))
            window->addAction(item);
    }
}

void MXMurmex::updateCount()
{
    if (m_barController)
        m_barController->updateCountItems();
    MXUserDefaults *defaults = MXUserDefaults::standard();
    // All three read dates are written on every call, whether they changed or not.
    defaults->setDate(QStringLiteral("lastRead"), m_readDate);
    defaults->setDate(QStringLiteral("lastReadDM"), m_DMReadDate);
    defaults->setDate(QStringLiteral("lastReadFB"), m_FBReadDate);
    // Asked several times for every answer a refresh brings: one write per
    // pass of the event loop holds them all.
    defaults->synchronizeLater();
}

void MXMurmex::reloadAll()
{
    if (!m_mainController)
        return;
    // Every tab of the current main window is forced to reload.
    for (MXTab *tab : m_mainController->tabArray())
        tab->forceReload();
}

// As after a theme change, without the reload: the metrics and bubble
// images first, since the rows lay themselves out from them.
void MXMurmex::restyleRows()
{
    if (m_sharedListController)
        m_sharedListController->doInitialSetup();
    if (m_mainController)
        m_mainController->updateTheme();
}

void MXMurmex::updateTheme()
{
    restyleRows();
    reloadAll();
}

void MXMurmex::updateBookmarks()
{
    // Everything after the fixed items is removed and deleted, then one item per bookmark is added
    // in the collection's order; with five bookmarks the menu then holds eight items.
    QList<QAction *> items = m_bookmarksMenu->actions();
    while (items.size() > kBookmarkMenuFixedItems) {
        QAction *last = items.takeLast();
        m_bookmarksMenu->removeAction(last);
        delete last;
    }
    if (m_collectionController) {
        for (const MXBookmark &bookmark : m_collectionController->bookmarks()) {
            auto *item = new QAction(MXPlainText::menuText(bookmark.title()), m_bookmarksMenu);
            // The item's data holds the bookmark's request kind and its tool tip the query;
            // bookmarkAction reads both back.
            item->setData(bookmark.request());
            item->setToolTip(bookmark.query());
            item->setEnabled(true);
            // The item is captured so the slot knows which bookmark fired; the menu owns it until
            // the next rebuild deletes it.
            connect(item, &QAction::triggered, this, [this, item] { bookmarkAction(item); });
            m_bookmarksMenu->addAction(item);
        }
    }
    if (m_mainController)
        m_mainController->updateBookmarks(m_bookmarksMenu->actions(), kBookmarkPopUpIndex);
}

void MXMurmex::bookmarkAction(QAction *item)
{
    if (!item || !m_mainController)
        return;
    const int tag = item->data().toInt();
    // A kind that opens no tab is only logged; "&&", the menu's escape for a literal "&", is shown
    // as "&" in the log line.
    if (!MXBookmark::opensTab(tag)) {
        MXLogController::write(QStringLiteral("Bookmark \"%1\" has the kind %2, which opens no tab.")
                                   .arg(item->text().replace(QLatin1String("&&"), QLatin1String("&")))
                                   .arg(tag));
        return;
    }
    if (tag == kSearchBookmarkCode)
        m_mainController->doSearch(item->toolTip());
    else
        m_mainController->addUserTab(item->toolTip(), tag);
}

void MXMurmex::resetMainCont()
{
    MXWindowController *old = m_mainController;
    if (old) {
        // The old controller stops observing notifications and m_mainController is cleared before
        // its window closes, so nothing that runs during the close reaches the old controller
        // through the hub.
        MXNotificationCenter::defaultCenter()->removeObserver(old);
        m_mainController = nullptr;
        if (old->window())
            old->window()->close();
        // It may be the one whose call brought us here.
        old->deleteLater();
    }
    m_mainController = new MXWindowController(this);
    showNewMainWindow();
    showSaveFailureNotice();
    // The new controller takes over from the old one after its window is shown; network watching,
    // the tab items and the bookmarks are then attached to it.
    if (old)
        m_mainController->takeOver(*old);
    m_mainController->watchNetwork(m_networkController);
    setMenuTargets();
    updateBookmarks();
    // The new main tabs fill as at start: their accounts are announced again.
    if (m_networkController)
        m_networkController->announceUsers();
}

void MXMurmex::setMenuTargets()
{
    // The links to the previous controller are cut first, so the tab items never drive a
    // controller that is going away; with no controller they stay unconnected.
    disconnect(m_previousTabTarget);
    disconnect(m_nextTabTarget);
    if (!m_mainController)
        return;
    m_previousTabTarget =
        connect(m_previousTab, &QAction::triggered, m_mainController, &MXWindowController::previousTab);
    m_nextTabTarget = connect(m_nextTab, &QAction::triggered, m_mainController, &MXWindowController::nextTab);
}

void MXMurmex::switchMouseoverMenu(int which)
{
    // 0 selects the Twitter menu and 1 the Facebook menu; any other value leaves the current one.
    if (which == 0)
        m_mouseoverMenu->setMenu(m_twitterMOMenu);
    else if (which == 1)
        m_mouseoverMenu->setMenu(m_facebookMOMenu);
}

void MXMurmex::showPreferences()
{
    if (m_preferencesWindowController)
        m_preferencesWindowController->showPreferences();
}

void MXMurmex::newPost()
{
    // Each call makes a fresh composer window set up for a status update.
    auto *composer = new MXPostWindow;
    composer->loadWindow();
    composer->setType(MXPostWindow::StatusUpdate);
}

void MXMurmex::showTwitter()
{
    if (m_mainController)
        m_mainController->showTwitter();
}

void MXMurmex::showFacebook()
{
    if (m_mainController)
        m_mainController->showFacebook();
}

void MXMurmex::fade()
{
    if (m_mainController)
        m_mainController->fade();
}

void MXMurmex::showFilter()
{
    if (m_mainController)
        m_mainController->toggleBottomBar();
}

// Shows the Collections window, making it when it is not open; closed, it
// is dropped.
void MXMurmex::showBookGroups()
{
    if (!m_collectionController)
        return;
    if (!m_collectionsWindow) {
        m_collectionsWindow = new MXCollectionsWindow(m_collectionController);
        // On closing, the window is deleted later and the pointer cleared, so the next call makes
        // a new one.
        connect(m_collectionsWindow, &MXCollectionsWindow::closing, this, [this] {
            if (m_collectionsWindow)
                m_collectionsWindow->deleteLater();
            m_collectionsWindow = nullptr;
        });
    }
    MXWindowPlacement::present(m_collectionsWindow);
}

QWidget *MXMurmex::collectionsWindow() const
{
    return m_collectionsWindow;
}

QWidget *MXMurmex::logView() const
{
    return m_logView;
}

void MXMurmex::showMainWindow()
{
    if (!m_mainController || !m_mainController->window())
        return;
    QMainWindow *window = m_mainController->window();
    // Only the minimised flag is cleared; a maximised or full-screen state stays as it was.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    MXWindowPlacement::present(window);
}

void MXMurmex::showTwitterFavorites()
{
    if (m_mainController)
        m_mainController->showTwitterFavorites();
}

void MXMurmex::showFacebookAlbums()
{
    // Albums open only when the main window has a Facebook tab; each call opens a new viewer for
    // the collection's Facebook user id.
    if (!m_mainController || !m_mainController->facebookTab())
        return;
    auto *viewer = new MXAlbumViewer(m_networkController ? m_networkController->facebookEngine() : nullptr);
    viewer->setUserID(m_collectionController->FBUID());
    viewer->loadWindow();
    QWidget *window = viewer->window();
    window->setWindowTitle(tr("Your Photos"));
    MXWindowPlacement::present(window);
}

void MXMurmex::bookmark()
{
    if (m_mainController)
        m_mainController->bookmark();
}

void MXMurmex::showGoWin()
{
    MXWindowPlacement::present(m_goToWin);
}

void MXMurmex::goTo(QObject *sender)
{
    QString text;
    // The text comes from the Go To field when a button sent it, from an action's data or else its
    // title, or from any other sender's text property.
    if (qobject_cast<QAbstractButton *>(sender))
        text = m_goToWin->field()->text();
    else if (auto *item = qobject_cast<QAction *>(sender))
        text = item->data().isValid() ? item->data().toString() : item->text();
    else if (sender)
        text = sender->property("text").toString();

    QString target;
    // "@name" opens that name's page on the web site, a text without "/" is searched there, and
    // anything else is taken as an address; e.g. "@someone" becomes the web address plus
    // "/someone".
    if (text.startsWith(QLatin1Char('@')))
        target = MXEndpoints::url(MXEndpoints::Web) + QLatin1Char('/') + text.mid(1);
    else if (!text.isEmpty() && !text.contains(QLatin1Char('/')))
        target = MXEndpoints::url(MXEndpoints::Web) + QStringLiteral("/search?q=") + text;
    else
        target = text;

    // An invalid target beeps and shows the error text while the window stays open; a valid one
    // goes to the main window, then the help text is restored and the window hidden.
    if (!isValidTarget(target)) {
        QApplication::beep();
        m_goToWin->help()->setText(MXGoToWindow::errorText());
        return;
    }
    if (m_mainController)
        m_mainController->linkClicked(QUrl(target, QUrl::StrictMode));
    m_goToWin->help()->setText(MXGoToWindow::helpText());
    m_goToWin->hide();
}

void MXMurmex::openHelp()
{
    QDesktopServices::openUrl(QUrl(MXEndpoints::url(MXEndpoints::HomePage) + QStringLiteral("/help.htm")));
}

void MXMurmex::openAboutWindow()
{
    MXWindowPlacement::present(m_aboutWin);
}

void MXMurmex::openAboutLink(QObject *sender)
{
    // The link is the sender's tool tip, whether the sender is a widget or an action.
    if (auto *widget = qobject_cast<QWidget *>(sender))
        QDesktopServices::openUrl(QUrl(widget->toolTip()));
    else if (auto *item = qobject_cast<QAction *>(sender))
        QDesktopServices::openUrl(QUrl(item->toolTip()));
}

void MXMurmex::closeWindow()
{
    QWidget *key = QApplication::activeWindow();
    QMainWindow *main = m_mainController ? m_mainController->window() : nullptr;
    // Another active window is closed; when the main window is active, or no window is, the
    // current tab is closed instead.
    if (key && key != main)
        key->close();
    else if (m_mainController)
        m_mainController->closeTab();
}

void MXMurmex::actionsMenu()
{
}

void MXMurmex::applicationDidBecomeActive()
{
    if (!m_mainController || !m_mainController->window())
        return;
    // A window hidden by the close key or minimised comes back as well.
    QMainWindow *window = m_mainController->window();
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    // Shown where it was left, not centred.
    MXWindowPlacement::present(window, MXWindowPlacement::WhereItIs);
}
