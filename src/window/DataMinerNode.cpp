/*
 * Builds the two-level tree of dig records. addObject looks up a record's group-key value in
 * m_cache; the result is a new leaf, a hand-off to an existing group, a dropped repeat, or a new
 * group at the front made of the old leaf and the record. Each group keeps the other-key values it
 * holds in m_altcache to drop repeats. Children sit in a pmr list, so the iterators stored in
 * m_cache stay valid through splices and swaps. objectAtIndex answers from a position vector that
 * every change marks stale, and sortContents orders the whole tree.
 */
#include "DataMinerNode.h"

#include <algorithm>

// A top node owns the pool and its groups allocate from it. m_pool is declared before m_objects,
// so members are destroyed in reverse order and every group and leaf is gone before the pool.
DataMinerNode::DataMinerNode(const QString &type)
    : m_pool(std::make_unique<std::pmr::unsynchronized_pool_resource>())
    , m_objects(m_pool.get())
    , m_typeString(type)
{
}

// A group leaves m_pool null and takes its leaves from the parent's resource. That keeps the two
// lists' allocators equal, which splicing between them requires.
DataMinerNode::DataMinerNode(const QString &type, std::pmr::memory_resource *memory)
    : m_objects(memory)
    , m_typeString(type)
{
}

DataMinerNode::~DataMinerNode() = default;

QString DataMinerNode::groupKey() const
{
    return m_reverse ? DataMinerRecord::kDataKey : DataMinerRecord::kNameKey;
}

QString DataMinerNode::otherKey() const
{
    return m_reverse ? DataMinerRecord::kNameKey : DataMinerRecord::kDataKey;
}

DataMinerKey DataMinerNode::groupValue(const DataMinerRecord &record) const
{
    return m_reverse ? DataMinerKey(record.data) : DataMinerKey(record.name);
}

DataMinerKey DataMinerNode::otherValue(const DataMinerRecord &record) const
{
    return m_reverse ? DataMinerKey(record.name) : DataMinerKey(record.data);
}

// The variant is reached through a const reference, so the leaf's constness is cast away to return
// the mutable pointer the interface asks for.
DataMinerEntry *DataMinerNode::entryOf(const Child &child)
{
    if (const auto *leaf = std::get_if<DataMinerItem>(&child))
        return const_cast<DataMinerItem *>(leaf);
    return std::get<std::unique_ptr<DataMinerNode>>(child).get();
}

DataMinerNode *DataMinerNode::groupOf(const Child &child)
{
    const auto *group = std::get_if<std::unique_ptr<DataMinerNode>>(&child);
    return group ? group->get() : nullptr;
}

QString DataMinerNode::summary() const
{
    return QStringLiteral("%1 %2").arg(count()).arg(m_typeString);
}

DataMinerEntry *DataMinerNode::objectAtIndex(qsizetype index) const
{
    // The index is rebuilt on the first call after any change. For example, three children give
    // three pointers, and index 3 or -1 returns null.
    if (!m_indexValid) {
        m_index.clear();
        m_index.reserve(m_objects.size());
        for (const Child &object : m_objects)
            m_index.push_back(entryOf(object));
        m_indexValid = true;
    }
    return index >= 0 && index < qsizetype(m_index.size()) ? m_index[size_t(index)] : nullptr;
}

void DataMinerNode::moveObject(Children &from, Children::iterator child)
{
    // splice relinks the list node, so the leaf is not copied. The group was made with this node's
    // resource, so the allocators compare equal.
    m_objects.splice(m_objects.end(), from, child);
    m_indexValid = false;
}

void DataMinerNode::addObject(const DataMinerRecord &record)
{
    // Inside a group every record already shares the group-key value, so only the other-key repeat
    // check applies.
    if (m_child) {
        addToGroup(record);
        return;
    }
    DataMinerKey key = groupValue(record);
    // A miss means no child holds this group-key value yet, so the record becomes a plain leaf.
    const auto held = m_cache.constFind(key);
    if (held == m_cache.cend()) {
        // Index 0 builds a DataMinerItem in place, copying the record into it.
        m_objects.emplace_back(std::in_place_index<0>, record);
        // std::prev(end) is the leaf just added. List iterators stay valid while other children
        // are added, spliced or reordered.
        m_cache.insert(std::move(key), std::prev(m_objects.end()));
        m_indexValid = false;
        return;
    }
    Children::iterator holder = *held;
    // The value already has a group, which applies its own repeat check.
    if (DataMinerNode *group = groupOf(*holder)) {
        group->addObject(record);
        return;
    }
    // Same other-key value as the held leaf means a repeat, which is dropped. For example, one
    // name posting the same link twice leaves one leaf, while a second, different link starts a
    // group.
    if (otherValue(std::get<DataMinerItem>(*holder).record()) == otherValue(record))
        return;
    formGroup(holder, record, key);
}

// The leaf that held the value and the new record become a group at the top.
void DataMinerNode::formGroup(Children::iterator leaf, const DataMinerRecord &record, const DataMinerKey &key)
{
    // The group shares this node's resource, so its leaves come from the same pool.
    auto group = std::unique_ptr<DataMinerNode>(new DataMinerNode(m_typeString, m_objects.get_allocator().resource()));
    group->setReverse(m_reverse);
    group->setChild(true);
    // Both other-key values are seeded, so a later repeat of either one is dropped by addToGroup.
    group->m_altcache.insert(otherValue(record));
    group->m_altcache.insert(otherValue(std::get<DataMinerItem>(*leaf).record()));
    group->m_objects.emplace_back(std::in_place_index<0>, record);
    // The old leaf moves into the group as it is.
    group->moveObject(m_objects, leaf);
    // The group goes to the front, and m_cache is repointed from the moved leaf to the group, so
    // later records with this key go into it.
    m_objects.emplace_front(std::move(group));
    m_cache.insert(key, m_objects.begin());
    m_indexValid = false;
}

void DataMinerNode::addToGroup(const DataMinerRecord &record)
{
    DataMinerKey other = otherValue(record);
    if (m_altcache.contains(other))
        return;
    // The new value is appended and remembered; a value already held returns above without a
    // change.
    m_objects.emplace_back(std::in_place_index<0>, record);
    m_altcache.insert(std::move(other));
    m_indexValid = false;
}

QVariant DataMinerNode::objectForKey(const QString &key) const
{
    // The summary column shows size and type; for example, three children in a node typed "links"
    // read "3 links". Other columns take the first child's value, or a null variant for an empty
    // node.
    if (key == otherKey())
        return summary();
    return m_objects.empty() ? QVariant() : entryOf(m_objects.front())->objectForKey(key);
}

DataMinerEntry::Order DataMinerNode::sort(const DataMinerEntry &other) const
{
    // Larger counts come first, so a group of 3 precedes a group of 2. Leaves count 0, so groups
    // precede leaves.
    const qsizetype theirs = other.count();
    if (theirs > count())
        return Descending;
    if (theirs < count())
        return Ascending;
    // Two groups of one node and one size read the same summary: no need to
    // write both out.
    const auto *node = dynamic_cast<const DataMinerNode *>(&other);
    if (node && node->m_reverse == m_reverse && node->m_typeString == m_typeString)
        return Same;
    // Otherwise the summaries are compared as text; for a leaf, its other-key value is read
    // instead.
    const int order = QString::compare(summary(), other.objectForKey(otherKey()).toString());
    return order < 0 ? Ascending : (order > 0 ? Descending : Same);
}

// Recursion goes one level deep: groups hold only leaves, since addToGroup and formGroup only add
// leaves to them.
void DataMinerNode::sortContents()
{
    sortChildren();
    for (const Child &object : m_objects) {
        if (DataMinerNode *group = groupOf(object))
            group->sortContents();
    }
}

// The order sort() gives, with each child's size and name read once: the
// children are compared many times, and a group's name is its first leaf's.
void DataMinerNode::sortChildren()
{
    struct Child
    {
        Children::iterator at;
        qsizetype size;
        // Points at the name's characters, saving a step on every compare.
        QStringView name;
        bool leaf;
    };
    std::vector<Child> children;
    children.reserve(m_objects.size());
    for (auto it = m_objects.begin(); it != m_objects.end(); ++it) {
        const auto *leaf = std::get_if<DataMinerItem>(&*it);
        // A group gets an empty name and leaf set to false, so any pair that includes it is
        // decided by the virtual sort().
        children.push_back({it, entryOf(*it)->count(), leaf ? QStringView(leaf->record().name) : QStringView(),
                            leaf != nullptr});
    }
    // Size decides first, larger first. A pair with a group asks sort(), and two leaves compare
    // names directly, as DataMinerItem::sort does.
    const auto before = [](const Child &a, const Child &b) {
        if (a.size != b.size)
            return a.size > b.size;
        if (!a.leaf || !b.leaf)
            return entryOf(*a.at)->sort(*entryOf(*b.at)) == Ascending;
        return a.name.compare(b.name) < 0;
    };
    // Sorted after every batch, most children are in order already; a
    // stable sort keeps entries that compare the same in the order they came.
    if (std::is_sorted(children.begin(), children.end(), before))
        return;
    // Each child is spliced in sorted order into a fresh list with the same allocator, and
    // m_objects, now empty, is swapped with it. The children are never copied, so the iterators in
    // m_cache still reach them.
    std::stable_sort(children.begin(), children.end(), before);
    Children sorted(m_objects.get_allocator());
    for (const Child &child : children)
        sorted.splice(sorted.end(), m_objects, child.at);
    m_objects.swap(sorted);
    m_indexValid = false;
}
