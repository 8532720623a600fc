#pragma once

#include "DataMinerEntry.h"
#include "DataMinerRecord.h"

// A leaf of the miner's outlines: one dig record, copied when the leaf is
// made, so later changes to the record never reach it.
class DataMinerItem final : public DataMinerEntry
{
public:
    explicit DataMinerItem(const DataMinerRecord &record);

    const DataMinerRecord &record() const { return m_data; }

    bool expand() const override { return false; }
    qsizetype count() const override { return 0; }
    DataMinerEntry *objectAtIndex(qsizetype) const override { return nullptr; }
    QVariant objectForKey(const QString &key) const override;
    // Groups come first; leaves among themselves go by their "name".
    Order sort(const DataMinerEntry &other) const override;

private:
    const DataMinerRecord m_data;
};
