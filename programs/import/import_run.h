// One import: CONTAINER and EXPORT_DIR in, a new container out.
#pragma once

#include "import/options.h"
#include "platform/worker_pool.h"

// The exit status: 0 written or nothing to write, 2 written leaving out the
// edits that have problems (--keep-going), 1 nothing written.
int RunImport(const ImportOptions& options, WorkerPool* pool);
