// The worker's part of an animation: its files encoded in memory, each as
// the settings ask (%08x.webp, %08x.gif, %08x.atlas.png with its JSON,
// %08x.aseprite), its frames in ascending number on a canvas of the largest
// frame's width and height.  Each frame is taken once for all the files, and
// only the GIF and the atlas keep the frames until their last one is in.
// Nothing is written or said here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "export/export_context.h"
#include "export_dir/manifest_write.h"
#include "export/output/output_dir.h"
#include "export/plan/held_frames.h"
#include "export_dir/atlas_json.h"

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

// Animation `number` from all its frames, held in ascending number.
AnimationResult EncodeHeldAnimation(uint32_t number, std::vector<HeldFrame>& frames, const ExportSettings& settings);

// The animation read back from its frame files in `dir`, one frame at a time.
AnimationResult EncodeWrittenAnimation(const OutputDir& dir, const ManifestAnimation& animation,
                                       const ExportSettings& settings);
