/*
 * Tests what happens to changed settings and bookmarks when the disk refuses writes, using a real
 * MXMurmex in a temporary home. FullFilesystem makes the settings and bookmarks folders refuse
 * writes, either as a full disk or as a read-only mount. The tests check that changes made
 * meanwhile reach the disk once writes work again, and that quitting with unsaved files asks
 * first. They also check that each outage is told once in the notice bar and the log, naming every
 * failing file, that this takes no keyboard focus, and that unreadable files at start are reported
 * in a message box. init makes a fresh home and resets defaults and endpoints. cleanup closes open
 * message boxes, deletes the hub and flushes deferred deletes before the home is removed.
 */
#include "core/MXBookmark.h"
#include "core/MXCollectionController.h"
#include "core/MXLogController.h"
#include "core/MXMurmex.h"
#include "core/MXSupportFolder.h"
#include "core/MXUnsavedFiles.h"
#include "controls/MXNoticeBar.h"
#include "net/MXEndpoints.h"
#include "platform/MXPropertyList.h"
#include "platform/MXUserDefaults.h"
#include "support/FullFilesystem.h"
#include "support/MessageCapture.h"
#include "support/QuestionAnswerer.h"
#include "support/TempHome.h"
#include "support/TestShots.h"
#include "support/TestWait.h"
#include "controls/MXFilterField.h"
#include "window/MXFilterBar.h"
#include "window/MXWindowController.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QTest>

#include <memory>

// What the user changes while the disk takes no writes reaches the disk once
// it does, and the user hears of each outage once, in words that say what
// happened, what it means for what they changed and what to do.
class TestUnsavedFiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void listed_data();
    void listed();
    void outageChangesReachTheDiskAfterIt_data();
    void outageChangesReachTheDiskAfterIt();
    void quitWithFilesStillUnsavedAsksFirst_data();
    void quitWithFilesStillUnsavedAsksFirst();
    void eachOutageIsToldOnceNamingEveryFile();
    void failureWhileTypingLeavesTheKeysWhereTheyGo_data();
    void failureWhileTypingLeavesTheKeysWhereTheyGo();
    void unreadableFileAtStartIsTold_data();
    void unreadableFileAtStartIsTold();

private:
    // A file that cannot be opened gives an empty array, so a missing file compares equal to an
    // empty one.
    static QByteArray bytesOf(const QString &path);
    // Reads the settings file itself, not MXUserDefaults' memory, so a value found here was really
    // written. Gives an invalid QVariant when the file does not read or lacks the key.
    static QVariant storedSetting(const QString &key);
    // Writes into the settings' and the bookmarks' folders fail from now on,
    // as on a full disk or in folders the user may not write.
    std::unique_ptr<FullFilesystem> blockSaves(const QString &how) const;
    // Replaces the whole bookmark list with the current list plus one, which is what triggers a
    // save of the bookmarks file.
    void addBookmark(const QString &name) const;
    static void changeSetting(const QString &key, const QVariant &value);
    // The program ends as it does when the user quits.
    void quit();
    static QList<QMessageBox *> shownMessages();
    // The main window's notice bar, and whether it shows a notice.
    MXNoticeBar *notice() const { return m_hub->mainController()->noticeBar(); }
    bool noticeShown() const { return notice()->isVisible() && !notice()->text().isEmpty(); }

    // Holds the temporary home for each test. It is reset last in cleanup, after the hub is gone.
    std::unique_ptr<TempHome> m_home;
    // Owned here and deleted in cleanup or quit. It is null after quit, which makes the later
    // delete in cleanup harmless.
    MXMurmex *m_hub = nullptr;
};

void TestUnsavedFiles::init()
{
    m_home = std::make_unique<TempHome>();
    // If no temporary home could be made, the test fails here before touching the real settings.
    QVERIFY(m_home->isValid());
    MXUserDefaults::resetStandard();
    MXEndpoints::reset();
}

void TestUnsavedFiles::cleanup()
{
    // Boxes still open from a test are closed before their parent window goes with the hub.
    for (QMessageBox *message : shownMessages())
        message->close();
    delete m_hub;
    m_hub = nullptr;
    // Objects queued with deleteLater are destroyed now, not in a later test after this home is
    // gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MXUserDefaults::resetStandard();
    m_home.reset();
}

QByteArray TestUnsavedFiles::bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QVariant TestUnsavedFiles::storedSetting(const QString &key)
{
    const auto stored = MXPropertyList::readFile(MXUserDefaults::standardFilePath());
    return stored.ok() ? stored.value.toMap().value(key) : QVariant();
}

std::unique_ptr<FullFilesystem> TestUnsavedFiles::blockSaves(const QString &how) const
{
    // Blocks both the folder of the settings file and the folder of the bookmarks file.
    const QStringList folders{QFileInfo(MXUserDefaults::standardFilePath()).absolutePath(),
                              QFileInfo(MXSupportFolder::bookmarksPath()).absolutePath()};
    FullFilesystem::Kind kind = FullFilesystem::ReadOnly;
    // "full disk" uses a tmpfs mount where mounting is allowed and a size limit otherwise. Any
    // other value gives a read-only folder.
    if (how == QLatin1String("full disk"))
        kind = FullFilesystem::canMount() ? FullFilesystem::Tmpfs : FullFilesystem::SizeLimit;
    return std::make_unique<FullFilesystem>(kind, folders);
}

void TestUnsavedFiles::addBookmark(const QString &name) const
{
    QList<MXBookmark> bookmarks = m_hub->collectionController()->bookmarks();
    bookmarks.append(MXBookmark(name + QStringLiteral("'s timeline"), name, 4, 0));
    m_hub->collectionController()->setBookmarks(bookmarks);
}

// As the preferences window changes a setting.
void TestUnsavedFiles::changeSetting(const QString &key, const QVariant &value)
{
    MXUserDefaults::standard()->setObject(key, value);
    // synchronize writes at once, so a failed write shows up right away instead of at a later
    // save.
    MXUserDefaults::standard()->synchronize();
}

void TestUnsavedFiles::quit()
{
    // Emits the application's aboutToQuit signal by name, then deletes the hub as at the end of
    // the program.
    QVERIFY(QMetaObject::invokeMethod(qApp, "aboutToQuit"));
    delete m_hub;
    m_hub = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QList<QMessageBox *> TestUnsavedFiles::shownMessages()
{
    QList<QMessageBox *> shown;
    // Searches every widget, so a box counts whether or not it has a parent window.
    for (QWidget *widget : QApplication::allWidgets()) {
        if (auto *message = qobject_cast<QMessageBox *>(widget); message && message->isVisible())
            shown.append(message);
    }
    return shown;
}

void TestUnsavedFiles::listed_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("text");
    // No names give an empty string. Three or more are joined with commas and a final "and", with
    // no comma before it.
    QTest::newRow("none") << QStringList() << QString();
    QTest::newRow("one") << QStringList{"its settings"} << "its settings";
    QTest::newRow("two") << QStringList{"its settings", "your bookmarks"} << "its settings and your bookmarks";
    QTest::newRow("three") << QStringList{"a", "b", "c"} << "a, b and c";
}

void TestUnsavedFiles::listed()
{
    QFETCH(QStringList, names);
    QFETCH(QString, text);
    QCOMPARE(MXUnsavedFiles::listed(names), text);
}

void TestUnsavedFiles::outageChangesReachTheDiskAfterIt_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("settingChangedAfter");
    // 2 ways of blocking × 2 changes × 2 endings give 8 rows.
    for (const char *how : {"full disk", "read-only folder"}) {
        for (const char *change : {"bookmark added", "setting changed"}) {
            QTest::addRow("%s, %s, then a setting changed", how, change)
                << QString::fromLatin1(how) << QString::fromLatin1(change) << true;
            QTest::addRow("%s, %s, then nothing", how, change)
                << QString::fromLatin1(how) << QString::fromLatin1(change) << false;
        }
    }
}

void TestUnsavedFiles::outageChangesReachTheDiskAfterIt()
{
    QFETCH(QString, how);
    QFETCH(QString, change);
    QFETCH(bool, settingChangedAfter);
    if (how == QLatin1String("read-only folder") && !FullFilesystem::canMount())
        QSKIP("a read-only folder takes the right to mount");
    m_hub = new MXMurmex;
    // "ada" is saved before the outage and gives the contents the failed saves must leave intact.
    addBookmark(QStringLiteral("ada"));
    const QByteArray bookmarks = bytesOf(MXSupportFolder::bookmarksPath());
    const QByteArray settings = bytesOf(MXUserDefaults::standardFilePath());
    QVERIFY(bookmarks.contains("ada's timeline"));

    {
        // The block lasts only to the end of these braces. Destroying it lets writes through
        // again.
        const auto blocked = blockSaves(how);
        QVERIFY2(blocked->isValid(), qPrintable(blocked->error()));
        if (change == QLatin1String("bookmark added"))
            addBookmark(QStringLiteral("bob"));
        else
            changeSetting(QStringLiteral("displaySource"), false);
        // The notice is the sign that the failed save was noticed.
        QVERIFY(TestWait::waitFor([this] { return noticeShown(); }));
        // Both files still hold their earlier bytes, so a failed save neither truncated nor
        // replaced them.
        QCOMPARE(bytesOf(MXSupportFolder::bookmarksPath()), bookmarks);
        QCOMPARE(bytesOf(MXUserDefaults::standardFilePath()), settings);
    }
    // The disk takes writes again.
    if (settingChangedAfter)
        changeSetting(QStringLiteral("refreshRate"), 3);
    quit();

    if (change == QLatin1String("bookmark added"))
        QVERIFY(bytesOf(MXSupportFolder::bookmarksPath()).contains("bob's timeline"));
    else
        QCOMPARE(storedSetting(QStringLiteral("displaySource")), QVariant(false));
    // The retried save still holds the bookmark from before the outage.
    QVERIFY(bytesOf(MXSupportFolder::bookmarksPath()).contains("ada's timeline"));
    if (settingChangedAfter)
        QCOMPARE(storedSetting(QStringLiteral("refreshRate")).toLongLong(), 3);
}

void TestUnsavedFiles::quitWithFilesStillUnsavedAsksFirst_data()
{
    QTest::addColumn<bool>("tryAgain");
    QTest::newRow("quit anyway") << false;
    QTest::newRow("space freed, try again") << true;
}

void TestUnsavedFiles::quitWithFilesStillUnsavedAsksFirst()
{
    QFETCH(bool, tryAgain);
    m_hub = new MXMurmex;
    const QByteArray bookmarks = bytesOf(MXSupportFolder::bookmarksPath());
    // Not const, so the answer to the question can lift the block itself.
    auto blocked = blockSaves(QStringLiteral("full disk"));
    QVERIFY2(blocked->isValid(), qPrintable(blocked->error()));
    // Both files fail, so the question at quit must name both.
    addBookmark(QStringLiteral("bob"));
    changeSetting(QStringLiteral("displaySource"), false);
    QVERIFY(TestWait::waitFor([this] { return noticeShown(); }));

    // The question at quit is answered as the user would.
    QuestionAnswerer user([&](QMessageBox *message) {
        TestShots::save(message->grab().toImage(), QStringLiteral("saves-quit"));
        if (!tryAgain)
            return QStringLiteral("Quit Anyway");
        // Space is freed before "Try Again" is chosen, so the retry can succeed.
        blocked.reset();
        return QStringLiteral("Try Again");
    });
    quit();
    const QStringList asked = user.asked();

    // Asked once, whichever answer is given.
    QCOMPARE(asked.size(), 1);
    QVERIFY2(asked.first().startsWith(QLatin1String("Murmex could not save your bookmarks and its settings before "
                                                    "quitting.\n")),
             qPrintable(asked.first()));
    // Each file's line begins as a sentence.
    QVERIFY2(asked.first().contains(QLatin1String("\nYour bookmarks: ") + MXSupportFolder::bookmarksPath()),
             qPrintable(asked.first()));
    QVERIFY2(asked.first().contains(QLatin1String("\nIts settings: ") + MXUserDefaults::standardFilePath()),
             qPrintable(asked.first()));
    QVERIFY(asked.first().contains(QLatin1String("are lost")));
    QVERIFY(asked.first().contains(QLatin1String("Free some space on the disk")));
    // Lifted here for "Quit Anyway" too, so the files can be read. This does nothing if the answer
    // already lifted it.
    blocked.reset();
    // The bookmark and the setting are on disk only after "Try Again".
    QCOMPARE(bytesOf(MXSupportFolder::bookmarksPath()).contains("bob's timeline"), tryAgain);
    QCOMPARE(storedSetting(QStringLiteral("displaySource")) == QVariant(false), tryAgain);
    if (!tryAgain)
        QCOMPARE(bytesOf(MXSupportFolder::bookmarksPath()), bookmarks);
}

void TestUnsavedFiles::eachOutageIsToldOnceNamingEveryFile()
{
    MessageCapture capture;
    m_hub = new MXMurmex;
    const QString settingsPath = MXUserDefaults::standardFilePath();
    const QString bookmarksPath = MXSupportFolder::bookmarksPath();
    // Counts how often the log tells of an outage, as opposed to single failed saves.
    auto told = [this] { return m_hub->logController()->text().count(QLatin1String("Murmex could not save")); };
    // Counts the settings-failure lines the capture collected.
    auto settingsLines = [&capture] {
        return capture.allTexts().filter(QLatin1String("Cannot save the settings")).size();
    };

    // First outage: the read dates fail to save after every refresh.
    {
        const auto blocked = blockSaves(QStringLiteral("full disk"));
        QVERIFY2(blocked->isValid(), qPrintable(blocked->error()));
        // Three failed saves in a row, 20 ms apart.
        for (int refresh = 0; refresh < 3; ++refresh) {
            m_hub->updateCount();
            QTest::qWait(20);
        }
        QVERIFY(TestWait::waitFor([this] { return noticeShown(); }));
        TestShots::save(m_hub->mainController()->window()->grab().toImage(), QStringLiteral("saves-failed"));
        QVERIFY2(notice()->text().startsWith(QLatin1String("Murmex could not save its settings. Nothing is lost "
                                                             "yet")),
                 qPrintable(notice()->text()));
        QVERIFY(notice()->text().contains(settingsPath));
        QVERIFY(notice()->text().contains(QLatin1String("Free some space on the disk")));
        // Three failures are still one telling and one captured line.
        QCOMPARE(told(), 1);
        QCOMPARE(settingsLines(), 1);
    }
    // With room again the next save ends the outage, and the notice goes.
    m_hub->updateCount();
    QVERIFY(TestWait::waitFor(
        [this] { return m_hub->logController()->text().contains(QLatin1String("Murmex saved its settings again.")); }));
    QVERIFY(!noticeShown());

    // Hours later, a second outage: told again, and each file that fails
    // in it is named.
    {
        const auto blocked = blockSaves(QStringLiteral("full disk"));
        QVERIFY2(blocked->isValid(), qPrintable(blocked->error()));
        // The second outage starts with the bookmarks, so at first the notice names only them.
        addBookmark(QStringLiteral("bob"));
        QVERIFY(TestWait::waitFor([this] { return noticeShown(); }));
        QVERIFY2(notice()->text().startsWith(QLatin1String("Murmex could not save your bookmarks. ")),
                 qPrintable(notice()->text()));
        // A new outage is told again, so the count goes from 1 to 2.
        QCOMPARE(told(), 2);
        // The settings now fail too. The notice grows to name both files, but the outage is not
        // told a third time.
        m_hub->updateCount();
        m_hub->updateCount();
        QTest::qWait(20);
        QVERIFY2(notice()->text().startsWith(QLatin1String("Murmex could not save your bookmarks and its settings. ")),
                 qPrintable(notice()->text()));
        QVERIFY(notice()->text().contains(bookmarksPath));
        QVERIFY(notice()->text().contains(settingsPath));
        QCOMPARE(told(), 2);
        // The added failure goes into the log as its own error line with the settings path.
        QVERIFY(m_hub->logController()->text().contains(QLatin1String("**Error: Saving its settings failed as well: ")
                                                        + settingsPath));
        // One captured settings line for each outage, not one for each failed save.
        QCOMPARE(settingsLines(), 2);
        // Failures show in the notice bar only, never in a message box.
        QVERIFY(shownMessages().isEmpty());
    }
}

void TestUnsavedFiles::failureWhileTypingLeavesTheKeysWhereTheyGo_data()
{
    QTest::addColumn<QString>("failing");
    QTest::newRow("the read dates, as a tab opens") << "settings";
    QTest::newRow("a bookmark") << "bookmarks";
}

// A save fails at any moment, often while the user types: the failure is
// told in the window without a keystroke going anywhere else.
void TestUnsavedFiles::failureWhileTypingLeavesTheKeysWhereTheyGo()
{
    QFETCH(QString, failing);
    m_hub = new MXMurmex;
    QMainWindow *window = m_hub->mainController()->window();
    // The window must be active before the typed keys can land in it.
    QVERIFY(QTest::qWaitForWindowActive(window));
    // filter() moves focus to the filter field. QTRY_COMPARE waits for that.
    m_hub->mainController()->filter();
    QLineEdit *field = m_hub->mainController()->bottomBar()->filterField();
    QTRY_COMPARE(QApplication::focusWidget(), field);
    const auto blocked = blockSaves(QStringLiteral("full disk"));
    QVERIFY2(blocked->isValid(), qPrintable(blocked->error()));

    // Keys go where the keyboard is, as the user's own typing does.
    QTest::keyClicks(nullptr, QStringLiteral("loa"));
    // The first failure comes between "loa" and "ves".
    if (failing == QLatin1String("settings"))
        m_hub->updateCount();
    else
        addBookmark(QStringLiteral("bob"));
    for (const QChar c : QStringLiteral("ves")) {
        // The cast picks the QWidget overload of keyClick over the QWindow one. The null widget
        // sends the key to wherever focus is.
        QTest::keyClick(static_cast<QWidget *>(nullptr), c.toLatin1());
        QTest::qWait(20);
    }
    // Told meanwhile, and once however often it fails.
    m_hub->updateCount();
    addBookmark(QStringLiteral("carl"));
    // Backspace removes the last "s" of "loaves" and the next click puts it back, so the expected
    // text is still "loaves".
    QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Backspace);
    QTest::keyClicks(nullptr, QStringLiteral("s"));
    QTest::qWait(50);

    QCOMPARE(field->text(), QStringLiteral("loaves"));
    QCOMPARE(QApplication::focusWidget(), field);
    QCOMPARE(QApplication::activeWindow(), window);
    QVERIFY(shownMessages().isEmpty());
    QVERIFY(noticeShown());
    QCOMPARE(notice()->window(), window);
    // One telling for the whole run of failures.
    QCOMPARE(m_hub->logController()->text().count(QLatin1String("Murmex could not save")), 1);
    QVERIFY2(notice()->text().contains(MXSupportFolder::bookmarksPath())
                 && notice()->text().contains(MXUserDefaults::standardFilePath()),
             qPrintable(notice()->text()));
    TestShots::save(window->grab().toImage(), QStringLiteral("saves-notice-") + failing);
}

void TestUnsavedFiles::unreadableFileAtStartIsTold_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("fate");
    // A well-formed property list whose root is an array, which does not fit a settings file.
    const QByteArray array = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array/></plist>\n";
    // One byte over MXPropertyList's size limit.
    const QByteArray tooLarge(MXPropertyList::kMaxFileBytes + 1, ' ');
    QTest::newRow("settings not a property list") << "settings" << QByteArray("<plist><dict>") << "its settings file"
                                                   << "left as it is";
    QTest::newRow("settings not a dictionary") << "settings" << array << "its settings file" << "left as it is";
    QTest::newRow("settings over 4 MB") << "settings" << tooLarge << "its settings file" << "left as it is";
    // An unreadable bookmarks file is "kept as" something else, and the informative text says the
    // bookmarks "start empty". Unreadable settings, and a bookmarks file in a folder that takes no
    // writes, are "left as it is".
    QTest::newRow("bookmarks not a property list") << "bookmarks" << QByteArray("<plist><array>")
                                                   << "your bookmarks file" << "was kept as";
    QTest::newRow("bookmarks in a read-only folder") << "bookmarks" << QByteArray("<plist><array>")
                                                     << "your bookmarks file" << "left as it is";
}

void TestUnsavedFiles::unreadableFileAtStartIsTold()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, contents);
    QFETCH(QString, what);
    QFETCH(QString, fate);
    const QString path =
        file == QLatin1String("settings") ? MXUserDefaults::standardFilePath() : MXSupportFolder::bookmarksPath();
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile written(path);
    // Fails unless every byte was written, so a short write cannot pass as a bad file.
    QVERIFY(written.open(QIODevice::WriteOnly) && written.write(contents) == contents.size());
    written.close();
    std::unique_ptr<FullFilesystem> readOnly;
    // The row is picked by its data tag. The folder is made read-only only after the bad file is
    // in it.
    if (QString::fromLatin1(QTest::currentDataTag()).contains(QLatin1String("read-only"))) {
        if (!FullFilesystem::canMount())
            QSKIP("a read-only folder takes the right to mount");
        // Only the bookmarks' folder: the settings still save.
        readOnly = std::make_unique<FullFilesystem>(FullFilesystem::ReadOnly,
                                                    QStringList{QFileInfo(path).absolutePath()});
        QVERIFY2(readOnly->isValid(), qPrintable(readOnly->error()));
    }

    m_hub = new MXMurmex;
    // The hub keeps the message it shows. QTRY_VERIFY waits for it to appear.
    QMessageBox *message = m_hub->unreadableFilesMessage();
    QVERIFY(message);
    QTRY_VERIFY(message->isVisible());
    TestShots::save(message->grab().toImage(), QStringLiteral("saves-unreadable-") + file);
    // The message is parented to the main window.
    QCOMPARE(message->parentWidget(), m_hub->mainController()->window());
    QCOMPARE(message->text(), QStringLiteral("Murmex could not read %1.").arg(what));
    const QString words = message->informativeText();
    QVERIFY2(words.contains(path) && words.contains(fate), qPrintable(words));
    if (fate == QLatin1String("left as it is"))
        QVERIFY2(words.contains(QLatin1String("will not be kept")), qPrintable(words));
    else
        QVERIFY2(words.contains(QLatin1String("start empty")), qPrintable(words));
    const QString log = m_hub->logController()->text();
    // Logged exactly once, as an error.
    QCOMPARE(log.count(QLatin1String("**Error: Murmex could not read")), 1);
    QVERIFY(log.contains(path));

    // Changes made now do not tell it again, nor as a failed save.
    addBookmark(QStringLiteral("bob"));
    changeSetting(QStringLiteral("displaySource"), false);
    QTest::qWait(50);
    QCOMPARE(shownMessages(), QList<QMessageBox *>{message});
    QVERIFY(!noticeShown());
    // A file "left as it is" keeps its exact bytes even after the changes above.
    if (fate == QLatin1String("left as it is"))
        QCOMPARE(bytesOf(path), contents);
}

QTEST_MAIN(TestUnsavedFiles)

#include "tst_unsavedfiles.moc"
