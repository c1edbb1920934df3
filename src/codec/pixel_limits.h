// The sizes a picture may have, the same for every reader and writer of
// pictures: a few header bytes must never make a program allocate and clear
// more than this.
#pragma once

#include <cstdint>

// Largest side a picture bound for or coming from a JPEG file may have:
// libjpeg's own limit for a JPEG dimension.  A raster itself has no side
// limit, only the pixel limit below.
inline constexpr int32_t kMaxImageSide = 65500;
// Largest pixel count any image may have: 2^28 pixels, 1 GiB of 4-byte pixels
// (16384 x 16384).  It also keeps a 24-bit BMP file under 4 GiB, the most
// that its 32-bit size fields can state.
inline constexpr int64_t kMaxImagePixels = int64_t{1} << 28;

// True when a width x height raster may be allocated: both sides at least 0
// and at most kMaxImagePixels pixels (a side of an empty picture is bounded
// by the same figure).
inline bool FitsPixelLimit(int64_t width, int64_t height)
{
    return width >= 0 && height >= 0 && width <= kMaxImagePixels && height <= kMaxImagePixels &&
           width * height <= kMaxImagePixels;
}

// True when a width x height picture may go to or come from a JPEG file:
// FitsPixelLimit, and both sides within 0..kMaxImageSide.
inline bool IsAcceptableImageSize(int64_t width, int64_t height)
{
    return FitsPixelLimit(width, height) && width <= kMaxImageSide && height <= kMaxImageSide;
}
