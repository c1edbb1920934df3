// Two RGBA pictures of one size compared pixel by pixel, as the export writes
// them: how many pixels differ and the box around them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "export_dir/json_text.h"

struct PixelDiff {
    uint64_t count = 0;
    // The box around the changed pixels, valid when count > 0.
    int64_t left = 0;
    int64_t top = 0;
    int64_t right = 0;   // one past the last column
    int64_t bottom = 0;  // one past the last row
};

// `before` and `after` each hold width x height pixels of 4 bytes.
PixelDiff ComparePixels(const unsigned char* before, const unsigned char* after, int64_t width, int64_t height);

// "N pixels changed in WxH at X,Y".
std::string PixelDiffText(const PixelDiff& diff);

// The same as fields: changed_pixels, box {x, y, width, height}.
void AddPixelDiffData(const PixelDiff& diff, OrderedJson* data);

// A picture marking the changed pixels of two of one size: each changed pixel
// opaque magenta, every other one the new pixel at a quarter of its alpha.
std::vector<unsigned char> MarkChanges(const std::vector<unsigned char>& before,
                                       const std::vector<unsigned char>& after);
