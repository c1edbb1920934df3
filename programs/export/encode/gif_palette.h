// One palette for many pictures: the opaque colours of every picture are
// counted, libimagequant makes a palette of at most kGifColours colours from
// the counts, each counted colour takes its nearest palette colour (by the
// squared differences of its channels), and every pixel then takes the
// palette colour of its own colour, without dithering, so that what stays
// still in an animation stays still in its GIF.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Opaque colours of a palette: one index of the 256 a GIF has stays free for
// transparency.
inline constexpr int kGifColours = 255;

// How often each opaque colour occurs.  Colours are counted exactly while
// there are fewer than kMaxCountedColours of them; at that many, each
// channel's three low bits are dropped, and one more each time the colours
// reach that many again, and the colours that then agree are counted as
// one, the middle of what they stand for (libimagequant does the same with
// the pictures it reads itself).  So the palette's work stays small, and
// pictures of few colours keep them exactly.
inline constexpr size_t kMaxCountedColours = size_t{1} << 11;

struct ColourCounts {
    std::vector<uint32_t> keys;  // 0xFFRRGGBB as counted; 0 marks an empty slot
    std::vector<uint32_t> counts;
    size_t used = 0;
    int droppedBits = 0;  // of each channel, 0 to 7
};

// Counts `count` pixels of the colour (r, g, b).
void CountColour(ColourCounts* counts, unsigned char r, unsigned char g, unsigned char b, uint64_t count);

// Counts every pixel of `pixels` RGBA pixels whose alpha is 128 or more, as
// the opaque colour it has; the others are transparent and not counted.
void CountOpaqueColours(ColourCounts* counts, const unsigned char* rgba, size_t pixels);

struct SharedPalette {
    std::vector<unsigned char> rgb;  // three bytes a colour; none when nothing was counted
    ColourCounts colours;            // the colours counted
    std::vector<unsigned char> index;  // the palette colour of each slot of colours.keys
};

// The palette of the colours counted, and the palette colour of each of
// them.  False with the reason in *error when libimagequant fails.
bool MakeSharedPalette(ColourCounts counts, SharedPalette* palette, std::string* error);

// One index a pixel for `pixels` RGBA pixels: `transparentIndex` for a pixel
// whose alpha is below 128 when it is 0 to 255, and the palette colour of the
// pixel's colour otherwise.
void MapOntoPalette(const SharedPalette& palette, const unsigned char* rgba, size_t pixels, int transparentIndex,
                    unsigned char* indices);
