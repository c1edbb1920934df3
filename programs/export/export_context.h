// What the steps of one container's export share: the container, the output
// directory, the settings, the worker threads, the problems and the manifest
// being filled.  Workers compute into memory; the thread that runs the steps
// alone writes files and prints, in the order of a one-thread run.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "codec/pixel_limits.h"
#include "export/input/container_input.h"
#include "export/options.h"
#include "export/output/manifest.h"
#include "export/output/output_dir.h"
#include "export/plan/held_frames.h"
#include "export/problems.h"
#include "export/progress.h"
#include "page/atlas_json.h"
#include "platform/worker_pool.h"

struct ExportSettings : ExportChoices {
    int64_t sheetBudget = 0;
    // Largest frame and animation canvas taken, in pixels; the fuzzer
    // lowers it so that its inputs cannot spend their time allocating.
    int64_t maxPixels = kMaxImagePixels;
    // Frame pixels held for the animations at once (held_frames.h); beyond
    // it, animations are read back from their frame files.
    int64_t heldFrameBudget = kHeldFrameBudget;
    std::string program;  // "morvane-export VERSION"
    std::string version;  // VERSION alone
};

struct ExportContext {
    const ContainerInput& input;
    OutputDir& dir;
    const ExportSettings& settings;
    WorkerPool* pool;
    Problems& problems;
    Progress& progress;
    // -IMAGES.OPT, whose pages are let go as its frames are written, so that
    // memory does not grow with the table.
    RecordData frameTable;
    std::map<uint32_t, ManifestSheet> sheets;
    std::map<uint32_t, ManifestAnimation> animations;
    // Where each frame lies in its animation's atlas, for the animations
    // whose atlas was written.
    std::map<uint32_t, std::vector<AtlasPlace>> atlasPlaces;
};

// Jobs under way at once: enough to keep every thread busy while the
// oldest one's results are written.
inline size_t JobsInFlight(const WorkerPool* pool)
{
    return 2 * (pool == nullptr ? 1 : pool->threads.size() + 1);
}

// "%08x", and "%08x/%08x.png" for a frame.
std::string HexName(uint32_t value);
std::string FrameFile(uint32_t animation, uint32_t number);
