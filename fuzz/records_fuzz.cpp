// Container scan over arbitrary bytes.
#include <cstdio>

#include "container/records.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    FILE* file = fmemopen(const_cast<unsigned char*>(data), size, "rb");
    if (file == nullptr) {
        return 0;
    }
    RecordTable table;
    if (CheckContainerMagic(file)) {
        ScanRecords(file, &table);
        FindRecord(table, 2);
    }
    std::fclose(file);
    return 0;
}
