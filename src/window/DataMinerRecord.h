#pragma once

#include "platform/MXAttributedText.h"

#include <QHashFunctions>
#include <QString>
#include <QUrl>
#include <QVariant>

// One thing the miner dug out of a post: the link, mention, tag or trend
// ("data"), who posted it or, for a trend, its rank or time slot ("name"),
// and the post it came from ("context").
struct DataMinerRecord
{
    static const QString kDataKey;
    static const QString kNameKey;
    static const QString kContextKey;

    // A QUrl for a link, picture or video; a text for a mention ("@..."), a
    // tag ("#...") or a trend.
    QVariant data;
    QString name;
    // The post's styled text, or plain text without styles.
    MXAttributedText context;

    // The value under "data", "name" or "context"; a null variant for any
    // other key. The context comes as an MXAttributedText.
    QVariant value(const QString &key) const;
};

// A record's value used as a map key. A link and a text stay different digs
// even when they read the same, as they are different kinds of object.
struct DataMinerKey
{
    DataMinerKey() = default;
    explicit DataMinerKey(const QString &text) : text(text) {}
    // A link, a text, or anything else by its text.
    explicit DataMinerKey(const QVariant &value);

    QString text;
    QUrl link;
    bool isLink = false;

    bool operator==(const DataMinerKey &other) const
    {
        return isLink == other.isLink && (isLink ? link == other.link : text == other.text);
    }
};

size_t qHash(const DataMinerKey &key, size_t seed = 0);
