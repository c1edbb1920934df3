/*
 * Manages the raster's pixel memory and picks a file format by extension. Allocation failures come
 * back as null arrays, which Reset turns into an empty image. Load and Save only choose the
 * format; the reading and writing is done by the per-format methods.
 */
#include "extractor/raster/bitmap.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/ascii_case.h"
#include "platform/memory.h"

void PixelRelease::operator()(FPixel* pixels) const
{
    // The block's size is worked out again from `count`, so the deleter must carry the same count
    // the array was allocated with.
    FreeLargeBlock(pixels, count * sizeof(FPixel));
}

PixelArray TryAllocatePixels(size_t count)
{
    // Without this test the byte count could wrap around and yield a block far smaller than asked
    // for.
    if (count > SIZE_MAX / sizeof(FPixel)) {
        return nullptr;
    }
    return PixelArray(static_cast<FPixel*>(AllocateLargeBlock(count * sizeof(FPixel))), PixelRelease{count});
}

PixelArray TryAllocateZeroedPixels(size_t count)
{
    PixelArray pixels = TryAllocatePixels(count);
    if (pixels != nullptr) {
        std::memset(pixels.get(), 0, count * sizeof(FPixel));
    }
    return pixels;
}

FBitmap::FBitmap(int32_t width, int32_t height)
{
    Reset(width, height);
}

void FBitmap::Reset(int32_t newWidth, int32_t newHeight)
{
    // Freeing the old array first means both need not fit in memory together. Zeroing the sizes as
    // well keeps them in step with the null array on both early returns.
    pixels.reset();
    width = 0;
    height = 0;
    if (!FitsPixelLimit(newWidth, newHeight)) {
        return;
    }
    // The product is taken in 64 bits, since two int32_t factors could overflow.
    pixels = TryAllocateZeroedPixels(static_cast<size_t>(int64_t{newWidth} * newHeight));
    if (!pixels) {
        return;
    }
    width = newWidth;
    height = newHeight;
}

size_t PathExtensionOffset(const char* path)
{
    const size_t length = std::strlen(path);
    size_t componentStart = 0;
    for (size_t i = 0; i < length; ++i) {
        if (path[i] == '\\' || path[i] == '/') {
            componentStart = i + 1;
        }
    }
    if (componentStart == 0 && length >= 2 && path[1] == ':') {
        componentStart = 2;
    }
    // Stopping at componentStart keeps a directory's dot from counting: "a.b/c" gives 5, its
    // length, and so an empty extension.
    for (size_t i = length; i > componentStart; --i) {
        if (path[i - 1] == '.') {
            return i - 1;
        }
    }
    return length;
}

namespace {

// ASCII comparison without regard to letter case.
bool HasExtension(const char* path, std::string_view extension)
{
    return EqualsIgnoringCase(path + PathExtensionOffset(path), extension);
}

}  // namespace

bool FBitmap::Load(const char* path)
{
    if (HasExtension(path, ".bmp")) {
        return LoadBmp(path);
    }
    if (HasExtension(path, ".tga")) {
        return LoadTga(path);
    }
    return false;
}

bool FBitmap::Save(const char* path) const
{
    if (HasExtension(path, ".bmp")) {
        return SaveBmp(path);
    }
    return false;
}
