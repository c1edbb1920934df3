// One animation as a GIF file, written with giflib: the canvas, frame order
// and rate of its WebP (each delay the WebP's frame time in hundredths of a
// second, rounded), an endless loop, and one palette for the whole animation
// (gif_palette.h).  A pixel whose alpha is below 128 is transparent, the
// others are opaque.  Every frame covers the whole canvas, its pixels at the
// top left and transparent beyond, and is disposed of to the background,
// which is the transparent index: nothing of a frame shows through the next.
// Opaque GIFs have no transparent index and fill the canvas beyond a frame
// with black.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "export/gif_palette.h"
#include "png/png_decode.h"

// Largest canvas a GIF file can state, and the most pixels one animation's
// frames may hold together while its palette is made.
inline constexpr uint32_t kMaxGifSide = 65535;
inline constexpr uint64_t kMaxGifHeldPixels = uint64_t{1} << 27;

struct GifWriter {
    uint32_t width = 0;
    uint32_t height = 0;
    bool opaque = false;
    int delay = 10;  // hundredths of a second
    uint64_t heldPixels = 0;
    ColourCounts counts;
    std::vector<PngPicture> frames;  // kept until the palette is made
};

// False with the reason in *error when the canvas cannot be a GIF's.
bool StartGifAnimation(uint32_t width, uint32_t height, int fps, bool opaque, GifWriter* writer, std::string* error);

// Counts the frame's colours and keeps it (at most the canvas's size) for
// FinishGifAnimation.  False when the frames would be more than can be held.
bool AddGifFrame(GifWriter* writer, PngPicture frame, std::string* error);

// Makes the palette, maps every frame onto it and gives the whole file.
bool FinishGifAnimation(GifWriter* writer, std::vector<unsigned char>* gif, std::string* error);
