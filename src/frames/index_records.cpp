/*
 * Walks the index table entry by entry over bytes in memory. StartIndexRecords takes the count,
 * and NextIndexRecord counts it down while the cursor moves on. A fault sets the remaining count
 * to 0, so the calls after it just give false.
 */
#include "frames/index_records.h"

#include <algorithm>

namespace {

constexpr size_t kSkippedAfterName = 8;
// The fewest bytes an entry takes: its ID, a NUL and the skipped bytes.
constexpr size_t kSmallestEntry = 4 + 1 + kSkippedAfterName;
constexpr const char* kCutShort = "the file ends inside an index entry";

}  // namespace

IndexReader StartIndexRecords(TableBytes bytes)
{
    IndexReader reader;
    reader.cursor.bytes = bytes;
    int32_t count = 0;
    if (TakeLe32Signed(&reader.cursor, &count) && count > 0) {
        reader.left = count;
    }
    return reader;
}

size_t IndexRecordsAtMost(const IndexReader& reader)
{
    // With 100 bytes left and a count of 1000 this gives 100 / 13 = 7.
    return std::min(static_cast<size_t>(reader.left), reader.cursor.Remaining() / kSmallestEntry);
}

bool NextIndexRecord(IndexReader* reader, IndexRecord* record, TableFault* fault)
{
    *fault = TableFault{};
    if (reader->left <= 0) {
        return false;
    }
    --reader->left;
    *record = IndexRecord{};
    record->offset = reader->cursor.offset;
    if (!TakeLe32(&reader->cursor, &record->id)) {
        *fault = FaultIn(kIndexFile, kCutShort);
        reader->left = 0;
        return false;
    }
    const NameRead read = TakeName(&reader->cursor, &record->name);
    if (read != NameRead::kOk) {
        *fault = FaultIn(kIndexFile, NameFault(read));
        reader->left = 0;
        return false;
    }
    // The name is already known here, so the record is still given, with the fault inside it and
    // true returned.
    if (!SkipBytes(&reader->cursor, kSkippedAfterName)) {
        record->fault = FaultAfterName(kIndexFile, kCutShort, record->name);
        reader->left = 0;
    }
    return true;
}
