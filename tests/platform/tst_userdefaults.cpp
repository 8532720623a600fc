/*
 * Tests MXUserDefaults, a settings store kept as a property-list file. The tests cover typed
 * getters, seeds from registerDefaults that answer but never reach the file, and valueChanged
 * fired only on a real change. They also cover synchronize replacing the file whole,
 * synchronizeLater folding many asks into one write, the shared standard store, and files the
 * store refuses to overwrite because it could not read them. Each test gets a fresh TempHome in
 * init, and the standard store is reset on both sides of every test, so standard() always builds
 * against the current home. Tests that pass a path build their own store, while tests of the
 * standard store write to standardFilePath first and then call standard().
 */
#include "platform/MXPropertyList.h"
#include "platform/MXUserDefaults.h"

#include "support/NonRegularFile.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QPoint>
#include <QSignalSpy>
#include <QtTest>

#include <sys/stat.h>

#include <functional>
#include <memory>

namespace {

// Gives an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Missing parent folders are made first, and the result is true only when every byte was written.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Parses with milliseconds and converts to UTC, so expected values carry Qt::UTC as the read-back
// dates do; a malformed string yields an invalid QDateTime.
QDateTime utc(const char *iso)
{
    return QDateTime::fromString(QLatin1String(iso), Qt::ISODateWithMs).toUTC();
}

// Settings files that once broke the reader, kept with the fuzz corpus.
QByteArray corpusFile(const char *name)
{
    // MURMEX_SOURCE_DIR is pasted in as a string literal at compile time. A missing corpus file
    // comes back as an empty array, which the date test guards against before use.
    return readBytes(QStringLiteral(MURMEX_SOURCE_DIR "/tests/fuzz/settings/") + QLatin1String(name));
}

// Returns 0 when stat fails, so a caller has to check for nonzero before comparing two inodes.
quint64 inodeOf(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? quint64(info.st_ino) : 0;
}

} // namespace

// Settings tests run against a throwaway home, so the standard path and every written file land in
// a temporary config folder.
class TestUserDefaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void typedGetters_data();
    void typedGetters();
    void seedsAnswerButAreNeverWritten();
    void changeSignalOncePerRealChange();
    void synchronizeReplacesFileAndSecondStoreReadsSameValues();
    void writeLaterWritesOnce_data();
    void writeLaterWritesOnce();
    void standardStoreLivesInConfigFolder();
    void unreadableFileIsKeptAndNeverOverwritten_data();
    void unreadableFileIsKeptAndNeverOverwritten();
    void settingsThatAreNoFileAreKept_data();
    void settingsThatAreNoFileAreKept();
    void dateOutsideTheYearsIsLeftOutAndTheRestSaves_data();
    void dateOutsideTheYearsIsLeftOutAndTheRestSaves();

private:
    // Owned here so that cleanup can destroy it after resetStandard, which lets the standard store
    // go before its folder does.
    std::unique_ptr<TempHome> m_home;
};

void TestUserDefaults::init()
{
    m_home = std::make_unique<TempHome>();
    QVERIFY(m_home->isValid());
    // Without this reset, standard() could return a store made under an earlier test's home, and
    // standardStoreLivesInConfigFolder would then see the wrong path.
    MXUserDefaults::resetStandard();
}

void TestUserDefaults::cleanup()
{
    MXUserDefaults::resetStandard();
    m_home.reset();
}

// Each row stores one value and lists what the integer, bool, double and string getters give for
// it.
void TestUserDefaults::typedGetters_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<qint64>("integer");
    QTest::addColumn<bool>("boolean");
    QTest::addColumn<double>("real");
    QTest::addColumn<QString>("text");

    // Booleans read as 1 and 0 in number form but give no string.
    QTest::newRow("true") << QVariant(true) << qint64(1) << true << 1.0 << QString();
    QTest::newRow("false") << QVariant(false) << qint64(0) << false << 0.0 << QString();
    QTest::newRow("integer") << QVariant(42) << qint64(42) << true << 42.0 << QStringLiteral("42");
    QTest::newRow("negative integer") << QVariant(qint64(-9000000000)) << qint64(-9000000000) << true
                                      << -9e9 << QStringLiteral("-9000000000");
    // -2.75 gives -2 as an integer, so truncation goes toward zero and not down.
    QTest::newRow("real truncates") << QVariant(-2.75) << qint64(-2) << true << -2.75 << QStringLiteral("-2.75");
    // 1e300 does not fit in qint64, so it clamps to the maximum instead of overflowing, while its
    // text form is "1e+300".
    QTest::newRow("huge real clamps") << QVariant(1e300) << std::numeric_limits<qint64>::max() << true << 1e300
                                      << QStringLiteral("1e+300");
    QTest::newRow("numeric text") << QVariant(QStringLiteral("17")) << qint64(17) << true << 17.0
                                  << QStringLiteral("17");
    // The blanks around " 3.9 " are accepted for numbers (3 and 3.9) yet kept in the string.
    QTest::newRow("decimal text") << QVariant(QStringLiteral(" 3.9 ")) << qint64(3) << true << 3.9
                                  << QStringLiteral(" 3.9 ");
    QTest::newRow("zero text") << QVariant(QStringLiteral("0")) << qint64(0) << false << 0.0 << QStringLiteral("0");
    // "YES" is true as a bool although its number is 0, whereas "0" is false and "abc" is false
    // and 0.
    QTest::newRow("yes text") << QVariant(QStringLiteral("YES")) << qint64(0) << true << 0.0 << QStringLiteral("YES");
    QTest::newRow("other text") << QVariant(QStringLiteral("abc")) << qint64(0) << false << 0.0
                                << QStringLiteral("abc");
    // A QByteArray holding "12" is data, not text, so no getter parses it.
    QTest::newRow("data") << QVariant(QByteArray("12")) << qint64(0) << false << 0.0 << QString();
    QTest::newRow("list") << QVariant(QVariantList{1}) << qint64(0) << false << 0.0 << QString();
    QTest::newRow("missing") << QVariant() << qint64(0) << false << 0.0 << QString();
}

void TestUserDefaults::typedGetters()
{
    QFETCH(QVariant, stored);
    QFETCH(qint64, integer);
    QFETCH(bool, boolean);
    QFETCH(double, real);
    QFETCH(QString, text);

    const QString path = m_home->configHome() + QStringLiteral("/getters.plist");
    const QString key = QStringLiteral("value");
    {
        MXUserDefaults defaults(path);
        defaults.setObject(key, stored);
        // Written out and then read by a new store, so the getters are checked against the types
        // the file reader produces, not the ones setObject was given.
        QVERIFY(defaults.synchronize());
    }
    // The getters answer the same from a value read back from the file.
    MXUserDefaults defaults(path);
    QCOMPARE(defaults.integerForKey(key), integer);
    QCOMPARE(defaults.boolForKey(key), boolean);
    QCOMPARE(defaults.doubleForKey(key), real);
    QCOMPARE(defaults.stringForKey(key), text);
    // None of the rows is a date, so dateForKey must be invalid in every row.
    QVERIFY(!defaults.dateForKey(key).isValid());
}

void TestUserDefaults::seedsAnswerButAreNeverWritten()
{
    const QString path = m_home->configHome() + QStringLiteral("/seeds.plist");
    MXUserDefaults defaults(path);
    defaults.registerDefaults({{QStringLiteral("interval"), 5},
                               {QStringLiteral("sound"), QStringLiteral("ping")},
                               {QStringLiteral("shown"), true}});
    defaults.setObject(QStringLiteral("shown"), false);

    QCOMPARE(defaults.integerForKey(QStringLiteral("interval")), qint64(5));
    QCOMPARE(defaults.stringForKey(QStringLiteral("sound")), QStringLiteral("ping"));
    QCOMPARE(defaults.boolForKey(QStringLiteral("shown")), false);
    // contains reports only stored values: interval answers 5 from its seed, yet it is not
    // contained.
    QVERIFY(!defaults.contains(QStringLiteral("interval")));
    QVERIFY(defaults.contains(QStringLiteral("shown")));

    QVERIFY(defaults.synchronize());
    const auto onDisk = MXPropertyList::readFile(path);
    QVERIFY2(onDisk.ok(), qPrintable(onDisk.error));
    // Only the stored key reaches the file; seeds never do, even when they were read.
    QCOMPARE(onDisk.value.toMap(), (QVariantMap{{QStringLiteral("shown"), false}}));

    // A removed value falls back to its seed again.
    defaults.removeObjectForKey(QStringLiteral("shown"));
    QCOMPARE(defaults.boolForKey(QStringLiteral("shown")), true);
}

void TestUserDefaults::changeSignalOncePerRealChange()
{
    MXUserDefaults defaults(m_home->configHome() + QStringLiteral("/signals.plist"));
    defaults.registerDefaults({{QStringLiteral("seeded"), 3}});
    QSignalSpy spy(&defaults, &MXUserDefaults::valueChanged);
    const QString key = QStringLiteral("k");
    const QDateTime noon = utc("2024-05-01T12:00:00Z");

    const QString none;
    const QString seeded = QStringLiteral("seeded");
    // Each step names what it does, runs one call, and gives the single key it expects in
    // valueChanged.
    struct Step {
        const char *what;
        std::function<void()> action;
        QString announced;   // the key valueChanged names, or empty for no signal
    };
    // Order matters because each step is judged against the value left by the one before. Integer
    // 1 then qint64(1) is no change, but 1 then true then 1.0 are each changes, so the type counts
    // apart from the number. A date shifted to another zone, or given 400 ms more, is the same
    // second and no change. A QPoint is refused with a warning and leaves the date in place.
    // Setting seeded to 4 is announced, although 3 came only from a seed.
    const QList<Step> steps{
        {"first value", [&] { defaults.setObject(key, 1); }, key},
        {"same value", [&] { defaults.setObject(key, 1); }, none},
        {"same value, other integer type", [&] { defaults.setObject(key, qint64(1)); }, none},
        {"same number as a boolean", [&] { defaults.setObject(key, true); }, key},
        {"same number as a real", [&] { defaults.setObject(key, 1.0); }, key},
        {"a date", [&] { defaults.setDate(key, noon); }, key},
        {"the same instant in another zone", [&] { defaults.setDate(key, noon.toOffsetFromUtc(7200)); }, none},
        {"the same second with milliseconds", [&] { defaults.setDate(key, noon.addMSecs(400)); }, none},
        {"a value without property-list form", [&] { defaults.setObject(key, QPoint(1, 1)); }, none},
        {"a null date removes", [&] { defaults.setDate(key, QDateTime()); }, key},
        {"removing a missing key", [&] { defaults.removeObjectForKey(key); }, none},
        {"an empty value for a missing key", [&] { defaults.setObject(key, QVariant()); }, none},
        {"storing a seeded key", [&] { defaults.setObject(seeded, 4); }, seeded},
        {"a nested value",
         [&] { defaults.setObject(key, QVariantMap{{QStringLiteral("a"), QVariantList{1, 2}}}); }, key},
        {"the same nested value",
         [&] { defaults.setObject(key, QVariantMap{{QStringLiteral("a"), QVariantList{1, 2}}}); }, none},
        {"a changed nested value",
         [&] { defaults.setObject(key, QVariantMap{{QStringLiteral("a"), QVariantList{1, 2.0}}}); }, key},
    };
    // The only warning expected in the run is the one from the QPoint step, which names key "k".
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("\"k\".*not stored")));
    for (const Step &step : steps) {
        // Cleared before each step so that each step's signals are counted alone.
        spy.clear();
        step.action();
        QStringList announced;
        for (const QList<QVariant> &arguments : std::as_const(spy))
            announced.append(arguments.first().toString());
        QVERIFY2(announced == (step.announced.isEmpty() ? QStringList() : QStringList{step.announced}),
                 qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(step.what), announced.join(QLatin1Char(',')))));
    }
    // The last step leaves a map under the key, so dateForKey gives a null QDateTime for a value
    // that is not a date.
    QCOMPARE(defaults.dateForKey(key), QDateTime());
}

void TestUserDefaults::synchronizeReplacesFileAndSecondStoreReadsSameValues()
{
    // Two folder levels that do not exist yet, so synchronize has to create them.
    const QString folder = m_home->configHome() + QStringLiteral("/deeper/still");
    const QString path = folder + QStringLiteral("/values.plist");
    MXUserDefaults first(path);
    QVERIFY(!first.fileWasUnreadable());
    // The value holds non-ASCII text and the XML characters < & > to test escaping on the way
    // through the file.
    first.setObject(QStringLiteral("name"), QStringLiteral("caf\u00e9 <&>"));
    first.setObject(QStringLiteral("count"), qint64(-12345678901));
    first.setObject(QStringLiteral("ratio"), 0.1);
    first.setObject(QStringLiteral("flag"), true);
    // Two bytes with an embedded zero, so the length has to be given explicitly.
    first.setObject(QStringLiteral("blob"), QByteArray("\x00\xff", 2));
    first.setObject(QStringLiteral("tabs"), QVariantList{QVariantMap{{QStringLiteral("kind"), 2}}, QStringList{QStringLiteral("x")}});
    first.setDate(QStringLiteral("lastRead"), utc("2026-12-01T10:00:00.750Z"));
    first.setDate(QStringLiteral("future"), utc("2200-01-01T00:00:00Z"));
    QVERIFY(first.synchronize());
    const quint64 inodeBefore = inodeOf(path);
    QVERIFY(inodeBefore != 0);

    MXUserDefaults second(path);
    QVERIFY(!second.fileWasUnreadable());
    // The whole maps compare equal, dates included, so the first store's map also holds lastRead
    // without its 750 ms.
    QCOMPARE(second.dictionaryRepresentation(), first.dictionaryRepresentation());
    QCOMPARE(second.dateForKey(QStringLiteral("lastRead")), utc("2026-12-01T10:00:00Z"));
    QCOMPARE(second.dateForKey(QStringLiteral("lastRead")).timeSpec(), Qt::UTC);
    QCOMPARE(second.dateForKey(QStringLiteral("future")), utc("2200-01-01T00:00:00Z"));
    QCOMPARE(second.objectForKey(QStringLiteral("count")).typeId(), int(QMetaType::LongLong));

    // A new file takes the place of the old one rather than the old one being
    // rewritten in place, and nothing else is left in the folder.
    second.setObject(QStringLiteral("count"), 1);
    QVERIFY(second.synchronize());
    // A new inode shows that the file was replaced rather than rewritten in place, and the folder
    // listing shows that no temporary file was left beside it.
    QVERIFY(inodeOf(path) != inodeBefore);
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("values.plist")});

    QSignalSpy spy(&first, &MXUserDefaults::valueChanged);
    // Only count differs on disk, so reload fires valueChanged once, for that key alone.
    QVERIFY(first.reload());
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().first().toString(), QStringLiteral("count"));
    QCOMPARE(first.integerForKey(QStringLiteral("count")), qint64(1));
}

void TestUserDefaults::writeLaterWritesOnce_data()
{
    QTest::addColumn<QString>("then");   // what follows the asks
    QTest::newRow("the event loop runs") << QStringLiteral("loop");
    QTest::newRow("the store goes") << QStringLiteral("gone");
    QTest::newRow("a plain write comes first") << QStringLiteral("synchronize");
}

void TestUserDefaults::writeLaterWritesOnce()
{
    QFETCH(QString, then);
    const QString path = m_home->configHome() + QStringLiteral("/later.plist");
    auto store = std::make_unique<MXUserDefaults>(path);
    QSignalSpy writes(store.get(), &MXUserDefaults::saved);
    for (int count = 1; count <= 100; ++count) {
        store->setObject(QStringLiteral("count"), count);
        store->synchronizeLater();
    }
    QVERIFY(!QFile::exists(path));
    QVERIFY(store->hasPendingWrite());

    // gone means destroying the store still writes what was pending. synchronize means a plain
    // write also clears the pending write, so the later timer does not save a second time.
    if (then == QLatin1String("gone"))
        store.reset();
    else if (then == QLatin1String("synchronize"))
        QVERIFY(store->synchronize());
    // Runs the event loop for 20 ms, which is long enough for the pending write to fire in the
    // loop row.
    QTest::qWait(20);

    if (store) {
        QVERIFY(!store->hasPendingWrite());
        // A single saved signal for a hundred requests; the last value, 100, is what reaches the
        // file in every row.
        QCOMPARE(writes.size(), 1);
    }
    const MXUserDefaults reread(path);
    QCOMPARE(reread.integerForKey(QStringLiteral("count")), qint64(100));
}

void TestUserDefaults::standardStoreLivesInConfigFolder()
{
    const QString path = MXUserDefaults::standardFilePath();
    QVERIFY2(path.startsWith(m_home->configHome() + QLatin1Char('/')), qPrintable(path));
    QVERIFY(path.endsWith(QLatin1String(".plist")));

    MXUserDefaults *store = MXUserDefaults::standard();
    // Repeated calls hand back the same instance until resetStandard.
    QCOMPARE(MXUserDefaults::standard(), store);
    QCOMPARE(store->filePath(), path);
    store->setObject(QStringLiteral("windowType"), 1);
    QVERIFY(store->synchronize());
    QVERIFY(QFile::exists(path));

    MXUserDefaults::resetStandard();
    // After the reset, a new instance reads the value from the file, which shows it was written
    // where standardFilePath says.
    QCOMPARE(MXUserDefaults::standard()->integerForKey(QStringLiteral("windowType")), qint64(1));
}

void TestUserDefaults::unreadableFileIsKeptAndNeverOverwritten_data()
{
    QTest::addColumn<QByteArray>("contents");

    // The explicit length of 25 keeps the leading zero byte from cutting the array short.
    QTest::newRow("garbage") << QByteArray("\x00\x01 not a property list \xff", 25);
    QTest::newRow("half-written xml")
        << QByteArray("<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n<dict>\n\t<key>lastRead</key>\n\t<da");
    // The binary property-list header followed by 40 bytes of 0x7f.
    QTest::newRow("binary garbage") << QByteArray("bplist00").append(QByteArray(40, '\x7f'));
    // Valid XML, but the top is an array and not a dictionary, so it cannot hold settings.
    QTest::newRow("array at the top") << QByteArray("<plist version=\"1.0\"><array><integer>1</integer></array></plist>");
    // An empty file also counts as unreadable, so it is kept and not overwritten.
    QTest::newRow("empty file") << QByteArray();
    // libplist used to abort on these while walking the dictionary, at
    // every start.
    QTest::newRow("key holding U+0000") << corpusFile("settings-key-with-nul.bplist");
    QTest::newRow("UTF-16 key holding U+0000") << corpusFile("settings-key-with-nul-utf16.bplist");
    // Valid, but larger than any settings file: not read at all, and so
    // never rewritten whole at each save.
    QTest::newRow("larger than any settings file") << MXPropertyList::toXml(
        QVariantMap{{QStringLiteral("interval"), 1},
                    {QStringLiteral("padding"), QString(int(MXPropertyList::kMaxFileBytes), QLatin1Char('x'))}});
}

void TestUserDefaults::unreadableFileIsKeptAndNeverOverwritten()
{
    QFETCH(QByteArray, contents);

    const QString path = MXUserDefaults::standardFilePath();
    // Written at the standard path so that standard() is the one to read it.
    QVERIFY(writeBytes(path, contents));

    // The warning has to name the file's path.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(path)));
    MXUserDefaults *store = MXUserDefaults::standard();
    QVERIFY(store->fileWasUnreadable());

    // The store still works in memory.
    store->setObject(QStringLiteral("interval"), 7);
    QCOMPARE(store->integerForKey(QStringLiteral("interval")), qint64(7));

    // synchronize refuses and returns false. The bytes stay as they were, and no other file
    // appears beside them.
    QVERIFY(!store->synchronize());
    QCOMPARE(readBytes(path), contents);
    QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QFileInfo(path).fileName()});

    // Once the user repairs the file, the store reads and writes it again.
    QVERIFY(writeBytes(path, MXPropertyList::toXml(QVariantMap{{QStringLiteral("interval"), 9}})));
    // Once the file is repaired, reload clears the unreadable flag and writing works again.
    QVERIFY(store->reload());
    QVERIFY(!store->fileWasUnreadable());
    QCOMPARE(store->integerForKey(QStringLiteral("interval")), qint64(9));
    QVERIFY(store->synchronize());
}

// A settings "file" that is a pipe held the start for ever; one that is a
// device or a folder is no settings file either. Each is kept as it is,
// told, and never replaced.
void TestUserDefaults::settingsThatAreNoFileAreKept_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("pipe") << int(NonRegularFile::Pipe);
    QTest::newRow("folder") << int(NonRegularFile::Folder);
    QTest::newRow("link to /dev/zero") << int(NonRegularFile::LinkToZero);
    QTest::newRow("link to a pipe") << int(NonRegularFile::LinkToPipe);
}

void TestUserDefaults::settingsThatAreNoFileAreKept()
{
    QFETCH(int, kind);
    const QString path = MXUserDefaults::standardFilePath();
    const auto what = NonRegularFile::Kind(kind);
    QVERIFY(NonRegularFile::make(what, path));
    const NonRegularFile::Unblocker unblocker(NonRegularFile::pipeOf(what, path));
    // Taken before the store opens, so that afterwards a link is still a link, a folder still a
    // folder, and nothing has become a regular file.
    const QFileInfo before(path);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(path)
                                                          + QStringLiteral(".*not a regular file")));
    MXUserDefaults *store = MXUserDefaults::standard();
    QVERIFY(store->fileWasUnreadable());
    store->setObject(QStringLiteral("interval"), 7);
    QCOMPARE(store->integerForKey(QStringLiteral("interval")), qint64(7));
    // The store refuses to write here just as it does for an unreadable file.
    QVERIFY(!store->synchronize());

    const QFileInfo after(path);
    QCOMPARE(after.isSymLink(), before.isSymLink());
    QCOMPARE(after.isDir(), before.isDir());
    QVERIFY(!after.isFile());
}

void TestUserDefaults::dateOutsideTheYearsIsLeftOutAndTheRestSaves_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("key");

    // Both corpus files hold a date in year 33689; the warning must name the key and the range of
    // years 1 to 9999.
    QTest::newRow("read date in year 33689") << corpusFile("settings-date-year-33689.bplist") << "lastRead";
    QTest::newRow("another date in year 33689") << corpusFile("settings-otherkey-date-year-33689.bplist")
                                                << "myOtherDate";
}

void TestUserDefaults::dateOutsideTheYearsIsLeftOutAndTheRestSaves()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, key);
    // Guards against a missing corpus file, which readBytes would turn into an empty array.
    QVERIFY(!contents.isEmpty());

    const QString path = MXUserDefaults::standardFilePath();
    QVERIFY(writeBytes(path, contents));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("%1.*years 1 to 9999.*left out")
                                                              .arg(QRegularExpression::escape(key))));
    MXUserDefaults *store = MXUserDefaults::standard();
    // The file still counts as readable: only the out-of-range date is left out.
    QVERIFY(!store->fileWasUnreadable());
    QVERIFY(!store->contains(key));

    store->setObject(QStringLiteral("refreshRate"), 2);
    store->setDate(QStringLiteral("lastReadDM"), utc("2011-03-04T05:06:07Z"));
    QVERIFY(store->synchronize());

    MXUserDefaults again(path);
    QVERIFY(!again.fileWasUnreadable());
    QCOMPARE(again.integerForKey(QStringLiteral("refreshRate")), qint64(2));
    QCOMPARE(again.dateForKey(QStringLiteral("lastReadDM")), utc("2011-03-04T05:06:07Z"));
    QVERIFY(!again.contains(key));
}

QTEST_GUILESS_MAIN(TestUserDefaults)
#include "tst_userdefaults.moc"
