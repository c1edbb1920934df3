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

// Prints "Malformed %s file: %s\n" on standard output and gives the failed
// run's status: a malformed option table ends the run.
RunEnd ReportTableFault(const TableFault& fault);

// The phase over the two tables' bytes: resolves them into *table, printing
// every index name as read; a malformed table ends the run with one line
// naming the file.
RunEnd ReadIndexTable(TableBytes index, TableBytes anims, IndexTable* table);

// ReadIndexTable on "-INDEX.OPT" and "-ANIMS.OPT" in the working directory.
RunEnd LoadIndexTable(IndexTable* table);
