// Frames as PNG files: 8-bit RGBA (or RGB, where every pixel is opaque by
// construction), not interlaced, each row with the filter whose bytes sum
// least, compressed with libdeflate.
#pragma once

#include <cstdint>
#include <vector>

// `pixels` holds width x height pixels of `channels` bytes (4: RGBA, 3: RGB),
// top row first.  False when the compressor cannot be had.
bool EncodePngFrame(const unsigned char* pixels, uint32_t width, uint32_t height, int channels,
                    std::vector<unsigned char>* png);
