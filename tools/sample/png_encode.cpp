/*
 * Turns a canvas into PNG bytes in two stages. EncodePng lays the pixels out in the requested
 * layout, collecting a palette on the way if one is needed, and then hands plain pointers to
 * WritePicture, which runs libpng and appends its output through a callback. The vectors stay in
 * EncodePng because a libpng error jumps back into WritePicture, which then returns normally and
 * lets them be destroyed as usual.
 */
#include "png_encode.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <map>
#include <tuple>

namespace {

// Borrows all its arrays, so their owner must keep them alive and unresized until WritePicture
// returns. A palette size of zero leaves the matching chunk out.
struct PngPicture {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int colourType = 0;
    png_bytepp rows = nullptr;
    const png_color* palette = nullptr;
    int paletteSize = 0;
    const png_byte* paletteAlpha = nullptr;
    int paletteAlphaSize = 0;
};

// libpng delivers the file in many pieces, so each is added at the end. The I/O pointer is the
// `out` given to png_set_write_fn.
void AppendToBytes(png_structp png, png_bytep data, size_t length)
{
    Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Memory needs no flush, but a null here would make libpng fall back on its own default.
void FlushNothing(png_structp) {}

// libpng reports errors by longjmp: nothing with a destructor lives here.
bool WritePicture(const PngPicture* picture, Bytes* out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Volatile because it changes after setjmp: without it, its value after a longjmp would be
    // indeterminate.
    volatile bool written = false;
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
        png_set_write_fn(png, out, AppendToBytes, FlushNothing);
        png_set_IHDR(png, info, picture->width, picture->height, 8, picture->colourType, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        if (picture->paletteSize > 0) {
            png_set_PLTE(png, info, picture->palette, picture->paletteSize);
        }
        if (picture->paletteAlphaSize > 0) {
            png_set_tRNS(png, info, picture->paletteAlpha, picture->paletteAlphaSize, nullptr);
        }
        // The header, palette and transparency must be set before this call writes them; the rows
        // and the end follow in file order.
        png_write_info(png, info);
        png_write_image(png, picture->rows);
        png_write_end(png, nullptr);
        written = true;
    }
    // Reached after success, after a jump and when a struct could not be created.
    png_destroy_write_struct(&png, &info);
    return written;
}

}  // namespace

bool EncodePng(const Canvas& canvas, PngLayout layout, Bytes* png)
{
    const size_t width = static_cast<size_t>(canvas.width);
    const size_t channels = layout == PngLayout::Rgb ? 3 : layout == PngLayout::Rgba ? 4 : 1;
    std::vector<Bytes> rows(static_cast<size_t>(canvas.height), Bytes(width * channels));
    std::vector<png_color> palette;
    std::vector<png_byte> paletteAlpha;
    std::map<std::tuple<uint8_t, uint8_t, uint8_t, uint8_t>, png_byte> paletteIndex;

    for (size_t y = 0; y < rows.size(); ++y) {
        for (size_t x = 0; x < width; ++x) {
            const Rgba& pixel = canvas.pixels[y * width + x];
            unsigned char* target = &rows[y][x * channels];
            if (layout != PngLayout::Palette) {
                const unsigned char rgba[4] = {pixel.r, pixel.g, pixel.b, pixel.a};
                // Copying three of the four bytes is what drops alpha for Rgb.
                std::memcpy(target, rgba, channels);
                continue;
            }
            // Alpha is part of the key: one RGB value with two alphas takes two palette entries.
            const auto key = std::make_tuple(pixel.r, pixel.g, pixel.b, pixel.a);
            auto found = paletteIndex.find(key);
            if (found == paletteIndex.end()) {
                // Indices are single bytes, so the 257th distinct colour fails, before `png` has
                // been touched.
                if (palette.size() == 256) {
                    return false;
                }
                found = paletteIndex.emplace(key, static_cast<png_byte>(palette.size())).first;
                palette.push_back({pixel.r, pixel.g, pixel.b});
                paletteAlpha.push_back(pixel.a);
            }
            *target = found->second;
        }
    }

    // tRNS is needed up to the last colour that is not opaque.
    while (!paletteAlpha.empty() && paletteAlpha.back() == 255) {
        // Alphas 255, 0, 255, 255 shrink to 255, 0; an opaque palette ends up empty and gets no
        // tRNS.
        paletteAlpha.pop_back();
    }
    std::vector<png_bytep> rowPointers;
    for (Bytes& row : rows) {
        rowPointers.push_back(row.data());
    }
    PngPicture picture;
    picture.width = static_cast<png_uint_32>(canvas.width);
    picture.height = static_cast<png_uint_32>(canvas.height);
    picture.colourType = layout == PngLayout::Rgb    ? PNG_COLOR_TYPE_RGB
                         : layout == PngLayout::Rgba ? PNG_COLOR_TYPE_RGB_ALPHA
                                                     : PNG_COLOR_TYPE_PALETTE;
    picture.rows = rowPointers.data();
    picture.palette = palette.data();
    picture.paletteSize = static_cast<int>(palette.size());
    picture.paletteAlpha = paletteAlpha.data();
    picture.paletteAlphaSize = static_cast<int>(paletteAlpha.size());
    // The callback only appends, so old contents must go first.
    png->clear();
    return WritePicture(&picture, png);
}
