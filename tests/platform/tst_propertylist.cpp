/*
 * Tests MXPropertyList's reading and writing of property lists: toXml() and normalized() on the
 * way out, fromData() and readFile() on the way in, and writeFile() on disk. Reads return a result
 * with ok(), error, value and leftOut, which the tests check together. Values are compared through
 * typed(), which spells out each type so a changed integer kind or time spec fails. Binary input
 * comes from libplist converting the XML writer's output, from forgedBinary() assembling objects
 * by hand for shapes no writer makes, or from stored fixtures and corpus files. File tests build
 * temporary homes, non-regular files and full file systems through the support helpers.
 */
#include "platform/MXPropertyList.h"

#include "support/FullFilesystem.h"
#include "support/NonRegularFile.h"
#include "support/TempHome.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPoint>
#include <QtTest>

#include <plist/plist.h>

#include <clocale>
#include <cstring>
#include <limits>

namespace {

// A text form that shows every value's type, so that a qint64 read back as a
// quint64, or a local time read back as UTC, fails the comparison.
QString typed(const QVariant &value)
{
    // Each branch prefixes the value with its type, e.g. qint64 7 gives int:7 and quint64 7 gives
    // uint:7, so the two never compare equal.
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::LongLong:
        return QStringLiteral("int:%1").arg(value.toLongLong());
    case QMetaType::ULongLong:
        return QStringLiteral("uint:%1").arg(value.toULongLong());
    case QMetaType::Double:
        // Seventeen significant digits tell any two different doubles apart, so a real that loses
        // precision shows.
        return QStringLiteral("real:%1").arg(value.toDouble(), 0, 'g', 17);
    case QMetaType::QString:
        return QStringLiteral("string:\"%1\"").arg(value.toString());
    case QMetaType::QByteArray:
        return QStringLiteral("data:%1").arg(QString::fromLatin1(value.toByteArray().toHex()));
    // ISODateWithMs marks UTC with a Z and writes milliseconds, so a local time or a lost fraction
    // of a second prints differently.
    case QMetaType::QDateTime:
        return QStringLiteral("date:%1").arg(value.toDateTime().toString(Qt::ISODateWithMs));
    case QMetaType::QVariantList: {
        QStringList items;
        for (const QVariant &item : value.toList())
            items.append(typed(item));
        return QLatin1Char('[') + items.join(QLatin1String(", ")) + QLatin1Char(']');
    }
    case QMetaType::QVariantMap: {
        QStringList items;
        const QVariantMap map = value.toMap();
        // A QVariantMap iterates in key order, so the text does not depend on insertion order.
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            items.append(it.key() + QLatin1String(": ") + typed(it.value()));
        return QLatin1Char('{') + items.join(QLatin1String(", ")) + QLatin1Char('}');
    }
    default:
        // Any other type prints its name, so an unexpected type fails the comparison and shows
        // what it was.
        return QStringLiteral("other:%1").arg(QLatin1String(value.typeName()));
    }
}

QDateTime utc(const char *iso)
{
    // An unparsable string gives an invalid QDateTime; toUTC() gives the UTC spec that reading a
    // date returns.
    QDateTime date = QDateTime::fromString(QLatin1String(iso), Qt::ISODateWithMs);
    return date.toUTC();
}

// The same tree as a binary property list, as libplist itself writes one.
QByteArray toBinary(const QByteArray &xml)
{
    plist_t root = nullptr;
    // On a parse failure root stays null and the empty result makes the bplist00 check in
    // roundTrip fail.
    plist_from_xml(xml.constData(), uint32_t(xml.size()), &root);
    if (!root)
        return {};
    char *bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bytes, &length);
    plist_free(root);
    // The bytes are copied into the QByteArray before libplist's buffer is freed on the next line.
    const QByteArray binary(bytes, qsizetype(length));
    plist_to_bin_free(bytes);
    return binary;
}

void appendBigEndian(QByteArray &out, quint64 value, int size)
{
    // Writes the lowest size bytes, most significant first; e.g. value 0x0102 with size 4 gives 00
    // 00 01 02, and higher bytes are dropped.
    for (int shift = (size - 1) * 8; shift >= 0; shift -= 8)
        out.append(char((value >> shift) & 0xFF));
}

// A binary property list made of raw objects, for shapes no writer produces.
QByteArray forgedBinary(const QList<QByteArray> &objects, int refSize)
{
    // The eight-byte header, then each object at the offset recorded for it; object 0 is the top.
    QByteArray out("bplist00");
    QList<quint64> offsets;
    for (const QByteArray &object : objects) {
        offsets.append(quint64(out.size()));
        out.append(object);
    }
    const quint64 tableOffset = quint64(out.size());
    // Offsets are always written four bytes wide, matching the 4 written into the trailer.
    for (quint64 offset : offsets)
        appendBigEndian(out, offset, 4);
    // The 32-byte trailer: six zero bytes, offset width, reference width, then eight bytes each
    // for the object count, the top object's index (0) and where the offset table starts.
    out.append(QByteArray(6, '\0'));
    out.append(char(4));
    out.append(char(refSize));
    appendBigEndian(out, quint64(objects.size()), 8);
    appendBigEndian(out, 0, 8);
    appendBigEndian(out, tableOffset, 8);
    return out;
}

QByteArray arrayOf(const QList<quint64> &refs)
{
    // The type byte carries the count in its low four bits, so only short arrays fit; each
    // reference is written four bytes wide, which is why callers pass 4 as refSize.
    QByteArray object(1, char(0xA0 | refs.size()));
    for (quint64 ref : refs)
        appendBigEndian(object, ref, 4);
    return object;
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives empty bytes; tests that use corpus files check for that
    // first.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Inputs that once broke the reader, kept with the fuzz targets' corpus.
QByteArray corpusFile(const char *name)
{
    return readBytes(QStringLiteral(MURMEX_SOURCE_DIR "/tests/fuzz/propertylist/") + QLatin1String(name));
}

QByteArray asciiString(const QByteArray &text)
{
    // Same short form: length in the low four bits, then the bytes, so "when" is one type byte and
    // four letters.
    return QByteArray(1, char(0x50 | text.size())) + text;
}

QByteArray binaryDate(double secondsSince2001)
{
    QByteArray object(1, char(0x33));
    quint64 bits = 0;
    // memcpy takes the double's bit pattern, written big-endian after the type byte, nine bytes in
    // all.
    std::memcpy(&bits, &secondsSince2001, sizeof bits);
    appendBigEndian(object, bits, 8);
    return object;
}

// A binary dictionary {"when": date, "n": 3}; the date counts from 2001.
QByteArray dictionaryWithDate(double secondsSince2001)
{
    // Two pairs: key references 1 and 2 come first, value references 3 and 4 after, so "when" maps
    // to the date and "n" to object 4.
    QByteArray dictionary(1, char(0xD2));
    appendBigEndian(dictionary, 1, 4);
    appendBigEndian(dictionary, 2, 4);
    appendBigEndian(dictionary, 3, 4);
    appendBigEndian(dictionary, 4, 4);
    // Object 4 is a one-byte integer holding 3, the value of "n".
    return forgedBinary({dictionary, asciiString("when"), asciiString("n"), binaryDate(secondsSince2001),
                         QByteArray("\x10\x03", 2)},
                        4);
}

} // namespace

class TestPropertyList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void normalizedIsWhatReadingBackGives_data();
    void normalizedIsWhatReadingBackGives();
    void valuesWithoutPlistFormAreRefused_data();
    void valuesWithoutPlistFormAreRefused();
    void readsBinaryFile();
    void malformedInputGivesError_data();
    void malformedInputGivesError();
    void unreadableFileIsLeftAsItWas();
    void onlyRegularFilesAreRead_data();
    void onlyRegularFilesAreRead();
    void nulInKeyOrStringMakesTheFileUnreadable_data();
    void nulInKeyOrStringMakesTheFileUnreadable();
    void datesOutsideTheWrittenYearsAreLeftOut_data();
    void datesOutsideTheWrittenYearsAreLeftOut();
    void dateThatIsNoDateAtTheTopIsAnError_data();
    void dateThatIsNoDateAtTheTopIsAnError();
    void writeFileCreatesFoldersAndLeavesNoTemporaries();
    void writeOnAFullDiskLeavesTheOldFile_data();
    void writeOnAFullDiskLeavesTheOldFile();
    void readsRealsUnderDecimalCommaLocale();
};

void TestPropertyList::roundTrip_data()
{
    QTest::addColumn<QVariant>("value");
    // Text the XML must contain, so other programs read the same number.
    QTest::addColumn<QByteArray>("xmlFragment");

    const QByteArray none;
    QTest::newRow("string") << QVariant(QStringLiteral("plain")) << none;
    QTest::newRow("empty string") << QVariant(QString()) << none;
    QTest::newRow("xml markup characters") << QVariant(QStringLiteral("a <b> & \"c\" 'd'")) << none;
    QTest::newRow("unicode") << QVariant(QStringLiteral("caf\u00e9 \u2713 \u65e5\u672c \U0001F600")) << none;
    QTest::newRow("true") << QVariant(true) << QByteArray("<true/>");
    QTest::newRow("false") << QVariant(false) << QByteArray("<false/>");
    QTest::newRow("zero") << QVariant(qint64(0)) << QByteArray("<integer>0</integer>");
    QTest::newRow("minus one") << QVariant(qint64(-1)) << QByteArray("<integer>-1</integer>");
    QTest::newRow("int64 min") << QVariant(std::numeric_limits<qint64>::min())
                               << QByteArray("<integer>-9223372036854775808</integer>");
    QTest::newRow("int64 max") << QVariant(std::numeric_limits<qint64>::max())
                               << QByteArray("<integer>9223372036854775807</integer>");
    // 2^53 + 1 has no exact double, so it survives only if integers never pass through a double.
    QTest::newRow("2^53 + 1") << QVariant(qint64(9007199254740993)) << QByteArray("<integer>9007199254740993</integer>");
    // Above the qint64 range; typed() expects it back as a quint64.
    QTest::newRow("above int64") << QVariant(std::numeric_limits<quint64>::max())
                                 << QByteArray("<integer>18446744073709551615</integer>");
    QTest::newRow("real tenth") << QVariant(0.1) << none;
    QTest::newRow("real tiny negative") << QVariant(-2.5e-300) << none;
    QTest::newRow("real largest") << QVariant(std::numeric_limits<double>::max()) << none;
    // Dates are written in UTC with a Z and no fraction.
    QTest::newRow("date 2001") << QVariant(utc("2001-01-01T00:00:00Z")) << QByteArray("<date>2001-01-01T00:00:00Z</date>");
    QTest::newRow("date 1950") << QVariant(utc("1950-06-01T12:34:56Z")) << none;
    QTest::newRow("date int32 seconds min") << QVariant(utc("1932-12-13T20:45:52Z")) << none;
    QTest::newRow("date 2100") << QVariant(utc("2100-03-04T05:06:07Z")) << QByteArray("<date>2100-03-04T05:06:07Z</date>");
    // Year 1 and year 9999 are the ends of the range the writer accepts; the refusals below try
    // one past each.
    QTest::newRow("date year 1") << QVariant(utc("0001-01-01T00:00:00Z")) << none;
    QTest::newRow("date year 9999") << QVariant(utc("9999-12-31T23:59:59Z")) << none;
    QTest::newRow("data") << QVariant(QByteArray("\x00\x01\xfe\xff\n", 5)) << none;
    QTest::newRow("empty data") << QVariant(QByteArray()) << none;
    QTest::newRow("empty array") << QVariant(QVariantList()) << none;
    QTest::newRow("empty dict") << QVariant(QVariantMap()) << none;
    // Nests each container kind in the others, with markup in a key, so escaping and typing are
    // checked at depth.
    QTest::newRow("nested") << QVariant(QVariantMap{
        {QStringLiteral("list"), QVariantList{qint64(-7), QStringLiteral("two"),
                                              QVariantMap{{QStringLiteral("three"), 3.5}}, QVariantList{}}},
        {QStringLiteral("key <&>"), QVariantMap{{QStringLiteral("deep"), QVariantList{QVariantList{true}}}}},
        {QStringLiteral("when"), utc("2012-02-29T23:59:59Z")},
        {QStringLiteral("blob"), QByteArray("\x00z", 2)},
    }) << none;
}

void TestPropertyList::roundTrip()
{
    QFETCH(QVariant, value);
    QFETCH(QByteArray, xmlFragment);

    const QByteArray xml = MXPropertyList::toXml(value);
    QVERIFY(!xml.isEmpty());
    // Only rows that name a fragment check the exact XML text.
    if (!xmlFragment.isEmpty())
        QVERIFY2(xml.contains(xmlFragment), xml.constData());

    const auto fromXml = MXPropertyList::fromData(xml);
    QVERIFY2(fromXml.ok(), qPrintable(fromXml.error));
    QCOMPARE(typed(fromXml.value), typed(value));

    // The same tree is then read from libplist's binary form, so both readers must agree with the
    // original value.
    const QByteArray binary = toBinary(xml);
    QVERIFY(binary.startsWith("bplist00"));
    const auto fromBinary = MXPropertyList::fromData(binary);
    QVERIFY2(fromBinary.ok(), qPrintable(fromBinary.error));
    QCOMPARE(typed(fromBinary.value), typed(value));
}

void TestPropertyList::normalizedIsWhatReadingBackGives_data()
{
    QTest::addColumn<QVariant>("input");
    QTest::addColumn<QVariant>("expected");

    // int and unsigned both become qint64, the integer type reading gives back.
    QTest::newRow("int") << QVariant(7) << QVariant(qint64(7));
    QTest::newRow("unsigned") << QVariant(7u) << QVariant(qint64(7));
    // A float widens to double; 0.5 is exact in both, so the value does not change.
    QTest::newRow("float") << QVariant(0.5f) << QVariant(0.5);
    QTest::newRow("string list") << QVariant(QStringList{QStringLiteral("a"), QStringLiteral("b")})
                                 << QVariant(QVariantList{QStringLiteral("a"), QStringLiteral("b")});
    QTest::newRow("hash") << QVariant(QVariantHash{{QStringLiteral("k"), 1}})
                          << QVariant(QVariantMap{{QStringLiteral("k"), qint64(1)}});
    // XML dates hold whole seconds, so the fraction is cut.
    QTest::newRow("milliseconds dropped") << QVariant(utc("2020-01-02T03:04:05.678Z"))
                                          << QVariant(utc("2020-01-02T03:04:05Z"));
    // Half a second before 1970 becomes the earlier whole second, 23:59:59, not the
    // 1970-01-01T00:00:00 that cutting toward the epoch would give.
    QTest::newRow("milliseconds before 1970 round down") << QVariant(utc("1969-12-31T23:59:59.500Z"))
                                                         << QVariant(utc("1969-12-31T23:59:59Z"));
    // Noon at one hour ahead of UTC becomes 11:00 UTC.
    QTest::newRow("offset date becomes UTC")
        << QVariant(QDateTime(QDate(2020, 1, 1), QTime(12, 0), Qt::OffsetFromUTC, 3600))
        << QVariant(utc("2020-01-01T11:00:00Z"));
}

void TestPropertyList::normalizedIsWhatReadingBackGives()
{
    QFETCH(QVariant, input);
    QFETCH(QVariant, expected);

    QString error;
    // normalized() leaves the error empty on success, and toXml() followed by fromData() must give
    // the same value.
    QCOMPARE(typed(MXPropertyList::normalized(input, &error)), typed(expected));
    QVERIFY(error.isEmpty());
    const auto read = MXPropertyList::fromData(MXPropertyList::toXml(input));
    QVERIFY2(read.ok(), qPrintable(read.error));
    QCOMPARE(typed(read.value), typed(expected));
}

void TestPropertyList::valuesWithoutPlistFormAreRefused_data()
{
    QTest::addColumn<QVariant>("value");

    // QPoint has no property-list type.
    QTest::newRow("point") << QVariant(QPoint(1, 2));
    QTest::newRow("invalid") << QVariant();
    QTest::newRow("invalid date") << QVariant(QDateTime());
    // Years 10000 and 0 fall just outside the 1 to 9999 range.
    QTest::newRow("year 10000") << QVariant(QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC));
    QTest::newRow("year 0") << QVariant(QDateTime(QDate(0, 12, 31), QTime(0, 0), Qt::UTC));
    // U+0000 is refused in text and in keys alike.
    QTest::newRow("text holding U+0000") << QVariant(QStringLiteral("a") + QChar(0) + QStringLiteral("b"));
    QTest::newRow("key holding U+0000")
        << QVariant(QVariantMap{{QStringLiteral("a") + QChar(0) + QStringLiteral("b"), 1}});
    QTest::newRow("nested text holding U+0000")
        << QVariant(QVariantList{QVariantMap{{QStringLiteral("k"), QString(QChar(0))}}});
    // One bad leaf deep in a map makes the whole value refused, whatever its siblings hold.
    QTest::newRow("nested point") << QVariant(QVariantMap{
        {QStringLiteral("fine"), 1}, {QStringLiteral("list"), QVariantList{2, QPoint(3, 4)}}});
}

void TestPropertyList::valuesWithoutPlistFormAreRefused()
{
    QFETCH(QVariant, value);

    QString error;
    QVERIFY(!MXPropertyList::normalized(value, &error).isValid());
    QVERIFY(!error.isEmpty());
    // A refused value gives empty XML, the same sign roundTrip checks against.
    QVERIFY(MXPropertyList::toXml(value).isEmpty());
}

void TestPropertyList::readsBinaryFile()
{
    const auto read = MXPropertyList::readFile(QStringLiteral(MURMEX_TEST_FIXTURES "/sample-binary.plist"));
    QVERIFY2(read.ok(), qPrintable(read.error));

    const QVariantMap expected{
        {QStringLiteral("name"), QStringLiteral("Murmex \u2713 <&>")},
        {QStringLiteral("count"), qint64(-42)},
        {QStringLiteral("big"), quint64(9223372036854775813ULL)},
        {QStringLiteral("ratio"), 0.25},
        {QStringLiteral("enabled"), true},
        {QStringLiteral("muted"), false},
        // Binary dates keep their fraction of a second.
        {QStringLiteral("when"), utc("2010-05-06T07:08:09.250Z")},
        {QStringLiteral("avatar"), QByteArray("\x00\x01\x02\xff\xfe\x00\x0a", 7)},
        {QStringLiteral("tabs"), QVariantList{QVariantMap{{QStringLiteral("kind"), qint64(2)},
                                                          {QStringLiteral("query"), QStringLiteral("qt")}},
                                              QVariantList{}, QStringLiteral("x")}},
        {QStringLiteral("empty"), QVariantMap{}},
    };
    QCOMPARE(typed(read.value), typed(expected));
}

void TestPropertyList::malformedInputGivesError_data()
{
    QTest::addColumn<QByteArray>("data");

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("plain text") << QByteArray("these are not the settings");
    QTest::newRow("json") << QByteArray("{\"a\": 1}");
    QTest::newRow("unclosed xml") << QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key><string>b");
    // The header alone, and the header followed by 64 bytes of 0xee, are both refused.
    QTest::newRow("binary magic only") << QByteArray("bplist00");
    QTest::newRow("binary garbage") << QByteArray("bplist00").append(QByteArray(64, '\xee'));
    QByteArray wideReferences = readBytes(QStringLiteral(MURMEX_TEST_FIXTURES "/sample-binary.plist"));
    // The trailer is the last 32 bytes and its reference width sits at its byte 7, so size - 25 is
    // that byte; the row sets it to 9.
    wideReferences[wideReferences.size() - 25] = char(9);
    QTest::newRow("binary with references of 9 bytes") << wideReferences;

    const QByteArray sample = readBytes(QStringLiteral(MURMEX_TEST_FIXTURES "/sample-binary.plist"));
    // Dropping the last 7 bytes shifts the 32-byte trailer, so what sits at the end is no longer
    // the trailer the file was written with.
    QTest::newRow("truncated binary") << sample.left(sample.size() - 7);

    // The only object is an array whose one reference points at itself, object 0.
    QTest::newRow("binary that contains itself") << forgedBinary({arrayOf({0})}, 4);

    // Each of these takes libplist down (stack overflow, or billions of
    // copies of one shared array) unless it is turned away beforehand.
    QList<QByteArray> chain;
    // Array i references array i + 1, so the top leads 200000 levels down to the empty array at
    // the end.
    for (quint64 i = 0; i < 200000; ++i)
        chain.append(arrayOf({i + 1}));
    chain.append(arrayOf({}));
    QTest::newRow("binary nested 200000 deep") << forgedBinary(chain, 4);

    QList<QByteArray> doubling;
    // Each array references the next one twice: 61 objects, yet expanding every reference doubles
    // the count at each of the 60 levels.
    for (quint64 i = 0; i < 60; ++i)
        doubling.append(arrayOf({i + 1, i + 1}));
    doubling.append(arrayOf({}));
    QTest::newRow("binary expanding to 2^60 arrays") << forgedBinary(doubling, 4);

    const int depth = 1000000;
    QTest::newRow("xml nested a million deep")
        << QByteArray("<plist version=\"1.0\">") + QByteArray("<array>").repeated(depth)
               + QByteArray("</array>").repeated(depth) + QByteArray("</plist>");
}

void TestPropertyList::malformedInputGivesError()
{
    QFETCH(QByteArray, data);

    // Each row must fail in all three ways at once: not ok, an error message, and no value.
    const auto read = MXPropertyList::fromData(data);
    QVERIFY(!read.ok());
    QVERIFY(!read.error.isEmpty());
    QVERIFY(!read.value.isValid());
}

void TestPropertyList::unreadableFileIsLeftAsItWas()
{
    TempHome home;
    QVERIFY(home.isValid());
    const QString path = home.configHome() + QStringLiteral("/broken.plist");
    // Control bytes and a missing close make this unparsable XML.
    const QByteArray garbage("<?xml version=\"1.0\"?><plist><dict><key>lost</key>\x01\x02 half written");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(garbage), garbage.size());
    }

    const auto read = MXPropertyList::readFile(path);
    QVERIFY(!read.ok());
    // The error names the file that failed.
    QVERIFY2(read.error.contains(path), qPrintable(read.error));

    // The caller refuses to write a value the format cannot hold.
    QString error;
    QVERIFY(!MXPropertyList::writeFile(path, QVariantMap{{QStringLiteral("p"), QPoint(1, 1)}}, &error));
    QVERIFY(error.contains(path));
    QCOMPARE(readBytes(path), garbage);

    // And a write that cannot create its folder fails without side effects.
    QVERIFY(!MXPropertyList::writeFile(path + QStringLiteral("/inside.plist"), QVariantMap(), &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(readBytes(path), garbage);

    // A missing file reads as a failure.
    QCOMPARE(MXPropertyList::readFile(home.path() + QStringLiteral("/missing.plist")).ok(), false);

    // A valid list larger than any file of the program's is not read.
    const QString large = home.configHome() + QStringLiteral("/large.plist");
    // A string of kMaxFileBytes characters alone makes the file larger than the limit, even though
    // writeFile() wrote it.
    const QVariantMap padded{{QStringLiteral("text"), QString(int(MXPropertyList::kMaxFileBytes), QLatin1Char('x'))}};
    QVERIFY(MXPropertyList::writeFile(large, padded));
    const auto refused = MXPropertyList::readFile(large);
    QVERIFY(!refused.ok());
    QVERIFY2(refused.error.contains(QLatin1String("larger than 4 MB")), qPrintable(refused.error));
    // 1024 characters fewer leaves room for the XML around the string, so this file stays under
    // the limit and reads.
    const QVariantMap fits{{QStringLiteral("text"), QString(int(MXPropertyList::kMaxFileBytes) - 1024, QLatin1Char('x'))}};
    QVERIFY(MXPropertyList::writeFile(large, fits));
    QVERIFY(MXPropertyList::readFile(large).ok());
}

// A pipe would hold the reader until someone writes to it, /dev/zero would
// fill the memory: neither is opened, and the error says why.
void TestPropertyList::onlyRegularFilesAreRead_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("said");
    // Non-link kinds name what they are; links only say they are not regular files.
    QTest::newRow("pipe") << int(NonRegularFile::Pipe) << "a pipe, socket or device, not a regular file";
    QTest::newRow("folder") << int(NonRegularFile::Folder) << "a folder, not a regular file";
    QTest::newRow("link to /dev/zero") << int(NonRegularFile::LinkToZero) << "not a regular file";
    QTest::newRow("link to /dev/null") << int(NonRegularFile::LinkToNull) << "not a regular file";
    QTest::newRow("link to a pipe") << int(NonRegularFile::LinkToPipe) << "not a regular file";
}

void TestPropertyList::onlyRegularFilesAreRead()
{
    QFETCH(int, kind);
    QFETCH(QString, said);
    TempHome home;
    QVERIFY(home.isValid());
    const QString path = home.configHome() + QStringLiteral("/settings.plist");
    const auto what = NonRegularFile::Kind(kind);
    QVERIFY(NonRegularFile::make(what, path));
    // Built from pipeOf() for this kind and path, and kept alive until the test returns.
    const NonRegularFile::Unblocker unblocker(NonRegularFile::pipeOf(what, path));

    const auto read = MXPropertyList::readFile(path);
    QVERIFY(!read.ok());
    // The error starts with the path and a colon, and ends with the reason given in the row.
    QVERIFY2(read.error.startsWith(path + QStringLiteral(": ")), qPrintable(read.error));
    QVERIFY2(read.error.endsWith(said), qPrintable(read.error));
}

void TestPropertyList::nulInKeyOrStringMakesTheFileUnreadable_data()
{
    QTest::addColumn<QByteArray>("data");

    // libplist aborts on an assertion when it hands out such a key.
    QTest::newRow("binary key") << corpusFile("settings-key-with-nul.bplist");
    QTest::newRow("binary UTF-16 key") << corpusFile("settings-key-with-nul-utf16.bplist");
    QTest::newRow("binary UTF-16 key in an array") << corpusFile("bookmarks-utf16-nul-key.bplist");
    QTest::newRow("binary string") << corpusFile("string-with-nul.bplist");
    QTest::newRow("XML key, decimal reference") << corpusFile("xml-key-entity-nul.plist");
    QTest::newRow("XML key, hexadecimal reference") << corpusFile("xml-key-entity-nul-hex.plist");
    QTest::newRow("XML string reference") << corpusFile("xml-string-entity-nul.plist");
    // The explicit length keeps the bytes after the NUL instead of stopping there.
    QTest::newRow("raw U+0000 in XML")
        << QByteArray("<plist version=\"1.0\"><dict><key>a\0b</key><integer>1</integer></dict></plist>", 72);
    // Not reachable from the top, so only a look at every object finds it.
    QTest::newRow("unreachable binary string") << forgedBinary({arrayOf({}), asciiString(QByteArray("x\0y", 3))}, 4);
    // References of 45 bytes, which libplist reads and a stricter look
    // would have left to it.
    QTest::newRow("binary with wide references") << corpusFile("wide-references-hide-a-nul-string.bplist");
}

void TestPropertyList::nulInKeyOrStringMakesTheFileUnreadable()
{
    QFETCH(QByteArray, data);
    // A missing corpus file reads as empty, which fails here instead of passing as malformed
    // input.
    QVERIFY(!data.isEmpty());

    // Each row must fail with no value, whatever form the NUL takes.
    const auto read = MXPropertyList::fromData(data);
    QVERIFY(!read.ok());
    QVERIFY(!read.value.isValid());
}

void TestPropertyList::datesOutsideTheWrittenYearsAreLeftOut_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<int>("leftOut");

    // Every forged dictionary also holds n = 3, which must survive when the date is dropped.
    const QVariantMap onlyN{{QStringLiteral("n"), qint64(3)}};
    // The date alone in the dictionary is dropped, leaving an empty map and one entry in leftOut.
    QTest::newRow("year 33689") << corpusFile("settings-date-year-33689.bplist") << QVariant(QVariantMap()) << 1;
    QTest::newRow("year 33689 under another key")
        << corpusFile("settings-otherkey-date-year-33689.bplist") << QVariant(QVariantMap()) << 1;
    // 1e12 seconds after 2001, the same date the top-level row below names as year 33689.
    QTest::newRow("beside another value") << dictionaryWithDate(1e12) << QVariant(onlyN) << 1;
    // One second before the first second of year 1, which is kept below.
    QTest::newRow("year 0") << dictionaryWithDate(-63113904000.0 - 1.0) << QVariant(onlyN) << 1;
    QTest::newRow("not a number") << dictionaryWithDate(std::numeric_limits<double>::quiet_NaN()) << QVariant(onlyN) << 1;
    QTest::newRow("infinite") << dictionaryWithDate(-std::numeric_limits<double>::infinity()) << QVariant(onlyN) << 1;
    QTest::newRow("minus 1e300") << dictionaryWithDate(-1e300) << QVariant(onlyN) << 1;

    QVariantMap lastSecond = onlyN;
    lastSecond.insert(QStringLiteral("when"), utc("9999-12-31T23:59:59Z"));
    // The last second of 9999 and the first of year 1 are both kept, so both bounds are inclusive.
    QTest::newRow("last second of 9999 kept") << dictionaryWithDate(252423993599.0) << QVariant(lastSecond) << 0;
    QVariantMap firstSecond = onlyN;
    firstSecond.insert(QStringLiteral("when"), utc("0001-01-01T00:00:00Z"));
    QTest::newRow("first second of year 1 kept") << dictionaryWithDate(-63113904000.0) << QVariant(firstSecond) << 0;

    // An array of three references: the date, the integer 7, and the date again; both dates are
    // dropped, leaving [7] and two entries in leftOut.
    const QByteArray inArray = forgedBinary({arrayOf({1, 2, 1}), binaryDate(1e12), QByteArray("\x10\x07", 2)}, 4);
    QTest::newRow("in an array") << inArray << QVariant(QVariantList{qint64(7)}) << 2;
}

void TestPropertyList::datesOutsideTheWrittenYearsAreLeftOut()
{
    QFETCH(QByteArray, data);
    QFETCH(QVariant, expected);
    QFETCH(int, leftOut);

    const auto read = MXPropertyList::fromData(data);
    QVERIFY2(read.ok(), qPrintable(read.error));
    QCOMPARE(typed(read.value), typed(expected));
    // leftOut has one entry per dropped date.
    QCOMPARE(read.leftOut.size(), leftOut);
    // What was read can be written: one bad date no longer stops a save.
    QString error;
    QVERIFY2(MXPropertyList::normalized(read.value, &error).isValid(), qPrintable(error));
}

void TestPropertyList::dateThatIsNoDateAtTheTopIsAnError_data()
{
    QTest::addColumn<QByteArray>("data");

    QTest::newRow("not a number") << corpusFile("date-nan.bplist");
    QTest::newRow("minus 1e300") << corpusFile("date-minus-1e300.bplist");
    // A date as the top object: there is no container to drop it from, so the whole read fails.
    QTest::newRow("year 33689") << forgedBinary({binaryDate(1e12)}, 4);
}

void TestPropertyList::dateThatIsNoDateAtTheTopIsAnError()
{
    QFETCH(QByteArray, data);
    QVERIFY(!data.isEmpty());

    const auto read = MXPropertyList::fromData(data);
    QVERIFY(!read.ok());
    // The message names the accepted range of years.
    QVERIFY2(read.error.contains(QLatin1String("years 1 to 9999")), qPrintable(read.error));
}

void TestPropertyList::writeFileCreatesFoldersAndLeavesNoTemporaries()
{
    TempHome home;
    QVERIFY(home.isValid());
    // Three folders deep, none of which exist yet.
    const QString folder = home.path() + QStringLiteral("/a/b/c");
    const QString path = folder + QStringLiteral("/out.plist");
    const QVariantMap first{{QStringLiteral("n"), qint64(-3)}, {QStringLiteral("when"), utc("2030-01-01T00:00:00Z")}};
    const QVariantMap second{{QStringLiteral("n"), qint64(4)}};

    // Preset so the check below proves that success clears it.
    QString error = QStringLiteral("stale");
    QVERIFY2(MXPropertyList::writeFile(path, first, &error), qPrintable(error));
    QVERIFY(error.isEmpty());
    QCOMPARE(typed(MXPropertyList::readFile(path).value), typed(first));

    QVERIFY2(MXPropertyList::writeFile(path, second, &error), qPrintable(error));
    QCOMPARE(typed(MXPropertyList::readFile(path).value), typed(second));
    // After two writes the folder holds only the target, with no hidden temporary left.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("out.plist")});
}

void TestPropertyList::writeOnAFullDiskLeavesTheOldFile_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("tmpfs filled up") << int(FullFilesystem::Tmpfs);
    QTest::newRow("file size limit") << int(FullFilesystem::SizeLimit);
}

void TestPropertyList::writeOnAFullDiskLeavesTheOldFile()
{
    QFETCH(int, kind);
    // The tmpfs kind needs permission to mount, so it is skipped where that is missing.
    if (kind == FullFilesystem::Tmpfs && !FullFilesystem::canMount())
        QSKIP("This process may not mount a tmpfs");
    TempHome home;
    QVERIFY(home.isValid());
    const QString folder = home.path() + QStringLiteral("/small");
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/settings.plist");
    const QVariantMap old{{QStringLiteral("kept"), QStringLiteral("yes")}};
    // Written while there is room, so there is an old file to keep.
    QVERIFY(MXPropertyList::writeFile(path, old));
    const QByteArray oldBytes = readBytes(path);

    // Small enough to sit in a write buffer until the file is closed.
    const QVariantMap replacement{{QStringLiteral("kept"), QString(3000, QLatin1Char('n'))}};
    QString error;
    bool written = true;
    QStringList left;
    {
        FullFilesystem full(FullFilesystem::Kind(kind), {folder});
        QVERIFY2(full.isValid(), qPrintable(full.error()));
        // Its result and the folder listing are taken inside the block, while the full file system
        // is in place.
        written = MXPropertyList::writeFile(path, replacement, &error);
        // While the tmpfs is there: the file in it is the one to look at.
        QCOMPARE(readBytes(path), oldBytes);
        left = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    QVERIFY(!written);
    // The error starts with the path and a colon and says something after it.
    QVERIFY2(error.startsWith(path + QStringLiteral(": ")) && error.size() > path.size() + 2, qPrintable(error));
    // Only .filler is set aside; any other extra file, such as a leftover temporary, fails the
    // comparison.
    left.removeAll(QStringLiteral(".filler"));
    QCOMPARE(left, QStringList{QStringLiteral("settings.plist")});
    // With room again, the same write goes through.
    QVERIFY2(MXPropertyList::writeFile(path, replacement, &error), qPrintable(error));
    QCOMPARE(typed(MXPropertyList::readFile(path).value), typed(replacement));
}

void TestPropertyList::readsRealsUnderDecimalCommaLocale()
{
    // Qt applications run under the user's locale; a decimal-comma one must
    // not change how numbers in a file are read.
    const QByteArray saved = std::setlocale(LC_ALL, nullptr);
    const char *found = nullptr;
    // Tries common decimal-comma locales until one is installed.
    for (const char *name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "ru_RU.UTF-8", "nl_NL.UTF-8"}) {
        if (std::setlocale(LC_ALL, name)) {
            found = name;
            break;
        }
    }
    if (!found)
        QSKIP("No locale with a decimal comma is installed");

    const auto read = MXPropertyList::fromData(
        "<plist version=\"1.0\"><array><real>1.5</real><real>-0.25</real></array></plist>");
    const QByteArray xml = MXPropertyList::toXml(QVariantList{2.75});
    // The locale is restored before any check, since a failing check returns from the function and
    // would leave it set.
    std::setlocale(LC_ALL, saved.constData());

    QVERIFY2(read.ok(), qPrintable(read.error));
    QCOMPARE(typed(read.value), typed(QVariantList{1.5, -0.25}));
    // Written with a decimal point, not a comma.
    QVERIFY2(xml.contains("<real>2.75</real>"), xml.constData());
}

QTEST_GUILESS_MAIN(TestPropertyList)
#include "tst_propertylist.moc"
