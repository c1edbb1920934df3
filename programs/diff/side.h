// One container of a comparison: mapped once, with its directory, its
// option tables and the frames the export would make of it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/byte_cursor.h"
#include "container/mapped_container.h"
#include "frames/frame_plan.h"
#include "frames/option_tables.h"
#include "platform/worker_pool.h"

struct DiffSide {
    std::string path;
    ContainerInput input;
    OptionTables tables;
    IndexTable index;
    std::vector<PlannedFrame> frames;  // in table order
    // The last directory entry of each name, as the extraction leaves it.
    std::unordered_map<std::string, uint32_t> files;
    // For the old side of a comparison: which of its records hold the bytes
    // of which new records, by old and new ID, each pair compared once.
    // Filled on the main thread only.
    mutable std::map<std::pair<uint32_t, uint32_t>, bool> sameBytes;
};

// False with one sentence in *error when the container cannot be read at all.
// The option tables and the frames are read by PlanDiffSide.
bool OpenDiffSide(const std::string& path, DiffSide* side, std::string* error);

// The option tables and the frames the export would make of them.
void PlanDiffSide(DiffSide* side);

// True when the two files hold the same bytes: nothing differs.  Compared a
// few megabytes at a time on the pool's workers.
bool SameContainerBytes(const DiffSide& before, const DiffSide& after, WorkerPool* pool);

// The bytes record `id` holds in the file; empty when no record has it.
ByteSpan RecordBytes(const DiffSide& side, uint32_t id);

// True when the record exists on its side.
bool HasRecord(const DiffSide& side, uint32_t id);

// True when both records exist and hold the same bytes; `before` keeps the
// answer.  Not for worker threads.
bool SameRecordBytes(const DiffSide& before, uint32_t oldId, const DiffSide& after, uint32_t newId);
