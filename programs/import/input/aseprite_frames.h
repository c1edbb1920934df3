// An animation's .aseprite file of the export, taken back into frames: the
// step that turns a sprite edited in a pixel editor into edited frames.
#pragma once

#include <string>
#include <vector>

#include "import/input/atlas_frames.h"
#include "import/input/export_manifest.h"

// Every frame of `animation` out of the .aseprite file `bytes`: frame k of
// the sprite is the animation's k-th frame in number order, the top-left
// width x height of the one layer's pixels there (its cel put back in place).
// False with the reason when the file does not read or no longer fits the
// animation (canvas, frame count, layers).
bool AsepriteFrames(const std::vector<unsigned char>& bytes, const ExportManifest& manifest,
                    const ExportedAnimation& animation, std::vector<CutFrame>* frames, std::string* error);
