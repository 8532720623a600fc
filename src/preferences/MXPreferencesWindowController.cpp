/*
 * Builds the preferences window on first need, wires its controls to MXPreferencesController and
 * keeps them in step with it. Toolbar items reach switchPane and transition, which resize the
 * window with an animation and show the new pane after a delay. The appearance menus are filled
 * from the support folders, and each choice redraws a preview row and gradient box. An add button
 * reaches addAccount; the sign-in then runs in a web sheet whose page loads go to
 * webViewDidFinishLoad, and ends in endWebSheet and addKeychainItem. Any method that touches
 * m_window either calls ensureWindow first or returns when there is no window.
 */
#include "MXPreferencesWindowController.h"

#include "MXAccountsOutlineModel.h"
#include "MXGeneralPane.h"
#include "MXPreferencesWindow.h"
#include "MXWebSheet.h"
#include "MXWebSheetPage.h"
#include "controls/MXGradientBox.h"
#include "controls/MXWindowPlacement.h"
#include "core/MXLogController.h"
#include "core/MXPreferencesController.h"
#include "core/MXSupportFolder.h"
#include "core/MXTheme.h"
#include "net/MXEndpoints.h"
#include "net/MXTwitterEngine.h"
#include "platform/MXPropertyList.h"
#include "platform/MXUserDefaults.h"
#include "timelines/MXListEnclosingView.h"
#include "timelines/MXListPreviewController.h"
#include "timelines/MXListView.h"
#include "timelines/MXRowLayout.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

namespace {

// Pixel width of the outline's first column, which awakeFromNib fixes so the column does not
// resize.
constexpr int kStarColumnWidth = 24;

} // namespace

// The preferences controller may be null; every method below checks m_preferences before using it.
MXPreferencesWindowController::MXPreferencesWindowController(MXPreferencesController *preferences, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
{
    // A new read of the accounts starts with nothing selected.
    if (preferences)
        connect(preferences, &MXPreferencesController::accountsAboutToReload, this,
                &MXPreferencesWindowController::clearSelection);
}

// The sheet is ended first, and the preview controller goes before the window whose preview area
// holds its row view. The engine is deleted only if one is still held.
MXPreferencesWindowController::~MXPreferencesWindowController()
{
    killWebSheet();
    m_previewController.reset();
    delete m_window.data();
    if (m_signInEngine)
        delete m_signInEngine.data();
}

// Runs once, and only asks the preferences to reload; it does not build the window. A second call
// does nothing.
void MXPreferencesWindowController::loadWindow()
{
    if (m_windowStarted)
        return;
    m_windowStarted = true;
    if (m_preferences)
        m_preferences->reload();
}

QWidget *MXPreferencesWindowController::window() const
{
    return m_window;
}

MXPreferencesWindow *MXPreferencesWindowController::preferencesWindow() const
{
    return m_window;
}

MXWebSheet *MXPreferencesWindowController::webSheet() const
{
    return m_webSheet;
}

MXTwitterEngine *MXPreferencesWindowController::signInEngine() const
{
    return m_signInEngine;
}

// The window and its wiring are made once. Later calls return at once, so awakeFromNib never wires
// twice.
void MXPreferencesWindowController::ensureWindow()
{
    if (m_window)
        return;
    m_window = new MXPreferencesWindow;
    awakeFromNib();
}

// The window's set-up, once: toolbar, the Accounts pane, the appearance
// menus and the accounts outline.
void MXPreferencesWindowController::awakeFromNib()
{
    MXPreferencesWindow *w = m_window;
    // Each item's "tag" property names the pane that transition shows.
    for (QAction *item : w->toolbarItems())
        connect(item, &QAction::triggered, this, [this, item] { switchPane(item); });

    // The model's parent is the window, so the window owns it; its columns are the default marker
    // and the username.
    m_accountsModel = new MXAccountsOutlineModel(
        m_preferences, {MXAccountsOutlineModel::kDefaultColumn, QStringLiteral("username")}, w);
    w->accountsTable()->setModel(m_accountsModel);
    w->accountsTable()->header()->setSectionResizeMode(0, QHeaderView::Fixed);
    w->accountsTable()->header()->resizeSection(0, kStarColumnWidth);
    connect(w->accountsTable()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MXPreferencesWindowController::selectionChanged);
    // Each add control hands its own "tag" to addAccount. The Facebook button first opens the name
    // sheet with an empty field, and the sheet's sign-in button then starts the sign-in.
    connect(w->addTwitterButton(), &QPushButton::clicked, this,
            [this, w] { addAccount(w->addTwitterButton()->property("tag").toInt()); });
    connect(w->addFacebookButton(), &QPushButton::clicked, this, [w] {
        w->nameField()->clear();
        w->nameSheet()->open();
    });
    connect(w->nameSignInButton(), &QPushButton::clicked, this,
            [this, w] { addAccount(w->nameSignInButton()->property("tag").toInt()); });
    connect(w->removeButton(), &QPushButton::clicked, this, &MXPreferencesWindowController::removeAccount);
    connect(w->defaultButton(), &QPushButton::clicked, this, &MXPreferencesWindowController::makeSelectedDefault);
    if (m_preferences) {
        connect(m_preferences, &MXPreferencesController::accountsChanged, this,
                &MXPreferencesWindowController::reloadOutline);
        // After every reload, all groups are expanded and the problem text is refreshed.
        connect(m_preferences, &MXPreferencesController::accountsReloaded, this, [this] {
            m_window->accountsTable()->expandAll();
            showKeyringProblem();
        });
        connect(m_preferences, &MXPreferencesController::keychainProblemChanged, this,
                &MXPreferencesWindowController::showKeyringProblem);
    }
    // Closing the window while a sign-in sheet is up ends that sheet with the window-closing code.
    connect(w, &MXPreferencesWindow::closing, this, [this] {
        if (m_webSheet)
            windowWillClose();
    });

    connect(w->themeMenu(), &QComboBox::activated, this, &MXPreferencesWindowController::changeTheme);
    connect(w->applyButton(), &QPushButton::clicked, this, &MXPreferencesWindowController::applyTheme);
    connect(w->scrollerThemeMenu(), &QComboBox::activated, this, &MXPreferencesWindowController::chooseScrollerTheme);
    connect(w->iconSetMenu(), &QComboBox::activated, this, &MXPreferencesWindowController::chooseIconSet);
    if (m_preferences)
        connect(w->generalView(), &MXGeneralPane::scrollerChoiceChanged, m_preferences,
                &MXPreferencesController::changeCustomScroller);

    // The window opens on Accounts, sized to the chrome plus that pane's height. Then the menus
    // are filled, the outline is loaded, and the buttons and problem text are set.
    m_paneTag = MXPreferencesWindow::Accounts;
    w->accountsView()->show();
    w->toolbarItem(QStringLiteral("Accounts"))->setChecked(true);
    w->resize(MXPreferencesWindow::kPaneWidth, w->chromeHeight() + w->paneHeight(m_paneTag));
    prefMenus();
    reloadOutline();
    selectionChanged();
    showKeyringProblem();
}

void MXPreferencesWindowController::showPreferences()
{
    ensureWindow();
    MXWindowPlacement::present(m_window);
}

// ---- Panes ----

void MXPreferencesWindowController::setPaneDelays(int resizeMs, int insertMs)
{
    // Both values are in milliseconds: how long the resize lasts, and how long the new pane waits
    // before it shows.
    m_paneResizeMs = resizeMs;
    m_paneInsertMs = insertMs;
}

void MXPreferencesWindowController::switchPane(QAction *sender)
{
    // A null sender does nothing.
    if (sender)
        transition(sender->property("tag").toInt());
}

void MXPreferencesWindowController::transition(int tag)
{
    ensureWindow();
    MXPreferencesWindow *w = m_window;
    // The chrome is measured before any pane is hidden or the size changes.
    const int chrome = w->chromeHeight();
    w->pane(m_paneTag)->hide();
    const QString identifiers[] = {QStringLiteral("Accounts"), QStringLiteral("General"), QStringLiteral("Appearance")};
    // Any tag other than General or Appearance is shown as Accounts. For example, tag 5 checks the
    // Accounts item and takes the Accounts height.
    const int shown = tag == MXPreferencesWindow::General || tag == MXPreferencesWindow::Appearance
        ? tag : int(MXPreferencesWindow::Accounts);
    w->toolbarItem(identifiers[shown])->setChecked(true);
    m_paneTag = tag;
    // The preview is redrawn before the Appearance pane appears.
    if (tag == MXPreferencesWindow::Appearance)
        changeTheme();

    // The top edge stays where it is: only the bottom moves.
    const QRect from = w->geometry();
    const QRect to(from.topLeft(), QSize(MXPreferencesWindow::kPaneWidth, chrome + w->paneHeight(shown)));
    // A resize still running is stopped so that two animations do not both drive the geometry.
    // DeleteWhenStopped frees it. While m_paneAnimation is set, showKeyringProblem leaves the size
    // alone.
    if (m_paneAnimation)
        m_paneAnimation->stop();
    auto *animation = new QPropertyAnimation(w, "geometry", w);
    animation->setDuration(m_paneResizeMs);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    m_paneAnimation = animation;

    // Replacing the context object destroys the one before it, and with it any earlier pending
    // show. The callback also checks that the pane is still the one wanted.
    m_pendingPane = std::make_unique<QObject>();
    QTimer::singleShot(m_paneInsertMs, m_pendingPane.get(), [this, shown] {
        if (m_window && m_paneTag == shown)
            m_window->pane(shown)->show();
    });
}

// ---- Appearance ----

QJsonObject MXPreferencesWindowController::sampleStatus()
{
    // A fixed status with the default avatar, which the preview row draws whatever theme is
    // chosen.
    return QJsonObject{
        {QStringLiteral("user"),
         QJsonObject{{QStringLiteral("profile_image_url"), MXEndpoints::url(MXEndpoints::DefaultAvatar)},
                     {QStringLiteral("name"), QStringLiteral("Test User")}}},
        {QStringLiteral("text"), QStringLiteral("This is a test message in the Preferences window. Here are some "
                                                "@replies and #tags for your previewing pleasure.")},
        {QStringLiteral("created_at"), QStringLiteral("Tue May 11 23:16:47 +0000 2010")},
    };
}

namespace {

// The entries of a support folder in the order the folder lists them.
QStringList folderEntries(const QString &folder, QDir::Filters filters)
{
    // Entries are sorted by name, and "." and ".." are left out.
    return QDir(folder).entryList(filters | QDir::NoDotAndDotDot, QDir::Name);
}

// A theme file the menu may offer: a dictionary with a "title" and a
// "version" of 0 or more.
std::optional<QVariantMap> offeredTheme(const QString &file)
{
    // A failed read, a value that is not a dictionary, no version from themeVersion, or a title
    // that is not a non-empty string all give nullopt.
    const auto read = MXPropertyList::readFile(file);
    const auto theme = read.ok() ? MXThemeObject::dictionary(read.value) : std::nullopt;
    if (!theme)
        return std::nullopt;
    if (!MXSupportFolder::themeVersion(*theme))
        return std::nullopt;
    const QVariant title = theme->value(QStringLiteral("title"));
    if (title.typeId() != QMetaType::QString || title.toString().isEmpty())
        return std::nullopt;
    return theme;
}

void selectTitle(QComboBox *menu, const QString &title)
{
    // Only an exact title matches. With no match the selection stays where it is, which after
    // prefMenus is the built-in first item.
    const int index = menu->findText(title, Qt::MatchExactly);
    if (index >= 0)
        menu->setCurrentIndex(index);
}

} // namespace

void MXPreferencesWindowController::prefMenus()
{
    // The menus are cleared and refilled on every call, so calling again never doubles the
    // entries.
    if (!m_window)
        return;
    QComboBox *themes = m_window->themeMenu();
    QComboBox *scrollers = m_window->scrollerThemeMenu();
    QComboBox *iconSets = m_window->iconSetMenu();
    for (QComboBox *menu : {themes, scrollers, iconSets})
        menu->clear();
    // The built-in entries come first and carry no data.
    themes->addItem(QStringLiteral("Default"));
    scrollers->addItem(QStringLiteral("Slate"));
    iconSets->addItem(QStringLiteral("Default"));

    const QString themeFolder = MXSupportFolder::themesPath();
    for (const QString &entry : folderEntries(themeFolder, QDir::Files)) {
        // Any file whose name contains ".plist" is read. A valid theme is offered under its title
        // and carries its dictionary as item data for changeTheme.
        if (!entry.contains(QLatin1String(".plist")))
            continue;
        if (const auto theme = offeredTheme(QDir(themeFolder).filePath(entry)))
            themes->addItem(theme->value(QStringLiteral("title")).toString(), *theme);
    }
    // A scroller is named by the text before ".plist", so "Blue.plist" becomes "Blue".
    for (const QString &entry : folderEntries(MXSupportFolder::scrollersPath(), QDir::Files)) {
        if (entry.contains(QLatin1String(".plist")))
            scrollers->addItem(entry.left(entry.indexOf(QLatin1String(".plist"))));
    }
    // Every icon-set entry, file or folder, becomes a choice.
    for (const QString &entry : folderEntries(MXSupportFolder::iconSetsPath(), QDir::AllEntries))
        iconSets->addItem(entry);

    // The saved choices are selected again before the preview is redrawn.
    MXUserDefaults *defaults = MXUserDefaults::standard();
    selectTitle(themes, defaults->stringForKey(QStringLiteral("selectedTheme")));
    selectTitle(iconSets, defaults->stringForKey(QStringLiteral("iconSet")));
    selectTitle(scrollers, defaults->stringForKey(QStringLiteral("selectedScrollerTheme")));
    changeTheme();
}

void MXPreferencesWindowController::changeTheme()
{
    if (!m_window)
        return;
    QComboBox *menu = m_window->themeMenu();
    // The built-in "Default" carries no map, so the preview theme gets its title and nullopt.
    const QVariant carried = menu->currentData();
    std::optional<QVariantMap> dictionary;
    if (carried.typeId() == QMetaType::QVariantMap)
        dictionary = carried.toMap();
    if (m_preferences)
        m_preferences->setPreviewTheme(menu->currentText(), dictionary);
    setIconsAndPositions();
    m_window->update();
}

void MXPreferencesWindowController::setIconsAndPositions()
{
    if (!m_window)
        return;
    // Without preferences, the built-in theme colours the gradient box.
    const std::shared_ptr<MXTheme> theme = m_preferences ? m_preferences->previewTheme() : MXTheme::builtIn();
    MXListEnclosingView *area = m_window->previewListObjectView();
    area->update();
    const QRectF bounds(QPointF(0, 0), QSizeF(area->size()));
    // On the first call, the preview controller is made with the sample status and its row is
    // placed inside the inset frame. Later calls instead re-run its set-up and colours so the new
    // theme takes effect.
    if (!m_previewController) {
        m_previewController = std::make_unique<MXListPreviewController>(this, sampleStatus());
        m_previewController->loadView();
        MXListView *row = m_previewController->view();
        row->setParent(area);
        area->setRowFrame(row, bounds.adjusted(kPreviewSideInset, kPreviewTopInset, -kPreviewSideInset,
                                               -kPreviewTopInset));
        row->show();
        m_previewController->setPositioning();
    } else {
        m_previewController->awakeFromNib();
        m_previewController->setPositioning();
        m_previewController->view()->resetColors();
    }
    MXListView *row = m_previewController->view();
    // The row is measured at the area's width less the measure inset. It is then placed so that
    // its bottom edge sits kPreviewTopInset above the area's bottom. For example, with an area 170
    // high, a row 60 high and an inset of 10, y comes out as 100.
    const float rowHeight = m_previewController->rowHeightForWidth(float(bounds.width()) - kPreviewMeasureInset);
    const QRectF frame = area->rowFrame(row);
    const QRectF placed = MXRowLayout::integral(QRectF(
        frame.x(), bounds.height() - (double(rowHeight) + kPreviewTopInset), frame.width(), double(rowHeight)));
    area->setRowFrame(row, placed);
    row->cacheRect();
    m_previewController->setPositioning();
    area->update();

    MXGradientBox *box = m_window->gradientBox();
    // The fill colours change only when the theme has a gradient with stops, and only the first
    // and last stops are used. Otherwise the old fill stays. The borders are always set.
    if (const auto &gradient = theme->navGradient(); gradient && !gradient->stops.isEmpty()) {
        box->setFillStartingColor(gradient->stops.first().second);
        box->setFillEndingColor(gradient->stops.last().second);
    }
    box->setTopBorderColor(theme->navTopBorder());
    box->setBottomBorderColor(theme->navBotBorder());
    box->recreateBGImage();
    box->update();
}

void MXPreferencesWindowController::applyTheme()
{
    // Without a window, an empty title is passed.
    if (m_preferences)
        m_preferences->applyTheme(m_window ? m_window->themeMenu()->currentText() : QString());
}

void MXPreferencesWindowController::chooseScrollerTheme(int index)
{
    // Index -1 (no item) is ignored.
    if (m_window && index >= 0 && m_preferences)
        m_preferences->chooseScrollerTheme(m_window->scrollerThemeMenu()->itemText(index));
}

void MXPreferencesWindowController::chooseIconSet(int index)
{
    if (m_window && index >= 0 && m_preferences)
        m_preferences->chooseIconSet(m_window->iconSetMenu()->itemText(index));
}

// ---- Sign-in sheets ----

void MXPreferencesWindowController::addAccount(int tag)
{
    // Every tag except the Facebook one adds a Twitter account.
    if (tag == MXPreferencesWindow::kAddFacebookTag)
        addFacebookAccount();
    else
        addTwitterAccount();
}

void MXPreferencesWindowController::addTwitterAccount()
{
    if (!loadWebSheet())
        return;
    // A fresh profile per sheet holds no cookie of an earlier sign-in, so
    // the service asks for one.
    if (!m_signInEngine) {
        // The engine reports to this controller as its account store, and it is kept for reuse
        // until dropSignInEngine.
        m_signInEngine = new MXTwitterEngine(this);
        m_signInEngine->setAccountStore(this);
        if (MXLogController *log = m_preferences ? m_preferences->logController() : nullptr)
            m_signInEngine->setLog(log);
    }
    // After the request token arrives, receivedRequestToken loads the authorize page.
    m_signInEngine->clearAccessToken();
    m_signInEngine->requestRequestToken();
    markSignInStarted();
}

void MXPreferencesWindowController::addFacebookAccount()
{
    const QString label = m_window ? m_window->nameField()->text() : QString();
    // An empty name beeps and leaves the name sheet open, but the relog flag is still set.
    if (label.isEmpty()) {
        QApplication::beep();
        markSignInStarted();
        return;
    }
    if (!loadWebSheet())
        return;
    // The name is kept for the keychain item that webViewDidFinishLoad stores. The name sheet is
    // accepted only once the web sheet has started, so on failure it stays open.
    m_socialLabel = label;
    if (m_window)
        m_window->nameSheet()->accept();
    m_webSheet->load(MXWebSheetPage::socialAuthorizeAddress(MXEndpoints::credential(MXEndpoints::SocialAppId)));
    doOpenWebSheet();
    markSignInStarted();
}

void MXPreferencesWindowController::markSignInStarted()
{
    if (m_preferences)
        m_preferences->setShouldRelog(true);
}

void MXPreferencesWindowController::receivedRequestToken(MXTwitterEngine *engine)
{
    // Does nothing if the sheet was closed before the token came, or if the engine gives no page.
    if (!m_webSheet || !engine)
        return;
    const QUrl page = engine->authorizeURL();
    if (page.isEmpty())
        return;
    m_webSheet->load(page);
    doOpenWebSheet();
}

bool MXPreferencesWindowController::addKeychainItem(const QString &name, const QString &password,
                                                    const QString &service)
{
    // Gives false when there are no preferences. The engine is dropped either way.
    const bool stored = m_preferences && m_preferences->addKeychainItem(name, password, service);
    dropSignInEngine();
    return stored;
}

// The next sign-in makes an engine of its own; this one may be in the middle
// of its answer.
void MXPreferencesWindowController::dropSignInEngine()
{
    if (MXTwitterEngine *engine = m_signInEngine) {
        // The store is detached before the delayed delete, so an answer still arriving no longer
        // reaches this controller.
        m_signInEngine = nullptr;
        engine->setAccountStore(nullptr);
        engine->deleteLater();
    }
}

bool MXPreferencesWindowController::loadWebSheet()
{
    ensureWindow();
    // Any earlier sheet ends first, so at most one sheet is held.
    killWebSheet();
    auto *sheet = new MXWebSheet(this);
    QString error;
    // If the sheet cannot start, m_webSheet stays null, the error text is logged, and the user
    // hears a beep.
    if (!sheet->start(&error)) {
        delete sheet;
        if (m_preferences)
            m_preferences->logKeychainError(QStringLiteral("**Error: The sign-in page cannot be shown: %1").arg(error));
        QApplication::beep();
        return false;
    }
    m_webSheet = sheet;
    sheet->loadResourcePage(QStringLiteral("blank"));
    connect(sheet, &MXWebSheet::pageLoaded, this, &MXPreferencesWindowController::webViewDidFinishLoad);
    connect(sheet, &MXWebSheet::windowWillClose, this, &MXPreferencesWindowController::windowWillClose);
    connect(sheet, &MXWebSheet::controlPressed, this, &MXPreferencesWindowController::endWebSheet);
    return true;
}

void MXPreferencesWindowController::killWebSheet()
{
    if (!m_webSheet)
        return;
    MXWebSheet *sheet = m_webSheet;
    // The pointer is cleared and the signals are cut before end(), so nothing the sheet sends
    // while ending reaches endWebSheet again.
    m_webSheet = nullptr;
    sheet->disconnect(this);
    // Its window program goes now, the web engine with it.
    sheet->end();
    // It may be in the middle of telling us about a page.
    sheet->deleteLater();
}

void MXPreferencesWindowController::doOpenWebSheet()
{
    if (!m_webSheet)
        return;
    // The sheet opens on the preferences window, so the window is shown first if it is hidden.
    if (!m_window->isVisible())
        showPreferences();
    // The callback flag starts false for each sheet opened.
    m_callback = false;
    m_webSheet->open(m_window);
}

void MXPreferencesWindowController::doCloseWebSheet(QObject *sender)
{
    // The controller itself as sender means authorised. Another sender gives its "tag" property,
    // and a null sender gives 0.
    const int code = sender == this ? kAuthorisedCode : (sender ? sender->property("tag").toInt() : 0);
    endWebSheet(code);
}

void MXPreferencesWindowController::endWebSheet(int returnCode)
{
    if (m_webSheet)
        webSheetDidEnd(returnCode);
}

void MXPreferencesWindowController::webSheetDidEnd(int returnCode)
{
    // Only the authorised code, with an engine held, asks for the access token. The sheet ends
    // whatever the code.
    if (returnCode == kAuthorisedCode && m_signInEngine)
        m_signInEngine->requestAccessToken();
    killWebSheet();
}

void MXPreferencesWindowController::windowWillClose()
{
    endWebSheet(kWindowClosingCode);
}

void MXPreferencesWindowController::webViewDidFinishLoad(const QUrl &address)
{
    // The page address, whether the callback was already seen, and the social redirect decide what
    // follows.
    const MXWebSheetPage::Actions actions =
        MXWebSheetPage::classify(address, m_callback, MXWebSheetPage::socialRedirectAddress());
    // The sheet ends with the token-read code, which does not ask for an access token. The token
    // is then stored under the name from the name sheet, as a "Facebook" item.
    if (actions.endWithToken) {
        const QString label = m_socialLabel;
        endWebSheet(kTokenReadCode);
        addKeychainItem(label, actions.token, QStringLiteral("Facebook"));
    }
    // An authorised end goes through doCloseWebSheet(this), which asks the engine for the access
    // token.
    if (actions.endAuthorised)
        doCloseWebSheet(this);
    else if (actions.setCallback)
        m_callback = true;
    // The denied page loads only if the sheet still exists; the token path above may already have
    // ended it.
    if (actions.showDenied && m_webSheet)
        m_webSheet->loadResourcePage(QStringLiteral("denied"));
}

// ---- Accounts pane ----

MXAccountRecord MXPreferencesWindowController::selectedRecord() const
{
    if (!m_window || !m_accountsModel)
        return {};
    // Only the first selected row counts. With no selection, the record is empty.
    const QModelIndexList rows = m_window->accountsTable()->selectionModel()->selectedRows();
    return rows.isEmpty() ? MXAccountRecord() : m_accountsModel->record(rows.first());
}

void MXPreferencesWindowController::selectionChanged()
{
    if (!m_window)
        return;
    // Remove and default are enabled only while a record is selected.
    const bool selected = !selectedRecord().isEmpty();
    m_window->removeButton()->setEnabled(selected);
    m_window->defaultButton()->setEnabled(selected);
}

void MXPreferencesWindowController::clearSelection()
{
    // This runs on accountsAboutToReload, as connected in the constructor.
    if (m_window)
        m_window->accountsTable()->clearSelection();
}

void MXPreferencesWindowController::removeAccount()
{
    const MXAccountRecord record = selectedRecord();
    // The account is deleted by its "account" value under the preferences' keychain service.
    if (!record.isEmpty() && m_preferences)
        m_preferences->deleteKeychainItem(record.value(QStringLiteral("account")), m_preferences->keychainService());
}

void MXPreferencesWindowController::makeSelectedDefault()
{
    const MXAccountRecord record = selectedRecord();
    if (!record.isEmpty() && m_preferences)
        m_preferences->makeDefault(record);
}

void MXPreferencesWindowController::showKeyringProblem()
{
    if (!m_window)
        return;
    QStringList problems;
    // The keyring problem comes first, then the store problem. Empty ones are dropped and the rest
    // are joined by a blank line. With neither, the empty text hides the label.
    if (m_preferences)
        problems = QStringList{m_preferences->keychainProblem(), m_preferences->storeProblem()};
    problems.removeAll(QString());
    m_window->setKeyringProblem(problems.join(QStringLiteral("\n\n")));
    // The shown pane's new height shows at once; another's when it is chosen.
    if (m_paneTag == MXPreferencesWindow::Accounts && !m_paneAnimation)
        m_window->resize(MXPreferencesWindow::kPaneWidth,
                         m_window->chromeHeight() + m_window->paneHeight(MXPreferencesWindow::Accounts));
}

void MXPreferencesWindowController::reloadOutline()
{
    if (!m_accountsModel || !m_window)
        return;
    // The row selected before stays selected while it is still there.
    QTreeView *outline = m_window->accountsTable();
    // The position is kept, not the record. If rows move, whatever now sits at that group and row
    // is selected.
    const QModelIndex selected = outline->selectionModel()->currentIndex();
    const int group = selected.parent().row();
    const int row = selected.row();
    const bool hadSelection = !selectedRecord().isEmpty();
    m_accountsModel->reload();
    outline->expandAll();
    if (hadSelection) {
        // The reselected index is in column 1, which is the username column.
        const QModelIndex again = m_accountsModel->index(row, 1, m_accountsModel->index(group, 0));
        if (again.isValid())
            outline->setCurrentIndex(again);
    }
    // The buttons are refreshed whether or not the row was found again.
    selectionChanged();
}
