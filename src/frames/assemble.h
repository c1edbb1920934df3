// Frame assembly: every frame of "-IMAGES.OPT" cut out of its sheet and stored
// as "%08x/%08x.jpg" (animation, frame) in the working directory.
#pragma once

#include <cstdint>
#include <vector>

#include "common/run_end.h"
#include "frames/index_table.h"

RunEnd AssembleFrames(const IndexTable& table);

// What one assembly did, for the tests and benchmarks.
struct AssembleLog {
    std::vector<uint32_t> decodedSheets;  // the record ID of every sheet decoded, in order
};

// AssembleFrames that also records into *log (which may be null).
RunEnd AssembleFrames(const IndexTable& table, AssembleLog* log);
