// A stable text listing of one container, for git's textconv: one line per
// record (its size and the hash of its bytes), directory entry, sheet (its
// size and the hash of its pixels), animation and frame (its name, size and
// the hash of its pixels as the export makes them), so that `git diff` of a
// container kept under version control shows what changed.
#pragma once

#include <string>

#include "platform/worker_pool.h"

// 0 listed, 2 the container cannot be read.
int ListForTextconv(const std::string& path, WorkerPool* pool);
