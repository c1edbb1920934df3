// The frames' schedule: batches of frames handed to the workers
// (frame_job.h) and written in table order as %08x/%08x.png by the thread
// that writes (frame_written.h).  While frames are made, the next sheet they
// need is decoded ahead, and each animation whose frames are all written and
// held starts its encoding.
#pragma once

#include <functional>
#include <vector>

#include "export/anim_export.h"
#include "export/export_context.h"
#include "frames/frame_plan.h"
#include "export/input/sheets.h"

// beforeFrames() runs on this thread once the first frames are under way on
// the workers and before any frame is written or reported: what it writes
// comes first, as in a run that made no frame ahead.
void ExportFrames(ExportContext* context, const std::vector<PlannedFrame>& plan, RecordSheets* sheets,
                  AnimationsUnderWay* animations, const std::function<void()>& beforeFrames);
