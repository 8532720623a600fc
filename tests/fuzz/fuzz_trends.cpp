// A trends answer of the microblogging service as the trends fetcher reads
// it. Nothing may crash, and whatever the answer holds, the miner, the
// search menu and the tray are handed no more lists, and no longer lists,
// than the bounds; what is left out is counted.

#include "FuzzSupport.h"

#include "core/MXTrends.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    MXFuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    qsizetype dropped = -1;
    const QList<MXTrends::TrendList> lists = MXTrends::read(MXFuzz::bytes(data, size), &dropped);
    if (dropped < 0)
        MXFuzz::fail("the trends left out are not counted");
    if (lists.size() > MXTrends::kMaximumLists)
        MXFuzz::fail("more lists than the bound", QString::number(lists.size()));
    for (const MXTrends::TrendList &list : lists) {
        if (list.queries.size() > MXTrends::kMaximumTrends)
            MXFuzz::fail("a list longer than the bound", list.key);
    }
    return 0;
}
