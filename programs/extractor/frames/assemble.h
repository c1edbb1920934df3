// Frame assembly: every frame of "-IMAGES.OPT" cut out of its sheet and stored
// as "%08x/%08x.jpg" (animation, frame) in the working directory.
#pragma once

#include "common/run_end.h"
#include "extractor/convert/sheet_store.h"
#include "frames/index_table.h"
#include "platform/worker_pool.h"

struct AssembleOptions {
    // The run's sheets.
    SheetStore* sheets = nullptr;
    // The run's worker: with a thread, frames are cut and encoded on it ahead
    // of their turn and the next sheet to decode is decoded on it meanwhile.
    // The files, their order and the console lines are the same either way.
    WorkerPool* worker = nullptr;
};

RunEnd AssembleFrames(const IndexTable& table, const AssembleOptions& options);
