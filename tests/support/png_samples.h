// PNG files of every colour type, bit depth and interlace method, written with
// libpng from known samples, and the 8-bit RGBA pixels those samples stand
// for: what the tests of the PNG decoder and of the converter check against.
#pragma once

#include <png.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "writer/container_writer.h"

inline constexpr int kGrey = PNG_COLOR_TYPE_GRAY;
inline constexpr int kGreyAlpha = PNG_COLOR_TYPE_GRAY_ALPHA;
inline constexpr int kPalette = PNG_COLOR_TYPE_PALETTE;
inline constexpr int kRgb = PNG_COLOR_TYPE_RGB;
inline constexpr int kRgba = PNG_COLOR_TYPE_RGB_ALPHA;

struct PngCase {
    const char* name;
    int colorType;
    int bitDepth;
    bool interlaced;
    bool transparency;  // a tRNS chunk
    uint32_t width;
    uint32_t height;
};

void PrintTo(const PngCase& shape, std::ostream* out);

// A picture as stored in the PNG: original sample values (palette indices
// for palette pictures) plus what PLTE and tRNS hold.
struct SourcePicture {
    PngCase shape{};
    int channels = 0;
    std::vector<uint16_t> samples;  // width * height * channels
    std::vector<png_color> palette;
    std::vector<png_byte> paletteAlpha;
    png_color_16 transparentColor{};
};

// Samples spread over the whole range; palette pictures use fewer alphas
// than entries, and every third pixel of a grey or RGB picture with tRNS has
// the transparent colour.
SourcePicture MakePicture(const PngCase& shape);

// The picture as a PNG file, empty when libpng fails.  `filters` is what
// png_set_filter takes (PNG_FILTER_PAETH, say); 0 leaves the choice to libpng.
Bytes EncodePng(const SourcePicture& picture, int filters = 0);

// The pixels the picture stands for as 8-bit RGBA, top row first: grey and
// palette expanded, samples scaled to 8 bits rounded to nearest, alpha from
// the alpha channel or tRNS.
Bytes ExpectedRgba(const SourcePicture& picture);

// One chunk: length, type, data, CRC.  `declaredLength` may claim more data
// than follows.
void AppendChunk(Bytes* png, const char* type, const Bytes& data, uint32_t declaredLength);
void AppendChunk(Bytes* png, const char* type, const Bytes& data);

// The signature and the IHDR chunk of an 8-bit grey picture.
Bytes PngHead(uint32_t width, uint32_t height);

// A PNG file taken apart: the signature with every chunk but IDAT and IEND,
// and the data of the IDAT chunks together (the compressed image data).
struct PngParts {
    Bytes head;
    Bytes imageData;
};
PngParts SplitImageData(const Bytes& png);

// A file the decoder refuses, and part of the reason it gives.
struct BrokenPng {
    const char* name;
    Bytes bytes;
    const char* reason;  // empty where the reason depends on the damaged bytes
};

// Files cut short, damaged, or above the size limits.
std::vector<BrokenPng> BrokenPngs();
