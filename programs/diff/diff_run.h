// A comparison of two containers from start to end: what it prints, the page
// it writes on request, and its status.
#pragma once

#include "diff/options.h"
#include "platform/worker_pool.h"

// 0 no difference, 1 some difference, 2 trouble.
int RunDiff(const DiffOptions& options, WorkerPool* pool);
