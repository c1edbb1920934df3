/*
 * Walks the records of a container from header to header and cuts out or replaces the data of one.
 * RecordData and WithRecordData find it through ListRecords and clip its end to the file, so a
 * record cut short can still be used.
 */
#include "support/container_records.h"

#include <algorithm>

#include "common/le.h"

std::vector<RecordSpan> ListRecords(const Bytes& container)
{
    std::vector<RecordSpan> records;
    size_t at = 28;
    // The length is tested first, so that the tag and the size are read inside the file.
    while (at + 28 <= container.size() && ReadLe32(container.data() + at) == 0x4352514Du) {
        RecordSpan record;
        record.id = ReadLe32(container.data() + at + 8);
        record.header = at;
        record.size = ReadLe32(container.data() + at + 12);
        records.push_back(record);
        // Added as size_t, a large size does not wrap round to an earlier place but ends the loop.
        at += 28 + size_t{record.size};
    }
    return records;
}

Bytes RecordData(const Bytes& container, uint32_t id)
{
    for (const RecordSpan& record : ListRecords(container)) {
        if (record.id == id) {
            const size_t start = record.header + 28;
            const size_t end = std::min(container.size(), start + record.size);
            return Bytes(container.begin() + static_cast<long>(start), container.begin() + static_cast<long>(end));
        }
    }
    return {};
}

Bytes WithRecordData(const Bytes& container, uint32_t id, const Bytes& data)
{
    for (const RecordSpan& record : ListRecords(container)) {
        if (record.id == id) {
            const size_t start = record.header + 28;
            const size_t end = std::min(container.size(), start + record.size);
            Bytes out(container.begin(), container.begin() + static_cast<long>(start));
            // Later records move by the difference in length; their bytes stay as they were.
            WriteLe32(out.data() + record.header + 12, static_cast<uint32_t>(data.size()));
            out.insert(out.end(), data.begin(), data.end());
            out.insert(out.end(), container.begin() + static_cast<long>(end), container.end());
            return out;
        }
    }
    return container;
}

int PngColourType(const Bytes& png)
{
    // Signature 8, chunk length and type 8, width and height 8: the bit depth is byte 24, the
    // colour type byte 25.
    return png.size() > 25 ? png[25] : -1;
}

int PngBitDepth(const Bytes& png)
{
    return png.size() > 24 ? png[24] : -1;
}
