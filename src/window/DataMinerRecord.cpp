/*
 * Defines the column key names, maps a key to the record's value, and turns a variant into a
 * hashable key that keeps links apart from text.
 */
#include "DataMinerRecord.h"

const QString DataMinerRecord::kDataKey = QStringLiteral("data");
const QString DataMinerRecord::kNameKey = QStringLiteral("name");
const QString DataMinerRecord::kContextKey = QStringLiteral("context");

QVariant DataMinerRecord::value(const QString &key) const
{
    if (key == kDataKey)
        return data;
    if (key == kNameKey)
        return name;
    if (key == kContextKey)
        return QVariant::fromValue(context);
    return QVariant();
}

DataMinerKey::DataMinerKey(const QVariant &value)
{
    // A QUrl stays a link and a QString is copied. Any other type is kept by its toString text, so
    // an int 3 and the text "3" make equal keys.
    if (value.metaType().id() == QMetaType::QUrl) {
        link = *static_cast<const QUrl *>(value.constData());
        isLink = true;
    } else if (value.metaType().id() == QMetaType::QString) {
        text = *static_cast<const QString *>(value.constData());
    } else {
        text = value.toString();
    }
}

size_t qHash(const DataMinerKey &key, size_t seed)
{
    return key.isLink ? qHash(key.link, seed ^ 0x5bd1e995u) : qHash(key.text, seed);
}
