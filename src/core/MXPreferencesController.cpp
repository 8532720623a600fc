#include "MXPreferencesController.h"

#include "MXAccountsOutlineModel.h"
#include "MXBuiltInResources.h"
#include "MXGeneralPane.h"
#include "MXImageController.h"
#include "MXKeychain.h"
#include "MXLogController.h"
#include "MXMurmex.h"
#include "MXNetworkController.h"
#include "MXPreferencesWindow.h"
#include "MXScrollerTheme.h"
#include "MXSharedMurmex.h"
#include "MXSupportFolder.h"
#include "MXTheme.h"
#include "MXWebSheet.h"
#include "MXWebSheetPage.h"
#include "net/MXEndpoints.h"
#include "net/MXTwitterEngine.h"
#include "platform/MXNotificationCenter.h"
#include "platform/MXPropertyList.h"
#include "platform/MXSecretKeychainStore.h"
#include "platform/MXUserDefaults.h"
#include "timelines/MXListEnclosingView.h"
#include "timelines/MXListPreviewController.h"
#include "timelines/MXListView.h"
#include "timelines/MXRowLayout.h"
#include "timelines/MXSharedListController.h"
#include "window/MXWindowController.h"
#include "window/controls/MXGradientBox.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QJsonObject>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeView>
#include <QWidget>

MXPreferencesController::MXPreferencesController(QObject *parent)
    : QObject(parent)
{
}

MXPreferencesController::~MXPreferencesController()
{
    killWebSheet();
    m_previewController.reset();
    delete m_window.data();
    if (m_signInEngine)
        delete m_signInEngine.data();
}

MXLogController *MXPreferencesController::logController() const
{
    if (m_logController)
        return m_logController;
    MXMurmex *hub = murmex();
    return hub ? hub->logController() : nullptr;
}

// First-run set-up: the support folder, the settings file, the read dates
// and the themes, at every start.
namespace {

Q_LOGGING_CATEGORY(lcSetup, "murmex.setup", QtInfoMsg)

const QString kSelectedTheme = QStringLiteral("selectedTheme");
const QString kSelectedScroller = QStringLiteral("selectedScrollerTheme");
const QString kCustomScroller = QStringLiteral("customScroller");
constexpr int kStarColumnWidth = 24;
constexpr qint64 kThemedScroller = 1;

// Judged against the settings as read at start, so a seed written earlier
// in the same run never counts as the user's value.
void seedKey(const QVariantMap &snapshot, const QString &key, const QVariant &seed)
{
    if (!snapshot.contains(key))
        MXUserDefaults::standard()->setObject(key, seed);
}

void seedMissingSettings(const QVariantMap &snapshot)
{
    MXUserDefaults *defaults = MXUserDefaults::standard();
    // Nothing writes "StandardTheme"; "defaults.plist" gives "selectedTheme"
    // itself, so this seed matters only to a settings file made elsewhere.
    seedKey(snapshot, kSelectedTheme, defaults->objectForKey(QStringLiteral("StandardTheme")));
    seedKey(snapshot, QStringLiteral("twitterTab"), true);
    seedKey(snapshot, QStringLiteral("facebookTab"), true);
    seedKey(snapshot, kSelectedScroller, QStringLiteral("Soft White"));
    seedKey(snapshot, QStringLiteral("closeWindowShortcut"), false);
    seedKey(snapshot, QStringLiteral("offsetMode"), 1);
    seedKey(snapshot, QStringLiteral("displaySource"), true);
    seedKey(snapshot, QStringLiteral("displayFBImages"), true);
    // The setting chooses between two scrollers; anything above the themed
    // one means it.
    if (defaults->integerForKey(kCustomScroller) > kThemedScroller)
        defaults->setObject(kCustomScroller, kThemedScroller);
    seedKey(snapshot, QStringLiteral("autoReplyText"), 1);
    seedKey(snapshot, QStringLiteral("preferUsernames"), 0);
    defaults->synchronize();
}

QDateTime dateIn(const QVariantMap &snapshot, const QString &key)
{
    const QVariant value = snapshot.value(key);
    return value.typeId() == QMetaType::QDateTime ? value.toDateTime().toUTC() : QDateTime();
}

void setReadDates(MXMurmex *hub, const QVariantMap &snapshot)
{
    hub->setReadDate(dateIn(snapshot, QStringLiteral("lastRead")));
    hub->setDMReadDate(dateIn(snapshot, QStringLiteral("lastReadDM")));
    hub->setFBReadDate(dateIn(snapshot, QStringLiteral("lastReadFB")));
}

// A user's theme or scroller file; nothing (the built-in look) when there is
// no such file or it cannot be read.
std::optional<QVariantMap> readUserTheme(const QString &file)
{
    if (file.isEmpty() || !QFileInfo::exists(file))
        return std::nullopt;
    const auto result = MXPropertyList::readFile(file);
    auto dictionary = result.ok() ? MXThemeObject::dictionary(result.value) : std::nullopt;
    if (!dictionary)
        qCWarning(lcSetup, "Cannot read the theme file %s; the built-in look is used.", qPrintable(file));
    return dictionary;
}

void loadCurrentTheme(MXMurmex *hub)
{
    const QString name = MXUserDefaults::standard()->stringForKey(kSelectedTheme);
    const QString file = name.isEmpty() ? QString() : MXSupportFolder::themeFile(name);
    const auto theme = std::make_shared<MXTheme>(readUserTheme(file));
    hub->setCurrentTheme(theme);
    hub->setPreviewTheme(theme);
}

// Read from the settings as they were before seeding: on the first run the
// built-in scroller look is used although "Soft White" has just been seeded.
void loadCurrentScrollerTheme(MXMurmex *hub, const QVariantMap &snapshot)
{
    const QVariant chosen = snapshot.value(kSelectedScroller);
    const QString name = chosen.typeId() == QMetaType::QString ? chosen.toString() : QString();
    const QString file = name.isEmpty() ? QString() : MXSupportFolder::scrollerFile(name);
    hub->setCurrentScrollTheme(std::make_shared<MXScrollerTheme>(readUserTheme(file)));
}

} // namespace

void MXPreferencesController::seedSettingsFile()
{
    MXUserDefaults *defaults = MXUserDefaults::standard();
    if (QFile::exists(defaults->filePath()))
        return;
    const auto seed = MXPropertyList::readFile(MXBuiltInResources::defaultsPath());
    if (!seed.ok() || seed.value.typeId() != QMetaType::QVariantMap) {
        qCWarning(lcSetup, "Could not read the built-in settings: %s",
                  qPrintable(seed.ok() ? QStringLiteral("not a dictionary") : seed.error));
        return;
    }
    const QVariantMap values = seed.value.toMap();
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        defaults->setObject(it.key(), it.value());
    defaults->synchronize();
}

void MXPreferencesController::loadPrefs()
{
    MXSupportFolder::prepare();
    seedSettingsFile();
    MXUserDefaults *defaults = MXUserDefaults::standard();
    const QVariantMap snapshot = defaults->dictionaryRepresentation();
    MXMurmex *hub = murmex();
    if (hub)
        setReadDates(hub, snapshot);
    seedMissingSettings(snapshot);
    if (hub) {
        loadCurrentTheme(hub);
        loadCurrentScrollerTheme(hub, snapshot);
    }
    defaults->synchronize();
    if (hub && hub->imageController())
        hub->imageController()->updateImages();
}

void MXPreferencesController::loadWindow()
{
    if (m_windowStarted)
        return;
    m_windowStarted = true;
    reload();
}

QWidget *MXPreferencesController::window() const
{
    return m_window;
}

MXPreferencesWindow *MXPreferencesController::preferencesWindow() const
{
    return m_window;
}

MXWebSheet *MXPreferencesController::webSheet() const
{
    return m_webSheet;
}

MXTwitterEngine *MXPreferencesController::signInEngine() const
{
    return m_signInEngine;
}

void MXPreferencesController::ensureWindow()
{
    if (m_window)
        return;
    m_window = new MXPreferencesWindow;
    awakeFromNib();
}

// The window's set-up, once: toolbar, the Accounts pane, the appearance
// menus and the accounts outline.
void MXPreferencesController::awakeFromNib()
{
    MXPreferencesWindow *w = m_window;
    for (QAction *item : w->toolbarItems())
        connect(item, &QAction::triggered, this, [this, item] { switchPane(item); });

    m_accountsModel = new MXAccountsOutlineModel(
        this, {MXAccountsOutlineModel::kDefaultColumn, QStringLiteral("username")}, w);
    w->accountsTable()->setModel(m_accountsModel);
    w->accountsTable()->header()->setSectionResizeMode(0, QHeaderView::Fixed);
    w->accountsTable()->header()->resizeSection(0, kStarColumnWidth);
    connect(w->accountsTable()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MXPreferencesController::selectionChanged);
    connect(w->addTwitterButton(), &QPushButton::clicked, this,
            [this, w] { addAccount(w->addTwitterButton()->property("tag").toInt()); });
    connect(w->addFacebookButton(), &QPushButton::clicked, this, [w] {
        w->nameField()->clear();
        w->nameSheet()->open();
    });
    connect(w->nameSignInButton(), &QPushButton::clicked, this,
            [this, w] { addAccount(w->nameSignInButton()->property("tag").toInt()); });
    connect(w->removeButton(), &QPushButton::clicked, this, &MXPreferencesController::removeAccount);
    connect(w->defaultButton(), &QPushButton::clicked, this, &MXPreferencesController::makeSelectedDefault);
    connect(this, &MXPreferencesController::accountsChanged, this, &MXPreferencesController::reloadOutline);
    connect(w, &MXPreferencesWindow::closing, this, [this] {
        if (m_webSheet)
            windowWillClose();
    });

    connect(w->themeMenu(), &QComboBox::activated, this, &MXPreferencesController::changeTheme);
    connect(w->applyButton(), &QPushButton::clicked, this, &MXPreferencesController::applyTheme);
    connect(w->scrollerThemeMenu(), &QComboBox::activated, this, &MXPreferencesController::chooseScrollerTheme);
    connect(w->iconSetMenu(), &QComboBox::activated, this, &MXPreferencesController::chooseIconSet);
    connect(w->generalView(), &MXGeneralPane::scrollerChoiceChanged, this,
            &MXPreferencesController::changeCustomScroller);

    m_paneTag = MXPreferencesWindow::Accounts;
    w->accountsView()->show();
    w->toolbarItem(QStringLiteral("Accounts"))->setChecked(true);
    w->resize(MXPreferencesWindow::kPaneWidth, w->chromeHeight() + w->paneHeight(m_paneTag));
    prefMenus();
    reloadOutline();
    selectionChanged();
}

void MXPreferencesController::centreWindow()
{
    const QScreen *screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = m_window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    m_window->move(frame.topLeft());
}

void MXPreferencesController::showPreferences()
{
    ensureWindow();
    centreWindow();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

// ---- Panes ----

void MXPreferencesController::setPaneDelays(int resizeMs, int insertMs)
{
    m_paneResizeMs = resizeMs;
    m_paneInsertMs = insertMs;
}

void MXPreferencesController::switchPane(QAction *sender)
{
    if (sender)
        transition(sender->property("tag").toInt());
}

void MXPreferencesController::transition(int tag)
{
    ensureWindow();
    MXPreferencesWindow *w = m_window;
    const int chrome = w->chromeHeight();
    w->pane(m_paneTag)->hide();
    const QString identifiers[] = {QStringLiteral("Accounts"), QStringLiteral("General"), QStringLiteral("Appearance")};
    const int shown = tag == MXPreferencesWindow::General || tag == MXPreferencesWindow::Appearance
        ? tag : int(MXPreferencesWindow::Accounts);
    w->toolbarItem(identifiers[shown])->setChecked(true);
    m_paneTag = tag;
    if (tag == MXPreferencesWindow::Appearance)
        changeTheme();

    // The top edge stays where it is: only the bottom moves.
    const QRect from = w->geometry();
    const QRect to(from.topLeft(), QSize(MXPreferencesWindow::kPaneWidth, chrome + w->paneHeight(shown)));
    if (m_paneAnimation)
        m_paneAnimation->stop();
    auto *animation = new QPropertyAnimation(w, "geometry", w);
    animation->setDuration(m_paneResizeMs);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    m_paneAnimation = animation;

    m_pendingPane = std::make_unique<QObject>();
    QTimer::singleShot(m_paneInsertMs, m_pendingPane.get(), [this, shown] {
        if (m_window && m_paneTag == shown)
            m_window->pane(shown)->show();
    });
}

// ---- Appearance ----

QJsonObject MXPreferencesController::sampleStatus()
{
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
    return QDir(folder).entryList(filters | QDir::NoDotAndDotDot, QDir::Name);
}

// A theme file the menu may offer: a dictionary with a "title" and a
// "version" of 0 or more.
std::optional<QVariantMap> offeredTheme(const QString &file)
{
    const auto read = MXPropertyList::readFile(file);
    const auto theme = read.ok() ? MXThemeObject::dictionary(read.value) : std::nullopt;
    if (!theme)
        return std::nullopt;
    const QVariant version = theme->value(QStringLiteral("version"));
    const QVariant title = theme->value(QStringLiteral("title"));
    if (!version.isValid() || MXThemeObject::number(version, -1.0) < 0.0)
        return std::nullopt;
    if (title.typeId() != QMetaType::QString || title.toString().isEmpty())
        return std::nullopt;
    return theme;
}

void selectTitle(QComboBox *menu, const QString &title)
{
    const int index = menu->findText(title, Qt::MatchExactly);
    if (index >= 0)
        menu->setCurrentIndex(index);
}

} // namespace

void MXPreferencesController::prefMenus()
{
    if (!m_window)
        return;
    QComboBox *themes = m_window->themeMenu();
    QComboBox *scrollers = m_window->scrollerThemeMenu();
    QComboBox *iconSets = m_window->iconSetMenu();
    for (QComboBox *menu : {themes, scrollers, iconSets})
        menu->clear();
    themes->addItem(QStringLiteral("Default"));
    scrollers->addItem(QStringLiteral("Slate"));
    iconSets->addItem(QStringLiteral("Default"));

    const QString themeFolder = MXSupportFolder::themesPath();
    for (const QString &entry : folderEntries(themeFolder, QDir::Files)) {
        if (!entry.contains(QLatin1String(".plist")))
            continue;
        if (const auto theme = offeredTheme(QDir(themeFolder).filePath(entry)))
            themes->addItem(theme->value(QStringLiteral("title")).toString(), *theme);
    }
    for (const QString &entry : folderEntries(MXSupportFolder::scrollersPath(), QDir::Files)) {
        if (entry.contains(QLatin1String(".plist")))
            scrollers->addItem(entry.left(entry.indexOf(QLatin1String(".plist"))));
    }
    for (const QString &entry : folderEntries(MXSupportFolder::iconSetsPath(), QDir::AllEntries))
        iconSets->addItem(entry);

    MXUserDefaults *defaults = MXUserDefaults::standard();
    selectTitle(themes, defaults->stringForKey(QStringLiteral("selectedTheme")));
    selectTitle(iconSets, defaults->stringForKey(QStringLiteral("iconSet")));
    selectTitle(scrollers, defaults->stringForKey(QStringLiteral("selectedScrollerTheme")));
    changeTheme();
}

void MXPreferencesController::changeTheme()
{
    if (!m_window)
        return;
    QComboBox *menu = m_window->themeMenu();
    const QVariant carried = menu->currentData();
    std::optional<QVariantMap> dictionary;
    if (carried.typeId() == QMetaType::QVariantMap) {
        dictionary = carried.toMap();
    } else {
        const QString file = MXSupportFolder::themeFile(menu->currentText());
        if (!file.isEmpty() && QFileInfo::exists(file))
            dictionary = readUserTheme(file);
    }
    if (MXMurmex *hub = murmex())
        hub->setPreviewTheme(std::make_shared<MXTheme>(dictionary));
    else
        m_ownPreviewTheme = std::make_shared<MXTheme>(dictionary);
    setIconsAndPositions();
    m_window->update();
}

std::shared_ptr<MXTheme> MXPreferencesController::previewTheme() const
{
    MXMurmex *hub = murmex();
    if (hub && hub->previewTheme())
        return hub->previewTheme();
    return m_ownPreviewTheme ? m_ownPreviewTheme : MXTheme::builtIn();
}

void MXPreferencesController::setIconsAndPositions()
{
    if (!m_window)
        return;
    const std::shared_ptr<MXTheme> theme = previewTheme();
    MXListEnclosingView *area = m_window->previewListObjectView();
    area->update();
    const QRectF bounds(QPointF(0, 0), QSizeF(area->size()));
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
    const float rowHeight = m_previewController->rowHeightForWidth(float(bounds.width()) - kPreviewMeasureInset);
    const QRectF frame = area->rowFrame(row);
    const QRectF placed = MXRowLayout::integral(QRectF(
        frame.x(), bounds.height() - (double(rowHeight) + kPreviewTopInset), frame.width(), double(rowHeight)));
    area->setRowFrame(row, placed);
    row->cacheRect();
    m_previewController->setPositioning();
    area->update();

    MXGradientBox *box = m_window->gradientBox();
    if (const auto &gradient = theme->navGradient(); gradient && !gradient->stops.isEmpty()) {
        box->setFillStartingColor(gradient->stops.first().second);
        box->setFillEndingColor(gradient->stops.last().second);
    }
    box->setTopBorderColor(theme->navTopBorder());
    box->setBottomBorderColor(theme->navBotBorder());
    box->recreateBGImage();
    box->update();
}

void MXPreferencesController::applyTheme()
{
    MXMurmex *hub = murmex();
    if (hub && hub->imageController())
        hub->imageController()->emptyCache();
    if (hub)
        hub->setCurrentTheme(previewTheme());
    const QString title = m_window ? m_window->themeMenu()->currentText() : QString();
    MXUserDefaults *defaults = MXUserDefaults::standard();
    // The title names a file at the next start: one that could leave the
    // themes folder is not kept.
    if (MXSupportFolder::isUsableName(title))
        defaults->setObject(QStringLiteral("selectedTheme"), title);
    else
        qCWarning(lcSetup, "The theme title \"%s\" cannot name a file; it is not kept.", qPrintable(title));
    defaults->synchronize();
    MXNotificationCenter::defaultCenter()->post(QStringLiteral("General theme changed"));
    if (!hub)
        return;
    if (hub->sharedListController())
        hub->sharedListController()->doInitialSetup();
    if (hub->mainController())
        hub->mainController()->updateTheme();
    hub->reloadAll();
}

void MXPreferencesController::changeCustomScroller()
{
    const QString name = MXUserDefaults::standard()->stringForKey(QStringLiteral("selectedScrollerTheme"));
    const QString file = name.isEmpty() ? QString() : MXSupportFolder::scrollerFile(name);
    auto theme = std::make_shared<MXScrollerTheme>(readUserTheme(file));
    if (MXMurmex *hub = murmex())
        hub->setCurrentScrollTheme(std::move(theme));
    MXNotificationCenter::defaultCenter()->post(QStringLiteral("Scroller theme changed"));
}

// The menus write their settings first: the scroller is loaded from the
// setting, not from the menu.
void MXPreferencesController::chooseScrollerTheme(int index)
{
    if (!m_window || index < 0)
        return;
    MXUserDefaults *defaults = MXUserDefaults::standard();
    defaults->setObject(QStringLiteral("selectedScrollerTheme"), m_window->scrollerThemeMenu()->itemText(index));
    defaults->synchronize();
    changeCustomScroller();
}

void MXPreferencesController::chooseIconSet(int index)
{
    if (!m_window || index < 0)
        return;
    MXUserDefaults *defaults = MXUserDefaults::standard();
    defaults->setObject(QStringLiteral("iconSet"), m_window->iconSetMenu()->itemText(index));
    defaults->synchronize();
}

// ---- Sign-in sheets ----

void MXPreferencesController::addAccount(int tag)
{
    if (tag == MXPreferencesWindow::kAddFacebookTag)
        addFacebookAccount();
    else
        addTwitterAccount();
}

void MXPreferencesController::addTwitterAccount()
{
    if (!loadWebSheet())
        return;
    // A fresh profile per sheet holds no cookie of an earlier sign-in, so
    // the service asks for one.
    if (!m_signInEngine) {
        m_signInEngine = new MXTwitterEngine(this);
        m_signInEngine->setAccountStore(this);
        if (MXLogController *log = logController())
            m_signInEngine->setLog(log);
    }
    m_signInEngine->clearAccessToken();
    m_signInEngine->requestRequestToken();
    m_shouldRelog = true;
}

void MXPreferencesController::addFacebookAccount()
{
    const QString label = m_window ? m_window->nameField()->text() : QString();
    if (label.isEmpty()) {
        QApplication::beep();
        m_shouldRelog = true;
        return;
    }
    if (!loadWebSheet())
        return;
    m_socialLabel = label;
    if (m_window)
        m_window->nameSheet()->accept();
    m_webSheet->load(MXWebSheetPage::socialAuthorizeAddress(MXEndpoints::credential(MXEndpoints::SocialAppId)));
    doOpenWebSheet();
    m_shouldRelog = true;
}

void MXPreferencesController::receivedRequestToken(MXTwitterEngine *engine)
{
    if (!m_webSheet || !engine)
        return;
    const QUrl page = engine->authorizeURL();
    if (page.isEmpty())
        return;
    m_webSheet->load(page);
    doOpenWebSheet();
}

bool MXPreferencesController::loadWebSheet()
{
    ensureWindow();
    killWebSheet();
    auto *sheet = new MXWebSheet(this);
    QString error;
    if (!sheet->start(&error)) {
        delete sheet;
        logKeychainError(QStringLiteral("**Error: The sign-in page cannot be shown: %1").arg(error));
        QApplication::beep();
        return false;
    }
    m_webSheet = sheet;
    sheet->loadResourcePage(QStringLiteral("blank"));
    connect(sheet, &MXWebSheet::pageLoaded, this, &MXPreferencesController::webViewDidFinishLoad);
    connect(sheet, &MXWebSheet::windowWillClose, this, &MXPreferencesController::windowWillClose);
    connect(sheet, &MXWebSheet::controlPressed, this, &MXPreferencesController::endWebSheet);
    return true;
}

void MXPreferencesController::killWebSheet()
{
    if (!m_webSheet)
        return;
    MXWebSheet *sheet = m_webSheet;
    m_webSheet = nullptr;
    sheet->disconnect(this);
    // Its window program goes now, the web engine with it.
    sheet->end();
    // It may be in the middle of telling us about a page.
    sheet->deleteLater();
}

void MXPreferencesController::doOpenWebSheet()
{
    if (!m_webSheet)
        return;
    if (!m_window->isVisible())
        showPreferences();
    m_callback = false;
    m_webSheet->open(m_window);
}

void MXPreferencesController::doCloseWebSheet(QObject *sender)
{
    const int code = sender == this ? kAuthorisedCode : (sender ? sender->property("tag").toInt() : 0);
    endWebSheet(code);
}

void MXPreferencesController::endWebSheet(int returnCode)
{
    if (m_webSheet)
        webSheetDidEnd(returnCode);
}

void MXPreferencesController::webSheetDidEnd(int returnCode)
{
    if (returnCode == kAuthorisedCode && m_signInEngine)
        m_signInEngine->requestAccessToken();
    killWebSheet();
}

void MXPreferencesController::windowWillClose()
{
    endWebSheet(kWindowClosingCode);
}

void MXPreferencesController::webViewDidFinishLoad(const QUrl &address)
{
    const MXWebSheetPage::Actions actions =
        MXWebSheetPage::classify(address, m_callback, MXWebSheetPage::socialRedirectAddress());
    if (actions.endWithToken) {
        const QString label = m_socialLabel;
        endWebSheet(kTokenReadCode);
        addKeychainItem(label, actions.token, QStringLiteral("Facebook"));
    }
    if (actions.endAuthorised)
        doCloseWebSheet(this);
    else if (actions.setCallback)
        m_callback = true;
    if (actions.showDenied && m_webSheet)
        m_webSheet->loadResourcePage(QStringLiteral("denied"));
}

// ---- Accounts pane ----

MXAccountRecord MXPreferencesController::selectedRecord() const
{
    if (!m_window || !m_accountsModel)
        return {};
    const QModelIndexList rows = m_window->accountsTable()->selectionModel()->selectedRows();
    return rows.isEmpty() ? MXAccountRecord() : m_accountsModel->record(rows.first());
}

void MXPreferencesController::selectionChanged()
{
    if (!m_window)
        return;
    const bool selected = !selectedRecord().isEmpty();
    m_window->removeButton()->setEnabled(selected);
    m_window->defaultButton()->setEnabled(selected);
}

void MXPreferencesController::removeAccount()
{
    const MXAccountRecord record = selectedRecord();
    if (!record.isEmpty())
        deleteKeychainItem(record.value(QStringLiteral("account")), m_keychainService);
}

void MXPreferencesController::makeSelectedDefault()
{
    const MXAccountRecord record = selectedRecord();
    if (!record.isEmpty())
        makeDefault(record);
}

void MXPreferencesController::reloadOutline()
{
    if (!m_accountsModel || !m_window)
        return;
    // The row selected before stays selected while it is still there.
    QTreeView *outline = m_window->accountsTable();
    const QModelIndex selected = outline->selectionModel()->currentIndex();
    const int group = selected.parent().row();
    const int row = selected.row();
    const bool hadSelection = !selectedRecord().isEmpty();
    m_accountsModel->reload();
    outline->expandAll();
    if (hadSelection) {
        const QModelIndex again = m_accountsModel->index(row, 1, m_accountsModel->index(group, 0));
        if (again.isValid())
            outline->setCurrentIndex(again);
    }
    selectionChanged();
}

// ---- Accounts ----

Q_LOGGING_CATEGORY(lcKeychain, "murmex.keychain", QtInfoMsg)

namespace {

// "tw-alice" is listed as alice: the first three characters are the kind
// prefix when a hyphen is among them.
QString accountName(const QString &stored)
{
    if (stored.size() >= 3 && stored.left(3).contains(QLatin1Char('-')))
        return stored.mid(3);
    return stored;
}

} // namespace

void MXPreferencesController::setKeychainStore(std::shared_ptr<MXKeychainStore> store, const QString &service)
{
    m_keychainStore = std::move(store);
    m_keychainService = service;
}

MXKeychainStore &MXPreferencesController::keychainStore()
{
    if (!m_keychainStore)
        m_keychainStore = std::make_shared<MXSecretKeychainStore>();
    return *m_keychainStore;
}

void MXPreferencesController::setLogController(MXLogController *logController)
{
    m_logController = logController;
}

void MXPreferencesController::logKeychainError(const QString &consoleText, const QString &systemText) const
{
    if (m_logController)
        m_logController->logError(consoleText);
    else
        MXLogController::writeError(consoleText);
    qCWarning(lcKeychain).noquote() << (systemText.isEmpty() ? consoleText : systemText);
}

bool MXPreferencesController::addKeychainItem(const QString &name, const QString &password, const QString &service)
{
    QString error;
    const bool stored =
        keychainStore().store(m_keychainService, accountAttribute(name, service), service, password.toUtf8(), &error);
    // The next sign-in makes an engine of its own; this one may be in the
    // middle of its answer.
    if (MXTwitterEngine *engine = m_signInEngine) {
        m_signInEngine = nullptr;
        engine->setAccountStore(nullptr);
        engine->deleteLater();
    }
    reload();
    if (!stored)
        logKeychainError(QStringLiteral("**Error creating item: %1").arg(error));
    return stored;
}

bool MXPreferencesController::deleteKeychainItem(const QString &account, const QString &service)
{
    QList<MXKeychainStore::Item> matches;
    QString error;
    const bool searched = keychainStore().search(service, account, &matches, &error);
    if (searched && matches.isEmpty()) {
        reload();
        logKeychainError(QStringLiteral("**Error deleting item: no matching keychain items found."),
                         QStringLiteral("Cannot delete: no matching keychain items found."));
        return false;
    }
    const bool deleted = searched && keychainStore().remove(matches.last(), &error);
    reload();
    if (!deleted)
        logKeychainError(QStringLiteral("**Error deleting item: %1").arg(error));
    return deleted;
}

void MXPreferencesController::reload()
{
    if (m_window)
        m_window->accountsTable()->clearSelection();
    m_twitterUsers.clear();
    m_facebookUsers.clear();
    m_keychainReader = std::make_unique<MXKeychain>(keychainStore(), m_keychainService, this);
}

void MXPreferencesController::foundUser(const MXAccountRecord &item)
{
    const QString stored = item.value(QStringLiteral("username"));
    // An item without an account has nothing to sign in with.
    if (stored.isEmpty())
        return;
    const QString name = accountName(stored);
    const QString protocol = item.value(QStringLiteral("protocol"));
    const QString password = item.value(QStringLiteral("password"));
    if (protocol == QLatin1String("Twitter")) {
        addTwitterUser(stored, name, password);
    } else if (protocol == QLatin1String("Facebook") && !password.contains(QLatin1Char(','))) {
        MXAccountRecord record = item;
        record.insert(QStringLiteral("account"), stored);
        record.insert(QStringLiteral("username"), name);
        record.insert(QStringLiteral("comment"), item.value(QStringLiteral("comment")));
        m_facebookUsers.append(record);
    }
}

void MXPreferencesController::addTwitterUser(const QString &stored, const QString &name, const QString &password)
{
    // Without a comma there is no token secret, and a half token signs nothing.
    if (!password.contains(QLatin1Char(','))) {
        logKeychainError(
            QStringLiteral("**Error: keychain item %1 holds no token secret; it is not listed.").arg(stored));
        return;
    }
    m_twitterUsers.append({
        {QStringLiteral("username"), name},
        {QStringLiteral("key"), password.section(QLatin1Char(','), 0, 0)},
        {QStringLiteral("secret"), password.section(QLatin1Char(','), 1)},
        {QStringLiteral("account"), stored},
        {QStringLiteral("protocol"), QStringLiteral("Twitter")},
    });
}

void MXPreferencesController::doneLoading()
{
    if (m_twitterUsers.isEmpty() && m_facebookUsers.isEmpty())
        showPreferences();
    if (m_alreadyLoaded && m_shouldRelog)
        relogOnlyAccounts();
    Q_EMIT accountsChanged();
    m_alreadyLoaded = true;
    m_keychainReader.reset();
    // The menu's indexes point into the lists just read.
    if (MXNetworkController *network = murmex() ? murmex()->networkController() : nullptr)
        network->updateMenu();
}

// An account added to an empty service is signed in without a restart; with
// more than one, the signed-in account stays as it is.
void MXPreferencesController::relogOnlyAccounts()
{
    MXNetworkController *network = murmex() ? murmex()->networkController() : nullptr;
    if (!network)
        return;
    if (m_twitterUsers.size() == 1)
        network->changeTwitterUser(nullptr);
    if (m_facebookUsers.size() == 1)
        network->changeFacebookUser(nullptr);
}

void MXPreferencesController::makeDefault(const MXAccountRecord &record)
{
    const bool social = record.value(QStringLiteral("protocol")) == QLatin1String("Facebook");
    const QString key = social ? QStringLiteral("defaultFacebookAccount") : QStringLiteral("defaultTwitterAccount");
    MXUserDefaults *defaults = MXUserDefaults::standard();
    defaults->setObject(key, record.value(QStringLiteral("username")));
    defaults->synchronize();
    Q_EMIT accountsChanged();
}
