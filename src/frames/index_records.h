// The records of "-INDEX.OPT": a signed 32-bit count, then per entry a 32-bit
// sheet record ID, a name and 8 skipped bytes.  Bytes after the last of the
// count entries are ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "frames/opt_bytes.h"

inline constexpr const char* kIndexFile = "-INDEX.OPT";

struct IndexRecord {
    size_t offset = 0;  // of the entry in the table
    uint32_t id = 0;
    std::string_view name;
    // Set when the entry is cut short after its name; the table ends there.
    TableFault fault;
};

struct IndexReader {
    TableCursor cursor;
    int32_t left = 0;  // entries not yet given
};

// A reader at the first entry.  An empty table, a count cut short by the end of
// the file and a count of 0 or less all give no entries.
IndexReader StartIndexRecords(TableBytes bytes);

// The most entries the rest of the table can hold: room is made for these, never
// for what the count alone claims.
size_t IndexRecordsAtMost(const IndexReader& reader);

// The next entry.  False at the end of the table, and at a fault before an
// entry's name, which then goes into *fault (its reason stays null otherwise).
bool NextIndexRecord(IndexReader* reader, IndexRecord* record, TableFault* fault);
