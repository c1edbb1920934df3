// FBitmap's 24-bit BMP files: FBitmap::LoadBmp and FBitmap::SaveBmp
// (bitmap.h), defined in bmp.cpp, and the layout they share with the JPEG
// steps, which stream BMP rows without an FBitmap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "extractor/raster/bitmap.h"

// The 14-byte file header and the 40-byte information header.
inline constexpr size_t kBmpHeaderSize = 54;

// The header fields that the readers use; the others are not examined.
struct BmpHeader {
    uint32_t dataOffset = 0;  // where the pixel rows begin, from the file's start
    int32_t width = 0;
    int32_t height = 0;  // positive: rows stored bottom row first
    uint16_t bitsPerPixel = 0;
};

// Takes the fields from the 54 header bytes; bytes that a short file did not
// supply must be zero.
BmpHeader ParseBmpHeader(const unsigned char* bytes);

// Bytes per stored row: width x 3 rounded up to a multiple of four.
inline int64_t BmpRowStride(int32_t width)
{
    return (int64_t{width} * 3 + 3) & ~int64_t{3};
}

// Rows move between a BMP file and memory in blocks of about this many bytes
// (at least one row): one read or write per block, never one per row.
inline constexpr int64_t kBmpBlockBytes = 256 * 1024;

// Rows per block for rows of `stride` bytes in a picture `height` rows high
// (at least 1).
inline int32_t BmpBlockRows(int64_t stride, int32_t height)
{
    const int64_t rows = stride > 0 ? kBmpBlockBytes / stride : height;
    return static_cast<int32_t>(rows < 1 ? 1 : (rows > height ? (height > 0 ? height : 1) : rows));
}

// The 54 header bytes the writer puts before the rows of a width x height
// picture ("BM", sizes, 40-byte information header, 1 plane, 24 bits, no
// compression, everything else zero).  The size must be acceptable.
void BuildBmpHeader(int32_t width, int32_t height, unsigned char* bytes);

// Writes a width x height picture given as rows of red, green and blue bytes
// (the top row first, width x 3 bytes each) as the 24-bit BMP file that
// FBitmap::SaveBmp writes for the same pixels, with its messages.
bool SaveRgbRowsAsBmp(const unsigned char* rgb, int32_t width, int32_t height, const char* path);

// The whole file that FBitmap::SaveBmp writes for a picture, laid out in
// memory, so that a frame's file can be made ahead of its turn.
struct BmpFileBytes {
    std::unique_ptr<unsigned char[]> data;  // null when there is none
    size_t size = 0;
};

// None when SaveBmp would refuse the picture or its bytes cannot be held:
// SaveBmp then says why.
BmpFileBytes LayOutBmpFile(const FBitmap& picture);

// Writes the laid-out bytes as the file `path`, in one write, with SaveBmp's
// messages; false, the file removed, when it cannot.
bool WriteBmpFileBytes(const BmpFileBytes& bytes, const char* path);
