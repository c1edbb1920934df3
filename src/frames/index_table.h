// The index table: every entry of "-INDEX.OPT" resolved through "-ANIMS.OPT"
// to the number of its animation and its frame within that animation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/run_end.h"
#include "frames/opt_bytes.h"

struct IndexEntry {
    uint32_t id = 0;         // record ID of the sheet that holds the frame
    int32_t animation = -1;  // first animation holding the name; -1 when none
    int32_t frame = 0;       // the name's position within that animation
    std::string name;
};

using IndexTable = std::vector<IndexEntry>;

// Resolves every entry of the two tables, printing nothing.  A malformed table
// (a name longer than 255 bytes, a file that ends inside a name or an index
// entry) leaves *table with every entry read before the fault and *fault
// naming it; false then.
bool ResolveIndexTable(TableBytes index, TableBytes anims, IndexTable* table, TableFault* fault);
