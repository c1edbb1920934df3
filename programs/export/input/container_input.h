// The export's container: opened and mapped once (container/mapped_container.h),
// and the bytes it is done with let go in batches.
#pragma once

#include <cstddef>

#include "container/mapped_container.h"

// Bytes of the container done with, let go a few megabytes at a time: each
// letting go costs a system call and a pause of every thread's address
// translation.  Ranges that follow one another, with at most a record
// header between them, are joined; the rest of the queue goes with
// FlushReleases, and at the latest when the queue is destroyed.
struct ReleaseQueue {
    explicit ReleaseQueue(const ContainerInput& input) : input(input) {}
    ReleaseQueue(const ReleaseQueue&) = delete;
    ReleaseQueue& operator=(const ReleaseQueue&) = delete;
    ~ReleaseQueue();

    const ContainerInput& input;
    const unsigned char* start = nullptr;
    size_t size = 0;
};

void QueueRelease(ReleaseQueue* queue, const unsigned char* data, size_t size);
void FlushReleases(ReleaseQueue* queue);
