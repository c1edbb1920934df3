// Sprite atlases: each frame of an animation trimmed of its empty border,
// and the trimmed frames packed into one RGBA picture of at most
// kMaxAtlasSide on a side with stb's rectangle packer.  A pixel is empty when
// all four of its bytes are 0, so that cutting a frame's rectangle out of the
// atlas and placing it on an empty picture of the frame's size gives the
// frame exactly; a frame with no other pixel keeps its top left one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "export_dir/atlas_json.h"

inline constexpr uint32_t kMaxAtlasSide = 8192;

struct AtlasBuilder {
    std::vector<AtlasPlace> places;             // in frame order
    std::vector<std::vector<unsigned char>> kept;  // each kept rectangle's RGBA pixels
    uint64_t area = 0;  // the kept rectangles' pixels together
};

// Trims the frame of width x height RGBA pixels and keeps its rectangle.
// Once the kept rectangles together hold more pixels than an atlas can, their
// pixels are no longer kept: PackAtlas then fails.
void AddAtlasFrame(AtlasBuilder* builder, const unsigned char* rgba, uint32_t width, uint32_t height);

struct Atlas {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<unsigned char> rgba;
};

// Packs the kept rectangles into one picture, as small as the packer makes
// it, of at most kMaxAtlasSide on a side and `maxPixels` pixels, and fills in
// each place's x and y.  False with the reason in *error when they cannot fit.
bool PackAtlas(AtlasBuilder* builder, int64_t maxPixels, Atlas* atlas, std::string* error);
