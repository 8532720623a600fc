#pragma once

#include <QString>
#include <QVariant>

// What the miner's outlines ask of every row: a grouping node
// (`DataMinerNode`) and a leaf (`DataMinerItem`) both answer it.
class DataMinerEntry
{
public:
    // The order sort() answers, as sorting expects it.
    enum Order { Ascending = -1, Same = 0, Descending = 1 };

    virtual ~DataMinerEntry() = default;

    // Whether the row can be opened: true for nodes, false for leaves.
    virtual bool expand() const = 0;
    // Number of direct children; 0 for a leaf.
    virtual qsizetype count() const = 0;
    // A child; null when there is none at that index.
    virtual DataMinerEntry *objectAtIndex(qsizetype index) const = 0;
    // The row's value for a column ("data", "name", "context").
    virtual QVariant objectForKey(const QString &key) const = 0;
    // Where this entry stands against another among its siblings.
    virtual Order sort(const DataMinerEntry &other) const = 0;
};
