// What every step of an import reads: the container, the export directory
// with its manifest, and the frames as the export placed them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "container/mapped_container.h"
#include "frames/frame_plan.h"
#include "import/input/export_manifest.h"
#include "platform/worker_pool.h"

struct ImportInput {
    const ContainerInput& container;
    std::string exportDir;
    const ExportManifest& manifest;
    // The frames of the export, by (animation, number), and those of each
    // sheet ID, as the export's own plan gives them.
    std::map<std::pair<uint32_t, uint32_t>, const PlannedFrame*> planned;
    std::map<uint32_t, std::vector<const PlannedFrame*>> bySheet;
    WorkerPool* pool = nullptr;
};

// The file `relative` of the export directory ('/' between names).
std::string ExportPath(const ImportInput& input, const std::string& relative);

// A whole file's bytes; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::vector<unsigned char>* bytes);
