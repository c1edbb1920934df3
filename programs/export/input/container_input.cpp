#include "export/input/container_input.h"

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
