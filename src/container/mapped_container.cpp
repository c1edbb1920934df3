/*
 * Turns a container file into a mapping with its record table, then hands out records as pointers
 * into that mapping. MapContainerRecords stops at the first failed check, and OpenContainerInput
 * turns that fault into a sentence or goes on to read the directory. The pointers FindRecordData
 * gives hold only while the input's mapping does.
 */
#include "container/mapped_container.h"

#include <algorithm>

#include "platform/files.h"

ContainerFault MapContainerRecords(const char* path, ContainerInput* input, const RecordVisit& visit,
                                   int64_t* beyond)
{
    if (!input->file) {
        return ContainerFault::kCannotOpen;
    }
    if (!MapFileForReading(path, &input->bytes)) {
        return ContainerFault::kCannotRead;
    }
    const ByteSpan bytes = SpanOf(input->bytes);
    if (!CheckContainerMagic(bytes)) {
        return ContainerFault::kNotAContainer;
    }
    if (visit.started) {
        visit.started();
    }
    // Calling an empty std::function throws, so a missing visitor is replaced by one that does
    // nothing.
    const auto seen = visit.seen ? visit.seen : [](const RecordInfo&) {};
    if (!ReadRecordTable(bytes, &input->records, seen, beyond)) {
        return ContainerFault::kBeyondAddressable;
    }
    return HasDirectoryRecord(input->records) ? ContainerFault::kNone : ContainerFault::kNoDirectory;
}

bool OpenContainerInput(const std::string& path, ContainerInput* input, std::string* error)
{
    // Protected as the extractor protects its container: no file the program
    // writes may replace it.
    input->file = OpenProtectedContainer(path.c_str());
    int64_t beyond = 0;
    switch (MapContainerRecords(path.c_str(), input, RecordVisit{}, &beyond)) {
    case ContainerFault::kNone:
        break;
    case ContainerFault::kCannotOpen:
        *error = "cannot open the container";
        return false;
    case ContainerFault::kCannotRead:
        *error = "cannot read the container";
        return false;
    case ContainerFault::kNotAContainer:
        *error = "not a container";
        return false;
    case ContainerFault::kBeyondAddressable:
        *error = "a record lies beyond the 2 GiB that a container can address";
        return false;
    case ContainerFault::kNoDirectory:
        *error = "the container has no directory record";
        return false;
    }
    // Slot 0 is used only here, after kNone has confirmed that there is a directory record.
    ReadDirectoryItems(SpanOf(input->bytes), input->records.slots[0].offset, &input->items, &input->declaredItems);
    return true;
}

bool FindRecordData(const ContainerInput& input, uint32_t id, RecordData* record)
{
    const RecordInfo* info = FindRecord(input.records, id);
    if (info == nullptr) {
        return false;
    }
    *record = RecordData{};
    record->stated = info->size;
    // Widened as unsigned, so that a negative offset becomes a position of 2 GiB or more and not
    // one before the mapping.
    const uint64_t offset = static_cast<uint32_t>(info->offset);
    if (offset < input.bytes.size) {
        record->data = input.bytes.data + offset;
        // A record stating 100 bytes at offset 950 of a 1000-byte file gets size 50 and stated
        // 100; at offset 1000 it keeps null data and size 0, and is still found.
        record->size = static_cast<size_t>(std::min<uint64_t>(info->size, input.bytes.size - offset));
    }
    return true;
}

void ReleaseRecordData(const ContainerInput& input, const RecordData& record)
{
    // Null data belongs to a record starting past the end, which has no position to subtract.
    if (record.data != nullptr) {
        ReleaseFileBytes(input.bytes, static_cast<size_t>(record.data - input.bytes.data), record.size);
    }
}

void ReleaseContainerBytes(const ContainerInput& input)
{
    ReleaseFileBytes(input.bytes, 0, input.bytes.size);
}
