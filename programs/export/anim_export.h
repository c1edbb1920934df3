// The animations' files: for each animation with frames written, its frames
// in ascending number on a canvas of the largest frame's width and height,
// as %08x.webp, %08x.gif, %08x.atlas.png with %08x.atlas.json, and
// %08x.aseprite, each as the settings ask.  Each animation is one job on a worker thread, which takes
// each frame once for all of its files: from its frames held in memory as
// soon as its last frame is written, or, when they were not all held, read
// back from its frame files once every frame is written.  Only the GIF and
// the atlas keep the frames until their last one is in.  Problems come in
// ascending animation number either way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "export/export_context.h"
#include "export/plan/held_frames.h"

// One file of an animation: asked for, then made or not.
struct AnimationOutput {
    bool wanted = false;
    std::string error;  // why it was not made
    std::vector<unsigned char> bytes;

    bool pending() const { return wanted && error.empty(); }
};

struct AnimationResult {
    AnimationOutput webp;
    AnimationOutput gif;
    AnimationOutput atlas;      // the picture
    AnimationOutput atlasJson;  // written only with the picture
    AnimationOutput aseprite;
    std::vector<AtlasPlace> atlasPlaces;  // where the atlas holds each frame
};

// What became of an animation's files once written: for each file asked
// for, "" or why there is none.
struct AnimationWritten {
    bool webpWanted = false;
    bool gifWanted = false;
    bool atlasWanted = false;
    bool asepriteWanted = false;
    std::string webp;
    std::string gif;
    std::string atlas;
    std::string aseprite;
    std::vector<AtlasPlace> atlasPlaces;  // of an atlas written
};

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
