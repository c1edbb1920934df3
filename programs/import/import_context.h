// What the stages of one import share from start to end: the options, the
// container, the export's manifest, the frames as the export planned them,
// the edits found and the progress line.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "container/mapped_container.h"
#include "frames/frame_plan.h"
#include "frames/index_table.h"
#include "frontend/progress_line.h"
#include "import/import_input.h"
#include "import/input/export_manifest.h"
#include "import/options.h"
#include "import/plan/edits.h"

struct ImportContext {
    const ImportOptions& options;
    std::string output;  // the new container's name
    ContainerInput container;
    ExportManifest manifest;
    IndexTable index;
    std::vector<PlannedFrame> plan;
    std::unique_ptr<ImportInput> input;
    EditSet edits;
    ProgressLine progress;
};

// The name that begins every line the import prints.
inline constexpr const char* kImportProgram = "morvane-import";
