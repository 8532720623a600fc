/*
 * Presents a list of notification objects to views as a flat list model, holding each through a
 * guarded pointer so that an entry deleted elsewhere reads as null instead of dangling. setEntries
 * swaps the whole list inside a model reset and connects each entry's image and read signals.
 * Those signals come back through entryChanged, which finds the entry's row and repaints only that
 * role. data answers each role from the entry's own getters.
 */
#include "MXNotificationsModel.h"

#include "MXNotificationObject.h"

void MXNotificationsModel::setEntries(const QList<MXNotificationObject *> &entries)
{
    beginResetModel();
    // An entry that is listed again would otherwise keep its old connections as well as the new
    // ones and repaint its row once per earlier call.
    for (const QPointer<MXNotificationObject> &entry : std::as_const(m_entries)) {
        if (entry)
            entry->disconnect(this);
    }
    m_entries.clear();
    for (MXNotificationObject *entry : entries) {
        m_entries.append(entry);
        connect(entry, &MXNotificationObject::imageChanged, this, [this, entry] { entryChanged(entry, IconRole); });
        connect(entry, &MXNotificationObject::readChanged, this, [this, entry] { entryChanged(entry, ReadRole); });
    }
    endResetModel();
}

QList<MXNotificationObject *> MXNotificationsModel::entries() const
{
    QList<MXNotificationObject *> entries;
    entries.reserve(m_entries.size());
    for (const QPointer<MXNotificationObject> &entry : m_entries)
        entries.append(entry.data());
    return entries;
}

MXNotificationObject *MXNotificationsModel::entryAt(int row) const
{
    // Rows out of range and entries deleted since they were set both give null, which data turns
    // into an empty value.
    return row >= 0 && row < m_entries.size() ? m_entries.at(row).data() : nullptr;
}

int MXNotificationsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant MXNotificationsModel::data(const QModelIndex &index, int role) const
{
    // Only top-level indexes name an entry: a child index gets nothing.
    const MXNotificationObject *entry = index.parent().isValid() ? nullptr : entryAt(index.row());
    if (!entry)
        return QVariant();
    switch (role) {
    case TitleRole:
        return entry->title();
    case IconRole:
        return entry->image();
    case BodyRole:
        return entry->body();
    case DateRole:
        return entry->dateString();
    case ReadRole:
        return entry->read();
    default:
        return QVariant();
    }
}

void MXNotificationsModel::entryChanged(MXNotificationObject *entry, Role role)
{
    // -1 when the entry is no longer listed, for example after setEntries replaced it while its
    // signal was queued.
    const qsizetype row = m_entries.indexOf(entry);
    if (row < 0)
        return;
    const QModelIndex changed = index(int(row));
    Q_EMIT dataChanged(changed, changed, {role});
}
