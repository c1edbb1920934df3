// The rows of either decode way, and whole pictures in memory.

#include "codec/png_decode.h"

#include <cstring>
#include <new>

#include "codec/png_decoders.h"

const unsigned char* NextPngRow(PngRows* rows, unsigned char* room, std::string* error)
{
    if (rows->nextRow >= rows->height || (!rows->shortWay && !rows->libpng)) {
        *error = "no more rows";
        return nullptr;
    }
    const uint32_t y = rows->nextRow++;
    if (rows->shortWay) {
        return NextShortWayRow(rows->shortWay.get(), y);
    }
    return NextLibpngRow(rows->libpng.get(), y, room, error);
}

bool FinishPngRows(PngRows* rows, std::string* error)
{
    // The short way's walk over the chunks has read the file up to IEND.
    return !rows->libpng || FinishLibpng(rows->libpng.get(), error);
}

namespace {

// 8-bit RGB to RGBA with every pixel opaque.  `rgb` may be the start of
// `rgba`: the last pixel moves first.
void RgbToRgba(const unsigned char* rgb, unsigned char* rgba, uint32_t width)
{
    for (size_t x = width; x-- > 0;) {
        const unsigned char red = rgb[3 * x];
        const unsigned char green = rgb[3 * x + 1];
        const unsigned char blue = rgb[3 * x + 2];
        rgba[4 * x] = red;
        rgba[4 * x + 1] = green;
        rgba[4 * x + 2] = blue;
        rgba[4 * x + 3] = 255;
    }
}

bool Failed(PngPicture* picture)
{
    *picture = PngPicture{};
    return false;
}

}  // namespace

bool DecodePngRgba(const unsigned char* data, size_t size, PngPicture* picture, std::string* error)
{
    std::string ignored;
    if (error == nullptr) {
        error = &ignored;
    }
    *picture = PngPicture{};
    PngRows rows;
    if (!StartShortWay(data, size, &rows) && !StartLibpng(data, size, &rows, error)) {
        return false;
    }
    // Both sides are within kPngMaxSide, so this is at most 4 * kPngMaxPixels
    // bytes.
    const size_t rowBytes = size_t{4} * rows.width;
    try {
        picture->rgba.resize(rowBytes * rows.height);
    } catch (const std::bad_alloc&) {
        *error = "picture too large to hold in memory";
        return Failed(picture);
    }
    for (uint32_t y = 0; y < rows.height; ++y) {
        // Room for RGB rows too: they are widened where they land.
        unsigned char* target = picture->rgba.data() + static_cast<size_t>(y) * rowBytes;
        const unsigned char* row = NextPngRow(&rows, target, error);
        if (row == nullptr) {
            return Failed(picture);
        }
        if (!rows.hasAlpha) {
            RgbToRgba(row, target, rows.width);
        } else if (row != target) {
            std::memcpy(target, row, rowBytes);
        }
    }
    if (!FinishPngRows(&rows, error)) {
        return Failed(picture);
    }
    picture->width = rows.width;
    picture->height = rows.height;
    return true;
}

bool ReadPngSize(const unsigned char* data, size_t size, uint32_t* width, uint32_t* height, std::string* error)
{
    PngRows rows;
    if (!StartLibpng(data, size, &rows, error)) {
        return false;
    }
    *width = rows.width;
    *height = rows.height;
    return true;
}
