// The comparisons that need pixels: frames whose records or sheets differ,
// and sheets whose bytes differ.  They go to the worker threads one sheet
// pair at a time: each sheet is decoded once for every frame cut from it,
// and only where its bytes differ from the other side's, or where a frame
// cut from it changed its pieces.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "diff/pixel_compare.h"
#include "diff/side.h"
#include "platform/worker_pool.h"

// Two frames to compare by their pixels.
struct FramePair {
    const PlannedFrame* before = nullptr;
    const PlannedFrame* after = nullptr;
};

struct FrameVerdict {
    bool compared = false;  // false: a sheet did not decode
    bool sameSize = true;
    PixelDiff diff;
    // With pictures kept: both frames' pixels, when they differ.
    std::vector<unsigned char> beforePixels;
    std::vector<unsigned char> afterPixels;
};

struct SheetVerdict {
    uint32_t id = 0;
    bool decoded = false;
    uint32_t oldWidth = 0, oldHeight = 0, newWidth = 0, newHeight = 0;
    PixelDiff diff;
};

struct SheetProblem {
    uint32_t id = 0;
    bool newSide = false;
    std::string why;
};

struct PixelResults {
    std::vector<FrameVerdict> frames;  // one per pair, in the pairs' order
    std::vector<SheetVerdict> sheets;  // in the order of the IDs asked for
    std::vector<SheetProblem> problems;
};

// True when the two frames show the same pixels without a look at them: the
// same size and pieces, cut from sheets of the same bytes (or both from
// none).
bool SameWithoutPixels(const DiffSide& before, const DiffSide& after, const FramePair& pair);

// Compares `pairs` and the sheets `sheetIds` (each present on both sides
// with other bytes) on the pool's workers.  Pixels of differing frames are
// kept when `keepPictures`.
PixelResults ComparePixelsOf(const DiffSide& before, const DiffSide& after, const std::vector<FramePair>& pairs,
                             const std::vector<uint32_t>& sheetIds, bool keepPictures, WorkerPool* pool);
