// The animations: one %08x.webp for each animation with frames written, its
// frames in ascending number on a canvas of the largest frame's width and
// height.  Each is encoded on a worker thread: from its frames held in memory
// as soon as its last frame is written, or, when they were not all held, from
// its frame files once every frame is written, one animation's frames at a
// time.  Problems come in ascending animation number either way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "export/export_context.h"
#include "export/held_frames.h"

struct AnimationResult {
    std::vector<unsigned char> webp;
    std::string error;  // empty when encoded
};

// The animations started while frames are still being written.
struct AnimationsUnderWay {
    std::map<uint32_t, WorkerJob<AnimationResult>> jobs;
    std::deque<uint32_t> started;  // the numbers of `jobs`, oldest first
    std::map<uint32_t, std::string> written;  // "" or why there is no WebP file
};

// Starts encoding animation `number` from all its frames, held in ascending
// number.
void StartHeldAnimation(ExportContext* context, AnimationsUnderWay* underWay, uint32_t number,
                        std::vector<HeldFrame> frames);

// Writes the WebP files of the animations already encoded, then of the
// oldest ones still under way, encoding them on this thread when no worker
// has started them, until at most `keepAtMost` are left: the frames they hold
// stay bounded however fast frames are written.
void WriteEncodedAnimations(ExportContext* context, AnimationsUnderWay* underWay, size_t keepAtMost);

// Every animation's size for the manifest, then, unless animations are off,
// the rest of the WebP files and their problems.
void ExportAnimations(ExportContext* context, AnimationsUnderWay* underWay);
