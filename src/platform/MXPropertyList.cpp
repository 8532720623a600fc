#include "MXPropertyList.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <plist/plist.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <memory>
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

// Walks the object graph of a binary plist without building it, so that
// inputs which would crash libplist or exhaust memory are turned away first.
// Structural faults are left for libplist to report.
QString checkBinaryShape(const QByteArray &data)
{
    const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
    const quint64 size = quint64(data.size());
    constexpr quint64 kHeader = 8;
    constexpr quint64 kTrailer = 32;
    if (size < kHeader + kTrailer)
        return {};
    const uchar *trailer = bytes + size - kTrailer;
    const int offsetSize = trailer[6];
    const int refSize = trailer[7];
    const quint64 objectCount = readBigEndian(trailer + 8, 8);
    const quint64 topObject = readBigEndian(trailer + 16, 8);
    const quint64 tableOffset = readBigEndian(trailer + 24, 8);
    if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8 || objectCount == 0
        || topObject >= objectCount || tableOffset >= size - kTrailer
        || objectCount > (size - kTrailer - tableOffset) / quint64(offsetSize))
        return {};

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
        if (offset >= tableOffset)
            return false;
        const int kind = bytes[offset] >> 4;
        if (kind < 0xA || kind > 0xD)
            return false;
        quint64 count = bytes[offset] & 0xF;
        quint64 refsStart = offset + 1;
        if (count == 0xF) {
            if (refsStart >= tableOffset || (bytes[refsStart] >> 4) != 0x1)
                return false;
            const int intSize = 1 << (bytes[refsStart] & 0xF);
            if (intSize > 8 || refsStart + 1 + quint64(intSize) > tableOffset)
                return false;
            count = readBigEndian(bytes + refsStart + 1, intSize);
            refsStart += 1 + quint64(intSize);
        }
        if (kind == 0xD) {
            if (count > std::numeric_limits<quint64>::max() / 2)
                return false;
            count *= 2;
        }
        if (count > (tableOffset - refsStart) / quint64(refSize))
            return false;
        *out = Container{index, refsStart, count, 0, 1, 1};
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

QVariant dateValue(plist_t node)
{
    int32_t seconds = 0;
    int32_t micros = 0;
    plist_get_date_val(node, &seconds, &micros);
    // The node holds wider values than the int32 getter can hand out and
    // saturates those; its XML text still has the real date.
    if (seconds == std::numeric_limits<int32_t>::min() || seconds == std::numeric_limits<int32_t>::max()) {
        const QDateTime wide = dateFromXmlText(nodeXml(node));
        if (wide.isValid())
            return wide;
    }
    const qint64 millis = (kPlistEpochOffset + seconds) * 1000 + (micros + (micros >= 0 ? 500 : -500)) / 1000;
    return QDateTime::fromMSecsSinceEpoch(millis, Qt::UTC);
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

QVariant toVariant(plist_t node, int depth, QString *error)
{
    if (depth > kMaxDepth) {
        *error = QStringLiteral("the property list is nested more than %1 levels deep").arg(kMaxDepth);
        return {};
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
        return dateValue(node);
    case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t count = plist_array_get_size(node);
        list.reserve(qsizetype(count));
        for (uint32_t i = 0; i < count; ++i) {
            QVariant item = toVariant(plist_array_get_item(node, i), depth + 1, error);
            if (!error->isEmpty())
                return {};
            list.append(std::move(item));
        }
        return list;
    }
    case PLIST_DICT: {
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
            QVariant item = toVariant(value, depth + 1, error);
            if (!error->isEmpty()) {
                std::free(iter);
                return {};
            }
            map.insert(name, std::move(item));
        }
        std::free(iter);
        return map;
    }
    case PLIST_NONE:
        break;
    }
    *error = QStringLiteral("the property list holds a value of unknown type");
    return {};
}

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
        if (utc.date().year() < 1 || utc.date().year() > 9999) {
            *error = QStringLiteral("the date %1 is outside the years 1 to 9999").arg(utc.toString(Qt::ISODate));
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

} // namespace

MXPropertyList::ReadResult MXPropertyList::fromData(const QByteArray &data)
{
    if (data.isEmpty())
        return {{}, QStringLiteral("the data is empty")};
    if (quint64(data.size()) > std::numeric_limits<uint32_t>::max())
        return {{}, QStringLiteral("the data is too large for a property list")};

    const uint32_t length = uint32_t(data.size());
    const bool binary = plist_is_binary(data.constData(), length) != 0;
    const QString shapeError = binary ? checkBinaryShape(data) : checkXmlShape(data);
    if (!shapeError.isEmpty())
        return {{}, shapeError};

    plist_t parsed = nullptr;
    if (binary)
        plist_from_bin(data.constData(), length, &parsed);
    else
        withCLocale([&] { plist_from_xml(data.constData(), length, &parsed); });
    PlistPtr root(parsed);
    if (!root) {
        return {{}, binary ? QStringLiteral("not a valid binary property list")
                           : QStringLiteral("not a valid XML property list")};
    }
    QString error;
    QVariant value = toVariant(root.get(), 0, &error);
    if (!error.isEmpty())
        return {{}, error};
    return {value, {}};
}

MXPropertyList::ReadResult MXPropertyList::readFile(const QString &path)
{
    if (QFileInfo(path).isDir())
        return {{}, QStringLiteral("%1: is a folder, not a file").arg(path)};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, QStringLiteral("%1: %2").arg(path, file.errorString())};
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {{}, QStringLiteral("%1: %2").arg(path, file.errorString())};
    ReadResult result = fromData(data);
    if (!result.ok())
        result.error = QStringLiteral("%1: %2").arg(path, result.error);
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

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    if (file.write(xml) != xml.size()) {
        const QString writeError = file.errorString();
        file.cancelWriting();
        return fail(writeError);
    }
    if (!file.commit())
        return fail(file.errorString());
    if (error)
        error->clear();
    return true;
}

QVariant MXPropertyList::normalized(const QVariant &value, QString *error)
{
    QString reason;
    QVariant result = normalize(value, 0, &reason);
    if (error)
        *error = reason;
    return result;
}
