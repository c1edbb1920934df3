// The animations' schedule: when each animation's job starts on a worker and
// when the thread that writes takes it back.  Every animation with frames
// written gets its files (animation_job.h): from its frames held in memory,
// started as soon as its last frame is written, or, when they were not all
// held, read back from its frame files once every frame is written.
// Problems come in ascending animation number either way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "export/animation_job.h"
#include "export/animation_written.h"
#include "export/export_context.h"
#include "export/plan/held_frames.h"
#include "platform/worker_pool.h"

// The animations started while frames are still being written.
struct AnimationsUnderWay {
    std::map<uint32_t, WorkerJob<AnimationResult>> jobs;
    std::deque<uint32_t> started;  // the numbers of `jobs`, oldest first
    std::map<uint32_t, AnimationWritten> written;
};

// Starts encoding animation `number` from all its frames, held in ascending
// number.
void StartHeldAnimation(ExportContext* context, AnimationsUnderWay* underWay, uint32_t number,
                        std::vector<HeldFrame> frames);

// Writes the files of the animations already encoded, then of the
// oldest ones still under way, encoding them on this thread when no worker
// has started them, until at most `keepAtMost` are left: the frames they hold
// stay bounded however fast frames are written.
void WriteEncodedAnimations(ExportContext* context, AnimationsUnderWay* underWay, size_t keepAtMost);

// Every animation's size for the manifest, then, unless animations are off,
// the rest of the WebP files and their problems.
void ExportAnimations(ExportContext* context, AnimationsUnderWay* underWay);
