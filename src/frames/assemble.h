// Frame assembly: every frame of "-IMAGES.OPT" cut out of its sheet and stored
// as "%08x/%08x.jpg" (animation, frame) in the working directory.
#pragma once

#include <cstdint>
#include <vector>

#include "common/run_end.h"
#include "frames/index_table.h"
#include "frames/sheet_cache.h"

// How the frame assembly may use memory.
struct AssembleSettings {
    // Decoded sheets kept across image entries (MORVANE_SHEET_CACHE_MIB,
    // in MiB); 0 keeps none, and each image entry decodes its sheets afresh.
    int64_t sheetCacheBytes = kDefaultSheetCacheBytes;
    // Threads, the calling one included (MORVANE_THREADS): with more than
    // one, frames are read and cut ahead and their JPEG data encoded on a
    // worker while this thread stores the frames before them, and the next
    // sheet to decode is decoded on the worker meanwhile.  The files, their
    // order and the console lines are the same for every count.
    int threads = 1;
};

// The settings as the environment gives them; a variable that is unset or
// not a plain decimal number leaves its default.
AssembleSettings AssembleSettingsFromEnvironment();

RunEnd AssembleFrames(const IndexTable& table);

// What one assembly did, for the tests and benchmarks.
struct AssembleLog {
    std::vector<uint32_t> decodedSheets;  // the record ID of every sheet decoded, in order
    std::vector<uint32_t> decodedEarlier;  // ... of those whose rows were decoded ahead
};

// AssembleFrames that also records into *log (which may be null).
RunEnd AssembleFrames(const IndexTable& table, AssembleLog* log);
RunEnd AssembleFrames(const IndexTable& table, const AssembleSettings& settings, AssembleLog* log);

struct SheetsAhead;

// AssembleFrames that takes each sheet, the first time it is needed, from
// the sheets decoded during the extraction (which may be null) when its
// file still holds the bytes decoded.
RunEnd AssembleFrames(const IndexTable& table, const AssembleSettings& settings, AssembleLog* log,
                      SheetsAhead* decodedAhead);
