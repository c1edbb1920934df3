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
#include "export_dir/paths.h"
#include "export/input/container_input.h"
#include "export/plan/held_frames.h"
#include "export_dir/manifest_write.h"
#include "export/options.h"
#include "export/output/output_dir.h"
#include "export/problems.h"
#include "export_dir/atlas_json.h"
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
    ExportProblems& problems;
    ProgressLine& progress;
    // -IMAGES.OPT, whose pages are let go as its frames are written, so that
    // memory does not grow with the table.
    RecordData frameTable;
    std::map<uint32_t, ManifestSheet> sheets;
    std::map<uint32_t, ManifestAnimation> animations;
    // Where each frame lies in its animation's atlas, for the animations
    // whose atlas was written.
    std::map<uint32_t, std::vector<AtlasPlace>> atlasPlaces;
};

