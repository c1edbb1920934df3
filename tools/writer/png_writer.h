// Encodes an 8-bit RGB picture as a PNG file in memory, for the tests,
// benchmarks and sample containers that carry sheets.
#pragma once

#include <vector>

#include "writer/container_writer.h"

// `rgb` holds width x height pixels of three bytes (red, green, blue), top
// row first.  Empty on failure.
Bytes PngFromRgb(int width, int height, const std::vector<unsigned char>& rgb);

// A PNG of any layout: `rows` holds the samples as the file stores them
// (bitDepth bits each, each row padded to whole bytes, 16-bit samples
// big-endian), top row first.  `palette` holds RGB triples; `trns` is the
// tRNS chunk's data (palette alphas; or one 16-bit grey or RGB sample value).
struct PngLayout {
    int width = 0;
    int height = 0;
    int colourType = 6;  // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<unsigned char> palette;
    std::vector<unsigned char> trns;
    std::vector<unsigned char> rows;
};
Bytes PngFromLayout(const PngLayout& layout);
