/*
 * Starts the whole program against a fresh temporary home and checks what the first and later
 * starts leave on disk and in the hub: the support folders, the themes and scrollers copied from
 * the compiled-in resources, the settings seeded from :/defaults.plist, the bookmarks file, and
 * the theme, scroller theme and read dates the hub takes from the settings. A typical case starts,
 * stops, writes files or settings, then starts again and compares bytes. stop deletes the hub,
 * flushes deferred deletes and drops the standard defaults, so the next start rereads the file.
 * Cases that need another resource version point MXBuiltInResources at a copied folder, and
 * cleanup clears it.
 */
#include "core/MXBuiltInResources.h"
#include "core/MXCollectionController.h"
#include "net/MXEndpoints.h"
#include "core/MXMurmex.h"
#include "core/MXScrollerTheme.h"
#include "core/MXSupportFolder.h"
#include "core/MXTheme.h"
#include "platform/MXPropertyList.h"
#include "platform/MXUserDefaults.h"
#include "support/TempHome.h"
#include "support/TestWait.h"

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Map = QVariantMap;

// The five theme files a first start places in Themes; firstStartMakesEverything also checks that
// the folder holds no others.
const QStringList kBuiltInThemes = {"Bubbles.plist", "Chrome.plist", "Pseudo Twitter.plist", "Shine.plist",
                                    "Matte.plist"};
const QString kBookmarkName = QStringLiteral("mxtester");
// Warning expected when selectedTheme cannot be used as a file name; %1 is filled with the refused
// name.
const char *const kRefusedTheme = "The theme name \"%1\" cannot be a file name; the built-in one is used.";

QString support(const QString &relative)
{
    return MXSupportFolder::path() + QLatin1Char('/') + relative;
}

// Gives an empty array for a missing or unreadable file, so a missing file compares equal to an
// empty one; tests that need the difference also check QFileInfo::exists.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes the parent folders first, but ignores mkpath's result, so a folder that cannot be made
// shows up as a failed open. Success needs both the open and a write of every byte.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QVariant readPlist(const QString &path)
{
    return MXPropertyList::readFile(path).value;
}

bool writePlist(const QString &path, const QVariant &value)
{
    return MXPropertyList::writeFile(path, value);
}

// An input that once broke a reader, kept with the fuzz targets' corpus.
QByteArray corpusFile(const QString &relative)
{
    // MURMEX_SOURCE_DIR is a string literal pasted in front of the fuzz folder at compile time.
    return readBytes(QStringLiteral(MURMEX_SOURCE_DIR "/tests/fuzz/") + relative);
}

QString settingsFile()
{
    return MXUserDefaults::standardFilePath();
}

Map storedSettings()
{
    return readPlist(settingsFile()).toMap();
}

// Every file under the folder with its bytes, by path inside the folder.
QMap<QString, QByteArray> folderBytes(const QString &folder)
{
    QMap<QString, QByteArray> files;
    // Hidden files are included and subfolders are walked, so a stray file anywhere in the folder
    // makes two snapshots differ.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Keys are relative to the folder, so two snapshots of the same folder compare map to map.
        files.insert(QDir(folder).relativeFilePath(path), readBytes(path));
    }
    return files;
}

// A copy of the compiled-in resources in a folder of the test's own, with
// the base theme's version set as a newer or older build would carry it.
bool makeResourceFolder(const QString &folder, int baseVersion)
{
    // Copies every .plist in the resources under the same relative path: path.mid(2) cuts the
    // leading ":/", so ":/themes/Shine.plist" becomes folder/themes/Shine.plist. A failed write
    // stops the copy and returns false.
    QDirIterator it(QStringLiteral(":/"), {"*.plist"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!writeBytes(folder + QLatin1Char('/') + path.mid(2), readBytes(path)))
            return false;
    }
    // Only the base theme's version is rewritten; builtInVersionDecidesTheCopy shows that this one
    // number decides whether installed themes are copied again.
    const QString base = folder + QStringLiteral("/themes/StandardTheme.plist");
    Map standard = readPlist(base).toMap();
    standard.insert("version", baseVersion);
    return writePlist(base, standard);
}

// A minimal theme whose row background is "1,0,0", which secondStartChangesNothingTheUserEdited
// reads back as Qt::red; an invalid version leaves the "version" key out.
Map userTheme(const QString &title, const QVariant &version)
{
    Map theme{{"title", title}, {"creator", "user"}, {"background", Map{{"row", Map{{"rgb", "1,0,0"}}}}}};
    if (version.isValid())
        theme.insert("version", version);
    return theme;
}

} // namespace

// start always stops a running hub first, so a case may start several times; m_hub is null between
// stop and the next start.
class TestFirstRun : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void firstStartMakesEverything();
    void secondStartChangesNothingTheUserEdited();
    void builtInVersionDecidesTheCopy_data();
    void builtInVersionDecidesTheCopy();
    void missingPiecesComeBack_data();
    void missingPiecesComeBack();
    void corruptBookmarksKeepTheirBytes_data();
    void corruptBookmarksKeepTheirBytes();
    void brokenSettingsFileStillStarts_data();
    void brokenSettingsFileStillStarts();
    void seedsFillOnlyMissingKeys_data();
    void seedsFillOnlyMissingKeys();
    void themeFromSettings_data();
    void themeFromSettings();
    void scrollerThemeFromSettings_data();
    void scrollerThemeFromSettings();
    void readDatesReachTheHub();
    void foldersThatCannotBeMadeAreReported();

private:
    MXMurmex *start();
    void stop();

    std::unique_ptr<TempHome> m_home;
    MXMurmex *m_hub = nullptr;
};

void TestFirstRun::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("Murmex"));
    QCoreApplication::setOrganizationName(QString());
}

void TestFirstRun::init()
{
    m_home = std::make_unique<TempHome>();
    QVERIFY(m_home->isValid());
    MXUserDefaults::resetStandard();
    MXEndpoints::reset();
    MXEndpoints::setCredential(MXEndpoints::DefaultBookmarkName, kBookmarkName);
    // Every case must work under the temporary home, never in a support folder outside it.
    QVERIFY(MXSupportFolder::path().startsWith(m_home->path()));
}

void TestFirstRun::cleanup()
{
    stop();
    // Clears any folder a case set with MXBuiltInResources::setFolder before the next case runs.
    MXBuiltInResources::setFolder(QString());
    MXEndpoints::reset();
    m_home.reset();
}

MXMurmex *TestFirstRun::start()
{
    stop();
    m_hub = new MXMurmex;
    return m_hub;
}

// Deleting a null m_hub does nothing, so stop may run more than once. Resetting the standard
// defaults last makes the next access reread the settings file from disk.
void TestFirstRun::stop()
{
    delete m_hub;
    m_hub = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MXUserDefaults::resetStandard();
}

// The support folder does not exist before the first start. One start makes the three folders and
// copies the five themes byte for byte, with nothing else in Themes, plus the two scrollers. It
// also writes settings holding every key of :/defaults.plist and the seeds checked below, and the
// one default bookmark, which the menu shows last.
void TestFirstRun::firstStartMakesEverything()
{
    QVERIFY(!QFileInfo::exists(MXSupportFolder::path()));
    start();

    for (const QString &folder : QStringList{"Themes", "Icon Sets", "Scrollers"})
        QVERIFY2(QFileInfo(support(folder)).isDir(), qPrintable(folder));
    for (const QString &theme : kBuiltInThemes)
        QCOMPARE(readBytes(support("Themes/" + theme)), readBytes(":/themes/" + theme));
    QCOMPARE(QDir(support("Themes")).entryList(QDir::Files).size(), kBuiltInThemes.size());
    for (const QString &scroller : QStringList{"Soft White.plist", "Sky.plist"})
        QCOMPARE(readBytes(support("Scrollers/" + scroller)), readBytes(":/scrollers/" + scroller));

    const Map settings = storedSettings();
    const Map first = readPlist(":/defaults.plist").toMap();
    for (auto it = first.cbegin(); it != first.cend(); ++it)
        QCOMPARE(settings.value(it.key()), it.value());
    QCOMPARE(settings.value("twitterTab"), QVariant(true));
    QCOMPARE(settings.value("selectedScrollerTheme"), QVariant("Soft White"));

    const QVariantList bookmarks = readPlist(MXSupportFolder::bookmarksPath()).toList();
    const Map expected{{"title", "Oskar Vell's Timeline"}, {"query", kBookmarkName}, {"request", 4}, {"service", 0}};
    QCOMPARE(bookmarks, QVariantList{MXPropertyList::normalized(expected)});
    QCOMPARE(m_hub->bookmarksMenu()->actions().last()->text(), QStringLiteral("Oskar Vell's Timeline"));

    // "Default" names no file: the built-in look. The scroller look is the
    // built-in one too, although "Soft White" has just been seeded.
    QCOMPARE(m_hub->currentTheme()->title(), QStringLiteral("StandardTheme"));
    // The preview theme starts as the very same object as the current one; the pointers are
    // compared.
    QCOMPARE(m_hub->previewTheme(), m_hub->currentTheme());
    const MXScrollerTheme softWhite(readPlist(":/scrollers/Soft White.plist").toMap());
    // Guards the next check: if Soft White had the built-in arrow colour, the comparison below
    // could not tell the two looks apart.
    QVERIFY(softWhite.arrowColor() != MXScrollerTheme().arrowColor());
    QCOMPARE(m_hub->currentScrollTheme()->arrowColor(), MXScrollerTheme().arrowColor());
}

// A second start over user edits must leave every byte of the support folder and the settings file
// as it was, and use the user's choices. The edits are a built-in theme rewritten at version 1, a
// new theme and scroller, a new bookmarks list and changed settings.
void TestFirstRun::secondStartChangesNothingTheUserEdited()
{
    start();
    stop();

    QVERIFY(writePlist(support("Themes/Bubbles.plist"), userTheme("Bubbles", 1)));
    QVERIFY(writePlist(support("Themes/Mine.plist"), userTheme("Mine", QVariant())));
    QVERIFY(writePlist(support("Scrollers/Mine.plist"), Map{{"arrow", Map{{"rgb", "0,1,0"}}}}));
    QVERIFY(writePlist(MXSupportFolder::bookmarksPath(),
                       QVariantList{Map{{"title", "A"}, {"request", 50}, {"query", "q"}, {"service", 0}},
                                    Map{{"title", "B"}, {"request", 52}, {"query", "r"}, {"service", 1}}}));
    MXUserDefaults *defaults = MXUserDefaults::standard();
    defaults->setObject("offsetMode", 2);
    defaults->setObject("twitterTab", false);
    defaults->setObject("selectedTheme", "Mine");
    defaults->setObject("selectedScrollerTheme", "Mine");
    defaults->setObject("refreshRate", 3);
    // synchronize writes the settings to disk; resetStandard then drops the object, so the
    // snapshot below and the next start see only the file.
    QVERIFY(defaults->synchronize());
    MXUserDefaults::resetStandard();

    // Snapshots taken after all edits; the start may not change a single byte, so nothing may be
    // saved or copied when no piece is missing.
    const QMap<QString, QByteArray> files = folderBytes(MXSupportFolder::path());
    const QByteArray settings = readBytes(settingsFile());
    start();

    QCOMPARE(folderBytes(MXSupportFolder::path()), files);
    QCOMPARE(readBytes(settingsFile()), settings);
    QCOMPARE(m_hub->currentTheme()->title(), QStringLiteral("Mine"));
    QCOMPARE(m_hub->currentTheme()->tweetBGColor(), QColor(Qt::red));
    QCOMPARE(m_hub->currentScrollTheme()->arrowColor(), QColor(Qt::green));
    QCOMPARE(m_hub->collectionController()->bookmarks().size(), 2);
}

// Chrome.plist's version is compared with the base theme version in the resource copy. When the
// built-in is higher, or Chrome has no version, the themes are copied again: the edited Shine is
// overwritten and the absent Bubbles appears. An equal or lower built-in keeps them, and the
// version as text "3" counts as 3.
void TestFirstRun::builtInVersionDecidesTheCopy_data()
{
    QTest::addColumn<QVariant>("installed");   // invalid: "version" left out
    QTest::addColumn<int>("builtIn");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("same version: kept") << QVariant(3) << 3 << false;
    QTest::newRow("older built-in: kept") << QVariant(3) << 2 << false;
    QTest::newRow("higher built-in: replaced") << QVariant(3) << 4 << true;
    QTest::newRow("installed without version: replaced") << QVariant() << 1 << true;
    QTest::newRow("version as text counts") << QVariant("3") << 3 << false;
}

void TestFirstRun::builtInVersionDecidesTheCopy()
{
    QFETCH(QVariant, installed);
    QFETCH(int, builtIn);
    QFETCH(bool, replaced);
    QTemporaryDir resources;
    QVERIFY(makeResourceFolder(resources.path(), builtIn));
    MXBuiltInResources::setFolder(resources.path());

    QVERIFY(writePlist(support("Themes/Chrome.plist"), userTheme("Chrome", installed)));
    QVERIFY(writePlist(support("Themes/Shine.plist"), userTheme("Shine", 1)));
    // Mine has no built-in counterpart, so it must survive a new copy byte for byte.
    QVERIFY(writePlist(support("Themes/Mine.plist"), userTheme("Mine", 1)));
    const QByteArray mine = readBytes(support("Themes/Mine.plist"));
    const QByteArray edited = readBytes(support("Themes/Shine.plist"));
    start();

    const QByteArray shine = readBytes(support("Themes/Shine.plist"));
    QCOMPARE(shine, replaced ? readBytes(resources.filePath("themes/Shine.plist")) : edited);
    // Bubbles was never written in this home, so whether it exists shows whether the built-in
    // themes were copied.
    QCOMPARE(QFileInfo::exists(support("Themes/Bubbles.plist")), replaced);
    QCOMPARE(readBytes(support("Themes/Mine.plist")), mine);
}

// Each row removes one file or folder after a first start and lists what the next start must
// restore and what must stay gone. Deleted folders and Sky come back, while Soft White and a
// single theme at the current version do not. Removing Chrome, here together with Matte, makes the
// start copy all five themes again.
void TestFirstRun::missingPiecesComeBack_data()
{
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    QTest::newRow("Sky") << "Scrollers/Sky.plist" << QStringList{"Scrollers/Sky.plist"} << QStringList{};
    QTest::newRow("Soft White stays deleted")
        << "Scrollers/Soft White.plist" << QStringList{"Scrollers/Sky.plist"} << QStringList{"Scrollers/Soft White.plist"};
    QTest::newRow("whole Scrollers folder")
        << "Scrollers" << QStringList{"Scrollers/Sky.plist", "Scrollers/Soft White.plist"} << QStringList{};
    QTest::newRow("Icon Sets") << "Icon Sets" << QStringList{"Icon Sets"} << QStringList{};
    QTest::newRow("a theme at the same version stays deleted")
        << "Themes/Bubbles.plist" << QStringList{"Themes/Chrome.plist"} << QStringList{"Themes/Bubbles.plist"};
    QTest::newRow("Chrome brings all five back")
        << "Themes/Chrome.plist" << QStringList{"Themes/Chrome.plist", "Themes/Matte.plist"} << QStringList{};
    QTest::newRow("whole Themes folder")
        << "Themes" << QStringList{"Themes/Bubbles.plist", "Themes/Pseudo Twitter.plist"} << QStringList{};
}

void TestFirstRun::missingPiecesComeBack()
{
    QFETCH(QString, removed);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    start();
    stop();
    if (QFileInfo(support(removed)).isDir())
        QVERIFY(QDir(support(removed)).removeRecursively());
    else
        QVERIFY(QFile::remove(support(removed)));
    // Matte goes too, so the row shows a theme other than Chrome coming back.
    if (removed == "Themes/Chrome.plist")
        QVERIFY(QFile::remove(support("Themes/Matte.plist")));
    start();
    for (const QString &entry : present)
        QVERIFY2(QFileInfo::exists(support(entry)), qPrintable(entry));
    for (const QString &entry : absent)
        QVERIFY2(!QFileInfo::exists(support(entry)), qPrintable(entry));
}

// Bytes the loader cannot use as a bookmarks list: text that is not a property list, a dictionary
// where a list belongs, an empty file, and a corpus input. In one row a .corrupt file is already
// present.
void TestFirstRun::corruptBookmarksKeepTheirBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("earlierAside");
    const QByteArray dictionary = MXPropertyList::toXml(Map{{"title", "not a list"}});
    QTest::newRow("not a property list") << QByteArray("<plist><array><dict>\x01 broken") << false;
    QTest::newRow("a dictionary, not a list") << dictionary << false;
    QTest::newRow("empty file") << QByteArray() << false;
    QTest::newRow("an earlier corrupt file is kept too") << QByteArray("garbage") << true;
    QTest::newRow("a key holding U+0000") << corpusFile("bookmarks/bookmarks-utf16-nul-key.bplist") << false;
}

void TestFirstRun::corruptBookmarksKeepTheirBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, earlierAside);
    const QString file = MXSupportFolder::bookmarksPath();
    QVERIFY(writeBytes(file, bytes));
    const QByteArray earlier("the first broken file");
    if (earlierAside)
        QVERIFY(writeBytes(file + ".corrupt", earlier));
    start();

    // The bytes go to the first free name: .corrupt, or .corrupt-1 when a .corrupt is already
    // there.
    const QString aside = file + (earlierAside ? ".corrupt-1" : ".corrupt");
    QCOMPARE(readBytes(aside), bytes);
    // readBytes gives an empty array for a missing file, so for the empty-file row only this check
    // proves the aside file exists.
    QVERIFY(QFileInfo::exists(aside));
    if (earlierAside)
        QCOMPARE(readBytes(file + ".corrupt"), earlier);
    // Loading saved nothing over the unreadable list.
    QVERIFY(!QFileInfo::exists(file));
    QVERIFY(m_hub->collectionController()->bookmarks().isEmpty());
    // Three menu actions remain with no bookmarks loaded.
    QCOMPARE(m_hub->bookmarksMenu()->actions().size(), 3);

    // The next edit starts a new file and leaves the old bytes alone.
    m_hub->collectionController()->setBookmarks({MXBookmark()});
    QCOMPARE(readPlist(file).toList().size(), 1);
    QCOMPARE(readBytes(aside), bytes);
}

// Settings files from the fuzz corpus: two cannot be read and must be left as they are, and one
// reads but holds a read date the program drops.
void TestFirstRun::brokenSettingsFileStillStarts_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("readable");
    // Each once ended the program at every start, or stopped every save.
    QTest::newRow("a key holding U+0000") << corpusFile("settings/settings-key-with-nul.bplist") << false;
    QTest::newRow("a UTF-16 key holding U+0000") << corpusFile("settings/settings-key-with-nul-utf16.bplist")
                                                 << false;
    QTest::newRow("a read date in year 33689") << corpusFile("settings/settings-date-year-33689.bplist") << true;
}

void TestFirstRun::brokenSettingsFileStillStarts()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, readable);
    QVERIFY(!bytes.isEmpty());
    QVERIFY(writeBytes(settingsFile(), bytes));
    start();

    // No row leaves a valid read date: an unreadable file gives none, and the readable file's date
    // is discarded.
    QVERIFY(!m_hub->readDate().isValid());
    QVERIFY(m_hub->currentTheme());
    if (!readable) {
        // Kept for the user to repair, and never written over.
        QCOMPARE(readBytes(settingsFile()), bytes);
        return;
    }
    // The date is dropped; the seeds and later writes are saved.
    const Map settings = storedSettings();
    QCOMPARE(settings.value("twitterTab"), QVariant(true));
    QVERIFY(!settings.contains("lastRead"));
    const QDateTime read = QDateTime::fromString("2026-03-01T10:00:00Z", Qt::ISODate);
    m_hub->setReadDate(read);
    // The file is polled until lastRead holds the new date, because the write need not have
    // happened when updateCount returns.
    m_hub->updateCount();
    QVERIFY(TestWait::waitFor([&] { return storedSettings().value("lastRead").toDateTime() == read; }));
}

// With a settings file already present, only missing seed keys are added. Stored values win, and
// refreshRate stays absent because the first settings never replace an existing file.
// selectedTheme is taken from StandardTheme only when that key exists and selectedTheme is unset.
// A customScroller above 1 becomes 1, while 0, 1 or absent stay as they are.
void TestFirstRun::seedsFillOnlyMissingKeys_data()
{
    QTest::addColumn<Map>("stored");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("expected");   // invalid: absent

    const Map some{{"twitterTab", false}, {"offsetMode", 3}, {"preferUsernames", 1}};
    QTest::newRow("stored boolean kept") << some << "twitterTab" << QVariant(false);
    QTest::newRow("stored integer kept") << some << "offsetMode" << QVariant(3);
    QTest::newRow("stored integer kept, last seed") << some << "preferUsernames" << QVariant(1);
    QTest::newRow("facebookTab seeded") << some << "facebookTab" << QVariant(true);
    QTest::newRow("scroller seeded") << some << "selectedScrollerTheme" << QVariant("Soft White");
    QTest::newRow("closeWindowShortcut seeded") << some << "closeWindowShortcut" << QVariant(false);
    QTest::newRow("displaySource seeded") << some << "displaySource" << QVariant(true);
    QTest::newRow("displayFBImages seeded") << some << "displayFBImages" << QVariant(true);
    QTest::newRow("autoReplyText seeded") << some << "autoReplyText" << QVariant(1);
    QTest::newRow("an existing file is not replaced by the first settings") << some << "refreshRate" << QVariant();
    QTest::newRow("no StandardTheme: no selectedTheme") << some << "selectedTheme" << QVariant();
    QTest::newRow("StandardTheme seeds selectedTheme")
        << Map{{"StandardTheme", "Matte"}} << "selectedTheme" << QVariant("Matte");
    QTest::newRow("stored selectedTheme kept")
        << Map{{"StandardTheme", "Matte"}, {"selectedTheme", "Shine"}} << "selectedTheme" << QVariant("Shine");
    QTest::newRow("customScroller 2 becomes 1") << Map{{"customScroller", 2}} << "customScroller" << QVariant(1);
    QTest::newRow("customScroller 7 becomes 1") << Map{{"customScroller", 7}} << "customScroller" << QVariant(1);
    QTest::newRow("customScroller 1 stays") << Map{{"customScroller", 1}} << "customScroller" << QVariant(1);
    QTest::newRow("customScroller 0 stays") << Map{{"customScroller", 0}} << "customScroller" << QVariant(0);
    QTest::newRow("customScroller absent stays absent") << Map{} << "customScroller" << QVariant();
}

void TestFirstRun::seedsFillOnlyMissingKeys()
{
    QFETCH(Map, stored);
    QFETCH(QString, key);
    QFETCH(QVariant, expected);
    QVERIFY(writePlist(settingsFile(), stored));
    start();
    const Map settings = storedSettings();
    // The expected value is normalized as a stored one would be, and an invalid QVariant matches
    // an absent key.
    QCOMPARE(settings.value(key), MXPropertyList::normalized(expected));
}

// selectedTheme names a file in Themes. A readable file gives its theme; a missing file, an empty
// name, or a name that only matches a title inside another file gives the built-in look. ".", ".."
// and names holding a path are refused with a warning, and an unreadable file warns with its path.
void TestFirstRun::themeFromSettings_data()
{
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("warning");
    QTest::newRow("a built-in theme") << "Bubbles" << "Bubbles" << "";
    QTest::newRow("a deleted theme: built-in look") << "Deleted" << "StandardTheme" << "";
    QTest::newRow("title differs from file name") << "Other Title" << "StandardTheme" << "";
    QTest::newRow("a path out of the folder")
        << "../Scrollers/Sky" << "StandardTheme" << QString(kRefusedTheme).arg("../Scrollers/Sky");
    QTest::newRow("dot") << "." << "StandardTheme" << QString(kRefusedTheme).arg(".");
    QTest::newRow("dot dot") << ".." << "StandardTheme" << QString(kRefusedTheme).arg("..");
    QTest::newRow("empty") << "" << "StandardTheme" << "";
    QTest::newRow("unreadable file")
        << "Broken" << "StandardTheme" << "Cannot read the theme file %1; the built-in look is used.";
}

void TestFirstRun::themeFromSettings()
{
    QFETCH(QString, selected);
    QFETCH(QString, title);
    QFETCH(QString, warning);
    start();
    stop();
    // Renamed.plist carries the title "Other Title", so that row shows the lookup goes by file
    // name, not by title.
    QVERIFY(writePlist(support("Themes/Renamed.plist"), userTheme("Other Title", 1)));
    QVERIFY(writeBytes(support("Themes/Broken.plist"), "<plist><dict>"));
    // A theme file one folder up, which a name with ".." would reach.
    QVERIFY(writePlist(support("Scrollers/Sky.plist"), userTheme("Escaped", 1)));
    MXUserDefaults::standard()->setObject("selectedTheme", selected);
    QVERIFY(MXUserDefaults::standard()->synchronize());
    MXUserDefaults::resetStandard();
    // Only the unreadable-file row holds %1, filled with Broken.plist's path.
    if (warning.contains("%1"))
        warning = warning.arg(support("Themes/Broken.plist"));
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    start();
    QCOMPARE(m_hub->currentTheme()->title(), title);
    QCOMPARE(m_hub->previewTheme(), m_hub->currentTheme());
}

void TestFirstRun::scrollerThemeFromSettings_data()
{
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("file");   // the file whose look is expected; empty: the built-in
    QTest::newRow("Sky") << "Sky" << ":/scrollers/Sky.plist";
    QTest::newRow("Soft White") << "Soft White" << ":/scrollers/Soft White.plist";
    QTest::newRow("missing file") << "Gone" << "";
    QTest::newRow("a path out of the folder") << "../Themes/Sky" << "";
}

void TestFirstRun::scrollerThemeFromSettings()
{
    QFETCH(QString, selected);
    QFETCH(QString, file);
    start();
    stop();
    // A green-arrow Sky.plist in Themes, which "../Themes/Sky" would reach if the name were used
    // as a path.
    QVERIFY(writePlist(support("Themes/Sky.plist"), Map{{"arrow", Map{{"rgb", "0,1,0"}}}}));
    MXUserDefaults::standard()->setObject("selectedScrollerTheme", selected);
    QVERIFY(MXUserDefaults::standard()->synchronize());
    MXUserDefaults::resetStandard();
    // Only names holding a slash are refused with a warning; a missing file falls back to the
    // built-in look without one.
    if (selected.contains('/'))
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QString("The scroller theme name \"%1\" cannot be a file name; the built-in one "
                                                "is used.").arg(selected)));
    start();
    const MXScrollerTheme expected = file.isEmpty() ? MXScrollerTheme() : MXScrollerTheme(readPlist(file).toMap());
    QCOMPARE(m_hub->currentScrollTheme()->arrowColor(), expected.arrowColor());
    // The arrow colour and the fill gradient stops together tell the expected look from the
    // built-in one.
    QCOMPARE(m_hub->currentScrollTheme()->fillGradient()->stops, expected.fillGradient()->stops);
}

void TestFirstRun::readDatesReachTheHub()
{
    const QDateTime read = QDateTime::fromString("2026-03-01T10:00:00Z", Qt::ISODate);
    const QDateTime messages = QDateTime::fromString("2026-03-02T11:00:00Z", Qt::ISODate);
    // lastRead and lastReadDM reach the hub as stored, while the third read date, absent from the
    // file, stays invalid.
    QVERIFY(writePlist(settingsFile(), Map{{"lastRead", read}, {"lastReadDM", messages}}));
    start();
    QCOMPARE(m_hub->readDate(), read);
    QCOMPARE(m_hub->DMReadDate(), messages);
    QVERIFY(!m_hub->FBReadDate().isValid());
}

void TestFirstRun::foldersThatCannotBeMadeAreReported()
{
    // A file where the support folder belongs: no folder can be made in it.
    QVERIFY(writeBytes(MXSupportFolder::path(), "in the way"));
    // The case expects exactly four folder-creation warnings, one per folder the start tries to
    // make.
    for (int folder = 0; folder < 4; ++folder)
        QTest::ignoreMessage(QtWarningMsg, MXSupportFolder::kCreateError);
    start();
    // Even so the program starts with the built-in themes, still writes the settings file, and
    // leaves the blocking file's bytes alone.
    QCOMPARE(m_hub->currentTheme()->title(), QStringLiteral("StandardTheme"));
    QVERIFY(m_hub->currentScrollTheme());
    QVERIFY(QFileInfo(settingsFile()).isFile());
    QCOMPARE(readBytes(MXSupportFolder::path()), QByteArray("in the way"));
}

QTEST_MAIN(TestFirstRun)
#include "tst_firstrun.moc"
