// FBitmap: the in-memory raster of width x height 32-bit pixels, row 0 at the
// top, pixel (x, y) at element x + y * width.  Files are chosen by extension:
// ".bmp" (24-bit BMP, read and written) and ".tga" (32-bit Targa, read only).
#pragma once

#include <cstdint>
#include <memory>

struct FPixel {
    uint8_t blue = 0;
    uint8_t green = 0;
    uint8_t red = 0;
    uint8_t alpha = 0;
};
static_assert(sizeof(FPixel) == 4, "an FPixel is one 32-bit unit");

// Largest side any image may have: libjpeg's own limit for a JPEG dimension.
inline constexpr int32_t kMaxImageSide = 65500;

class FBitmap {
public:
    FBitmap() = default;
    // Allocates width x height zeroed pixels.  Sizes outside 0..kMaxImageSide
    // give an empty image (callers check their sizes before asking).
    FBitmap(int32_t width, int32_t height);
    ~FBitmap() = default;

    FBitmap(const FBitmap&) = delete;
    FBitmap& operator=(const FBitmap&) = delete;

    bool Load(const char* path);
    bool Save(const char* path) const;
    bool LoadBmp(const char* path);
    bool SaveBmp(const char* path) const;
    bool LoadTga(const char* path);

    // Gives the image a new pixel array of the given size, all zero.
    void Reset(int32_t newWidth, int32_t newHeight);

    std::unique_ptr<FPixel[]> pixels;
    int32_t width = 0;
    int32_t height = 0;
};

// True when a width x height picture may be allocated: both sides within
// 0..kMaxImageSide.
bool IsAcceptableImageSize(int64_t width, int64_t height);
