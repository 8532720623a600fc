#include "MXFBGridModel.h"

#include "MXFBAVItem.h"
#include "MXFBAlbumItem.h"

void MXFBGridModel::setItems(const QList<MXFBAVItem *> &items)
{
    beginResetModel();
    for (const QPointer<MXFBAVItem> &item : std::as_const(m_items)) {
        if (item)
            item->disconnect(this);
    }
    m_items.clear();
    for (MXFBAVItem *item : items) {
        m_items.append(item);
        connect(item, &MXFBAVItem::imageChanged, this, [this, item] { thumbnailArrived(item); });
    }
    endResetModel();
}

QList<MXFBAVItem *> MXFBGridModel::items() const
{
    QList<MXFBAVItem *> items;
    items.reserve(m_items.size());
    for (const QPointer<MXFBAVItem> &item : m_items)
        items.append(item.data());
    return items;
}

MXFBAVItem *MXFBGridModel::itemAt(int row) const
{
    return row >= 0 && row < m_items.size() ? m_items.at(row).data() : nullptr;
}

int MXFBGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant MXFBGridModel::data(const QModelIndex &index, int role) const
{
    MXFBAVItem *item = itemAt(index.row());
    if (!item || index.parent().isValid())
        return QVariant();
    const auto *album = qobject_cast<const MXFBAlbumItem *>(item);
    switch (role) {
    case Qt::DecorationRole:
        item->fetchThumbnail();
        return item->image();
    case Qt::DisplayRole:
        return album ? album->name() : QString();
    case SizeRole:
        return album ? album->size() : QString();
    default:
        return QVariant();
    }
}

void MXFBGridModel::thumbnailArrived(MXFBAVItem *item)
{
    const qsizetype row = m_items.indexOf(item);
    if (row < 0)
        return;
    const QModelIndex changed = index(int(row));
    Q_EMIT dataChanged(changed, changed, {Qt::DecorationRole});
}
