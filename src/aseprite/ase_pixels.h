// A layer's pixels in one frame, as an editor shows them: the frame's cel of
// that layer placed at its position on a transparent picture.  Editors store
// a cel cut to the rectangle its pixels need, so that a frame comes back
// only with its cel put back in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "aseprite/ase_file.h"

// width x height RGBA pixels, top row first: the cel of `layer` that frame
// `frame` shows (a linked cel followed), clipped to the picture, its pixels
// as stored; (0,0,0,0) where it does not reach.  False, with *error set, for
// a sprite that is not RGBA; a frame without such a cel gives a transparent
// picture.
bool LayerPixels(const AseFile& file, size_t frame, uint16_t layer, uint32_t width, uint32_t height,
                 std::vector<unsigned char>* rgba, const char** error);
