// The container file: header, records and the record table.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "common/byte_cursor.h"
#include "common/run_end.h"

struct RecordInfo {
    uint32_t id = 0;
    uint32_t size = 0;
    int32_t offset = 0;  // file position of the record's first data byte
};

// Slot 0 is reserved for the directory record (ID 2): all zero until one is
// scanned, then the last one scanned.  Slots 1 to count - 1 hold the other
// records in file order.  The table grows with the container.
struct RecordTable {
    std::vector<RecordInfo> slots = std::vector<RecordInfo>(1);
    // For every ID of slots 1 and up, its first slot: lookups stay constant
    // time however many records the container holds.
    std::unordered_map<uint32_t, uint32_t> firstSlot;

    uint32_t count() const { return static_cast<uint32_t>(slots.size()); }
};

inline constexpr uint32_t kDirectoryRecordId = 2;

// True when the container's bytes begin with "MQDB".
bool CheckContainerMagic(ByteSpan container);

// Fills *table with the records from the first one on, calling seen() for each
// as it is read, and prints nothing.  False, with *beyond the position of the
// record header at fault, for a container that reaches past what its 32-bit
// positions can address; the records before it are in *table.
bool ReadRecordTable(ByteSpan container, RecordTable* table, const std::function<void(const RecordInfo&)>& seen,
                     int64_t* beyond);

// True when slot 0 holds a directory record.
bool HasDirectoryRecord(const RecordTable& table);

// The first slot, from slot 0 up, whose ID is `id`; nullptr when none is.
const RecordInfo* FindRecord(const RecordTable& table, uint32_t id);
