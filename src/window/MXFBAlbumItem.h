#pragma once

#include "MXFBAVItem.h"

#include <QList>

#include <optional>

class MXFBImageItem;

// One album: its cover thumbnail, what the service says of it and, once
// loaded, its photos, which it owns.
class MXFBAlbumItem : public MXFBAVItem
{
    Q_OBJECT
public:
    using MXFBAVItem::MXFBAVItem;

    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    // The number of photos, as the service gives it.
    QString size() const { return m_size; }
    void setSize(const QString &size) { m_size = size; }
    QString location() const { return m_location; }
    void setLocation(const QString &location) { m_location = location; }
    QString description() const { return m_description; }
    void setDescription(const QString &description) { m_description = description; }
    // The album's id in the REST API; empty until known. An album that has
    // one fetches its photos through the REST API.
    QString oid() const { return m_oid; }
    void setOid(const QString &oid) { m_oid = oid; }
    // The album's Graph id.
    QString fid() const { return m_fid; }
    void setFid(const QString &fid) { m_fid = fid; }

    // Nothing while the photos have not been loaded; an empty list is a
    // loaded album without photos.
    std::optional<QList<MXFBImageItem *>> items() const { return m_items; }
    // The album takes the photos over; photos it held before and that are
    // not in the new list are dropped.
    void setItems(const QList<MXFBImageItem *> &items);

private:
    QString m_name;
    QString m_size;
    QString m_location;
    QString m_description;
    QString m_oid;
    QString m_fid;
    std::optional<QList<MXFBImageItem *>> m_items;
};
