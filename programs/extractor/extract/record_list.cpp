#include "extractor/extract/record_list.h"

#include <cinttypes>
#include <cstdio>

RunEnd ScanRecords(ByteSpan container, RecordTable* table)
{
    std::printf("Records list:\n");
    int64_t beyond = 0;
    const bool read = ReadRecordTable(
        container, table,
        [](const RecordInfo& record) {
            std::printf("ID: 0x%08x Offset: 0x%08x Size: 0x%08x\n", record.id,
                        static_cast<uint32_t>(record.offset), record.size);
        },
        &beyond);
    if (!read) {
        std::printf("Unknown file format: a record at 0x%" PRIx64 " lies beyond the 2 GiB that a container can address\n",
                    static_cast<uint64_t>(beyond));
        return RunEndsWith(kFailedRun);
    }
    return RunGoesOn();
}
