#include "container/records.h"



namespace {

constexpr uint32_t kContainerMagic = 0x4244514Du;  // "MQDB"
constexpr uint32_t kRecordMagic = 0x4352514Du;     // "MQRC"
constexpr int64_t kFirstRecord = 28;
constexpr size_t kRecordHeaderSize = 28;
constexpr size_t kRecordIdField = 8;
// Record offsets are signed 32-bit values in the format.
constexpr int64_t kLastAddressableOffset = INT32_MAX;

}  // namespace

bool CheckContainerMagic(ByteSpan container)
{
    ByteCursor cursor{container, 0};
    uint32_t magic = 0;
    return TakeLe32(&cursor, &magic) && magic == kContainerMagic;
}

bool ReadRecordTable(ByteSpan container, RecordTable* table, const std::function<void(const RecordInfo&)>& seen,
                     int64_t* beyond)
{
    *table = RecordTable();
    int64_t position = kFirstRecord;
    while (static_cast<uint64_t>(position) < container.size) {
        ByteCursor cursor{container, static_cast<size_t>(position)};
        // The records end at the end of the file or at the first header whose
        // magic is not "MQRC".  A header cut short by the end of the file is
        // not a record either.
        uint32_t magic = 0;
        RecordInfo record;
        if (!TakeLe32(&cursor, &magic) || magic != kRecordMagic || !cursor.Has(kRecordHeaderSize - 4)) {
            break;
        }
        const int64_t dataOffset = position + static_cast<int64_t>(kRecordHeaderSize);
        if (dataOffset > kLastAddressableOffset) {
            *beyond = position;
            return false;
        }
        SkipBytes(&cursor, kRecordIdField - 4);
        TakeLe32(&cursor, &record.id);
        TakeLe32(&cursor, &record.size);
        record.offset = static_cast<int32_t>(dataOffset);
        seen(record);
        position = dataOffset + record.size;

        if (record.id == kDirectoryRecordId) {
            table->slots[0] = record;
        } else {
            table->firstSlot.try_emplace(record.id, table->count());
            table->slots.push_back(record);
        }
    }
    return true;
}

bool HasDirectoryRecord(const RecordTable& table)
{
    return table.slots[0].id == kDirectoryRecordId;
}

const RecordInfo* FindRecord(const RecordTable& table, uint32_t id)
{
    if (table.slots[0].id == id) {
        return &table.slots[0];
    }
    auto found = table.firstSlot.find(id);
    return found == table.firstSlot.end() ? nullptr : &table.slots[found->second];
}
