// FBitmap: the in-memory raster of width x height 32-bit pixels, row 0 at the
// top, pixel (x, y) at element x + y * width.  Files are chosen by extension:
// ".bmp" (24-bit BMP, read and written) and ".tga" (32-bit Targa, read only).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <new>

#include "codec/pixel_limits.h"

// Without default values, so that pixels allocated for overwriting are left
// as they are: FPixel{} and TryAllocateZeroedPixels give zeros.
struct FPixel {
    uint8_t blue;
    uint8_t green;
    uint8_t red;
    uint8_t alpha;
};
static_assert(sizeof(FPixel) == 4, "an FPixel is one 32-bit unit");
static_assert(std::is_trivially_default_constructible_v<FPixel>, "pixels for overwriting are not cleared");

// `count` zeroed elements, or null when the memory cannot be had: a picture
// too large for the machine is refused with a message, never ended by an
// exception.
template <typename T>
std::unique_ptr<T[]> TryAllocateZeroed(size_t count)
{
    return std::unique_ptr<T[]>(new (std::nothrow) T[count]());
}

// `count` elements left as they are, for a caller that sets every one, or
// null when the memory cannot be had.
template <typename T>
std::unique_ptr<T[]> TryAllocateForOverwrite(size_t count)
{
    return std::unique_ptr<T[]>(new (std::nothrow) T[count]);
}

// The pixel array of a raster: a large one lies where the system can back it
// with large pages, as a sheet's millions of pixels are written at once, and
// its memory serves the next array of its size.
struct PixelRelease {
    size_t count = 0;  // the array's pixels
    void operator()(FPixel* pixels) const;
};
using PixelArray = std::unique_ptr<FPixel[], PixelRelease>;

// `count` pixels left as they are, for a caller that sets every one, or null
// when the memory cannot be had.
PixelArray TryAllocatePixels(size_t count);
// `count` zeroed pixels, or null when the memory cannot be had.
PixelArray TryAllocateZeroedPixels(size_t count);

class FBitmap {
public:
    FBitmap() = default;
    // Allocates width x height zeroed pixels.  Sizes that FitsPixelLimit
    // refuses, or pixels that cannot be allocated, give an empty image
    // (callers check `pixels`).
    FBitmap(int32_t width, int32_t height);
    ~FBitmap() = default;

    FBitmap(const FBitmap&) = delete;
    FBitmap& operator=(const FBitmap&) = delete;

    // By the extension of the path's last component, without regard to
    // letter case: ".bmp" loads with LoadBmp, ".tga" with LoadTga; any other
    // path gives false without a message and leaves the image unchanged.
    bool Load(const char* path);
    // ".bmp" saves with SaveBmp; any other path gives false without a
    // message and creates no file.
    bool Save(const char* path) const;

    // Paths are names as read: both the backslash and the slash separate
    // directories, and messages show the path as given.
    //
    // The readers print their own message (on standard output, no line end)
    // and return false with the image unchanged when the file cannot be
    // opened, has the wrong format, a size that FitsPixelLimit refuses or
    // pixels that cannot be allocated.  Pixels that a file cut short does not
    // supply are zero.
    bool LoadBmp(const char* path);
    bool LoadTga(const char* path);
    // Writes the image as a 24-bit BMP file; false with a message when the
    // file cannot be created or cannot be written completely (a file written
    // in part is removed).
    bool SaveBmp(const char* path) const;

    // Gives the image a new pixel array of the given size, all zero; a size
    // that FitsPixelLimit refuses, or memory that cannot be had, leaves the
    // image empty.
    void Reset(int32_t newWidth, int32_t newHeight);

    PixelArray pixels;
    int32_t width = 0;
    int32_t height = 0;
};

// Where the extension of `path` begins: the last dot of its last component,
// which is the text after the last backslash or slash or, in a path without
// either whose second character is a colon, after that colon.  Gives the
// length of the path when the last component has no dot.
size_t PathExtensionOffset(const char* path);
