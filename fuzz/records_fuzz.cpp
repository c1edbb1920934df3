// Container scan over arbitrary bytes.
#include <cstdint>
#include <vector>

#include "container/directory.h"
#include "extractor/extract/record_list.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    const ByteSpan bytes{data, size};
    RecordTable table;
    // Only input that passes the magic check reaches the scan.
    if (CheckContainerMagic(bytes)) {
        ScanRecords(bytes, &table);
        // The result is dropped; the call is here to run the search over the scanned table.
        FindRecord(table, 2);
        // Must hold before slots[0] is read below.
        if (HasDirectoryRecord(table)) {
            std::vector<DirectoryItem> items;
            int32_t declared = 0;
            ReadDirectoryItems(bytes, table.slots[0].offset, &items, &declared);
        }
    }
    return 0;
}
