// One container's export, and its listing.
#pragma once

#include <string>

#include "export/export_context.h"

// Exports `container` into `outDir`: 0 when everything was exported, 2 with
// problems, 1 when nothing could be (one message on standard error).
int ExportContainer(const std::string& container, const std::string& outDir, const ExportSettings& settings,
                    WorkerPool* pool);

// --list: one line per animation on standard output (its directory name,
// name, frame count and canvas size), nothing written.  0, 2 with problems
// in the tables, 1 when the container cannot be read.
int ListContainer(const std::string& container, const ExportSettings& settings);
