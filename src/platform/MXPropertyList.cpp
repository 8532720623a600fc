#include "MXPropertyList.h"

#include "MXFileSaver.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <plist/plist.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Deeper trees than this are refused: libplist's binary reader and its
// node destructor recurse once per level and overflow the stack long before
// any real file gets here.
constexpr int kMaxDepth = 512;
// A binary plist may reference one object from many places and libplist
// copies it for every reference, so a small file can expand into billions of
// nodes. Refuse files that would.
constexpr quint64 kMaxExpandedNodes = 4'000'000;
// Seconds from 1970-01-01 to 2001-01-01, where property-list dates count from.
constexpr qint64 kPlistEpochOffset = 978307200;
// The years an XML date can spell with four digits: what the writer gives
// and, so that nothing read is refused when saved, what the reader takes.
constexpr int kFirstYear = 1;
constexpr int kLastYear = 9999;

bool isWritableDate(const QDateTime &date)
{
    if (!date.isValid())
        return false;
    const int year = date.toUTC().date().year();
    return year >= kFirstYear && year <= kLastYear;
}

// XML cannot carry U+0000, and libplist cuts its strings at it.
bool holdsNul(const QString &text)
{
    return text.contains(QChar(0));
}

const QString kNulError = QStringLiteral("the property list holds U+0000 in a key or string");

struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<std::remove_pointer_t<plist_t>, PlistFree>;

// libplist parses <real> with strtod, which follows LC_NUMERIC; Qt sets the
// user's locale at start-up, and under a decimal-comma locale "1.5" would be
// read as 1. Every libplist call that reads or prints text runs under "C".
locale_t cLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

template<typename Call>
void withCLocale(Call call)
{
    const locale_t c = cLocale();
    const locale_t previous = c ? uselocale(c) : locale_t(nullptr);
    call();
    if (previous)
        uselocale(previous);
}

QByteArray nodeXml(plist_t node)
{
    PlistPtr copy(plist_copy(node));
    char *xml = nullptr;
    uint32_t length = 0;
    withCLocale([&] { plist_to_xml(copy.get(), &xml, &length); });
    const QByteArray text(xml, xml ? qsizetype(length) : 0);
    if (xml)
        plist_to_xml_free(xml);
    return text;
}

// Builds one node from an XML fragment: the way to reach values that the
// typed constructors cannot express (unsigned integers above the signed range,
// dates outside int32 seconds).
plist_t nodeFromXml(const QByteArray &element)
{
    const QByteArray document = "<plist version=\"1.0\">" + element + "</plist>";
    plist_t node = nullptr;
    withCLocale([&] { plist_from_xml(document.constData(), uint32_t(document.size()), &node); });
    return node;
}

quint64 readBigEndian(const uchar *bytes, int count)
{
    quint64 value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

// Where an object of a binary plist keeps its payload, and how many units
// (bytes, UTF-16 units or references) the payload holds.
struct ObjectHeader {
    int kind = 0;
    quint64 count = 0;
    quint64 payload = 0;
};

// Reads the marker of the object at `offset` and, when its low nibble is
// 0xF, the integer that follows it. Nothing when the header does not fit
// before `limit`.
std::optional<ObjectHeader> objectHeader(const uchar *bytes, quint64 offset, quint64 limit)
{
    if (offset >= limit)
        return std::nullopt;
    ObjectHeader header{bytes[offset] >> 4, quint64(bytes[offset] & 0xF), offset + 1};
    if (header.count != 0xF)
        return header;
    if (header.payload >= limit || (bytes[header.payload] >> 4) != 0x1)
        return std::nullopt;
    const int intSize = 1 << (bytes[header.payload] & 0xF);
    if (intSize > 8 || header.payload + 1 + quint64(intSize) > limit)
        return std::nullopt;
    header.count = readBigEndian(bytes + header.payload + 1, intSize);
    header.payload += 1 + quint64(intSize);
    return header;
}

struct BinaryTrailer {
    int offsetSize = 0;
    int refSize = 0;
    quint64 objectCount = 0;
    quint64 topObject = 0;
    quint64 tableOffset = 0;
};

constexpr quint64 kBinaryHeader = 8;
constexpr quint64 kBinaryTrailer = 32;
constexpr int kAsciiString = 0x5;
constexpr int kUtf16String = 0x6;

// The trailer, when it describes an offset table that lies inside the data
// and sizes this reader reads as libplist does. libplist itself takes more
// (references wider than 8 bytes, for one) without the checks below ever
// having seen the objects, so a file whose trailer fails here is refused.
std::optional<BinaryTrailer> binaryTrailer(const uchar *bytes, quint64 size)
{
    if (size < kBinaryHeader + kBinaryTrailer)
        return std::nullopt;
    const uchar *trailer = bytes + size - kBinaryTrailer;
    BinaryTrailer t{trailer[6], trailer[7], readBigEndian(trailer + 8, 8), readBigEndian(trailer + 16, 8),
                    readBigEndian(trailer + 24, 8)};
    if (t.offsetSize < 1 || t.offsetSize > 8 || t.refSize < 1 || t.refSize > 8 || t.objectCount == 0
        || t.topObject >= t.objectCount || t.tableOffset >= size - kBinaryTrailer
        || t.objectCount > (size - kBinaryTrailer - t.tableOffset) / quint64(t.offsetSize))
        return std::nullopt;
    return t;
}

// libplist cannot hand out a dictionary key holding U+0000 (it aborts on an
// assertion while the dictionary is walked), and cuts strings at one; XML
// cannot carry the character at all. Every string object of the file is
// looked at, reachable or not, so no path through the object graph can
// bring one to libplist.
QString checkBinaryStrings(const QByteArray &data, const BinaryTrailer &t)
{
    const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
    const quint64 size = quint64(data.size());
    for (quint64 index = 0; index < t.objectCount; ++index) {
        const quint64 offset = readBigEndian(bytes + t.tableOffset + index * quint64(t.offsetSize), t.offsetSize);
        if (offset >= size || ((bytes[offset] >> 4) != kAsciiString && (bytes[offset] >> 4) != kUtf16String))
            continue;
        const std::optional<ObjectHeader> header = objectHeader(bytes, offset, size);
        if (!header)
            return QStringLiteral("the binary property list holds a string of unreadable length");
        const quint64 unit = header->kind == kUtf16String ? 2 : 1;
        const quint64 available = (size - header->payload) / unit;
        const quint64 units = std::min(header->count, available);
        for (quint64 i = 0; i < units; ++i) {
            const uchar *at = bytes + header->payload + i * unit;
            if (at[0] == 0 && (unit == 1 || at[1] == 0))
                return kNulError;
        }
    }
    return {};
}

// Walks the object graph of a binary plist without building it, so that
// inputs which would crash libplist or exhaust memory are turned away first.
// Faults inside objects are left for libplist to report.
QString checkBinaryShape(const QByteArray &data)
{
    const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
    const quint64 size = quint64(data.size());
    const std::optional<BinaryTrailer> trailer = binaryTrailer(bytes, size);
    if (!trailer)
        return QStringLiteral("not a valid binary property list: its trailer or offset table is broken");
    if (const QString strings = checkBinaryStrings(data, *trailer); !strings.isEmpty())
        return strings;
    const int offsetSize = trailer->offsetSize;
    const int refSize = trailer->refSize;
    const quint64 objectCount = trailer->objectCount;
    const quint64 topObject = trailer->topObject;
    const quint64 tableOffset = trailer->tableOffset;

    struct Container {
        quint64 index;
        quint64 refsStart;
        quint64 refCount;
        quint64 next;
        int depth;
        quint64 nodes;
    };
    // Reads the header of object `index`; false when it holds no references.
    auto openContainer = [&](quint64 index, Container *out) {
        const quint64 offset = readBigEndian(bytes + tableOffset + index * quint64(offsetSize), offsetSize);
        const std::optional<ObjectHeader> header = objectHeader(bytes, offset, tableOffset);
        if (!header || header->kind < 0xA || header->kind > 0xD)
            return false;
        quint64 count = header->count;
        if (header->kind == 0xD) {
            if (count > std::numeric_limits<quint64>::max() / 2)
                return false;
            count *= 2;
        }
        if (count > (tableOffset - header->payload) / quint64(refSize))
            return false;
        *out = Container{index, header->payload, count, 0, 1, 1};
        return true;
    };

    enum : quint8 { Unseen, Open, Done };
    std::vector<quint8> state(objectCount, Unseen);
    std::vector<int> depthOf(objectCount, 1);
    std::vector<quint64> nodesOf(objectCount, 1);
    // Every reference of a well-formed file occupies its own bytes; more than
    // that means objects overlap, which only a forged file does.
    quint64 budget = size;

    std::vector<Container> stack;
    Container top;
    if (!openContainer(topObject, &top))
        return {};
    state[topObject] = Open;
    stack.push_back(top);
    while (!stack.empty()) {
        Container &current = stack.back();
        if (current.next < current.refCount) {
            const quint64 child = readBigEndian(bytes + current.refsStart + current.next * quint64(refSize), refSize);
            ++current.next;
            if (budget-- == 0)
                return QStringLiteral("the binary property list has overlapping objects");
            if (child >= objectCount)
                continue;
            if (state[child] == Open)
                return QStringLiteral("the binary property list contains itself");
            if (state[child] == Unseen) {
                Container opened;
                if (openContainer(child, &opened)) {
                    if (stack.size() >= size_t(kMaxDepth))
                        return QStringLiteral("the property list is nested more than %1 levels deep").arg(kMaxDepth);
                    state[child] = Open;
                    stack.push_back(opened);
                    continue;
                }
                state[child] = Done;
            }
            current.depth = std::max(current.depth, depthOf[child] + 1);
            current.nodes = std::min(current.nodes + nodesOf[child], kMaxExpandedNodes + 1);
            continue;
        }
        const Container finished = current;
        stack.pop_back();
        state[finished.index] = Done;
        depthOf[finished.index] = finished.depth;
        nodesOf[finished.index] = finished.nodes;
        if (finished.nodes > kMaxExpandedNodes)
            return QStringLiteral("the binary property list expands to more than %1 values").arg(kMaxExpandedNodes);
        if (!stack.empty()) {
            Container &parent = stack.back();
            parent.depth = std::max(parent.depth, finished.depth + 1);
            parent.nodes = std::min(parent.nodes + finished.nodes, kMaxExpandedNodes + 1);
        }
    }
    return {};
}

// libplist's XML reader is iterative but freeing the tree is not; count the
// container nesting first.
QString checkXmlShape(const QByteArray &data)
{
    if (data.contains('\0'))
        return kNulError;
    const QByteArrayView text(data);
    int depth = 0;
    for (qsizetype at = text.indexOf('<'); at >= 0; at = text.indexOf('<', at + 1)) {
        const QByteArrayView rest = text.sliced(at);
        if (rest.startsWith("<!--")) {
            at = text.indexOf("-->", at);
        } else if (rest.startsWith("<![CDATA[")) {
            at = text.indexOf("]]>", at);
        } else {
            const bool closing = rest.startsWith("</");
            const QByteArrayView name = rest.sliced(closing ? 2 : 1);
            qsizetype nameLength = 0;
            if (name.startsWith("array"))
                nameLength = 5;
            else if (name.startsWith("dict"))
                nameLength = 4;
            if (nameLength == 0 || name.size() <= nameLength)
                continue;
            const char after = name.at(nameLength);
            if (after != '>' && after != '/' && after != ' ' && after != '\t' && after != '\n' && after != '\r')
                continue;
            if (closing) {
                depth = std::max(0, depth - 1);
                continue;
            }
            const qsizetype end = text.indexOf('>', at);
            if (end < 0)
                break;
            if (text.at(end - 1) == '/')
                continue;
            if (++depth > kMaxDepth)
                return QStringLiteral("the property list is nested more than %1 levels deep").arg(kMaxDepth);
        }
        if (at < 0)
            break;
    }
    return {};
}

QDateTime dateFromXmlText(const QByteArray &xml)
{
    static const QRegularExpression pattern(
        QStringLiteral("<date>(-?\\d+)-(\\d\\d)-(\\d\\d)T(\\d\\d):(\\d\\d):(\\d\\d)Z</date>"));
    const auto match = pattern.match(QString::fromLatin1(xml));
    if (!match.hasMatch())
        return {};
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, Qt::UTC);
}

// The date of a node; invalid when it has none (a NaN or infinite binary
// date) or lies outside the years the writer can give back.
QDateTime dateValue(plist_t node)
{
    int32_t seconds = 0;
    int32_t micros = 0;
    plist_get_date_val(node, &seconds, &micros);
    // The node holds wider values than the int32 getter can hand out and
    // saturates those; its XML text still has the real date, or none at all
    // when the binary date was not a number.
    QDateTime date;
    if (seconds == std::numeric_limits<int32_t>::min() || seconds == std::numeric_limits<int32_t>::max()) {
        date = dateFromXmlText(nodeXml(node));
    } else {
        const qint64 fraction = micros;
        const qint64 millis = (kPlistEpochOffset + seconds) * 1000 + (fraction + (fraction >= 0 ? 500 : -500)) / 1000;
        date = QDateTime::fromMSecsSinceEpoch(millis, Qt::UTC);
    }
    return isWritableDate(date) ? date : QDateTime();
}

QVariant integerValue(plist_t node)
{
    uint64_t raw = 0;
    plist_get_uint_val(node, &raw);
    if (raw <= uint64_t(std::numeric_limits<qint64>::max()))
        return qint64(raw);
    // Signed and unsigned integers share one 64-bit field; only the way the
    // node prints tells a negative number from one above the signed range.
    if (nodeXml(node).contains("<integer>-"))
        return qint64(raw);
    return quint64(raw);
}

// Turns a libplist tree into QVariants. A value the writer could not give
// back (a date outside the years 1 to 9999) is left out of its dictionary or
// array and noted, so that one such value does not stop every later save.
class TreeReader
{
public:
    QString error;
    QStringList leftOut;

    // Nothing when the value is left out or reading failed (error set).
    std::optional<QVariant> read(plist_t node, int depth)
    {
        if (depth > kMaxDepth) {
            error = QStringLiteral("the property list is nested more than %1 levels deep").arg(kMaxDepth);
            return std::nullopt;
        }
        switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            uint8_t value = 0;
            plist_get_bool_val(node, &value);
            return bool(value);
        }
        case PLIST_UINT:
            return integerValue(node);
        case PLIST_UID: {
            uint64_t value = 0;
            plist_get_uid_val(node, &value);
            return qint64(value);
        }
        case PLIST_REAL: {
            double value = 0;
            plist_get_real_val(node, &value);
            return value;
        }
        case PLIST_STRING:
        case PLIST_KEY: {
            uint64_t length = 0;
            const char *text = plist_get_string_ptr(node, &length);
            return QString::fromUtf8(text, text ? qsizetype(length) : 0);
        }
        case PLIST_DATA: {
            uint64_t length = 0;
            const char *bytes = plist_get_data_ptr(node, &length);
            return QByteArray(bytes, bytes ? qsizetype(length) : 0);
        }
        case PLIST_DATE:
            return date(node);
        case PLIST_ARRAY:
            return array(node, depth);
        case PLIST_DICT:
            return dictionary(node, depth);
        case PLIST_NONE:
            break;
        }
        error = QStringLiteral("the property list holds a value of unknown type");
        return std::nullopt;
    }

private:
    std::optional<QVariant> date(plist_t node)
    {
        const QDateTime value = dateValue(node);
        if (value.isValid())
            return value;
        const QString where = m_path.isEmpty() ? QStringLiteral("the top level") : m_path.join(QLatin1Char('/'));
        const QString what = QStringLiteral("the date at %1 is not within the years %2 to %3")
                                 .arg(where).arg(kFirstYear).arg(kLastYear);
        if (m_path.isEmpty())
            error = what;
        else
            leftOut.append(what + QStringLiteral("; it is left out"));
        return std::nullopt;
    }

    std::optional<QVariant> array(plist_t node, int depth)
    {
        QVariantList list;
        const uint32_t count = plist_array_get_size(node);
        list.reserve(qsizetype(count));
        for (uint32_t i = 0; i < count; ++i) {
            m_path.append(QString::number(i));
            std::optional<QVariant> item = read(plist_array_get_item(node, i), depth + 1);
            m_path.removeLast();
            if (!error.isEmpty())
                return std::nullopt;
            if (item)
                list.append(std::move(*item));
        }
        return list;
    }

    std::optional<QVariant> dictionary(plist_t node, int depth)
    {
        QVariantMap map;
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        for (;;) {
            char *key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, iter, &key, &value);
            if (!value) {
                std::free(key);
                break;
            }
            const QString name = QString::fromUtf8(key);
            std::free(key);
            m_path.append(name);
            std::optional<QVariant> item = read(value, depth + 1);
            m_path.removeLast();
            if (!error.isEmpty()) {
                std::free(iter);
                return std::nullopt;
            }
            if (item)
                map.insert(name, std::move(*item));
        }
        std::free(iter);
        return map;
    }

    // Keys and indexes from the top to the value being read, for the notes.
    QStringList m_path;
};

// Expects a value that normalized() has produced.
plist_t toNode(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return plist_new_bool(value.toBool() ? 1 : 0);
    case QMetaType::LongLong:
        return plist_new_uint(uint64_t(value.toLongLong()));
    case QMetaType::ULongLong:
        return nodeFromXml("<integer>" + QByteArray::number(value.toULongLong()) + "</integer>");
    case QMetaType::Double:
        return plist_new_real(value.toDouble());
    case QMetaType::QString:
        return plist_new_string(value.toString().toUtf8().constData());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return plist_new_data(bytes.constData(), uint64_t(bytes.size()));
    }
    case QMetaType::QDateTime: {
        const qint64 seconds = value.toDateTime().toSecsSinceEpoch() - kPlistEpochOffset;
        if (seconds > std::numeric_limits<int32_t>::min() && seconds < std::numeric_limits<int32_t>::max())
            return plist_new_date(int32_t(seconds), 0);
        const QByteArray text = value.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1();
        return nodeFromXml("<date>" + text + "Z</date>");
    }
    case QMetaType::QVariantList: {
        PlistPtr array(plist_new_array());
        for (const QVariant &item : value.toList()) {
            plist_t child = toNode(item);
            if (!child)
                return nullptr;
            plist_array_append_item(array.get(), child);
        }
        return array.release();
    }
    case QMetaType::QVariantMap: {
        PlistPtr dict(plist_new_dict());
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            plist_t child = toNode(it.value());
            if (!child)
                return nullptr;
            plist_dict_set_item(dict.get(), it.key().toUtf8().constData(), child);
        }
        return dict.release();
    }
    default:
        return nullptr;
    }
}

QVariant normalize(const QVariant &value, int depth, QString *error)
{
    if (depth > kMaxDepth) {
        *error = QStringLiteral("the value is nested more than %1 levels deep").arg(kMaxDepth);
        return {};
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const quint64 number = value.toULongLong();
        if (number <= quint64(std::numeric_limits<qint64>::max()))
            return qint64(number);
        return number;
    }
    case QMetaType::Float:
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::QString:
        if (holdsNul(value.toString())) {
            *error = QStringLiteral("a text holding U+0000 has no property-list form");
            return {};
        }
        return value.toString();
    case QMetaType::QByteArray:
        return value.toByteArray();
    case QMetaType::QDateTime: {
        const QDateTime date = value.toDateTime();
        if (!date.isValid()) {
            *error = QStringLiteral("an invalid date has no property-list form");
            return {};
        }
        const QDateTime utc = date.toUTC();
        if (!isWritableDate(utc)) {
            *error = QStringLiteral("the date %1 is outside the years %2 to %3")
                         .arg(utc.toString(Qt::ISODate)).arg(kFirstYear).arg(kLastYear);
            return {};
        }
        // XML dates keep whole seconds; round down so that dates before
        // 1970 lose their fraction the same way as later ones.
        const qint64 millis = utc.toMSecsSinceEpoch();
        const qint64 seconds = millis >= 0 ? millis / 1000 : -((-millis + 999) / 1000);
        return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    }
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        QVariantList list;
        const QVariantList source = value.toList();
        list.reserve(source.size());
        for (const QVariant &item : source) {
            QVariant normalized = normalize(item, depth + 1, error);
            if (!normalized.isValid())
                return {};
            list.append(std::move(normalized));
        }
        return list;
    }
    case QMetaType::QVariantHash:
    case QMetaType::QVariantMap: {
        QVariantMap map;
        const QVariantMap source = value.toMap();
        for (auto it = source.cbegin(); it != source.cend(); ++it) {
            if (holdsNul(it.key())) {
                *error = QStringLiteral("a key holding U+0000 has no property-list form");
                return {};
            }
            QVariant normalized = normalize(it.value(), depth + 1, error);
            if (!normalized.isValid())
                return {};
            map.insert(it.key(), std::move(normalized));
        }
        return map;
    }
    default:
        break;
    }
    *error = value.isValid()
        ? QStringLiteral("values of type %1 have no property-list form").arg(QLatin1String(value.typeName()))
        : QStringLiteral("an empty value has no property-list form");
    return {};
}

QByteArray serialize(const QVariant &value, QString *error)
{
    const QVariant normalized = normalize(value, 0, error);
    if (!normalized.isValid())
        return {};
    PlistPtr root(toNode(normalized));
    if (!root) {
        *error = QStringLiteral("libplist could not represent the value");
        return {};
    }
    char *xml = nullptr;
    uint32_t length = 0;
    withCLocale([&] { plist_to_xml(root.get(), &xml, &length); });
    if (!xml || length == 0) {
        *error = QStringLiteral("libplist produced no XML");
        return {};
    }
    const QByteArray text(xml, qsizetype(length));
    plist_to_xml_free(xml);
    return text;
}

// What a path that is not a regular file is, for the line that refuses it.
QString kindOf(const QFileInfo &info)
{
    if (info.isDir())
        return QStringLiteral("a folder");
    if (info.isSymLink())
        return QStringLiteral("a link to something that is not a file");
    return QStringLiteral("a pipe, socket or device");
}

} // namespace

MXPropertyList::ReadResult MXPropertyList::fromData(const QByteArray &data)
{
    ReadResult result = parse(data);
    for (const QString &note : std::as_const(result.leftOut))
        qWarning("Property list: %s.", qPrintable(note));
    return result;
}

MXPropertyList::ReadResult MXPropertyList::parse(const QByteArray &data)
{
    if (data.isEmpty())
        return {{}, QStringLiteral("the data is empty"), {}};
    if (quint64(data.size()) > std::numeric_limits<uint32_t>::max())
        return {{}, QStringLiteral("the data is too large for a property list"), {}};

    const uint32_t length = uint32_t(data.size());
    const bool binary = plist_is_binary(data.constData(), length) != 0;
    const QString shapeError = binary ? checkBinaryShape(data) : checkXmlShape(data);
    if (!shapeError.isEmpty())
        return {{}, shapeError, {}};

    plist_t parsed = nullptr;
    if (binary)
        plist_from_bin(data.constData(), length, &parsed);
    else
        withCLocale([&] { plist_from_xml(data.constData(), length, &parsed); });
    PlistPtr root(parsed);
    if (!root) {
        return {{}, binary ? QStringLiteral("not a valid binary property list")
                           : QStringLiteral("not a valid XML property list"), {}};
    }
    TreeReader reader;
    std::optional<QVariant> value = reader.read(root.get(), 0);
    if (!reader.error.isEmpty() || !value)
        return {{}, reader.error, {}};
    return {std::move(*value), {}, reader.leftOut};
}

MXPropertyList::ReadResult MXPropertyList::readFile(const QString &path)
{
    // Looked at before it is opened: opening a pipe waits for a writer, for
    // ever, and a device or a link to one has no end to read to.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return {{}, QStringLiteral("%1: %2, not a regular file").arg(path, kindOf(info)), {}};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, QStringLiteral("%1: %2").arg(path, file.errorString()), {}};
    // Not read at all: reading it whole would take the memory, and the
    // window, long before its keys were known.
    const qint64 size = file.size();
    if (size > kMaxFileBytes)
        return {{}, QStringLiteral("%1: the file is larger than %2 MB, more than any settings, bookmarks or theme file")
                        .arg(path)
                        .arg(kMaxFileBytes / (1024 * 1024)),
                {}};
    // One byte past the size it had tells of a file that grew meanwhile.
    const QByteArray data = file.read(size + 1);
    if (data.size() > size)
        return {{}, QStringLiteral("%1: the file changed while it was read").arg(path), {}};
    if (file.error() != QFileDevice::NoError)
        return {{}, QStringLiteral("%1: %2").arg(path, file.errorString()), {}};
    ReadResult result = parse(data);
    if (!result.ok())
        result.error = QStringLiteral("%1: %2").arg(path, result.error);
    for (const QString &note : std::as_const(result.leftOut))
        qWarning("%s: %s.", qPrintable(path), qPrintable(note));
    return result;
}

QByteArray MXPropertyList::toXml(const QVariant &value)
{
    QString ignored;
    return serialize(value, &ignored);
}

bool MXPropertyList::writeFile(const QString &path, const QVariant &value, QString *error)
{
    auto fail = [&](const QString &reason) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, reason);
        return false;
    };
    QString reason;
    const QByteArray xml = serialize(value, &reason);
    if (xml.isEmpty())
        return fail(reason);

    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("cannot create the folder %1").arg(folder));

    return MXFileSaver::save(path, xml, error);
}

QVariant MXPropertyList::normalized(const QVariant &value, QString *error)
{
    QString reason;
    QVariant result = normalize(value, 0, &reason);
    if (error)
        *error = reason;
    return result;
}

bool MXPropertyList::sameValue(const QVariant &a, const QVariant &b)
{
    if (a.typeId() != b.typeId())
        return false;
    switch (a.typeId()) {
    case QMetaType::Double: {
        const double x = a.toDouble();
        const double y = b.toDouble();
        return x == y || (std::isnan(x) && std::isnan(y));
    }
    case QMetaType::QVariantList: {
        const QVariantList left = a.toList();
        const QVariantList right = b.toList();
        if (left.size() != right.size())
            return false;
        for (qsizetype i = 0; i < left.size(); ++i) {
            if (!sameValue(left.at(i), right.at(i)))
                return false;
        }
        return true;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap left = a.toMap();
        const QVariantMap right = b.toMap();
        if (left.size() != right.size())
            return false;
        for (auto it = left.cbegin(), other = right.cbegin(); it != left.cend(); ++it, ++other) {
            if (it.key() != other.key() || !sameValue(it.value(), other.value()))
                return false;
        }
        return true;
    }
    default:
        return a == b;
    }
}
