/*
 * Lists the viewer's album and photo items for one grid and paces their thumbnail downloads. Each
 * time data() draws a tile that wants a thumbnail, it notes the row in m_wanted. A zero-delay
 * timer then runs fetchWanted outside the paint, which starts the latest rows first while fewer
 * than kDownloadsAtOnce downloads run. m_running and m_held follow the items' signals, and
 * setRowsInSight releases every item outside the kept band.
 */
#include "MXFBGridModel.h"

#include "MXFBAVItem.h"
#include "MXFBAlbumItem.h"

MXFBGridModel::MXFBGridModel(QObject *parent)
    : QAbstractListModel(parent)
{
    // Downloads start outside the painting that asked for them.
    m_fetch.setSingleShot(true);
    m_fetch.setInterval(0);
    connect(&m_fetch, &QTimer::timeout, this, &MXFBGridModel::fetchWanted);
}

void MXFBGridModel::setItems(const QList<MXFBAVItem *> &items)
{
    beginResetModel();
    // The old items stay alive. Only their connections to this model are cut, so a late thumbnail
    // from the old list cannot repaint a row of the new one.
    for (const QPointer<MXFBAVItem> &item : std::as_const(m_items)) {
        if (item)
            item->disconnect(this);
    }
    m_items.clear();
    m_rows.clear();
    m_wanted.clear();
    m_running.clear();
    m_held.clear();
    // Until the grid reports its rows in sight, every tile of the new list counts as kept.
    m_sightKnown = false;
    for (MXFBAVItem *item : items) {
        m_rows.insert(item, int(m_items.size()));
        m_items.append(item);
        if (!item->image().isNull())
            m_held.insert(item);
        connect(item, &MXFBAVItem::imageChanged, this, [this, item] { thumbnailArrived(item); });
        connect(item, &MXFBAVItem::thumbnailEnded, this, [this, item] { thumbnailEnded(item); });
        // A destroyed item leaves both sets here. m_items holds it through a QPointer, so itemAt
        // gives null for its row.
        connect(item, &QObject::destroyed, this, [this, item] {
            m_running.remove(item);
            m_held.remove(item);
        });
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
    // A row out of range, or one whose item is gone, gives null.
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
        if (item->wantsThumbnail())
            want(index.row());
        return item->image();
    case Qt::DisplayRole:
        return album ? album->name() : QString();
    case SizeRole:
        return album ? album->size() : QString();
    default:
        return QVariant();
    }
}

void MXFBGridModel::want(int row) const
{
    // Moving the row to the end makes the most recently drawn tile the first one taken. A row
    // drawn twice is listed only once.
    m_wanted.removeOne(row);
    m_wanted.append(row);
    // Restarting the zero-interval single shot folds every request of one paint into a single
    // fetch, run once control is back in the event loop.
    m_fetch.start();
}

bool MXFBGridModel::isKept(int row) const
{
    // With rows 200 to 220 in sight, the band runs from 100 to 320.
    return !m_sightKnown || (row >= m_keptFrom && row <= m_keptTo);
}

void MXFBGridModel::fetchWanted()
{
    // Tiles drawn on the way to where the user stopped are no longer
    // wanted; the latest drawn come first.
    m_wanted.removeIf([this](int row) {
        const MXFBAVItem *item = itemAt(row);
        return !item || !item->wantsThumbnail() || !isKept(row);
    });
    while (m_running.size() < kDownloadsAtOnce && !m_wanted.isEmpty()) {
        MXFBAVItem *item = itemAt(m_wanted.takeLast());
        m_running.insert(item);
        item->fetchThumbnail();
    }
}

void MXFBGridModel::setRowsInSight(int first, int last)
{
    m_sightKnown = true;
    m_keptFrom = first - kTilesKeptAround;
    m_keptTo = last + kTilesKeptAround;
    // The items are the viewer's: the model only lets their pictures go.
    const QSet<MXFBAVItem *> holding = m_held + m_running;
    // The loop runs over a copy made as a union, because it removes items from both sets.
    for (MXFBAVItem *item : holding) {
        if (isKept(m_rows.value(item, -1)))
            continue;
        item->releaseThumbnail();
        m_held.remove(item);
        m_running.remove(item);
    }
    // Releasing downloads frees slots, so wanted rows still inside the band can start now.
    fetchWanted();
}

void MXFBGridModel::thumbnailArrived(MXFBAVItem *item)
{
    const int row = m_rows.value(item, -1);
    if (row < 0)
        return;
    // A null image after a change means the item has let its thumbnail go.
    if (item->image().isNull())
        m_held.remove(item);
    else
        m_held.insert(item);
    const QModelIndex changed = index(row);
    Q_EMIT dataChanged(changed, changed, {Qt::DecorationRole});
}

void MXFBGridModel::thumbnailEnded(MXFBAVItem *item)
{
    // A finished or failed download frees a slot for the next wanted row.
    m_running.remove(item);
    fetchWanted();
}
