/*
 * Builds the program's hub, MXMurmex, inside a temporary home and checks how it wires its
 * controllers, windows, menus and saved settings together. init gives each test a fresh home,
 * freshly reset standard defaults, endpoints whose web address points at a test host, and a
 * UrlCatcher. cleanup deletes the hub and runs pending deferred deletes before the catcher and the
 * home go away. makeHub records the hub it makes so cleanup can delete it, and whatOpened reports
 * either the last address given to the catcher or the newest tab that is not the main tab.
 * Assertions that end the process are tested by running this same binary as a child: main reads
 * MURMEX_HUB_MODE and, when it is set, runs runHubMode instead of the tests.
 */
#include "controls/MXNoticeBar.h"
#include "core/MXBookmark.h"
#include "core/MXCollectionController.h"
#include "core/MXLogController.h"
#include "core/MXMurmex.h"
#include "core/MXNetworkController.h"
#include "core/MXSharedMurmex.h"
#include "core/MXSupportFolder.h"
#include "core/MXTheme.h"
#include "net/MXEndpoints.h"
#include "net/MXTwitterEngine.h"
#include "net/MXTwitterRequest.h"
#include "platform/MXPropertyList.h"
#include "platform/MXUserDefaults.h"
#include "support/FakeWebService.h"
#include "support/FullFilesystem.h"
#include "support/TempHome.h"
#include "support/TestWait.h"
#include "support/UrlCatcher.h"
#include "timelines/MXSharedListController.h"
#include "timelines/MXTab.h"
#include "timelines/MXTwitterTab.h"
#include "window/MXAlbumViewer.h"
#include "window/MXGoToWindow.h"
#include "window/MXPreview.h"
#include "window/MXStatusBarController.h"
#include "window/MXWindowController.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

namespace {

// Parses an ISO 8601 text. Every string passed here ends in Z, so each result is an exact UTC
// instant.
QDateTime at(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

} // namespace

class TestMurmex : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void secondHubStopsTheProgram_data();
    void secondHubStopsTheProgram();
    void laterControllersSeeEarlierOnes();
    void goTo_data();
    void goTo();
    void goToFromMenuItemUsesItsTitle();
    void goToReopensReadyForANewText_data();
    void goToReopensReadyForANewText();
    void updateCountWritesReadDatesEveryTime();
    void updateCountWritesOncePerPass_data();
    void updateCountWritesOncePerPass();
    void failedSavesKeepTheFilesAndAreToldOnce();
    void updateBookmarks_data();
    void updateBookmarks();
    void bookmarkItemOpensSearchOrTimeline_data();
    void bookmarkItemOpensSearchOrTimeline();
    void windowTypeChangeGivesNewWindowForTabItems();
    void reloadAllReloadsEveryTab();
    void applicationKeysWorkInEveryWindow_data();
    void applicationKeysWorkInEveryWindow();
    void hiddenMainWindowComesBack_data();
    void hiddenMainWindowComesBack();
    void previewThemeFallsBackToCurrent();
    void mainWindowIsCentredWithoutSavedFrame();

private:
    // Stores the new hub in m_hub so that cleanup, or a test that rebuilds it, can delete it.
    MXMurmex *makeHub();
    // The browser's address, or the newest tab the link router opened.
    QString whatOpened() const;
    // A temporary home for settings and support files, replaced for each test.
    std::unique_ptr<TempHome> m_home;
    // Deleted in cleanup. A test that makes a second hub deletes the first itself and sets this to
    // null before doing so.
    MXMurmex *m_hub = nullptr;
    // Collects the addresses the program hands to the browser, so nothing really opens.
    std::unique_ptr<UrlCatcher> m_catcher;
};

void TestMurmex::init()
{
    // The temporary home comes first, and then the defaults and endpoints are reset. This way
    // nothing from an earlier test or from the real home carries over.
    m_home = std::make_unique<TempHome>();
    QVERIFY(m_home->isValid());
    MXUserDefaults::resetStandard();
    MXEndpoints::reset();
    // A fixed web address keeps any address built from it predictable.
    MXEndpoints::setUrl(MXEndpoints::Web, QStringLiteral("http://web.test"));
    m_catcher = std::make_unique<UrlCatcher>();
}

void TestMurmex::cleanup()
{
    delete m_hub;
    m_hub = nullptr;
    // Runs any deleteLater calls made while the hub was torn down, before the catcher and the home
    // are destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_catcher.reset();
    MXUserDefaults::resetStandard();
    m_home.reset();
}

MXMurmex *TestMurmex::makeHub()
{
    m_hub = new MXMurmex;
    return m_hub;
}

QString TestMurmex::whatOpened() const
{
    // The browser takes precedence if anything reached the catcher.
    if (!m_catcher->opened.isEmpty())
        return QStringLiteral("browser ") + m_catcher->opened.last().toString(QUrl::FullyEncoded);
    const QList<MXTab *> tabs = m_hub->mainController()->tabArray();
    // An empty tab list or a main tab as the last tab means that no tab was opened.
    if (tabs.isEmpty() || tabs.last()->mainTab())
        return QString();
    const MXTab *tab = tabs.last();
    // Request 50 is reported as a search and any other request as a user tab, followed by the
    // tab's query. For example, a search for qt gives "search tab qt".
    return (tab->request() == 50 ? QStringLiteral("search tab ") : QStringLiteral("user tab ")) + tab->query();
}

void TestMurmex::secondHubStopsTheProgram_data()
{
    // Each mode expects the message that the hub's assertion prints on stderr.
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("message");
    QTest::newRow("twice") << "twice" << "Attempt to set shared instance twice.";
    QTest::newRow("null") << "null" << "Invalid parameter not satisfying: shared != nil";
}

void TestMurmex::secondHubStopsTheProgram()
{
    QFETCH(QString, mode);
    QFETCH(QString, message);
    // The assertion ends the process, so it runs in a child of this test.
    QProcess child;
    // The child gets this environment plus the mode and the offscreen platform, so it can make
    // windows without a display.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MURMEX_HUB_MODE"), mode);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    // The child is this same executable. main sees the mode and runs runHubMode instead of the
    // tests.
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForFinished(60000));
    const QString errors = QString::fromLocal8Bit(child.readAllStandardError());
    QVERIFY2(errors.contains(message), qPrintable(errors));
    // Either a crash or a non-zero exit code counts as stopped.
    QVERIFY(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0);
    // The warning printed after the second hub must never appear, which shows that the process
    // stopped at the second construction.
    QVERIFY(!errors.contains(QLatin1String("second hub made")));
}

void TestMurmex::laterControllersSeeEarlierOnes()
{
    FakeWebService service;
    // The API endpoint points at the fake service, with a version segment in its path.
    MXEndpoints::setUrl(MXEndpoints::Api, service.baseUrl() + QStringLiteral("/1"));
    FakeResponse limited = FakeResponse::json("[]");
    // 321 differs from the log controller's default allowance of 350, so seeing it proves that
    // this answer reached the log controller.
    limited.headers.append({QByteArray("X-RateLimit-Limit"), QByteArray("321")});
    service.setResponse("GET", QStringLiteral("/1/statuses/home_timeline.json"), limited);
    makeHub();

    QVERIFY(m_hub->imageController() && m_hub->preferencesController() && m_hub->sharedListController());
    QVERIFY(m_hub->collectionController() && m_hub->logController() && m_hub->minerController());
    QVERIFY(m_hub->barController() && m_hub->mainController() && m_hub->growlController());
    QVERIFY(m_hub->networkController() && m_hub->notificationsController());
    // The hub must also be the shared instance returned by murmex().
    QCOMPARE(murmex(), m_hub);
    QVERIFY(m_hub->mainController()->window()->isVisible());

    // The list metrics were measured with the theme that the preferences,
    // made before them, had loaded: without a theme there is no text height.
    QVERIFY(m_hub->currentTheme());
    QVERIFY(m_hub->sharedListController()->textHeight() > 0.0f);

    // The engines of the network controller report to the log console, made
    // before it: the allowance of an answer reaches the console's meter.
    auto request = std::make_shared<MXTwitterRequest>();
    request->setType(MXTwitterEngine::HomeTimeline);
    m_hub->networkController()->twitterEngine()->sendRequest(request);
    // The answer arrives asynchronously, so the test polls until the header has passed from the
    // engine to the log controller.
    QVERIFY(TestWait::waitFor([&] { return m_hub->logController()->available() == 321; }));
}

void TestMurmex::goTo_data()
{
    QTest::addColumn<QString>("text");
    // An empty expectation means the text is refused: nothing opens, the help line shows the
    // error, and the window stays open.
    QTest::addColumn<QString>("opened");   // what the link router opened; empty: refused
    QTest::newRow("user") << "@alice" << "user tab alice";
    QTest::newRow("search word") << "qt" << "search tab qt";
    QTest::newRow("address") << "http://example.com/x" << "browser http://example.com/x";
    QTest::newRow("two words") << "a b" << "";
    QTest::newRow("empty") << "" << "";
    // Only ASCII words are accepted as search words.
    QTest::newRow("non-ASCII") << QStringLiteral("caf\u00e9") << "";
    // A web scheme must name a site.
    QTest::newRow("a scheme alone") << "https://" << "";
    QTest::newRow("a path without a site") << "http:///x" << "";
}

void TestMurmex::goTo()
{
    QFETCH(QString, text);
    QFETCH(QString, opened);
    // The window is opened through the hub, filled, and sent with its Go button, as a user would.
    makeHub();
    MXGoToWindow *window = m_hub->goToWin();
    m_hub->showGoWin();
    QVERIFY(window->isVisible());
    QCOMPARE(window->help()->text(), QStringLiteral("(Type @ first to go to a user)"));
    window->field()->setText(text);
    window->goButton()->click();

    if (opened.isEmpty()) {
        QVERIFY(m_catcher->opened.isEmpty());
        QCOMPARE(window->help()->text(), QStringLiteral("Error - invalid text"));
        QVERIFY(window->isVisible());
    } else {
        // On success the help text goes back to its prompt and the window hides.
        QCOMPARE(whatOpened(), opened);
        QCOMPARE(window->help()->text(), QStringLiteral("(Type @ first to go to a user)"));
        QVERIFY(!window->isVisible());
    }
}

// What was typed before, gone or refused, is replaced by what is typed
// after the window opens again, not added to.
void TestMurmex::goToReopensReadyForANewText_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("closedByHand");
    QTest::newRow("after going") << "@alice" << false;
    QTest::newRow("after a refusal") << "a b" << true;
}

void TestMurmex::goToReopensReadyForANewText()
{
    // keyClicks types into the field rather than replacing its text, so anything left over from
    // before would be added to, and the comparison with @bob would catch it.
    QFETCH(QString, before);
    QFETCH(bool, closedByHand);
    makeHub();
    MXGoToWindow *window = m_hub->goToWin();
    m_hub->showGoWin();
    QTest::keyClicks(window->field(), before);
    window->goButton()->click();
    // A refusal keeps the window open, so that row closes it by hand before reopening it.
    if (closedByHand)
        window->close();
    QVERIFY(!window->isVisible());
    m_hub->showGoWin();
    QVERIFY(window->isVisible());
    QTest::keyClicks(window->field(), QStringLiteral("@bob"));
    QCOMPARE(window->field()->text(), QStringLiteral("@bob"));
    window->goButton()->click();
    QCOMPARE(whatOpened(), QStringLiteral("user tab bob"));
}

void TestMurmex::goToFromMenuItemUsesItsTitle()
{
    makeHub();
    // The field is given other text to show that goTo with an action uses only the action's title.
    m_hub->goToWin()->field()->setText(QStringLiteral("ignored"));
    QAction item(QStringLiteral("@bob"));
    m_hub->goTo(&item);
    QCOMPARE(whatOpened(), QStringLiteral("user tab bob"));
}

void TestMurmex::updateCountWritesReadDatesEveryTime()
{
    // Sets a count and three read dates, then checks that every call to updateCount writes all
    // three to the defaults file and updates the first item of the status bar's menu.
    makeHub();
    MXUserDefaults::standard()->setObject(QStringLiteral("showStatusBar"), 1);
    m_hub->setTwCount(4);
    m_hub->setReadDate(at("2026-12-01T10:00:00Z"));
    m_hub->setDMReadDate(at("2026-12-02T11:30:00Z"));
    m_hub->setFBReadDate(at("2026-12-03T12:45:00Z"));
    const QString file = MXUserDefaults::standard()->filePath();

    for (int round = 0; round < 2; ++round) {
        // The second round changes nothing, yet the file is written again.
        QFile::remove(file);
        m_hub->updateCount();
        // The write happens after the call returns, so the test polls for the file.
        QVERIFY(TestWait::waitFor([&file] { return QFile::exists(file); }));
        const auto stored = MXPropertyList::readFile(file);
        QVERIFY2(stored.ok(), qPrintable(stored.error));
        const QVariantMap values = stored.value.toMap();
        QCOMPARE(values.value(QStringLiteral("lastRead")).toDateTime(), at("2026-12-01T10:00:00Z"));
        QCOMPARE(values.value(QStringLiteral("lastReadDM")).toDateTime(), at("2026-12-02T11:30:00Z"));
        QCOMPARE(values.value(QStringLiteral("lastReadFB")).toDateTime(), at("2026-12-03T12:45:00Z"));
        QCOMPARE(m_hub->barController()->menu()->actions().first()->text(), QStringLiteral("Unread Tweets: 4"));
    }
}

void TestMurmex::updateCountWritesOncePerPass_data()
{
    QTest::addColumn<bool>("quitFirst");   // the program quits before the loop runs again
    QTest::newRow("at the next pass of the event loop") << false;
    QTest::newRow("at quit") << true;
}

// Twenty-eight calls to updateCount in a row, each with a new date, must lead to exactly one save
// that holds the last date. The save comes either when the event loop next runs or earlier, when
// the program quits first.
void TestMurmex::updateCountWritesOncePerPass()
{
    QFETCH(bool, quitFirst);
    makeHub();
    MXUserDefaults *defaults = MXUserDefaults::standard();
    // Whatever start-up asked for is written first.
    QCoreApplication::processEvents();
    const QString file = defaults->filePath();
    // The spy is attached after start-up's own save, so only writes caused below are counted.
    QSignalSpy writes(defaults, &MXUserDefaults::saved);

    // As a refresh asks: several times for each answer, in one pass.
    for (int day = 1; day <= 28; ++day) {
        // Builds the dates 2027-02-01 through 2027-02-28, with the day padded to two digits.
        m_hub->setReadDate(at(qPrintable(QStringLiteral("2027-02-%1T08:00:00Z").arg(day, 2, 10, QLatin1Char('0')))));
        m_hub->updateCount();
    }
    // Quitting writes what is pending there and then, before the loop runs.
    if (quitFirst)
        m_hub->applicationWillTerminate();
    else
        QVERIFY(TestWait::waitFor([&writes] { return !writes.isEmpty(); }));
    QCOMPARE(writes.size(), 1);
    const auto stored = MXPropertyList::readFile(file);
    QVERIFY2(stored.ok(), qPrintable(stored.error));
    QCOMPARE(stored.value.toMap().value(QStringLiteral("lastRead")).toDateTime(), at("2027-02-28T08:00:00Z"));
    // Waiting a little longer checks that no second, late write follows.
    TestWait::settle(50);
    QCOMPARE(writes.size(), 1);
}

void TestMurmex::failedSavesKeepTheFilesAndAreToldOnce()
{
    // Saves made while FullFilesystem makes writes fail must leave both files unchanged, log one
    // error line naming both files, and show one notice in the main window without any message
    // box. Once room returns, the next saves must succeed.
    makeHub();
    MXCollectionController *collection = m_hub->collectionController();
    const QString settingsPath = MXUserDefaults::standard()->filePath();
    const QString bookmarksPath = MXSupportFolder::bookmarksPath();
    auto bytesOf = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray settings = bytesOf(settingsPath);
    const QByteArray bookmarks = bytesOf(bookmarksPath);
    // Both files must already exist with content; otherwise comparing them afterwards would prove
    // nothing.
    QVERIFY(!settings.isEmpty() && !bookmarks.isEmpty());
    // The earlier log text is remembered so that only lines added by this test are counted.
    const QString logBefore = m_hub->logController()->text();

    {
        // Every write of the process now fails as on a full disk.
        FullFilesystem full(FullFilesystem::SizeLimit, {});
        QVERIFY2(full.isValid(), qPrintable(full.error()));
        m_hub->setReadDate(at("2027-01-01T00:00:00Z"));
        m_hub->updateCount();
        // Made now, as at the end of this pass of the event loop.
        QVERIFY(!MXUserDefaults::standard()->writePending());
        // Adding a bookmark makes the collection save the bookmarks file, which fails as well.
        QList<MXBookmark> more = collection->bookmarks();
        more.append(MXBookmark(QStringLiteral("Bob's Timeline"), QStringLiteral("bob"), 4, 0));
        collection->setBookmarks(more);
        m_hub->updateCount();
        QVERIFY(!MXUserDefaults::standard()->writePending());
    }
    QCOMPARE(bytesOf(settingsPath), settings);
    QCOMPARE(bytesOf(bookmarksPath), bookmarks);

    // One line in the log console and one notice in the main window, for
    // three failed saves of two files, naming both.
    MXNoticeBar *notice = m_hub->mainController()->noticeBar();
    QVERIFY(TestWait::waitFor([notice] { return notice->isVisible(); }));
    const QString log = m_hub->logController()->text().mid(logBefore.size());
    // Three failures must give exactly one line, not one line per failure.
    QCOMPARE(log.count(QLatin1String("Murmex could not save")), 1);
    QVERIFY2(log.contains(QLatin1String("**Error: Murmex could not save its settings: ") + settingsPath), qPrintable(log));
    QVERIFY2(log.contains(QLatin1String("; your bookmarks: ") + bookmarksPath), qPrintable(log));
    QVERIFY(log.contains(QLatin1String("File system error while saving bookmarks")));
    QVERIFY2(notice->text().startsWith(QLatin1String("Murmex could not save its settings and your bookmarks. ")),
             qPrintable(notice->text()));
    // Counts the visible message boxes: the failure must be reported only through the log and the
    // notice.
    int shown = 0;
    for (QWidget *widget : QApplication::allWidgets())
        shown += qobject_cast<QMessageBox *>(widget) && widget->isVisible() ? 1 : 0;
    QCOMPARE(shown, 0);

    // With room again, the next change is saved.
    m_hub->updateCount();
    // The settings save is deferred, so it is polled. saveBookmarks is expected to have written by
    // the time it returns.
    QVERIFY(TestWait::waitFor([&] { return bytesOf(settingsPath).contains("2027-01-01T00:00:00Z"); }));
    collection->saveBookmarks();
    QVERIFY(bytesOf(bookmarksPath).contains("Bob's Timeline"));
    // The successful saves afterwards must add no further failure line.
    QCOMPARE(m_hub->logController()->text().mid(logBefore.size()).count(QLatin1String("Murmex could not save")), 1);
}

void TestMurmex::updateBookmarks_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("none") << 0;
    QTest::newRow("five") << 5;
}

void TestMurmex::updateBookmarks()
{
    // Both an empty list and five bookmarks are tried, so the menu's fixed items are checked with
    // and without bookmarks after them.
    QFETCH(int, count);
    makeHub();
    QList<MXBookmark> bookmarks;
    for (int i = 0; i < count; ++i)
        bookmarks.append(MXBookmark(QStringLiteral("R&B %1").arg(i), QStringLiteral("query%1").arg(i), 4 + i, 0));
    // Saving bookmarks rebuilds the menu through the hub, twice to show that
    // old items do not pile up.
    m_hub->collectionController()->setBookmarks(bookmarks);
    m_hub->updateBookmarks();

    const QList<QAction *> items = m_hub->bookmarksMenu()->actions();
    // The menu holds three fixed items before the bookmarks.
    QCOMPARE(items.size(), 3 + count);
    for (int i = 0; i < count; ++i) {
        QAction *item = items.at(3 + i);
        // A single & in a Qt action text marks a shortcut letter, so R&B must appear as R&&B to
        // show literally.
        QCOMPARE(item->text(), QStringLiteral("R&&B %1").arg(i));
        QCOMPARE(item->data().toInt(), 4 + i);
        QCOMPARE(item->toolTip(), QStringLiteral("query%1").arg(i));
        QVERIFY(item->isEnabled());
        QVERIFY(item->shortcut().isEmpty());
    }
    // The main window controller holds the very same action objects as the menu.
    QCOMPARE(m_hub->mainController()->bookmarkItems(), items);
}

void TestMurmex::bookmarkItemOpensSearchOrTimeline_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<int>("request");   // what the new tab asks the service for
    // Each tag maps to a request type: 50 to Search, 4 to UserTimeline and 51 to
    // UserMentionsSearch.
    QTest::newRow("search") << 50 << int(MXTwitterEngine::Search);
    QTest::newRow("user timeline") << 4 << int(MXTwitterEngine::UserTimeline);
    QTest::newRow("mentions") << 51 << int(MXTwitterEngine::UserMentionsSearch);
}

void TestMurmex::bookmarkItemOpensSearchOrTimeline()
{
    QFETCH(int, tag);
    QFETCH(int, request);
    makeHub();
    m_hub->collectionController()->setBookmarks({MXBookmark(QStringLiteral("Saved"), QStringLiteral("alice"), tag, 0)});
    // setBookmarks rebuilds the menu, so the only bookmark becomes its last item.
    QAction *item = m_hub->bookmarksMenu()->actions().last();
    const int before = int(m_hub->mainController()->tabArray().size());
    item->trigger();
    const QList<MXTab *> tabs = m_hub->mainController()->tabArray();
    // Triggering the item adds exactly one tab, labelled and queried with the bookmark's query.
    QCOMPARE(tabs.size(), before + 1);
    QCOMPARE(tabs.last()->label(), QStringLiteral("alice"));
    // A microblogging tab of the bookmark's kind, asking about its query.
    QVERIFY(qobject_cast<MXTwitterTab *>(tabs.last()));
    QCOMPARE(tabs.last()->service(), 0);
    QCOMPARE(tabs.last()->request(), request);
    QCOMPARE(tabs.last()->query(), QStringLiteral("alice"));
    QVERIFY(!tabs.last()->mainTab());
}

void TestMurmex::windowTypeChangeGivesNewWindowForTabItems()
{
    // Changing windowType in the defaults makes the hub replace its main window controller. The
    // old controller is deleted later, so the test waits for its QPointer to clear.
    makeHub();
    QPointer<MXWindowController> old = m_hub->mainController();
    MXUserDefaults::standard()->setObject(QStringLiteral("windowType"), 1);
    MXWindowController *fresh = m_hub->mainController();
    QVERIFY(fresh && fresh != old);
    QVERIFY(fresh->window()->isVisible());
    QVERIFY(TestWait::waitFor([&] { return old.isNull(); }));
    // The new window carries the application menu too.
    QVERIFY(fresh->window()->menuBar()->actions().contains(m_hub->bookmarksMenu()->menuAction()));

    for (const char *label : {"one", "two", "three"})
        fresh->addTab(new MXTab(QString::fromLatin1(label)), false);
    QCOMPARE(fresh->selectedTabIndex(), 0);
    // The first tab has none before it.
    m_hub->previousTabItem()->trigger();
    QCOMPARE(fresh->selectedTabIndex(), 0);
    m_hub->nextTabItem()->trigger();
    m_hub->nextTabItem()->trigger();
    QCOMPARE(fresh->selectedTabIndex(), 2);

    // Any change rebuilds, whatever the value.
    MXUserDefaults::standard()->setObject(QStringLiteral("windowType"), 0);
    QVERIFY(m_hub->mainController() != fresh);
}

void TestMurmex::reloadAllReloadsEveryTab()
{
    // reloadAll must ask each tab of the main controller exactly once.
    makeHub();
    auto *first = new MXTab(QStringLiteral("a"));
    auto *second = new MXTab(QStringLiteral("b"));
    QSignalSpy firstSpy(first, &MXTab::reloadRequested);
    QSignalSpy secondSpy(second, &MXTab::reloadRequested);
    m_hub->mainController()->addTab(first, false);
    m_hub->mainController()->addTab(second, false);
    m_hub->reloadAll();
    QCOMPARE(firstSpy.size(), 1);
    QCOMPARE(secondSpy.size(), 1);
}

// The application menu's keys answer in every window of the program, not
// only in the main window whose menu bar holds them; Close closes the window
// that has the keyboard.
void TestMurmex::applicationKeysWorkInEveryWindow_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("item");
    // Twelve rows: each of the four menu items in each of the three windows.
    for (const char *window : {"composer", "preview", "albums"}) {
        for (const char *item : {"Close", "New Tweet", "Go To…", "Reload All"})
            QTest::addRow("%s in the %s", item, window) << QString::fromLatin1(window) << QString::fromUtf8(item);
    }
}

void TestMurmex::applicationKeysWorkInEveryWindow()
{
    QFETCH(QString, window);
    QFETCH(QString, item);
    makeHub();
    auto *tab = new MXTab(QStringLiteral("a"));
    m_hub->mainController()->addTab(tab, false);
    QSignalSpy reloaded(tab, &MXTab::reloadRequested);
    QAction *action = nullptr;
    // The item is found by its text across every menu of the main menu; if several match, the last
    // one wins.
    for (QMenu *menu : m_hub->mainMenu()) {
        for (QAction *candidate : menu->actions()) {
            if (candidate->text() == item)
                action = candidate;
        }
    }
    // Only an item with a shortcut can be tested by key.
    QVERIFY(action && !action->shortcut().isEmpty());

    QPointer<QWidget> shown;
    // Each kind of window is made and shown in its own way. The composer comes from the hub and is
    // found among the top-level widgets, while the preview and the album viewer are built
    // directly.
    if (window == QLatin1String("composer")) {
        m_hub->newPost();
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->inherits("MXPostWindow") && top->isVisible())
                shown = top;
        }
    } else if (window == QLatin1String("preview")) {
        auto *preview = new MXPreview;
        preview->loadWindow();
        preview->show();
        shown = preview;
    } else {
        auto *viewer = new MXAlbumViewer(nullptr);
        viewer->setUserID(QStringLiteral("42"));
        viewer->loadWindow();
        viewer->window()->show();
        shown = viewer->window();
    }
    QVERIFY(shown);
    shown->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(shown));
    // The Go To window must start hidden so that the Go To row can see it open.
    QVERIFY(!m_hub->goToWin()->isVisible());
    const int tabs = int(m_hub->mainController()->tabArray().size());
    const QList<QWidget *> topsBefore = QApplication::topLevelWidgets();
    const int composers = int(std::count_if(topsBefore.cbegin(), topsBefore.cend(), [](QWidget *top) {
        return top->inherits("MXPostWindow") && top->isVisible();
    }));

    // The first key combination of the shortcut is pressed in whichever widget has focus, or in
    // the window itself if none does.
    const QKeyCombination keys = action->shortcut()[0];
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : shown.data(), keys.key(),
                    keys.keyboardModifiers());
    // Runs deferred deletes so that a window closed by the key is gone before the windows are
    // counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QList<QWidget *> tops = QApplication::topLevelWidgets();
    const int composersAfter = int(std::count_if(tops.cbegin(), tops.cend(), [](QWidget *top) {
        return top->inherits("MXPostWindow") && top->isVisible();
    }));
    if (item == QLatin1String("Close")) {
        QVERIFY(!shown || !shown->isVisible());
        QVERIFY(m_hub->mainController()->window()->isVisible());
        // Only that window: the main window keeps its tabs.
        QCOMPARE(int(m_hub->mainController()->tabArray().size()), tabs);
    } else if (item == QLatin1String("New Tweet")) {
        QCOMPARE(composersAfter, composers + 1);
    } else if (item == QLatin1String("Reload All")) {
        QCOMPARE(reloaded.size(), 1);
    } else {
        QVERIFY(m_hub->goToWin()->isVisible());
    }
    if (item != QLatin1String("Close"))
        QVERIFY(shown && shown->isVisible());
    // Every other visible window is closed so the next row starts with only the main window.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top != m_hub->mainController()->window() && top->isVisible())
            top->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestMurmex::hiddenMainWindowComesBack_data()
{
    QTest::addColumn<QString>("from");
    // For the tray rows, what is an index into the status bar menu's items rather than an item's
    // text.
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("mainShown");
    QTest::newRow("Main Window key in the composer") << "composer" << "Main Window" << true;
    QTest::newRow("Main Window key in the preferences") << "preferences" << "Main Window" << true;
    QTest::newRow("New Tweet key in the composer") << "composer" << "New Tweet" << false;
    QTest::newRow("tray: Unread Tweets") << "tray" << "0" << true;
    QTest::newRow("tray: Direct Messages") << "tray" << "1" << true;
    QTest::newRow("tray: Facebook Posts") << "tray" << "2" << true;
}

void TestMurmex::hiddenMainWindowComesBack()
{
    QFETCH(QString, from);
    QFETCH(QString, what);
    QFETCH(bool, mainShown);
    // These defaults are set before the hub is made, so it starts with them.
    MXUserDefaults::standard()->setObject(QStringLiteral("twitterTab"), 1);
    MXUserDefaults::standard()->setObject(QStringLiteral("facebookTab"), 1);
    MXUserDefaults::standard()->setObject(QStringLiteral("closeWindowShortcut"), true);
    MXUserDefaults::standard()->setObject(QStringLiteral("showStatusBar"), 1);
    makeHub();
    QMainWindow *main = m_hub->mainController()->window();
    QVERIFY(QTest::qWaitForWindowActive(main));
    QAction *closeItem = nullptr;
    for (QMenu *menu : m_hub->mainMenu()) {
        for (QAction *candidate : menu->actions()) {
            if (candidate->text() == QLatin1String("Close"))
                closeItem = candidate;
        }
    }
    QVERIFY(closeItem && !closeItem->shortcut().isEmpty());
    // The close key on the main tab hides the window.
    const QKeyCombination close = closeItem->shortcut()[0];
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : main, close.key(),
                    close.keyboardModifiers());
    // The message prints the tab count, the last tab and the close key, to show why the window
    // stayed visible.
    QVERIFY2(!main->isVisible(), qPrintable(QStringLiteral("%1 tabs, %2 shown, close key %3")
                                                .arg(m_hub->mainController()->tabArray().size())
                                                .arg(m_hub->mainController()->lastTab())
                                                .arg(closeItem->shortcut().toString())));

    auto topLevel = [](const char *className) -> QWidget * {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->inherits(className) && top->isVisible())
                return top;
        }
        return nullptr;
    };
    auto composers = [] {
        const QList<QWidget *> tops = QApplication::topLevelWidgets();
        return std::count_if(tops.cbegin(), tops.cend(),
                             [](QWidget *top) { return top->inherits("MXPostWindow") && top->isVisible(); });
    };
    // Taken again just before the key press, since opening the composer for the composer row adds
    // one itself.
    auto composersBefore = composers();
    if (from == QLatin1String("tray")) {
        const QList<QAction *> items = m_hub->barController()->menu()->actions();
        items.at(what.toInt())->trigger();
    } else {
        if (from == QLatin1String("composer"))
            m_hub->newPost();
        else
            m_hub->showPreferences();
        QWidget *window = topLevel(from == QLatin1String("composer") ? "MXPostWindow" : "MXPreferencesWindow");
        QVERIFY(window);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QAction *item = nullptr;
        for (QMenu *menu : m_hub->mainMenu()) {
            for (QAction *candidate : menu->actions()) {
                if (candidate->text() == what)
                    item = candidate;
            }
        }
        QVERIFY(item && !item->shortcut().isEmpty());
        composersBefore = composers();
        const QKeyCombination keys = item->shortcut()[0];
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, keys.key(),
                        keys.keyboardModifiers());
    }

    // The Main Window key and every tray item bring the hidden window back. New Tweet only opens
    // another composer and leaves the main window hidden.
    QCOMPARE(main->isVisible(), mainShown);
    if (mainShown)
        QVERIFY(QTest::qWaitForWindowActive(main));
    else
        QCOMPARE(composers(), composersBefore + 1);
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top != main && top->isVisible())
            top->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestMurmex::previewThemeFallsBackToCurrent()
{
    // A null preview theme reads back as the current theme. A preview theme that is set is
    // returned as it is and does not replace the current one.
    makeHub();
    auto current = MXTheme::builtIn();
    m_hub->setCurrentTheme(current);
    m_hub->setPreviewTheme(nullptr);
    QCOMPARE(m_hub->previewTheme(), current);
    auto preview = MXTheme::builtIn();
    m_hub->setPreviewTheme(preview);
    QCOMPARE(m_hub->previewTheme(), preview);
    QCOMPARE(m_hub->currentTheme(), current);
}

void TestMurmex::mainWindowIsCentredWithoutSavedFrame()
{
    makeHub();
    QMainWindow *window = m_hub->mainController()->window();
    // The centre of the screen area left free for windows.
    const QPoint screenCentre = window->screen()->availableGeometry().center();
    // Frame margins are only known once the window is up, so allow for them.
    QVERIFY2((window->frameGeometry().center() - screenCentre).manhattanLength() <= 8,
             qPrintable(QStringLiteral("%1,%2 %3x%4 vs centre %5,%6").arg(window->frameGeometry().x()).arg(window->frameGeometry().y()).arg(window->frameGeometry().width()).arg(window->frameGeometry().height()).arg(screenCentre.x()).arg(screenCentre.y())));
    // Deleted and cleared here so that a second hub can be made in the same test and cleanup does
    // not delete it twice.
    delete m_hub;
    m_hub = nullptr;

    // With a saved frame the window opens where it was.
    MXUserDefaults::standard()->setObject(MXWindowController::frameKey(), QStringLiteral("10 20 500 400"));
    makeHub();
    QCOMPARE(m_hub->mainController()->window()->geometry(), QRect(10, 20, 500, 400));
}

// The hub's assertions end the process; the test runs them in a child started
// with MURMEX_HUB_MODE set.
static int runHubMode(const QByteArray &mode)
{
    // A temporary home keeps the child's settings away from the real ones.
    TempHome home;
    if (mode == "twice") {
        MXMurmex first;
        MXMurmex second;
        // Reached only if the second construction did not stop the process; the parent fails if it
        // sees this text.
        qWarning("second hub made");
    } else if (mode == "null") {
        setSharedMurmex(nullptr);
    }
    return 0;
}

int main(int argc, char *argv[])
{
    // main is written out by hand so that the child mode can be chosen before any test runs.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Murmex"));
    const QByteArray mode = qgetenv("MURMEX_HUB_MODE");
    // With a mode set, the process runs only runHubMode and never reaches the test suite.
    if (!mode.isEmpty())
        return runHubMode(mode);
    TestMurmex test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_murmex.moc"
