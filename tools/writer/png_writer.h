// Encodes an 8-bit RGB picture as a PNG file in memory, for the tests,
// benchmarks and sample containers that carry sheets.
#pragma once

#include <vector>

#include "writer/container_writer.h"

// `rgb` holds width x height pixels of three bytes (red, green, blue), top
// row first.  Empty on failure.
Bytes PngFromRgb(int width, int height, const std::vector<unsigned char>& rgb);
