// The preferences window: its toolbar and pane switching, the appearance
// menus, the theme preview and applying it, the scroller theme, the General
// pane's settings and the accounts outline with its remove and default
// buttons, against a whole hub in a temporary HOME.
//
// With MURMEX_SHOT_DIR set, each pane and the sample row in two themes are
// also saved there as PNG pictures, to be looked at.
#include "controls/MXGradientBox.h"
#include "controls/MXTextFieldCell.h"
#include "controls/MXTextView.h"
#include "controls/MXWrappingLabel.h"
#include "core/MXLogController.h"
#include "core/MXMurmex.h"
#include "core/MXNetworkController.h"
#include "core/MXPreferencesController.h"
#include "core/MXScrollerTheme.h"
#include "core/MXSupportFolder.h"
#include "core/MXTheme.h"
#include "net/MXEndpoints.h"
#include "net/MXTwitterEngine.h"
#include "platform/MXMemoryKeychainStore.h"
#include "platform/MXNotificationCenter.h"
#include "platform/MXPlainText.h"
#include "platform/MXPropertyList.h"
#include "platform/MXSignInProcess.h"
#include "platform/MXUserDefaults.h"
#include "preferences/MXAccountsOutlineModel.h"
#include "preferences/MXGeneralPane.h"
#include "preferences/MXPreferencesWindow.h"
#include "preferences/MXPreferencesWindowController.h"
#include "support/TempHome.h"
#include "support/TestShots.h"
#include "support/TestWait.h"
#include "timelines/MXAvatarView.h"
#include "timelines/MXListController.h"
#include "timelines/MXListEnclosingView.h"
#include "timelines/MXListObjectController.h"
#include "timelines/MXListPreviewController.h"
#include "timelines/MXListView.h"
#include "timelines/MXListViewController.h"
#include "timelines/MXRowButton.h"
#include "timelines/MXTab.h"
#include "window/MXWindowController.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

namespace {

// The delays handed to the window controller in init, in milliseconds: first the window's resize,
// then the new pane's insertion. Tests wait in multiples of them; for example, three times the
// insert delay (180) is long enough for any queued insertion to have run.
constexpr int kResizeMs = 20;
constexpr int kInsertMs = 60;

// Writes the map as a property list into the themes folder under the temporary HOME. A QVERIFY
// inside a void helper returns only from the helper, so the calling test records the failure and
// still goes on.
void writeTheme(const QString &fileName, const QVariantMap &theme)
{
    QVERIFY(MXPropertyList::writeFile(QDir(MXSupportFolder::themesPath()).filePath(fileName), theme));
}

// A complete theme with colours given as comma-separated fractions. The values are chosen so the
// tests can spot them: a border 3 wide, an orange row, a red-to-blue header gradient, and green
// over yellow header borders. Tests change one key of it to make a theme the menu should refuse.
QVariantMap orangeTheme(const QString &title)
{
    return {
        {QStringLiteral("title"), title},
        {QStringLiteral("version"), 1},
        {QStringLiteral("border"), QVariantMap{{QStringLiteral("rgb"), QStringLiteral("0.5,0.25,0")},
                                               {QStringLiteral("width"), 3},
                                               {QStringLiteral("rounding"), 8}}},
        {QStringLiteral("background"),
         QVariantMap{{QStringLiteral("table"), QVariantMap{{QStringLiteral("rgb"), QStringLiteral("0.2,0.2,0.25")}}},
                     {QStringLiteral("row"), QVariantMap{{QStringLiteral("rgb"), QStringLiteral("1,0.5,0")}}}}},
        {QStringLiteral("gradients"),
         QVariantMap{{QStringLiteral("navGradient"), QVariantMap{{QStringLiteral("start"), QStringLiteral("1,0,0")},
                                                                  {QStringLiteral("end"), QStringLiteral("0,0,1")}}}}},
        {QStringLiteral("navBorder"),
         QVariantMap{{QStringLiteral("top"), QStringLiteral("0,1,0")}, {QStringLiteral("bot"), QStringLiteral("1,1,0")}}},
    };
}

// The window as the screen shows it, for a person to look at.
void saveScreen(QWidget *window, const QString &name)
{
    // Nothing is written unless MURMEX_SHOT_DIR names a folder. The folder is made on demand.
    // Grabbing from the screen takes what the window system shows, which can differ from what the
    // widget paints for itself.
    const QString folder = qEnvironmentVariable("MURMEX_SHOT_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    window->screen()->grabWindow(window->winId()).save(QDir(folder).filePath(name + QStringLiteral(".png")));
    TestShots::screen(name);
}

// Unlike saveScreen, this renders the widget itself with grab(). The picture therefore does not
// depend on what the screen shows, and it can be of one child widget.
void saveShot(QWidget *widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("MURMEX_SHOT_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

} // namespace

// QtTest runs each private slot as a test, in declaration order. It runs init before every test
// and cleanup after it, and each _data slot feeds rows to the test of the same name.
class TestPreferencesWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each test gets its own HOME, settings, hub and keychain store, so no state crosses from one
    // test to the next.
    void init();
    void cleanup();

    void toolbarHoldsTheThreePanes();
    void switchingPanesResizesAndShowsLater_data();
    void switchingPanesResizesAndShowsLater();
    void themeMenuListsUsableThemeFiles();
    void unknownSelectedThemeLeavesDefault();
    void choosingAThemePreviewsItOnly();
    void sampleRowShowsAPickedThemeWhole();
    void applyingAThemeMakesItCurrentEverywhere();
    void applyingAThemeRethemesTheRows();
    void scrollerMenuWritesTheSettingThenLoadsIt();
    void iconSetMenuWritesTheSetting();
    void generalPaneWritesEachSettingInItsType_data();
    void generalPaneWritesEachSettingInItsType();
    void generalPaneFollowsTheSettings();
    void mainTabSwitchesMakeANewWindowAtOnce_data();
    void mainTabSwitchesMakeANewWindowAtOnce();
    void userNamesReachTheShownRowsAtOnce();
    void outlineListsBothServices();
    void removeAndDefaultFollowTheSelection();
    void outlineNeverShowsRowsOfTheOldLists();
    void unreachableKeyringIsExplainedInThePaneAndTheLog();
    void keyringProblemsShowWhole_data();
    void keyringProblemsShowWhole();
    void makeDefaultSurvivesARestart();
    void socialSignInWithoutALabelOnlyBeeps();
    void signInWithoutTheWebEngineIsLoggedNotCrashed();
    void screenshots();

private:
    // Opens the preferences window and waits until it is exposed. An unexposed window is still
    // returned, with a warning. The result is null only if the controller made no window, so
    // callers verify it.
    MXPreferencesWindow *showWindow();
    // An account in the program's keychain service, of the service its
    // name's prefix says ("tw-" or "fa-").
    bool storeAccount(const QString &account, const QByteArray &secret);

    // Owns the temporary HOME. cleanup releases it last, after the hub and the settings that live
    // under it are gone.
    std::unique_ptr<TempHome> m_home;
    // Owned by the test. It is deleted in cleanup, and also mid-test to imitate a restart.
    MXMurmex *m_hub = nullptr;
    MXPreferencesController *m_preferences = nullptr;
    MXPreferencesWindowController *m_windowController = nullptr;
    // Shared with the preferences controller, so accounts stored here outlive a hub that is
    // deleted and made again.
    std::shared_ptr<MXMemoryKeychainStore> m_store;
};

// The main tabs are switched off before the hub is made, so its main window starts with no tabs.
// The tab-switch test relies on that empty start.
void TestPreferencesWindow::init()
{
    m_home = std::make_unique<TempHome>();
    QVERIFY(m_home->isValid());
    MXUserDefaults::resetStandard();
    MXEndpoints::reset();
    // Every service host points at a local address, so no request can reach a real service.
    MXEndpoints::setAllHosts(QStringLiteral("http://127.0.0.1:9"));
    MXUserDefaults *defaults = MXUserDefaults::standard();
    defaults->setObject(QStringLiteral("twitterTab"), false);
    defaults->setObject(QStringLiteral("facebookTab"), false);
    defaults->synchronize();
    m_hub = new MXMurmex;
    m_preferences = m_hub->preferencesController();
    m_windowController = m_hub->preferencesWindowController();
    // The in-memory store is given to the controller before reload, so the accounts the tests
    // store are the ones it reads.
    m_store = std::make_shared<MXMemoryKeychainStore>();
    m_preferences->setKeychainStore(m_store);
    m_preferences->setDoneLoadingDelay(10);
    // Short pane delays keep the transition tests fast while still leaving a window in which a
    // pane is hidden but not yet shown.
    m_windowController->setPaneDelays(kResizeMs, kInsertMs);
    m_preferences->reload();
}

void TestPreferencesWindow::cleanup()
{
    // Deleting the hub can leave objects queued with deleteLater. Flushing DeferredDelete events
    // destroys them now, before the settings and the HOME they may write to are reset.
    delete m_hub;
    m_hub = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MXEndpoints::reset();
    MXUserDefaults::resetStandard();
    m_home.reset();
}

MXPreferencesWindow *TestPreferencesWindow::showWindow()
{
    m_windowController->showPreferences();
    auto *window = m_windowController->preferencesWindow();
    if (window && !QTest::qWaitForWindowExposed(window))
        qWarning("The preferences window was not shown.");
    return window;
}

bool TestPreferencesWindow::storeAccount(const QString &account, const QByteArray &secret)
{
    // The kind follows the prefix: "fa-Home" is stored as Facebook and "tw-alice" as Twitter. Any
    // name without "fa-" counts as Twitter.
    const QString kind = account.startsWith(QLatin1String("fa-")) ? QStringLiteral("Facebook") : QStringLiteral("Twitter");
    return m_store->store(MXPreferencesController::kKeychainService, account, kind, secret, nullptr);
}

// Checks the toolbar's shape: three actions in the order Accounts, General, Appearance, with tags
// 0, 1 and 2. Each action's text is the same as its object name. The window opens on tag 0.
void TestPreferencesWindow::toolbarHoldsTheThreePanes()
{
    MXPreferencesWindow *window = showWindow();
    QVERIFY(window);
    QCOMPARE(window->toolbar()->objectName(), QStringLiteral("prefsToolbar"));
    QVERIFY(!window->toolbar()->isMovable());
    QCOMPARE(window->toolbar()->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    QStringList identifiers;
    QList<int> tags;
    // The tag is a dynamic property on each action; the controller's paneTag uses the same
    // numbers.
    for (QAction *item : window->toolbarItems()) {
        identifiers.append(item->objectName());
        QCOMPARE(item->text(), item->objectName());
        tags.append(item->property("tag").toInt());
    }
    QCOMPARE(identifiers, (QStringList{"Accounts", "General", "Appearance"}));
    QCOMPARE(tags, (QList<int>{0, 1, 2}));
    // The window opens on the Accounts pane, centred, 446 wide.
    QCOMPARE(m_windowController->paneTag(), 0);
    QVERIFY(window->toolbarItem(QStringLiteral("Accounts"))->isChecked());
    QVERIFY(window->accountsView()->isVisible());
    QCOMPARE(window->width(), MXPreferencesWindow::kPaneWidth);
    // Triggering a toolbar item switches to its pane.
    window->toolbarItem(QStringLiteral("General"))->trigger();
    QCOMPARE(m_windowController->paneTag(), 1);
    QVERIFY(window->toolbarItem(QStringLiteral("General"))->isChecked());
}

void TestPreferencesWindow::switchingPanesResizesAndShowsLater_data()
{
    QTest::addColumn<int>("tag");
    QTest::newRow("to Appearance") << 2;
    QTest::newRow("to General") << 1;
}

// The window keeps its top edge and width while its height becomes the chrome plus the new pane's
// height. The pane fits inside the window view.
void TestPreferencesWindow::switchingPanesResizesAndShowsLater()
{
    QFETCH(int, tag);
    MXPreferencesWindow *window = showWindow();
    // Top and chrome height are read before the transition, so the checks below show the window
    // grew or shrank downward without moving.
    const int top = window->geometry().top();
    const int chrome = window->chromeHeight();
    m_windowController->transition(tag);
    // The old pane goes at once; the new one waits for the window.
    QVERIFY(!window->accountsView()->isVisible());
    QVERIFY(!window->pane(tag)->isVisible());
    // QTRY_VERIFY keeps the event loop running until the delayed insertion has happened.
    QTRY_VERIFY(window->pane(tag)->isVisible());
    QCOMPARE(window->width(), MXPreferencesWindow::kPaneWidth);
    QCOMPARE(window->height(), chrome + window->paneHeight(tag));
    QCOMPARE(window->geometry().top(), top);
    QVERIFY(window->pane(tag)->geometry().bottom() <= window->windowView()->height());
    // Switching back before the new pane shows never shows it.
    m_windowController->transition(0);
    m_windowController->transition(tag);
    m_windowController->transition(0);
    QTest::qWait(kInsertMs * 3);
    QVERIFY(!window->pane(tag)->isVisible());
    QVERIFY(window->accountsView()->isVisible());
}

// Four theme files are written, and only the one with a title and a usable version should be
// listed. The other three lack a version, have a negative version, or have no title at all.
// "Chrome" is not written by the test but must be listed as well.
void TestPreferencesWindow::themeMenuListsUsableThemeFiles()
{
    writeTheme(QStringLiteral("Good.plist"), orangeTheme(QStringLiteral("Good One")));
    QVariantMap noVersion = orangeTheme(QStringLiteral("No Version"));
    noVersion.remove(QStringLiteral("version"));
    writeTheme(QStringLiteral("NoVersion.plist"), noVersion);
    QVariantMap negative = orangeTheme(QStringLiteral("Negative"));
    negative.insert(QStringLiteral("version"), -1);
    writeTheme(QStringLiteral("Negative.plist"), negative);
    QVariantMap untitled = orangeTheme(QString());
    untitled.remove(QStringLiteral("title"));
    writeTheme(QStringLiteral("Untitled.plist"), untitled);
    // An empty folder is enough for "Glossy" to be listed as an icon set after "Default".
    QDir().mkpath(QDir(MXSupportFolder::iconSetsPath()).filePath(QStringLiteral("Glossy")));

    MXPreferencesWindow *window = showWindow();
    QStringList themes;
    for (int i = 0; i < window->themeMenu()->count(); ++i)
        themes.append(window->themeMenu()->itemText(i));
    QCOMPARE(themes.first(), QStringLiteral("Default"));
    QVERIFY(themes.contains(QStringLiteral("Good One")));
    QVERIFY(themes.contains(QStringLiteral("Chrome")));
    // The empty string stands for the untitled file. QVERIFY2 prints the refused title when one of
    // them shows up.
    for (const char *refused : {"No Version", "Negative", ""})
        QVERIFY2(!themes.contains(QLatin1String(refused)), refused);
    // "Slate" is first in the scroller menu. The other scroller themes only need to be somewhere
    // after it.
    QCOMPARE(window->scrollerThemeMenu()->itemText(0), QStringLiteral("Slate"));
    QVERIFY(window->scrollerThemeMenu()->findText(QStringLiteral("Sky")) > 0);
    QVERIFY(window->scrollerThemeMenu()->findText(QStringLiteral("Soft White")) > 0);
    QCOMPARE(window->iconSetMenu()->itemText(0), QStringLiteral("Default"));
    QCOMPARE(window->iconSetMenu()->itemText(1), QStringLiteral("Glossy"));
}

void TestPreferencesWindow::unknownSelectedThemeLeavesDefault()
{
    // A selected theme with no matching entry leaves the menu on "Default". Calling prefMenus
    // reads the setting again, so once it names a listed theme the menu selects that theme.
    MXUserDefaults::standard()->setObject(QStringLiteral("selectedTheme"), QStringLiteral("Gone"));
    MXPreferencesWindow *window = showWindow();
    QCOMPARE(window->themeMenu()->currentText(), QStringLiteral("Default"));
    MXUserDefaults::standard()->setObject(QStringLiteral("selectedTheme"), QStringLiteral("Chrome"));
    m_windowController->prefMenus();
    QCOMPARE(window->themeMenu()->currentText(), QStringLiteral("Chrome"));
}

// Picking a theme without applying it makes a new preview theme. It leaves the current theme
// untouched, and the sample row and header box take the preview.
void TestPreferencesWindow::choosingAThemePreviewsItOnly()
{
    writeTheme(QStringLiteral("Orange.plist"), orangeTheme(QStringLiteral("Orange")));
    MXPreferencesWindow *window = showWindow();
    m_windowController->transition(2);
    const std::shared_ptr<MXTheme> current = m_hub->currentTheme();
    // setCurrentIndex does not emit activated, so the test calls changeTheme itself, as the menu
    // would.
    window->themeMenu()->setCurrentIndex(window->themeMenu()->findText(QStringLiteral("Orange")));
    m_windowController->changeTheme();
    QCOMPARE(m_hub->currentTheme(), current);
    QVERIFY(m_hub->previewTheme() != current);
    QCOMPARE(m_hub->previewTheme()->borderWidth(), 3.0f);
    MXListPreviewController *row = m_windowController->previewController();
    QVERIFY(row);
    QCOMPARE(row->view()->targetTheme(), m_hub->previewTheme());
    QCOMPARE(row->userField()->backgroundColor(), QColor::fromRgbF(1, 0.5, 0));
    // The header box takes the theme's header colours.
    MXGradientBox *box = window->gradientBox();
    QCOMPARE(box->fillStartingColor(), QColor::fromRgbF(1, 0, 0));
    QCOMPARE(box->fillEndingColor(), QColor::fromRgbF(0, 0, 1));
    QCOMPARE(box->topBorderColor(), QColor::fromRgbF(0, 1, 0));
    QCOMPARE(box->bottomBorderColor(), QColor::fromRgbF(1, 1, 0));
    // The sample row stands 20 points under the area's top, 15 in from
    // each side, as tall as it measured.
    MXListEnclosingView *area = window->previewListObjectView();
    // For example, an area 416 wide gives a row at (15, 20), 386 wide. Its height is the row's
    // measured height rounded up.
    QCOMPARE(row->view()->geometry(),
             QRect(15, 20, area->width() - 30, int(std::ceil(double(row->height())))));
    // The same preview controller is kept and rethemed, not replaced by a new one.
    QCOMPARE(m_windowController->previewController(), row);
}

// A theme picked but not applied shows on the sample row whole: bubble,
// border, fields and the area around it, as the screen shows it after the
// normal repaint (read back from the window's backing store).
void TestPreferencesWindow::sampleRowShowsAPickedThemeWhole()
{
    MXPreferencesWindow *window = showWindow();
    m_windowController->transition(2);
    // The extra wait of two resize delays lets the window finish resizing before the first
    // picture.
    QTRY_VERIFY(window->appearanceView()->isVisible());
    QTest::qWait(kResizeMs * 2);
    MXListPreviewController *row = m_windowController->previewController();
    const std::shared_ptr<MXTheme> before = m_hub->previewTheme();
    saveScreen(window, QStringLiteral("sample-default"));

    const int matte = window->themeMenu()->findText(QStringLiteral("Matte"));
    QVERIFY(matte > 0);
    window->themeMenu()->setCurrentIndex(matte);
    // Emitting activated runs the same connection a person's pick would run, unlike the direct
    // changeTheme call of the previous test.
    Q_EMIT window->themeMenu()->activated(matte);
    const std::shared_ptr<MXTheme> dark = m_hub->previewTheme();
    QVERIFY(dark != before);
    QVERIFY(m_hub->currentTheme() != dark);

    // Where the sample row's parts stand in the window.
    auto inWindow = [window](const QWidget *widget) {
        // A widget's rectangle in window coordinates: its origin mapped to the window, with its
        // own size.
        return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
    };
    const QRect rowFrame = inWindow(row->view());
    QRegion themed(rowFrame);
    // The avatar and buttons draw pictures of their own, so they are cut out of the region. Only
    // surfaces the theme paints are scanned.
    const QList<QWidget *> pictures{row->avatar(), row->newTweet(), row->replyButton(), row->actionMenuButton()};
    for (const QWidget *picture : pictures)
        themed -= inWindow(picture);
    const QRect area = inWindow(window->previewListObjectView());
    QString fault;
    // Converting to RGB32 makes each pixel 0xffRRGGBB, the same form QColor::rgb() returns, so
    // exact equality works. The first pixel that disagrees is described in fault for the failure
    // message.
    auto showsTheDarkTheme = [&] {
        const QImage shot = window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const QRect name = inWindow(row->userField());
        // One pixel just inside the name field's right edge, on its middle line, must have the new
        // theme's row colour.
        if (shot.pixel(name.right() - 1, name.center().y()) != dark->tweetBGColor().rgb()) {
            fault = QStringLiteral("name field %1").arg(QColor(shot.pixel(name.right() - 1, name.center().y())).name());
            return false;
        }
        // Between the area's edge and the row: the list background.
        if (shot.pixel(area.left() + 4, area.top() + 4) != dark->tableBGColor().rgb()) {
            fault = QStringLiteral("area %1").arg(QColor(shot.pixel(area.left() + 4, area.top() + 4)).name());
            return false;
        }
        // No pixel of the themed region may still show either background colour of the theme that
        // was previewed before the pick.
        for (const QRect &part : themed) {
            for (int y = part.top(); y <= part.bottom(); ++y) {
                for (int x = part.left(); x <= part.right(); ++x) {
                    const QRgb seen = shot.pixel(x, y);
                    if (seen == before->tweetBGColor().rgb() || seen == before->tableBGColor().rgb()) {
                        fault = QStringLiteral("the default theme's %1 at (%2, %3)").arg(QColor(seen).name()).arg(x).arg(y);
                        return false;
                    }
                }
            }
        }
        return true;
    };
    // The screen repaints asynchronously, so the check is retried for up to three seconds. The
    // picture is saved before the verdict, so a failing run still leaves one to look at.
    const bool shown = TestWait::waitFor(showsTheDarkTheme, 3000);
    saveScreen(window, QStringLiteral("sample-matte-unapplied"));
    QVERIFY2(shown, qPrintable(fault));
}

// Applying makes the previewed theme current and posts one "General theme changed" notification.
// It asks each tab to reload once and writes the theme's title as the selected theme.
void TestPreferencesWindow::applyingAThemeMakesItCurrentEverywhere()
{
    writeTheme(QStringLiteral("Orange.plist"), orangeTheme(QStringLiteral("Orange")));
    MXPreferencesWindow *window = showWindow();
    auto *tab = new MXTab(QStringLiteral("Plain"));
    QSignalSpy reloads(tab, &MXTab::reloadRequested);
    m_hub->mainController()->addTab(tab, false);
    int themeChanges = 0;
    // The observer is a local object, so the observation is tied to this test.
    QObject observer;
    MXNotificationCenter::defaultCenter()->observe(QStringLiteral("General theme changed"), &observer,
                                                   [&](const QVariant &) { ++themeChanges; });
    window->themeMenu()->setCurrentIndex(window->themeMenu()->findText(QStringLiteral("Orange")));
    m_windowController->changeTheme();
    const std::shared_ptr<MXTheme> previewed = m_hub->previewTheme();
    window->applyButton()->click();
    QCOMPARE(m_hub->currentTheme(), previewed);
    QCOMPARE(themeChanges, 1);
    QCOMPARE(reloads.count(), 1);
    // Resetting the standard defaults makes the value below come from what was saved, not from
    // memory.
    MXUserDefaults::resetStandard();
    QCOMPARE(MXUserDefaults::standard()->stringForKey(QStringLiteral("selectedTheme")), QStringLiteral("Orange"));
}

// A row built by hand in a tab keeps the current theme while another one is only previewed.
// Applying restyles it completely: target theme, border width, name field and text view.
void TestPreferencesWindow::applyingAThemeRethemesTheRows()
{
    writeTheme(QStringLiteral("Orange.plist"), orangeTheme(QStringLiteral("Orange")));
    MXPreferencesWindow *window = showWindow();
    auto *tab = new MXTab(QStringLiteral("Plain"));
    m_hub->mainController()->addTab(tab, false);
    // The list, item and row are put together the way a loaded timeline would make them, so the
    // row is one the hub knows to retheme.
    auto *list = new MXListController(tab, tab);
    tab->setListController(list);
    auto *item = new MXListObjectController(
        list, QJsonObject{{QStringLiteral("text"), QStringLiteral("hello")},
                          {QStringLiteral("user"), QJsonObject{{QStringLiteral("name"), QStringLiteral("Al")}}}});
    list->addViews({item});
    item->prepareView();
    MXListViewController *row = item->viewController();
    QVERIFY(row);
    QCOMPARE(row->view()->targetTheme(), m_hub->currentTheme());

    window->themeMenu()->setCurrentIndex(window->themeMenu()->findText(QStringLiteral("Orange")));
    m_windowController->changeTheme();
    // Previewing must not reach rows outside the sample area.
    QVERIFY(row->userField()->backgroundColor() != QColor::fromRgbF(1, 0.5, 0));
    m_windowController->applyTheme();
    QCOMPARE(row->view()->targetTheme(), m_hub->currentTheme());
    QCOMPARE(row->view()->borderWidth(), 3.0f);
    QCOMPARE(row->userField()->backgroundColor(), QColor::fromRgbF(1, 0.5, 0));
    QCOMPARE(row->mainTextView()->backgroundColor(), QColor::fromRgbF(1, 0.5, 0));
}

// Choosing a scroller theme writes its name to the settings and posts one notification. The hub
// then loads that theme from its file; the first entry loads the built-in theme.
void TestPreferencesWindow::scrollerMenuWritesTheSettingThenLoadsIt()
{
    MXPreferencesWindow *window = showWindow();
    int scrollerChanges = 0;
    QObject observer;
    MXNotificationCenter::defaultCenter()->observe(QStringLiteral("Scroller theme changed"), &observer,
                                                   [&](const QVariant &) { ++scrollerChanges; });
    QComboBox *menu = window->scrollerThemeMenu();
    const int sky = menu->findText(QStringLiteral("Sky"));
    QVERIFY(sky > 0);
    menu->setCurrentIndex(sky);
    Q_EMIT menu->activated(sky);
    QCOMPARE(MXUserDefaults::standard()->stringForKey(QStringLiteral("selectedScrollerTheme")), QStringLiteral("Sky"));
    QCOMPARE(scrollerChanges, 1);
    // The expected colours come from the same file the hub should have loaded, so the test does
    // not depend on what that file holds.
    const auto sky_theme = MXPropertyList::readFile(MXSupportFolder::scrollerFile(QStringLiteral("Sky")));
    const MXScrollerTheme expected(sky_theme.value.toMap());
    QCOMPARE(m_hub->currentScrollTheme()->borderColor(), expected.borderColor());
    // "Slate" names no file: the built-in scroller theme.
    Q_EMIT menu->activated(0);
    QCOMPARE(m_hub->currentScrollTheme()->borderColor(), MXScrollerTheme().borderColor());
    QCOMPARE(scrollerChanges, 2);
}

void TestPreferencesWindow::iconSetMenuWritesTheSetting()
{
    QDir().mkpath(QDir(MXSupportFolder::iconSetsPath()).filePath(QStringLiteral("Glossy")));
    MXPreferencesWindow *window = showWindow();
    // prefMenus fills the menus again, so the Glossy folder is listed at index 1 before it is
    // chosen.
    m_windowController->prefMenus();
    Q_EMIT window->iconSetMenu()->activated(1);
    MXUserDefaults::resetStandard();
    QCOMPARE(MXUserDefaults::standard()->stringForKey(QStringLiteral("iconSet")), QStringLiteral("Glossy"));
    // The pane says when the choice takes effect, beside the menu.
    QCOMPARE(window->iconSetNote()->text(), QStringLiteral("Applies at the next start"));
    QCOMPARE(window->iconSetNote()->parentWidget(), window->iconSetMenu()->parentWidget());
    // The note sits beside the menu: same parent, vertical centres within 2 pixels of each other.
    QVERIFY(qAbs(window->iconSetNote()->geometry().center().y() - window->iconSetMenu()->geometry().center().y()) <= 2);
}

void TestPreferencesWindow::generalPaneWritesEachSettingInItsType_data()
{
    // Each row gives a setting's key and the value, with the type, it should hold after its
    // control is used. Booleans stay bool. The 0-or-1 settings and the numbers are 64-bit
    // integers.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::newRow("main tab, a boolean") << "twitterTab" << QVariant(true);
    QTest::newRow("client shown, a boolean") << "displaySource" << QVariant(false);
    QTest::newRow("user names, 0 or 1") << "preferUsernames" << QVariant(qint64(1));
    QTest::newRow("themed scroller, 0 or 1") << "customScroller" << QVariant(qint64(0));
    QTest::newRow("look") << "offsetMode" << QVariant(qint64(0));
    QTest::newRow("refresh multiplier") << "refreshRate" << QVariant(qint64(3));
}

void TestPreferencesWindow::generalPaneWritesEachSettingInItsType()
{
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    MXPreferencesWindow *window = showWindow();
    QWidget *control = window->generalView()->control(key);
    QVERIFY(control);
    // A check box is flipped to the opposite state and back, so it emits toggled with the wanted
    // value even if it already held it.
    if (auto *box = qobject_cast<QCheckBox *>(control)) {
        box->setChecked(!stored.toBool());
        box->setChecked(stored.toBool());
    } else if (auto *menu = qobject_cast<QComboBox *>(control)) {
        // The menu entry is found by its data, not its text. Because setCurrentIndex alone does
        // not emit activated, it is emitted by hand.
        const int index = menu->findData(stored.toInt());
        menu->setCurrentIndex(index);
        Q_EMIT menu->activated(index);
    } else if (auto *number = qobject_cast<QSpinBox *>(control)) {
        number->setValue(stored.toInt());
    }
    MXUserDefaults::resetStandard();
    const QVariant written = MXUserDefaults::standard()->objectForKey(key);
    // A boolean stays a boolean and a number a whole number, as read back.
    QCOMPARE(written.typeId(), stored.typeId());
    if (stored.typeId() == QMetaType::Bool)
        QCOMPARE(written.toBool(), stored.toBool());
    else
        QCOMPARE(written.toLongLong(), stored.toLongLong());
}

// The controls follow changes to the settings without any call into the pane. A stored refresh
// rate of 0 shows as 1. Any look other than 1 selects entry 0.
void TestPreferencesWindow::generalPaneFollowsTheSettings()
{
    MXPreferencesWindow *window = showWindow();
    auto *rate = qobject_cast<QSpinBox *>(window->generalView()->control(QStringLiteral("refreshRate")));
    auto *look = qobject_cast<QComboBox *>(window->generalView()->control(QStringLiteral("offsetMode")));
    MXUserDefaults::standard()->setObject(QStringLiteral("refreshRate"), 0);
    QCOMPARE(rate->value(), 1);
    MXUserDefaults::standard()->setObject(QStringLiteral("refreshRate"), 7);
    QCOMPARE(rate->value(), 7);
    // Any look other than 1 is the avatar inside the bubble.
    MXUserDefaults::standard()->setObject(QStringLiteral("offsetMode"), 5);
    QCOMPARE(look->currentData().toInt(), 0);
    MXUserDefaults::standard()->setObject(QStringLiteral("offsetMode"), 1);
    QCOMPARE(look->currentData().toInt(), 1);
}

void TestPreferencesWindow::mainTabSwitchesMakeANewWindowAtOnce_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("label");
    QTest::newRow("microblogging") << "twitterTab" << "Twitter";
    QTest::newRow("social network") << "facebookTab" << "Facebook";
}

// Which main tabs there are is settled when the main window is made: the
// switch has a new main window made at once, with the tab or without it.
void TestPreferencesWindow::mainTabSwitchesMakeANewWindowAtOnce()
{
    QFETCH(QString, key);
    QFETCH(QString, label);
    MXPreferencesWindow *window = showWindow();
    auto *box = qobject_cast<QCheckBox *>(window->generalView()->control(key));
    QVERIFY(box);
    QVERIFY(!box->isChecked());
    auto labels = [this] {
        QStringList out;
        for (MXTab *tab : m_hub->mainController()->tabArray())
            out.append(tab->label());
        return out;
    };
    QCOMPARE(labels(), QStringList());
    const QPointer<QObject> first = m_hub->mainController();
    // click() runs the handler at once, so the new main controller and its tab exist as soon as it
    // returns.
    box->click();
    QVERIFY(m_hub->mainController() != first);
    QCOMPARE(labels(), QStringList{label});
    QVERIFY(m_hub->mainController()->window()->isVisible());
    const QPointer<QObject> second = m_hub->mainController();
    box->click();
    QVERIFY(m_hub->mainController() != second);
    QCOMPARE(labels(), QStringList());
    // The windows replaced go.
    QVERIFY(TestWait::waitForDestroyed(first));
    QVERIFY(TestWait::waitForDestroyed(second));
}

// The name setting reaches the rows on screen at once, as a theme does.
void TestPreferencesWindow::userNamesReachTheShownRowsAtOnce()
{
    MXPreferencesWindow *window = showWindow();
    auto *tab = new MXTab(QStringLiteral("Plain"));
    m_hub->mainController()->addTab(tab, false);
    auto *list = new MXListController(tab, tab);
    tab->setListController(list);
    // The item carries both a full name and a screen name, so the switch has something to change.
    auto *item = new MXListObjectController(
        list, QJsonObject{{QStringLiteral("text"), QStringLiteral("hello")},
                          {QStringLiteral("user"), QJsonObject{{QStringLiteral("name"), QStringLiteral("Al Smith")},
                                                               {QStringLiteral("screen_name"), QStringLiteral("al")}}}});
    list->addViews({item});
    item->prepareView();
    QCOMPARE(item->viewController()->userField()->text(), QStringLiteral("Al Smith"));
    auto *box = qobject_cast<QCheckBox *>(window->generalView()->control(QStringLiteral("preferUsernames")));
    box->click();
    QCOMPARE(item->name(), QStringLiteral("al"));
    QCOMPARE(item->viewController()->userField()->text(), QStringLiteral("al"));
    box->click();
    QCOMPARE(item->viewController()->userField()->text(), QStringLiteral("Al Smith"));
}

// The outline shows two groups with their accounts. The stored prefix is dropped from the shown
// name ("fa-Home" shows as "Home"). The default account has a star, and the groups are bold, 18
// high and not selectable.
void TestPreferencesWindow::outlineListsBothServices()
{
    storeAccount(QStringLiteral("tw-alice"), "k1,s1");
    storeAccount(QStringLiteral("tw-bob"), "k2,s2");
    storeAccount(QStringLiteral("fa-Home"), "token&expires_in=0");
    MXUserDefaults::standard()->setObject(QStringLiteral("defaultTwitterAccount"), QStringLiteral("bob"));
    m_preferences->reload();
    MXPreferencesWindow *window = showWindow();
    QTRY_COMPARE(m_preferences->twitterUsers().size(), 2);
    QTRY_COMPARE(window->accountsTable()->model()->rowCount(), 2);
    MXAccountsOutlineModel *model = m_windowController->accountsModel();
    // Text is in column 1. Children hang under column 0 of their group, which is why
    // siblingAtColumn(0) is used as the parent.
    const QModelIndex twitter = model->index(0, 1);
    const QModelIndex facebook = model->index(1, 1);
    QCOMPARE(twitter.data().toString(), QStringLiteral("Twitter"));
    QCOMPARE(facebook.data().toString(), QStringLiteral("Facebook"));
    QCOMPARE(model->rowCount(twitter.siblingAtColumn(0)), 2);
    QCOMPARE(model->rowCount(facebook.siblingAtColumn(0)), 1);
    QCOMPARE(model->index(1, 1, twitter.siblingAtColumn(0)).data().toString(), QStringLiteral("bob"));
    QCOMPARE(model->index(0, 1, facebook.siblingAtColumn(0)).data().toString(), QStringLiteral("Home"));
    // The star marks the default account only; group rows show none.
    QVERIFY(model->index(1, 0, twitter.siblingAtColumn(0)).data(Qt::DecorationRole).isValid());
    QVERIFY(!model->index(0, 0, twitter.siblingAtColumn(0)).data(Qt::DecorationRole).isValid());
    QVERIFY(!model->index(0, 0).data(Qt::DecorationRole).isValid());
    // Groups are 18 high, bold and not selectable; accounts 20.
    QCOMPARE(twitter.data(Qt::SizeHintRole).toSize().height(), 18);
    QCOMPARE(model->index(0, 1, twitter.siblingAtColumn(0)).data(Qt::SizeHintRole).toSize().height(), 20);
    QVERIFY(twitter.data(Qt::FontRole).value<QFont>().bold());
    QVERIFY(!(model->flags(twitter) & Qt::ItemIsSelectable));
    QVERIFY(model->flags(model->index(0, 1, twitter.siblingAtColumn(0))) & Qt::ItemIsSelectable);
    QVERIFY(window->accountsTable()->isExpanded(twitter.siblingAtColumn(0)));
    QVERIFY(window->accountsTable()->isExpanded(facebook.siblingAtColumn(0)));
}

// Remove and Make Default work only when an account row is selected. Removing deletes only that
// account's item under the program's service. An item with the same account name under another
// service survives, and the default setting is not touched.
void TestPreferencesWindow::removeAndDefaultFollowTheSelection()
{
    const QString service = MXPreferencesController::kKeychainService;
    storeAccount(QStringLiteral("tw-alice"), "k1,s1");
    storeAccount(QStringLiteral("fa-Home"), "token");
    // Same account name, different service: removal must leave this one in place.
    m_store->store(QStringLiteral("Other"), QStringLiteral("tw-alice"), QStringLiteral("Twitter"), "x,y", nullptr);
    m_preferences->reload();
    MXPreferencesWindow *window = showWindow();
    QTRY_COMPARE(m_preferences->facebookUsers().size(), 1);
    QTRY_VERIFY(!window->removeButton()->isEnabled());
    QVERIFY(!window->defaultButton()->isEnabled());
    QTreeView *outline = window->accountsTable();
    MXAccountsOutlineModel *model = m_windowController->accountsModel();
    // A group row cannot be selected.
    outline->selectionModel()->select(model->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QVERIFY(!window->removeButton()->isEnabled());
    // Row 0 of group 1 is the Facebook account.
    outline->setCurrentIndex(model->index(0, 1, model->index(1, 0)));
    QVERIFY(window->removeButton()->isEnabled());
    QVERIFY(window->defaultButton()->isEnabled());
    window->defaultButton()->click();
    QCOMPARE(MXUserDefaults::standard()->stringForKey(QStringLiteral("defaultFacebookAccount")), QStringLiteral("Home"));
    window->removeButton()->click();
    QList<MXKeychainStore::Item> left;
    m_store->search(service, QString(), &left, nullptr);
    QCOMPARE(left.size(), 1);
    QCOMPARE(left.first().account, QStringLiteral("tw-alice"));
    left.clear();
    m_store->search(QStringLiteral("Other"), QString(), &left, nullptr);
    QCOMPARE(left.size(), 1);
    // The default stays what it was.
    QCOMPARE(MXUserDefaults::standard()->stringForKey(QStringLiteral("defaultFacebookAccount")), QStringLiteral("Home"));
    // Once the account is removed its row goes, the selection with it, and Remove is disabled
    // again.
    QTRY_COMPARE(m_preferences->facebookUsers().size(), 0);
    QTRY_VERIFY(!window->removeButton()->isEnabled());
}

// The outline is walked with indexBelow, which only visits rows that are expanded and shown, in
// painting order.
void TestPreferencesWindow::outlineNeverShowsRowsOfTheOldLists()
{
    const QString service = MXPreferencesController::kKeychainService;
    for (const char *name : {"tw-alice", "tw-bob", "tw-carol"})
        storeAccount(QLatin1String(name), "k,s");
    m_preferences->reload();
    MXPreferencesWindow *window = showWindow();
    QTreeView *outline = window->accountsTable();
    // The rows as the outline walks them to paint.
    auto shownRows = [outline] {
        QStringList rows;
        for (QModelIndex row = outline->model()->index(0, 1); row.isValid(); row = outline->indexBelow(row))
            rows.append(row.data().toString());
        return rows;
    };
    QTRY_COMPARE(shownRows(), (QStringList{"Twitter", "alice", "bob", "carol", "Facebook"}));

    // The lists are read again at once; the outline follows before it
    // paints again, not a second later.
    QVERIFY(m_preferences->deleteKeychainItem(QStringLiteral("tw-alice"), service));
    QCOMPARE(shownRows(), (QStringList{"Twitter", "bob", "carol", "Facebook"}));
    QVERIFY(storeAccount(QStringLiteral("tw-dora"), "k,s"));
    m_preferences->reload();
    QCOMPARE(shownRows(), (QStringList{"Twitter", "bob", "carol", "dora", "Facebook"}));
}

// An unreachable keyring shows an explanation that quotes the store's error and says to start or
// unlock it. The same text goes to the log after "**Error: ". An empty error means reachable
// again, which hides it.
void TestPreferencesWindow::unreachableKeyringIsExplainedInThePaneAndTheLog()
{
    MXPreferencesWindow *window = showWindow();
    QVERIFY(window->keyringProblem()->isHidden());
    const QString error = QStringLiteral("The name org.freedesktop.secrets was not provided by any .service files");
    m_store->setUnreachable(error);
    m_preferences->reload();
    QVERIFY(window->keyringProblem()->isVisible());
    const QString text = window->keyringProblem()->text();
    QVERIFY2(text.startsWith(QLatin1String("The keyring cannot be reached (") + error + QLatin1String(").")),
             qPrintable(text));
    QVERIFY(text.contains(QLatin1String("start or unlock it")));
    QVERIFY(m_hub->logController()->text().contains(QLatin1String("**Error: ") + text));
    // The 50 ms wait lets layout and painting settle before the picture.
    QTest::qWait(50);
    saveShot(window, QStringLiteral("accounts-keyring-unreachable"));
    // Reached again, the pane says nothing more.
    m_store->setUnreachable(QString());
    m_preferences->reload();
    QVERIFY(window->keyringProblem()->isHidden());
}

// Why the keyring cannot be read and why the last account could not be
// stored stand above the accounts, one under the other when both hold. The
// pane grows by their lines: each shows whole, from its first word to its
// last (an account's long name wraps within the pane), and the accounts keep
// their room.
void TestPreferencesWindow::keyringProblemsShowWhole_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<bool>("unreachable");

    QTest::newRow("an account refused") << QStringLiteral("alice") << false;
    QTest::newRow("unreachable, and an account refused") << QStringLiteral("alice") << true;
    // "a" followed by kLongestName - 1 copies of 'n' is exactly kLongestName characters long, one
    // word with no space to wrap at.
    QTest::newRow("unreachable, and the longest name refused")
        << QStringLiteral("a").append(QString(MXPlainText::kLongestName - 1, QLatin1Char('n'))) << true;
}

void TestPreferencesWindow::keyringProblemsShowWhole()
{
    QFETCH(QString, account);
    QFETCH(bool, unreachable);
    MXPreferencesWindow *window = showWindow();
    // The table height is taken before any message, so the test can show the messages add room
    // instead of taking it from the accounts.
    const int accountsHeight = window->accountsTable()->height();
    const QString error = QStringLiteral("The name org.freedesktop.secrets was not provided by any .service files");
    if (unreachable)
        m_store->setUnreachable(error);
    else
        m_store->setFailure(QStringLiteral("Cannot create an item in a locked collection."));
    // The reload comes first, so when the keyring is unreachable that message is in place before
    // the failed store adds the second.
    m_preferences->reload();
    m_preferences->addKeychainItem(account, QStringLiteral("k,s"), QStringLiteral("Twitter"));
    QLabel *problems = window->keyringProblem();
    QTRY_VERIFY(problems->text().contains(QLatin1String("could not be stored")));
    // The "cannot be reached" text comes first only when the keyring was set unreachable.
    QCOMPARE(problems->text().startsWith(QLatin1String("The keyring cannot be reached")), unreachable);
    TestWait::settle(50);
    saveShot(window, QStringLiteral("accounts-keyring-problems"));

    QVERIFY(problems->isVisible());
    QVERIFY2(problems->minimumSizeHint().width() <= problems->width(),
             qPrintable(QString::number(problems->minimumSizeHint().width())));
    QVERIFY2(problems->height() >= problems->heightForWidth(problems->width()),
             qPrintable(QStringLiteral("%1 of %2").arg(problems->height()).arg(problems->heightForWidth(problems->width()))));
    QVERIFY(window->accountsView()->rect().contains(problems->geometry()));
    QVERIFY(window->windowView()->rect().contains(window->accountsView()->geometry()));
    QVERIFY(window->accountsTable()->height() >= accountsHeight);
    auto *wrapping = qobject_cast<MXWrappingLabel *>(problems);
    QVERIFY(wrapping);
    // Joining the lines as shown must give the whole text without its newlines, so no character is
    // elided or cut off.
    QCOMPARE(wrapping->shownLines().join(QString()), QString(problems->text()).remove(QLatin1Char('\n')));

    // Told of no more, the pane is as it was.
    m_store->setUnreachable(QString());
    m_store->setFailure(QString());
    m_preferences->reload();
    m_preferences->addKeychainItem(account, QStringLiteral("k,s"), QStringLiteral("Twitter"));
    QTRY_VERIFY(problems->isHidden());
    QCOMPARE(window->accountsTable()->height(), accountsHeight);
}

// Making an account default writes it to the settings file. A hub made again reads it back from
// there and signs that account in.
void TestPreferencesWindow::makeDefaultSurvivesARestart()
{
    storeAccount(QStringLiteral("tw-alice"), "k1,s1");
    storeAccount(QStringLiteral("tw-bob"), "k2,s2");
    m_preferences->reload();
    MXPreferencesWindow *window = showWindow();
    QTRY_COMPARE(m_preferences->twitterUsers().size(), 2);
    MXAccountsOutlineModel *model = m_windowController->accountsModel();
    // Row 1 of the Twitter group is the second stored account.
    window->accountsTable()->setCurrentIndex(model->index(1, 1, model->index(0, 0)));
    window->defaultButton()->click();
    QVERIFY(model->index(1, 0, model->index(0, 0)).data(Qt::DecorationRole).isValid());

    // A new start reads the default from the settings file and signs bob in.
    delete m_hub;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MXUserDefaults::resetStandard();
    QCOMPARE(MXUserDefaults::standard()->stringForKey(QStringLiteral("defaultTwitterAccount")), QStringLiteral("bob"));
    // The Twitter tab is switched on for the new hub before it is made.
    MXUserDefaults::standard()->setObject(QStringLiteral("twitterTab"), true);
    m_hub = new MXMurmex;
    m_preferences = m_hub->preferencesController();
    m_windowController = m_hub->preferencesWindowController();
    // The same store is reused, so the new hub finds both accounts.
    m_preferences->setKeychainStore(m_store);
    m_preferences->reload();
    QTRY_COMPARE(m_preferences->twitterUsers().size(), 2);
    m_hub->networkController()->loginUsers();
    QCOMPARE(m_hub->networkController()->twitterEngine()->username(), QStringLiteral("bob"));
}

// With the name field empty, adding a Facebook account opens no web sheet, but it does set
// shouldRelog.
void TestPreferencesWindow::socialSignInWithoutALabelOnlyBeeps()
{
    MXPreferencesWindow *window = showWindow();
    window->nameField()->clear();
    QVERIFY(!m_preferences->shouldRelog());
    m_windowController->addAccount(MXPreferencesWindow::kAddFacebookTag);
    QVERIFY(!m_windowController->webSheet());
    QVERIFY(m_preferences->shouldRelog());
}

// With no sign-in program where the program looks for it, the sheet is refused
// with a line in the console.
void TestPreferencesWindow::signInWithoutTheWebEngineIsLoggedNotCrashed()
{
    showWindow();
    // The temporary HOME holds no sign-in program. The search paths are cleared again right after
    // the attempt, so later tests do not see them.
    MXSignInProcess::setSearchPaths({m_home->path()});
    m_windowController->addAccount(MXPreferencesWindow::kAddTwitterTag);
    MXSignInProcess::setSearchPaths({});
    QVERIFY(!m_windowController->webSheet());
    QVERIFY(!m_windowController->signInEngine());
    const QStringList lines = m_hub->logController()->lines();
    QVERIFY(!lines.isEmpty());
    QVERIFY2(lines.last().contains(QLatin1String("**Error: The sign-in page cannot be shown")), qPrintable(lines.last()));
}

// Saves pictures of each pane and of the sample area in two themes when MURMEX_SHOT_DIR is set. It
// also checks the panes differ from each other, keep the pane width, and that each account row has
// something drawn in it.
void TestPreferencesWindow::screenshots()
{
    writeTheme(QStringLiteral("Orange.plist"), orangeTheme(QStringLiteral("Orange")));
    storeAccount(QStringLiteral("tw-alice"), "k1,s1");
    storeAccount(QStringLiteral("fa-Home"), "token");
    MXUserDefaults::standard()->setObject(QStringLiteral("defaultTwitterAccount"), QStringLiteral("alice"));
    m_preferences->reload();
    MXPreferencesWindow *window = showWindow();
    QTRY_COMPARE(m_preferences->facebookUsers().size(), 1);
    QTest::qWait(50);
    saveShot(window, QStringLiteral("accounts"));
    // Each pane as the window shows it: 446 wide, the pane's own height.
    QList<QImage> panes{window->grab().toImage()};
    // Every stored account shows in the outline: its row is on screen, and
    // the row holds its text, not only the table's colour.
    const QImage accounts = panes.first();
    QTreeView *table = window->accountsTable();
    const qreal ratio = accounts.devicePixelRatio();
    // For each group, the first account's cell is located in the grabbed image.
    for (int group = 0; group < 2; ++group) {
        const QModelIndex account = table->model()->index(0, 1, table->model()->index(group, 0));
        const QRect cell = table->visualRect(account);
        QVERIFY(!cell.isEmpty());
        // visualRect is in viewport coordinates and logical pixels. It is mapped to the window and
        // scaled by the image's device pixel ratio to address image pixels.
        const QRect shown(table->viewport()->mapTo(window, cell.topLeft()) * ratio, cell.size() * ratio);
        const QImage part = accounts.copy(shown);
        bool inked = false;
        for (int y = 0; y < part.height() && !inked; ++y) {
            for (int x = 0; x < part.width() && !inked; ++x)
                inked = part.pixel(x, y) != part.pixel(0, 0);
        }
        QVERIFY2(inked, qPrintable(QStringLiteral("account row %1 is blank").arg(group)));
    }
    for (int tag : {1, 2}) {
        m_windowController->transition(tag);
        QTRY_VERIFY(window->pane(tag)->isVisible());
        QTest::qWait(kResizeMs * 2);
        saveShot(window, tag == 1 ? QStringLiteral("general") : QStringLiteral("appearance"));
        panes.append(window->grab().toImage());
    }
    for (const QImage &pane : std::as_const(panes))
        QCOMPARE(pane.deviceIndependentSize().width(), 446.0);
    QVERIFY(panes.at(0) != panes.at(1));
    QVERIFY(panes.at(1) != panes.at(2));
    QVERIFY(panes.at(0) != panes.at(2));
    const QImage standard = window->previewListObjectView()->grab().toImage();
    saveShot(window->previewListObjectView(), QStringLiteral("sample-default"));
    window->themeMenu()->setCurrentIndex(window->themeMenu()->findText(QStringLiteral("Chrome")));
    m_windowController->changeTheme();
    saveShot(window->previewListObjectView(), QStringLiteral("sample-chrome"));
    const QImage chrome = window->previewListObjectView()->grab().toImage();
    window->themeMenu()->setCurrentIndex(window->themeMenu()->findText(QStringLiteral("Orange")));
    m_windowController->changeTheme();
    saveShot(window, QStringLiteral("appearance-orange"));
    const QImage orange = window->previewListObjectView()->grab().toImage();
    // The sample row takes the previewed theme's row colour.
    const QRect row = m_windowController->previewController()->view()->geometry();
    // 12 pixels above the row's bottom, on its centre line, lands on the row's own background.
    QCOMPARE(orange.pixelColor(row.center().x(), row.bottom() - 12).rgb(), QColor::fromRgbF(1, 0.5, 0).rgb());
    QVERIFY(standard != orange);
    QVERIFY(standard != chrome);
    QVERIFY(chrome != orange);
}

// Makes the application object and runs every private slot of the class as a test.
QTEST_MAIN(TestPreferencesWindow)
#include "tst_preferenceswindow.moc"
