// The index table: every entry of "-INDEX.OPT" resolved through "-ANIMS.OPT"
// to the number of its animation and its frame within that animation.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/run_end.h"

struct IndexEntry {
    uint32_t id = 0;         // record ID of the sheet that holds the frame
    int32_t animation = -1;  // first animation holding the name; -1 when none
    int32_t frame = 0;       // the name's position within that animation
    std::string name;
};

using IndexTable = std::vector<IndexEntry>;

// Reads "-INDEX.OPT" and "-ANIMS.OPT" from the working directory, printing
// every index name, and fills *table.
RunEnd LoadIndexTable(IndexTable* table);

// The same on streams already open: "-INDEX.OPT" and "-ANIMS.OPT".  A
// malformed table (a name longer than 255 bytes, a file that ends inside a
// name or an index entry) ends the run with one line naming the file.
RunEnd ReadIndexTable(FILE* indexFile, FILE* animsFile, IndexTable* table);

// Where a table turned out malformed: the file's name and what is wrong.
struct TableFault {
    const char* file = nullptr;  // null for well-formed tables
    const char* reason = nullptr;
};

// ReadIndexTable for readers other than the run: nothing is printed.  A
// malformed table leaves *table with every entry read before the fault and
// *fault naming it.
void ReadIndexTableQuietly(FILE* indexFile, FILE* animsFile, IndexTable* table, TableFault* fault);
