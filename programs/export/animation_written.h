// The thread that writes, for each animation encoded on a worker: its files
// written, then, in ascending animation number, their problems said and the
// manifest told which were made.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "export/animation_job.h"
#include "export/export_context.h"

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

// Writes the files an animation's job made.
AnimationWritten WriteAnimation(ExportContext* context, uint32_t number, const AnimationResult& result);

// The problems of an animation's files, and which the manifest names.
void ReportAnimation(ExportContext* context, ManifestAnimation* animation, const AnimationWritten& written);
