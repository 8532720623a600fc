/*
 * Exercises the controller that keeps the bookmark list. Each case starts in a fresh temporary
 * home, with the default bookmark's query handed to MXEndpoints. It then loads, sets or edits
 * bookmarks and compares the controller's list, the property list on disk, the log lines and the
 * hub's bookmarks menu. Cases that need the whole program build an MXMurmex through startHub,
 * which cleanup deletes before the home goes away. Window cases open the collections window
 * through the hub and drive its table, kind buttons and add and remove buttons as a user would.
 * Index cases feed JSON answers straight into the controller's delegate interface and count the
 * change signals.
 */
#include "core/MXBookmark.h"
#include "core/MXCollectionController.h"
#include "core/MXLogController.h"
#include "core/MXMurmex.h"
#include "core/MXSupportFolder.h"
#include "net/MXEndpoints.h"
#include "platform/MXPropertyList.h"
#include "platform/MXUserDefaults.h"
#include "support/TempHome.h"
#include "support/TestWait.h"
#include "window/MXBookmarkTableModel.h"
#include "window/MXCollectionsWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {

using Map = QVariantMap;

// The query the default bookmark is expected to carry; init hands it to MXEndpoints before every
// case, so every expected default entry below uses it.
const QString kBookmarkName = QStringLiteral("mxtester");

// Only the parsed value is returned and any error the reader reports is dropped, so a file that
// cannot be read gives whatever value the result holds, and storedBookmarks turns a non-list into
// an empty list.
QVariant readPlist(const QString &path)
{
    return MXPropertyList::readFile(path).value;
}

QVariantList storedBookmarks()
{
    return readPlist(MXSupportFolder::bookmarksPath()).toList();
}

// Builds the entry a save is expected to write, run through MXPropertyList::normalized so the
// expected map takes the same normalized form the comparisons use for stored entries.
Map stored(const QString &title, const QString &query, int request, int service)
{
    return MXPropertyList::normalized(
               Map{{"title", title}, {"query", query}, {"request", request}, {"service", service}})
        .toMap();
}

// Wraps a test body by its top level: an array stays an array, anything else becomes an object. A
// body that is not valid JSON gives a null document, which is not an array, so the result is an
// empty object.
QJsonValue json(const char *text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text);
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

// Collects each entry's "name" in order; an entry that is not an object or has no string name adds
// an empty string, so the count of names always equals the count of entries.
QStringList names(const QJsonArray &entries)
{
    QStringList result;
    for (const QJsonValue &entry : entries)
        result.append(entry.toObject().value("name").toString());
    return result;
}

using Answers = QList<QPair<int, QByteArray>>;

} // namespace

// Each private slot is a QtTest case; init and cleanup run around every one, so m_home and m_hub
// never carry state from one case to the next.
class TestCollectionController : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void firstLoadWritesTheDefaultBookmark();
    void fieldsFromTheFile_data();
    void fieldsFromTheFile();
    void entriesThatAreNoDictionaryAreLeftOut();
    void setBookmarksSaves();
    void editsOfLoadedBookmarksSave_data();
    void editsOfLoadedBookmarksSave();
    void failedWriteIsLoggedAndRetried();
    void unreadableFileOnReloadIsLogged();
    void indexAnswers_data();
    void indexAnswers();
    void windowOpensOnceAndCloses();
    void renamingInTheTableRewritesTheFile();
    void kindControlSavesTheKind();
    void addAndDeleteButtons();

private:
    // Stores the new hub in m_hub so cleanup deletes it; cases that call it rely on the bookmarks
    // having been loaded and saved by the time the constructor returns.
    MXMurmex *startHub();
    MXCollectionsWindow *openWindow();

    // Replaced in init, so every case gets its own support folder and settings file.
    std::unique_ptr<TempHome> m_home;
    MXMurmex *m_hub = nullptr;
};

void TestCollectionController::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("Murmex"));
    QCoreApplication::setOrganizationName(QString());
}

void TestCollectionController::init()
{
    m_home = std::make_unique<TempHome>();
    QVERIFY(m_home->isValid());
    // Drops the shared defaults object so nothing built for an earlier case's home is reused.
    MXUserDefaults::resetStandard();
    MXEndpoints::reset();
    MXEndpoints::setCredential(MXEndpoints::DefaultBookmarkName, kBookmarkName);
}

void TestCollectionController::cleanup()
{
    delete m_hub;
    m_hub = nullptr;
    // Objects queued with deleteLater, such as a closed collections window, are destroyed here
    // while the temporary home still exists, since m_home is reset only at the end.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MXUserDefaults::resetStandard();
    MXEndpoints::reset();
    m_home.reset();
}

MXMurmex *TestCollectionController::startHub()
{
    m_hub = new MXMurmex;
    return m_hub;
}

// A second call returns the window already open rather than a new one, as windowOpensOnceAndCloses
// checks; the cast yields null when the hub holds no collections window.
MXCollectionsWindow *TestCollectionController::openWindow()
{
    m_hub->showBookGroups();
    return qobject_cast<MXCollectionsWindow *>(m_hub->collectionsWindow());
}

// With no bookmarks file in the new home, loading yields one bookmark with request 4, service 0
// and the query set in init.
void TestCollectionController::firstLoadWritesTheDefaultBookmark()
{
    MXCollectionController controller;
    controller.loadBookmarks();
    const MXBookmark expected("Oskar Vell's Timeline", kBookmarkName, 4, 0);
    QCOMPARE(controller.bookmarks(), QList<MXBookmark>{expected});
    // The loading save completes the "service" the new file left out.
    QCOMPARE(storedBookmarks(), QVariantList{stored("Oskar Vell's Timeline", kBookmarkName, 4, 0)});
}

// Each row is one dictionary written as the only entry of the file, followed by the fields the
// controller should read from it. A field of the wrong type counts as missing and takes its
// default: title "Untitled Bookmark", query "Empty", request 4, service 0. A request of 51.0 is a
// real and is refused, while 77, which no kind button writes, is kept as it is.
void TestCollectionController::fieldsFromTheFile_data()
{
    QTest::addColumn<Map>("entry");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("request");
    QTest::addColumn<int>("service");

    QTest::newRow("complete") << Map{{"title", "T"}, {"query", "q"}, {"request", 51}, {"service", 1}} << "T" << "q"
                              << 51 << 1;
    QTest::newRow("without service: 0") << Map{{"title", "T"}, {"query", "q"}, {"request", 52}} << "T" << "q" << 52
                                        << 0;
    QTest::newRow("empty: a new bookmark") << Map{} << "Untitled Bookmark" << "Empty" << 4 << 0;
    QTest::newRow("request as text counts as missing")
        << Map{{"title", "T"}, {"request", "51"}} << "T" << "Empty" << 4 << 0;
    QTest::newRow("request as a real counts as missing") << Map{{"request", 51.0}} << "Untitled Bookmark" << "Empty"
                                                         << 4 << 0;
    QTest::newRow("service as text counts as missing") << Map{{"service", "1"}} << "Untitled Bookmark" << "Empty"
                                                       << 4 << 0;
    QTest::newRow("title as a number counts as missing") << Map{{"title", 7}} << "Untitled Bookmark" << "Empty" << 4
                                                         << 0;
    QTest::newRow("unknown keys are ignored")
        << Map{{"title", "T"}, {"colour", "red"}, {"request", 50}, {"query", "#tag"}} << "T" << "#tag" << 50 << 0;
    QTest::newRow("a kind no menu writes is kept") << Map{{"request", 77}} << "Untitled Bookmark" << "Empty" << 77
                                                   << 0;
}

// After loading, the bookmark read from the file is marked loaded, and the loading save rewrites
// the entry with all four fields, so unknown keys such as "colour" disappear from the file.
void TestCollectionController::fieldsFromTheFile()
{
    QFETCH(Map, entry);
    QFETCH(QString, title);
    QFETCH(QString, query);
    QFETCH(int, request);
    QFETCH(int, service);
    QVERIFY(MXPropertyList::writeFile(MXSupportFolder::bookmarksPath(), QVariantList{entry}));
    MXCollectionController controller;
    controller.loadBookmarks();
    QCOMPARE(controller.bookmarks(), QList<MXBookmark>{MXBookmark(title, query, request, service)});
    QVERIFY(controller.bookmarks().first().loaded());
    QCOMPARE(storedBookmarks(), QVariantList{stored(title, query, request, service)});
}

// Two of the four entries are not dictionaries, so exactly two warnings are expected; the
// dictionaries keep their order, so B, the fourth entry, becomes the second bookmark.
void TestCollectionController::entriesThatAreNoDictionaryAreLeftOut()
{
    QVERIFY(MXPropertyList::writeFile(MXSupportFolder::bookmarksPath(),
                                      QVariantList{Map{{"title", "A"}}, "stray text", 5, Map{{"title", "B"}}}));
    MXCollectionController controller;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("A bookmark in .* is not a dictionary; it is left out."));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("A bookmark in .* is not a dictionary; it is left out."));
    controller.loadBookmarks();
    QCOMPARE(controller.bookmarks().size(), 2);
    QCOMPARE(controller.bookmarks().at(1).title(), QStringLiteral("B"));
}

// setBookmarks replaces the list and writes it at once, entries in the same order.
void TestCollectionController::setBookmarksSaves()
{
    MXCollectionController controller;
    const QList<MXBookmark> bookmarks{MXBookmark("A", "a", 4, 0), MXBookmark("S", "#s", 50, 0)};
    controller.setBookmarks(bookmarks);
    QCOMPARE(controller.bookmarks(), bookmarks);
    QCOMPARE(storedBookmarks(), (QVariantList{stored("A", "a", 4, 0), stored("S", "#s", 50, 0)}));
}

// Only title and query edits of a loaded bookmark rewrite the file; kind and service edits change
// the bookmark in memory only, and a bookmark not marked loaded never saves on an edit.
void TestCollectionController::editsOfLoadedBookmarksSave_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<bool>("saved");
    QTest::newRow("title") << "title" << true << true;
    QTest::newRow("query") << "query" << true << true;
    QTest::newRow("kind only stores") << "request" << true << false;
    QTest::newRow("service only stores") << "service" << true << false;
    QTest::newRow("title while not loaded") << "title" << false << false;
}

void TestCollectionController::editsOfLoadedBookmarksSave()
{
    QFETCH(QString, edit);
    QFETCH(bool, loaded);
    QFETCH(bool, saved);
    startHub();
    MXCollectionController *controller = m_hub->collectionController();
    const QVariantList before = storedBookmarks();
    // A reference into the controller's own list, so the setters below act on the bookmark the
    // controller holds, and any save they start goes through that controller.
    MXBookmark &bookmark = controller->bookmarks().first();
    bookmark.setLoaded(loaded);
    if (edit == "title")
        bookmark.setTitle("Renamed");
    else if (edit == "query")
        bookmark.setQuery("renamed");
    else if (edit == "request")
        bookmark.setRequest(52);
    else
        bookmark.setService(1);
    // Compares the whole file before and after the edit: any change means the edit saved.
    QCOMPARE(storedBookmarks() != before, saved);
}

// A save that cannot write keeps the list in memory and in the menu and logs a line; once the path
// is free again, the next save writes the full list, including a bookmark added after the failure.
void TestCollectionController::failedWriteIsLoggedAndRetried()
{
    startHub();
    MXCollectionController *controller = m_hub->collectionController();
    const QString file = MXSupportFolder::bookmarksPath();
    // A folder where the file belongs cannot be replaced by a file.
    QVERIFY(QFile::remove(file));
    QVERIFY(QDir().mkpath(file));
    // The warning only has to match the file name somewhere in its text.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("bookmarks.xml"));
    controller->setBookmarks({MXBookmark("Kept", "k", 4, 0)});
    QVERIFY(m_hub->logController()->lines().last().endsWith("File system error while saving bookmarks"));
    QCOMPARE(controller->bookmarks().first().title(), QStringLiteral("Kept"));
    // The menu follows the new list even though the save failed.
    QCOMPARE(m_hub->bookmarksMenu()->actions().last()->text(), QStringLiteral("Kept"));

    QVERIFY(QDir(file).removeRecursively());
    // Appended straight into the list, so nothing saves until saveBookmarks runs; the file then
    // holds Kept and the new bookmark.
    controller->bookmarks().append(MXBookmark());
    controller->saveBookmarks();
    QCOMPARE(storedBookmarks().size(), 2);
}

// Two unreadable files on reload: bytes that are not a property list, then a valid list bigger
// than MXPropertyList::kMaxFileBytes. Each time the bookmarks start empty and a log line says so;
// the second half also checks the original bytes were moved to the .corrupt name.
void TestCollectionController::unreadableFileOnReloadIsLogged()
{
    startHub();
    const QString file = MXSupportFolder::bookmarksPath();
    QFile broken(file);
    QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("not a list");
    broken.close();
    m_hub->collectionController()->loadBookmarks();
    const QString line = m_hub->logController()->lines().last();
    QVERIFY2(line.endsWith("Bookmarks file cannot be read; it is kept as " + file
                           + ".corrupt and the bookmarks start empty"),
             qPrintable(line));
    QVERIFY(m_hub->collectionController()->bookmarks().isEmpty());

    // A list of bookmarks larger than anyone keeps is not read either.
    QVariantList many;
    // The size check after the write confirms the file really is over the limit, so this half
    // tests the size cap rather than a parse error.
    const QVariantMap one{{QStringLiteral("title"), QString(1000, QLatin1Char('t'))},
                          {QStringLiteral("query"), QStringLiteral("q")},
                          {QStringLiteral("request"), 4},
                          {QStringLiteral("service"), 0}};
    for (int i = 0; i < 5000; ++i)
        many.append(one);
    QVERIFY(MXPropertyList::writeFile(file, many));
    QVERIFY(QFileInfo(file).size() > MXPropertyList::kMaxFileBytes);
    const QByteArray written = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // The first half already left a .corrupt file; removing it lets the moved bytes land under
    // that same name instead of a numbered one.
    QFile::remove(file + QStringLiteral(".corrupt"));
    m_hub->collectionController()->loadBookmarks();
    QVERIFY(m_hub->collectionController()->bookmarks().isEmpty());
    QVERIFY(m_hub->logController()->lines().last().endsWith(QLatin1String("the bookmarks start empty")));
    QFile kept(file + QStringLiteral(".corrupt"));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), written);
}

// Each row feeds answers as (type, JSON body) pairs, then gives the names expected in lists() and
// searches() and the total number of listsChanged and searchesChanged emissions. The rows show 502
// answers as a bare array, 501 answers inside an object under "lists", and 503 answers as saved
// searches. Own lists come before followed ones whatever arrives first, a later answer replaces
// only its own type, a searches answer that is not an array clears them, and types 500 and 13 emit
// nothing.
void TestCollectionController::indexAnswers_data()
{
    QTest::addColumn<Answers>("answers");
    QTest::addColumn<QStringList>("lists");
    QTest::addColumn<QStringList>("searches");
    QTest::addColumn<int>("signals");

    const QByteArray own = R"([{"name":"own"}])";
    const QByteArray followed = R"({"lists":[{"name":"followed"}],"next_cursor":0})";
    QTest::newRow("own lists as a list") << Answers{{502, own}} << QStringList{"own"} << QStringList{} << 1;
    QTest::newRow("followed lists inside an object")
        << Answers{{501, followed}} << QStringList{"followed"} << QStringList{} << 1;
    QTest::newRow("own lists come first whatever arrives first")
        << Answers{{501, followed}, {502, own}} << QStringList{"own", "followed"} << QStringList{} << 2;
    QTest::newRow("a later answer replaces its own kind")
        << Answers{{502, own}, {502, R"([{"name":"new"}])"}} << QStringList{"new"} << QStringList{} << 2;
    QTest::newRow("saved searches") << Answers{{503, R"([{"name":"s1"},{"name":"s2"}])"}} << QStringList{}
                                    << QStringList{"s1", "s2"} << 1;
    QTest::newRow("saved searches of the wrong shape are none")
        << Answers{{503, R"([{"name":"s1"}])"}, {503, R"({"error":"x"})"}} << QStringList{} << QStringList{} << 2;
    QTest::newRow("other types are ignored") << Answers{{500, own}, {13, own}} << QStringList{} << QStringList{} << 0;
}

void TestCollectionController::indexAnswers()
{
    QFETCH(Answers, answers);
    QFETCH(QStringList, lists);
    QFETCH(QStringList, searches);
    QFETCH(int, signals);
    MXCollectionController controller;
    QSignalSpy listSpy(&controller, &MXCollectionController::listsChanged);
    QSignalSpy searchSpy(&controller, &MXCollectionController::searchesChanged);
    // indexReceived is reached through the delegate base class reference, as any caller holding
    // the controller as a delegate would reach it.
    KPTwitterEngineDelegate &delegate = controller;
    for (const auto &[type, body] : answers)
        delegate.indexReceived(json(body.constData()), type);
    QCOMPARE(names(controller.lists()), lists);
    QCOMPARE(names(controller.searches()), searches);
    QCOMPARE(listSpy.size() + searchSpy.size(), signals);
    // The last listsChanged carries the merged array as its first argument, and it must match
    // lists().
    if (!listSpy.isEmpty())
        QCOMPARE(names(listSpy.last().first().toJsonArray()), lists);
}

// The window opens visible with one row for the default bookmark and comes back as the same object
// when opened again. On close the hub forgets it at once while the object itself is destroyed
// later, and a new open then builds another window.
void TestCollectionController::windowOpensOnceAndCloses()
{
    startHub();
    MXCollectionsWindow *window = openWindow();
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QStringLiteral("Collections"));
    QVERIFY(window->isVisible());
    QCOMPARE(window->model()->rowCount(), 1);
    QCOMPARE(window->model()->index(0, MXBookmarkTableModel::TitleColumn).data().toString(),
             QStringLiteral("Oskar Vell's Timeline"));
    QCOMPARE(window->model()->index(0, MXBookmarkTableModel::QueryColumn).data().toString(), kBookmarkName);
    QCOMPARE(openWindow(), window);

    QPointer<MXCollectionsWindow> closed = window;
    window->close();
    QVERIFY(!m_hub->collectionsWindow());
    // The QPointer turns null only when the window object is destroyed, which happens after close
    // has returned.
    QVERIFY(TestWait::waitFor([&] { return closed.isNull(); }));
    QVERIFY(openWindow() != nullptr);
}

// Renaming through the cell editor saves the new title, renames the last menu action, keeps row 0
// current and leaves the timeline kind button checked.
void TestCollectionController::renamingInTheTableRewritesTheFile()
{
    startHub();
    MXCollectionsWindow *window = openWindow();
    QTableView *table = window->table();
    const QModelIndex title = window->model()->index(0, MXBookmarkTableModel::TitleColumn);
    table->setCurrentIndex(title);
    table->edit(title);
    auto *editor = table->findChild<QLineEdit *>();
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, "Friends");
    QTest::keyClick(editor, Qt::Key_Return);

    // The table commits a finished edit from the event loop.
    QTRY_COMPARE(storedBookmarks(), QVariantList{stored("Friends", kBookmarkName, 4, 0)});
    QCOMPARE(m_hub->bookmarksMenu()->actions().last()->text(), QStringLiteral("Friends"));
    QCOMPARE(table->currentIndex().row(), 0);
    QVERIFY(window->kindButton(MXCollectionsWindow::kTimelineKind)->isChecked());
}

// The mentions button is disabled until a row is current; clicking it stores request 51 in the
// file and in the last menu action's data, and moves the check from timeline to mentions.
void TestCollectionController::kindControlSavesTheKind()
{
    startHub();
    MXCollectionsWindow *window = openWindow();
    QAbstractButton *mentions = window->kindButton(MXCollectionsWindow::kMentionsKind);
    QVERIFY(!mentions->isEnabled());
    window->table()->setCurrentIndex(window->model()->index(0, 0));
    QVERIFY(window->kindButton(MXCollectionsWindow::kTimelineKind)->isChecked());
    QVERIFY(mentions->isEnabled());
    QTest::mouseClick(mentions, Qt::LeftButton);

    QCOMPARE(storedBookmarks(), QVariantList{stored("Oskar Vell's Timeline", kBookmarkName, 51, 0)});
    QCOMPARE(m_hub->bookmarksMenu()->actions().last()->data().toInt(), 51);
    QVERIFY(mentions->isChecked());
    QVERIFY(!window->kindButton(MXCollectionsWindow::kTimelineKind)->isChecked());
}

// Remove starts disabled with no row current. Add appends a default bookmark, saves it and makes
// row 1 current, and the menu grows to five actions. Removing row 0 then leaves only the new
// bookmark in file, model and menu.
void TestCollectionController::addAndDeleteButtons()
{
    startHub();
    MXCollectionsWindow *window = openWindow();
    QVERIFY(!window->removeButton()->isEnabled());
    QTest::mouseClick(window->addButton(), Qt::LeftButton);
    QCOMPARE(storedBookmarks(), (QVariantList{stored("Oskar Vell's Timeline", kBookmarkName, 4, 0),
                                              stored("Untitled Bookmark", "Empty", 4, 0)}));
    QCOMPARE(window->table()->currentIndex().row(), 1);
    QCOMPARE(m_hub->bookmarksMenu()->actions().size(), 5);

    window->table()->setCurrentIndex(window->model()->index(0, 0));
    QTest::mouseClick(window->removeButton(), Qt::LeftButton);
    QCOMPARE(storedBookmarks(), QVariantList{stored("Untitled Bookmark", "Empty", 4, 0)});
    QCOMPARE(window->model()->rowCount(), 1);
    QCOMPARE(m_hub->bookmarksMenu()->actions().last()->text(), QStringLiteral("Untitled Bookmark"));
}

QTEST_MAIN(TestCollectionController)
#include "tst_collectioncontroller.moc"
