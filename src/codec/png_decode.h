// The PNG decoder of the programs that read sprite sheets: a program that
// writes each row out as it comes, and the programs that need a whole sheet
// in memory.
//
// Every PNG the format allows is read: grey, grey with alpha, palette, RGB and
// RGBA, tRNS transparency, 1 to 16 bits per sample, interlaced or not.  Palette
// and grey pixels are expanded to RGB, tRNS becomes alpha and 16-bit samples
// are scaled to 8 bits, rounded to nearest.  Gamma and colour profile chunks
// are not applied: samples are taken as stored.  Only the chunks the pixels
// need are read (IHDR, PLTE, tRNS, IDAT, IEND); text, colour space and every
// other ancillary chunk are skipped unread, so a chunk's declared length never
// makes the decoder allocate.  Pictures wider or taller than kPngMaxSide, or
// of more than kPngMaxPixels pixels, are refused before any pixel is read.
//
// Two ways decode a file.  libpng's way (png_libpng_decode.cpp) takes any PNG.  The
// short way (png_fast_decode.cpp) takes only the common sheet and inflates its
// image data at once; it declines every other file, and libpng's way then
// takes the file from its first byte.  Wherever both take a file they give
// the same rows, and libpng's way takes every file the short way takes, but
// for a few deflate codes that only zlib refuses (png_fast_decode.cpp);
// fuzz/png_decode_diff_fuzz.cpp checks both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "codec/pixel_limits.h"
#include "codec/rgba_picture.h"

// Largest side and largest pixel count accepted: the pixel limits every
// reader of pictures shares.
inline constexpr uint32_t kPngMaxSide = static_cast<uint32_t>(kMaxImageSide);
inline constexpr uint64_t kPngMaxPixels = static_cast<uint64_t>(kMaxImagePixels);

using PngPicture = RgbaPicture;

// Decodes a PNG held in memory into 8-bit RGBA. False on failure, with a short reason in *error (no printing).
// The short way takes the file when it qualifies, libpng's way otherwise, as
// in the converter.  On failure the picture is left empty.
bool DecodePngRgba(const unsigned char* data, size_t size, PngPicture* picture, std::string* error);

// The width and height of a PNG held in memory, read as a decode reads its
// header, with the same checks and bounds; no pixel is read.  False on
// failure, with a short reason in *error.
bool ReadPngSize(const unsigned char* data, size_t size, uint32_t* width, uint32_t* height, std::string* error);

// ---------------------------------------------------------------------------
// Row by row.  A decode starts with one of the Start functions below, which
// read the file up to its pixels and choose its layout; NextPngRow then gives
// the rows, top row first, and FinishPngRows reads the rest of the file.
// Rows hold 8-bit RGB, or RGBA where the file has alpha or tRNS.

struct PngShortWay;   // png_fast_decode.cpp
struct PngLibpngWay;  // png_libpng_decode.cpp
struct PngWayRelease {
    void operator()(PngShortWay* way) const;
    void operator()(PngLibpngWay* way) const;
};

struct PngRows {
    uint32_t width = 0;
    uint32_t height = 0;
    bool hasAlpha = false;  // rows of width x 4 bytes (RGBA); otherwise width x 3 (RGB)
    // NextPngRow writes each row into the room its caller gives (libpng's way,
    // rows that are not interlaced); otherwise the rows are the decoder's own
    // and it needs no room.
    bool usesRoom = false;
    uint32_t nextRow = 0;  // rows given so far
    // The way that decodes the file: one of the two.
    std::unique_ptr<PngShortWay, PngWayRelease> shortWay;
    std::unique_ptr<PngLibpngWay, PngWayRelease> libpng;
};

// Largest file the short way takes.
inline constexpr size_t kPngShortWayMaxFile = size_t{256} << 20;

// The short way, for the common sheet: 8-bit RGB or RGBA, not interlaced, a
// 32 KiB zlib window, only IHDR, one run of IDAT chunks, IEND and a few of
// the ancillary chunks the decode skips, every CRC right.  False, without a
// reason, for any other file and for any file it has a doubt about: then
// libpng's way must take it.  Once started, the rows no longer need the
// file's bytes.
bool StartShortWay(const unsigned char* file, size_t size, PngRows* rows);
// The same, gathering image data spread over several IDAT chunks inside the
// file's own bytes instead of a buffer of its own: afterwards, whether it
// took the file or not, the bytes may no longer hold the file.
bool StartShortWayInPlace(unsigned char* file, size_t size, PngRows* rows);

// libpng's way, for any PNG: from a stream at the file's start, which must
// stay open until the decode ends, or from bytes in memory, which must
// outlive it.  False with the reason in *error when the file is refused.
bool StartLibpng(FILE* file, PngRows* rows, std::string* error);
bool StartLibpng(const unsigned char* data, size_t size, PngRows* rows, std::string* error);

// The next row: written into `room` (width x 3 or 4 bytes) when
// rows->usesRoom, otherwise in the decoder's memory until the next call.
// Null with the reason in *error when the file turns out to be damaged; the
// decode cannot go on then.
const unsigned char* NextPngRow(PngRows* rows, unsigned char* room, std::string* error);

// After the last row: reads the rest of the file up to IEND, so that a damaged
// tail is noticed.  False with the reason in *error.
bool FinishPngRows(PngRows* rows, std::string* error);
