#include "export/input/container_input.h"

#include <algorithm>
#include <cstdio>

#include "platform/files.h"

bool OpenContainerInput(const std::string& path, ContainerInput* input, std::string* error)
{
    // Protected as the extractor protects its container: no file the export
    // writes may replace it, even where it lies inside the output directory.
    input->file = OpenProtectedContainer(path.c_str());
    if (!input->file) {
        *error = "cannot open the container";
        return false;
    }
    if (!CheckContainerMagic(input->file.get())) {
        *error = "not a container";
        return false;
    }
    int64_t beyond = 0;
    if (!ReadRecordTable(input->file.get(), &input->records, [](const RecordInfo&) {}, &beyond)) {
        *error = "a record lies beyond the 2 GiB that a container can address";
        return false;
    }
    if (!HasDirectoryRecord(input->records)) {
        *error = "the container has no directory record";
        return false;
    }
    if (!MapFileForReading(path.c_str(), &input->bytes)) {
        *error = "cannot read the container";
        return false;
    }
    const int64_t directory = input->records.slots[0].offset;
    input->declaredItems = ReadDirectoryCount(input->file.get(), directory);
    // The extraction reads fields past the end as zero; an entry with no byte
    // in the file is not taken, so that a count of two thousand million
    // costs nothing.
    const int64_t fileSize = static_cast<int64_t>(input->bytes.size);
    for (int32_t j = 0; j < input->declaredItems; ++j) {
        if (directory + 4 + static_cast<int64_t>(kDirectoryEntrySize) * j >= fileSize) {
            break;
        }
        DirectoryItem item;
        item.terminated = ReadDirectoryEntry(input->file.get(), directory, j, &item.entry);
        input->items.push_back(std::move(item));
    }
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

ReleaseQueue::~ReleaseQueue()
{
    FlushReleases(this);
}

void FlushReleases(ReleaseQueue* queue)
{
    if (queue->size > 0) {
        ReleaseRecordData(queue->input, RecordData{queue->start, queue->size, 0});
    }
    queue->start = nullptr;
    queue->size = 0;
}

void QueueRelease(ReleaseQueue* queue, const unsigned char* data, size_t size)
{
    constexpr size_t kReleaseStep = size_t{4} << 20;
    if (data == nullptr || size == 0) {
        return;
    }
    // Records follow one another with a header between them: a range that
    // starts shortly after the queued one joins it, header and all.
    constexpr size_t kJoinedGap = size_t{64} << 10;
    const unsigned char* end = queue->start + queue->size;
    if (queue->size > 0 && (data < end || static_cast<size_t>(data - end) > kJoinedGap)) {
        FlushReleases(queue);
    }
    if (queue->size == 0) {
        queue->start = data;
    }
    queue->size = static_cast<size_t>(data + size - queue->start);
    if (queue->size >= kReleaseStep) {
        FlushReleases(queue);
    }
}
