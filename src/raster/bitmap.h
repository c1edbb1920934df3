// FBitmap: the in-memory raster of width x height 32-bit pixels, row 0 at the
// top, pixel (x, y) at element x + y * width.  Files are chosen by extension:
// ".bmp" (24-bit BMP, read and written) and ".tga" (32-bit Targa, read only).
#pragma once

#include <cstddef>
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
// Largest pixel count any image may have: 2^28 pixels, 1 GiB of FPixels
// (16384 x 16384).  A few header bytes must not make the tool allocate and
// clear more than that; it also keeps a 24-bit BMP file under 4 GiB, the
// most that its 32-bit size fields can state.
inline constexpr int64_t kMaxImagePixels = int64_t{1} << 28;

class FBitmap {
public:
    FBitmap() = default;
    // Allocates width x height zeroed pixels.  Sizes that
    // IsAcceptableImageSize refuses give an empty image (callers check their
    // sizes before asking).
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

    // The readers print their own message (on standard output, no line end)
    // and return false with the image unchanged when the file cannot be
    // opened, has the wrong format or a size that IsAcceptableImageSize
    // refuses.  Pixels that a file cut short does not supply are zero.
    bool LoadBmp(const char* path);
    bool LoadTga(const char* path);
    // Writes the image as a 24-bit BMP file; false with a message when the
    // file cannot be created.
    bool SaveBmp(const char* path) const;

    // Gives the image a new pixel array of the given size, all zero; a size
    // that IsAcceptableImageSize refuses leaves the image empty.
    void Reset(int32_t newWidth, int32_t newHeight);

    std::unique_ptr<FPixel[]> pixels;
    int32_t width = 0;
    int32_t height = 0;
};

// True when a width x height picture may be allocated: both sides within
// 0..kMaxImageSide and at most kMaxImagePixels pixels.
bool IsAcceptableImageSize(int64_t width, int64_t height);

// Where the extension of `path` begins: the last dot of its last component,
// which is the text after the last backslash or slash or, in a path without
// either whose second character is a colon, after that colon.  Gives the
// length of the path when the last component has no dot.
size_t PathExtensionOffset(const char* path);
