// A PNG written again with some of its pixels changed, in its own layout
// wherever the new pixels fit it exactly: a palette picture stays a palette
// picture with its palette in its order, a grey one stays grey, an opaque
// one stays without alpha, and the samples of every pixel that did not change
// stay as stored (16 bits included).  Text, gamma, colour-space and
// physical-size chunks go along as they are.  Read with libpng, written with
// the programs' own encoder (png_encode.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The stored layout: PNG colour type (0 grey, 2 RGB, 3 palette, 4 grey and
// alpha, 6 RGBA) and bits per sample.
struct PngLayoutName {
    int colourType = 6;
    int bitDepth = 8;
};

// "palette 8-bit", "grey 16-bit", "RGBA 8-bit" ...
std::string DescribePngLayout(const PngLayoutName& layout);

// Writes the changed picture into *png, not interlaced: `rgba` holds
// the new picture in 8-bit RGBA as the project's decoder gives it (width x
// height x 4, top row first), `changed` one byte per pixel, non-zero where
// the pixel differs from the original's decoded pixel.  *from is the
// original's layout, *written the new one.  A new 8-bit
// sample v of a 16-bit picture becomes v x 257, so that it decodes to v.
// A picture whose new pixels do not fit its layout becomes 8-bit RGBA, or,
// at 16 bits, the 16-bit layout with colour or alpha added as a new pixel
// needs it.  False with the reason on failure.
bool RewritePng(const unsigned char* original, size_t size, const unsigned char* rgba, const unsigned char* changed,
                std::vector<unsigned char>* png, PngLayoutName* from, PngLayoutName* written, std::string* error);
