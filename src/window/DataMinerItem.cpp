/*
 * Implements the leaf row. It reads each column from its own copy of the record. When ordered
 * against its siblings, any row with children comes before it, and another leaf is compared with
 * it by name.
 */
#include "DataMinerItem.h"

DataMinerItem::DataMinerItem(const DataMinerRecord &record)
    : m_data(record)
{
}

QVariant DataMinerItem::objectForKey(const QString &key) const
{
    return m_data.value(key);
}

DataMinerEntry::Order DataMinerItem::sort(const DataMinerEntry &other) const
{
    // A leaf has no children, so any row that has some, such as a group of 2, sorts ahead of it.
    if (other.count() > 0)
        return Descending;
    // Leaves are compared by name without building a variant for each.
    const auto *leaf = dynamic_cast<const DataMinerItem *>(&other);
    const QString otherName = leaf ? leaf->m_data.name : other.objectForKey(DataMinerRecord::kNameKey).toString();
    const int order = QString::compare(m_data.name, otherName);
    return order < 0 ? Ascending : (order > 0 ? Descending : Same);
}
