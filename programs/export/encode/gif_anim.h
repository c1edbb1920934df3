// One animation as a GIF file, written with giflib: the canvas, frame order
// and rate of its WebP (each delay the WebP's frame time in hundredths of a
// second, rounded), an endless loop, and one palette for the whole animation
// (gif_palette.h).  A pixel whose alpha is below 128 is transparent, the
// others are opaque.  A frame's pixels lie at the top left of the canvas;
// each frame is drawn as the rectangle around its opaque pixels and disposed
// of to the background, so that the canvas is transparent beyond it and
// nothing of a frame shows through the next.  Opaque GIFs have no
// transparent index: their frames cover the canvas, black beyond the frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "codec/png_decode.h"
#include "export/encode/gif_palette.h"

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
