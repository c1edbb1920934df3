// PNG files written by the programs: not interlaced, each row of 8-bit and
// 16-bit samples with the filter whose bytes sum least (palette and
// sub-byte rows unfiltered, as such rows compress best), compressed with
// ISA-L (zlib_deflate.h).  Frames are 8-bit RGBA or RGB; a sheet written
// again keeps its own layout and chunks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// What a PNG file is made of besides its image data.
struct PngEncodeLayout {
    uint32_t width = 0;
    uint32_t height = 0;
    int colourType = 6;  // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
    int bitDepth = 8;
    // Whole chunks (length, type, data and CRC), written as they are:
    // `before` between IHDR and IDAT (PLTE and tRNS among them where the
    // layout needs them), `after` between IDAT and IEND.
    std::vector<unsigned char> before;
    std::vector<unsigned char> after;
};

// The bytes of one row of `layout`.
size_t PngRowBytes(const PngEncodeLayout& layout);

// `rows` holds layout.height rows of PngRowBytes(layout) bytes, samples as
// stored (16-bit samples high byte first), top row first.  False when the
// compressor cannot be had or the picture is too large for it.
bool EncodePng(const unsigned char* rows, const PngEncodeLayout& layout, std::vector<unsigned char>* png);

// `pixels` holds width x height pixels of `channels` bytes (4: RGBA, 3: RGB),
// top row first.  False when the compressor cannot be had.
bool EncodePngFrame(const unsigned char* pixels, uint32_t width, uint32_t height, int channels,
                    std::vector<unsigned char>* png);
