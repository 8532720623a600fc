/*
 * Reparents the new photos to the album, then deletes earlier photos that are missing from the new
 * list.
 */
#include "MXFBAlbumItem.h"

#include "MXFBImageItem.h"

void MXFBAlbumItem::setItems(const QList<MXFBImageItem *> &items)
{
    const QList<MXFBImageItem *> previous = m_items.value_or(QList<MXFBImageItem *>());
    for (MXFBImageItem *item : items)
        item->setParent(this);
    m_items = items;
    for (MXFBImageItem *item : previous) {
        if (!items.contains(item))
            delete item;
    }
}
