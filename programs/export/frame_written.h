// The thread that writes, for each frame made on a worker, in plan order: its
// file written and its entries in the manifest, or its problems said.
#pragma once

#include <cstdint>
#include <set>

#include "export/export_context.h"
#include "export/frame_job.h"
#include "frames/frame_plan.h"

// Writes the frame, or adds its problems (a sheet's own problem once, in
// *sheetsReported).  True when written.
bool WriteFrame(ExportContext* context, const PlannedFrame& frame, const FrameResult& result,
                std::set<uint32_t>* sheetsReported);
