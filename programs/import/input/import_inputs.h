// The import's inputs checked before any edit is looked for: the container,
// the output's name, the export's manifest, and the frames as the export
// placed them.  Each check that fails prints its one message.
#pragma once

#include "common/run_end.h"
#include "import/import_context.h"
#include "platform/worker_pool.h"

// The container, the output's name and the manifest.
RunEnd OpenInputs(ImportContext* context);

// The frames as the export placed them, by place and by sheet; the run goes
// on when every frame of the manifest is one of them, with its name and size.
RunEnd PlanExportedFrames(ImportContext* context, WorkerPool* pool);
