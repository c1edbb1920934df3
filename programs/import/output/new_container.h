// The new container: the original's bytes copied in blocks, each changed
// record keeping its place, ID and header but for its size field, with its
// new data; then read back and checked before it takes its final name.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "container/mapped_container.h"
#include "platform/worker_pool.h"

struct RecordChange {
    uint32_t id = 0;
    int64_t header = 0;    // where its record header lies
    size_t present = 0;    // data bytes the original file holds of it
    std::vector<unsigned char> data;  // its new data, while it is written
    uint64_t newSize = 0;
    uint64_t dataHash = 0;
    bool sheet = false;      // a sheet: its data must decode to pixelHash
    uint64_t pixelHash = 0;
};

// The largest container the format can address, and the largest record.
inline constexpr uint64_t kMaxContainerBytes = (uint64_t{1} << 31) - 1;
inline constexpr uint64_t kMaxRecordBytes = (uint64_t{1} << 32) - 1;

// The record the extractor reads for `id` (the first in table order), as a
// change to fill; false when no record has it.
bool ChangeOf(const ContainerInput& input, uint32_t id, RecordChange* change);

// Writes the new container to `path` (a new file).  `changes` are in file
// order; makeData(i, change, error) gives change i its data just before it is
// written, and its data is let go once written.  False with one sentence in
// *error when a change fails, a size passes what the format can hold, or
// the file cannot be written; the file is then removed.
bool WriteNewContainer(const ContainerInput& input, std::vector<RecordChange>* changes, const std::string& path,
                       const std::function<bool(size_t, RecordChange*, std::string*)>& makeData, std::string* error);

// Reads the written container back: every byte outside the changed records'
// size fields and data must be the original's, every changed record's data
// its new bytes, and every changed sheet must decode to its new pixels (the
// decodes on the pool's workers, a few at a time).
bool CheckNewContainer(const ContainerInput& input, const std::vector<RecordChange>& changes, const std::string& path,
                       WorkerPool* pool, std::string* error);
