#pragma once

#include "DataMinerEntry.h"
#include "DataMinerItem.h"
#include "DataMinerRecord.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <list>
#include <memory>
#include <memory_resource>
#include <variant>
#include <vector>

// A two-level tree into which the miner files its dig records. A record whose
// group-key value no other record has stays a single leaf; when a second,
// different record arrives with that value the two become a group at the top,
// which collects every further record with the value and drops repeats. The
// group key is "name" (the poster) or, in a reverse node, "data" (the dug
// thing). A group's row shows its size and the node's type ("3 links").
class DataMinerNode final : public DataMinerEntry
{
public:
    explicit DataMinerNode(const QString &type);
    ~DataMinerNode() override;
    DataMinerNode(const DataMinerNode &) = delete;
    DataMinerNode &operator=(const DataMinerNode &) = delete;

    bool reverse() const { return m_reverse; }
    void setReverse(bool reverse) { m_reverse = reverse; }
    // A group inside another node.
    bool child() const { return m_child; }
    void setChild(bool child) { m_child = child; }
    QString typeString() const { return m_typeString; }

    bool expand() const override { return true; }
    qsizetype count() const override { return qsizetype(m_objects.size()); }
    DataMinerEntry *objectAtIndex(qsizetype index) const override;

    // Files the record as a leaf, into a group, or not at all (a repeat).
    void addObject(const DataMinerRecord &record);

    // For the summary key ("data", or "name" in a reverse node) the size and
    // type ("3 links"); for any other key the first child's value.
    QVariant objectForKey(const QString &key) const override;
    // Larger groups first, then groups by summary, then leaves.
    Order sort(const DataMinerEntry &other) const override;
    // Sorts the children, then every group's own children.
    void sortContents();

    QString groupKey() const;
    QString otherKey() const;
    QString summary() const;

private:
    // A leaf lives in its place in the list; a group is a node of its own.
    using Child = std::variant<DataMinerItem, std::unique_ptr<DataMinerNode>>;
    using Children = std::pmr::list<Child>;

    // A group inside a node, its leaves taken from the node's memory.
    DataMinerNode(const QString &type, std::pmr::memory_resource *memory);

    static DataMinerEntry *entryOf(const Child &child);
    static DataMinerNode *groupOf(const Child &child);
    void addToGroup(const DataMinerRecord &record);
    void sortChildren();
    void formGroup(Children::iterator leaf, const DataMinerRecord &record, const DataMinerKey &key);
    // Appends a child of another node as it is, without grouping or
    // bookkeeping: how a leaf moves into the group it starts.
    void moveObject(Children &from, Children::iterator child);
    DataMinerKey groupValue(const DataMinerRecord &record) const;
    DataMinerKey otherValue(const DataMinerRecord &record) const;

    // The leaves of a node and of its groups come from one pool: a node is
    // filled record by record and dropped whole at the hourly clear.
    std::unique_ptr<std::pmr::unsynchronized_pool_resource> m_pool;
    // A list, so that turning a leaf anywhere into a group at the top costs
    // the same however many children there are.
    Children m_objects;
    // Group-key value -> the child holding it (a leaf or a group).
    QHash<DataMinerKey, Children::iterator> m_cache;
    // A group's seen-set: the other-key values it already holds.
    QSet<DataMinerKey> m_altcache;
    bool m_reverse = false;
    bool m_child = false;
    QString m_typeString;
    // The children by position, rebuilt after the children change.
    mutable std::vector<DataMinerEntry *> m_index;
    mutable bool m_indexValid = false;
};
