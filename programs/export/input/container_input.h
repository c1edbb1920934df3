// One container opened for reading only: its record table and directory read
// without printing, and its bytes mapped, from which records are taken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "container/directory.h"
#include "container/records.h"
#include "platform/file_ptr.h"
#include "platform/mapped_file.h"

struct DirectoryItem {
    FileEntry entry;
    bool terminated = true;  // the name has its NUL within its field
};

struct ContainerInput {
    FilePtr file;
    MappedFile bytes;
    RecordTable records;
    std::vector<DirectoryItem> items;
    int32_t declaredItems = 0;  // the directory's entry count, which may claim more than it holds
};

// False with one sentence in *error when the container cannot be read at all:
// it cannot be opened, is not a container, reaches past what its positions
// can address, or has no directory record.  Directory entries lying wholly
// past the end of the file are not taken (declaredItems says how many were
// claimed).
bool OpenContainerInput(const std::string& path, ContainerInput* input, std::string* error);

// The bytes of record `id` that the file holds.
struct RecordData {
    const unsigned char* data = nullptr;
    size_t size = 0;      // what the file holds of it
    uint32_t stated = 0;  // the size its header states
};

// False when no record has that ID.
bool FindRecordData(const ContainerInput& input, uint32_t id, RecordData* record);

// Done with a record's bytes for now: their pages may leave the process's
// memory, so that an export's memory does not grow with the container.
void ReleaseRecordData(const ContainerInput& input, const RecordData& record);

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
