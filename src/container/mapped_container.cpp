#include "container/mapped_container.h"

#include <algorithm>

#include "platform/files.h"

bool OpenContainerInput(const std::string& path, ContainerInput* input, std::string* error)
{
    // Protected as the extractor protects its container: no file the program
    // writes may replace it.
    input->file = OpenProtectedContainer(path.c_str());
    if (!input->file) {
        *error = "cannot open the container";
        return false;
    }
    if (!MapFileForReading(path.c_str(), &input->bytes)) {
        *error = "cannot read the container";
        return false;
    }
    const ByteSpan bytes = SpanOf(input->bytes);
    if (!CheckContainerMagic(bytes)) {
        *error = "not a container";
        return false;
    }
    int64_t beyond = 0;
    if (!ReadRecordTable(bytes, &input->records, [](const RecordInfo&) {}, &beyond)) {
        *error = "a record lies beyond the 2 GiB that a container can address";
        return false;
    }
    if (!HasDirectoryRecord(input->records)) {
        *error = "the container has no directory record";
        return false;
    }
    ReadDirectoryItems(bytes, input->records.slots[0].offset, &input->items, &input->declaredItems);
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
    const uint64_t offset = static_cast<uint32_t>(info->offset);
    if (offset < input.bytes.size) {
        record->data = input.bytes.data + offset;
        record->size = static_cast<size_t>(std::min<uint64_t>(info->size, input.bytes.size - offset));
    }
    return true;
}

void ReleaseRecordData(const ContainerInput& input, const RecordData& record)
{
    if (record.data != nullptr) {
        ReleaseFileBytes(input.bytes, static_cast<size_t>(record.data - input.bytes.data), record.size);
    }
}

void ReleaseContainerBytes(const ContainerInput& input)
{
    ReleaseFileBytes(input.bytes, 0, input.bytes.size);
}
