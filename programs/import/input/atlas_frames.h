// An atlas of the export with its JSON, cut back into frames: the step that
// turns an edited picture of many frames into edited frames, whatever tool
// packed it, as long as its JSON says where each frame lies.
#pragma once

#include <string>
#include <vector>

#include "import/input/export_manifest.h"

struct CutFrame {
    size_t frame = 0;                 // index into ExportManifest::frames
    std::vector<unsigned char> rgba;  // the frame's width x height pixels
};

// Every frame of `animation` cut out of the atlas `png` (its file's bytes)
// with the JSON text `json` in the array or the hash layout, taking rotation
// and trimming into account: the trimmed rectangle placed at its
// spriteSourceSize on a transparent picture of sourceSize.  False with the
// reason when the picture does not decode or the JSON no longer fits it.
bool CutAtlasFrames(const std::vector<unsigned char>& png, const std::string& json, const ExportManifest& manifest,
                    const ExportedAnimation& animation, std::vector<CutFrame>* frames, std::string* error);
