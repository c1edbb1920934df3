/*
 * Encodes PNGs in memory with libpng along two paths. PngFromRgb uses the simplified API for plain
 * RGB, while PngFromLayout drives the full write API through WriteLayout, for control over colour
 * type, bit depth, interlacing, palette and transparency. On that second path the output grows
 * through a write callback, and a failure discards whatever was collected. Both paths report
 * failure as an empty result.
 */
#include "writer/png_writer.h"

#include <png.h>

#include <csetjmp>

Bytes PngFromRgb(int width, int height, const std::vector<unsigned char>& rgb)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // With a null buffer libpng only computes the size needed. The row stride of 0 means that rows
    // are tightly packed, so `rgb` must hold width x height x 3 bytes.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr)) {
        return {};
    }
    Bytes png(size);
    if (!png_image_write_to_memory(&image, png.data(), &size, 0, rgb.data(), 0, nullptr)) {
        return {};
    }
    // The second call stores the number of bytes actually written in `size`, so the buffer is cut
    // to match.
    png.resize(size);
    return png;
}

namespace {

void AppendPngBytes(png_structp png, png_bytep data, size_t length)
{
    // The pointer is the `out` that WriteLayout hands to png_set_write_fn.
    Bytes* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Memory output has nothing to flush, but passing a null callback would make libpng use its
// default, which expects a FILE.
void FlushNoBytes(png_structp) {}

// libpng reports errors by longjmp: nothing with a destructor is made here.
bool WriteLayout(const PngLayout& layout, png_bytepp rows, Bytes* out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // A local changed after setjmp has an indeterminate value after longjmp unless it is volatile.
    volatile bool written = false;
    // An error in the calls below lands here again with a nonzero value, skips the block and goes
    // on to the cleanup with `written` still false.
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
        png_set_write_fn(png, out, AppendPngBytes, FlushNoBytes);
        png_set_IHDR(png, info, static_cast<png_uint_32>(layout.width), static_cast<png_uint_32>(layout.height),
                     layout.bitDepth, layout.colourType, layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        std::vector<png_color> palette;
        // Only whole triples count: 7 bytes give two colours and the last byte is ignored.
        for (size_t i = 0; i + 2 < layout.palette.size(); i += 3) {
            palette.push_back(png_color{layout.palette[i], layout.palette[i + 1], layout.palette[i + 2]});
        }
        if (!palette.empty()) {
            png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
        }
        png_color_16 colour{};
        if (!layout.trns.empty()) {
            if (layout.colourType == PNG_COLOR_TYPE_PALETTE) {
                png_set_tRNS(png, info, layout.trns.data(), static_cast<int>(layout.trns.size()), nullptr);
            } else {
                auto sample = [&layout](size_t i) {
                    // Joins two big-endian bytes: 01 02 gives 258. Grey needs at least two bytes
                    // in `trns`, the other types six.
                    return static_cast<png_uint_16>(layout.trns[2 * i] << 8 | layout.trns[2 * i + 1]);
                };
                if (layout.colourType == PNG_COLOR_TYPE_GRAY) {
                    colour.gray = sample(0);
                } else {
                    colour.red = sample(0);
                    colour.green = sample(1);
                    colour.blue = sample(2);
                }
                png_set_tRNS(png, info, nullptr, 0, &colour);
            }
        }
        png_write_info(png, info);
        // Given all rows at once, libpng makes the seven Adam7 passes itself when interlacing is
        // on.
        png_write_image(png, rows);
        png_write_end(png, nullptr);
        written = true;
    }
    // Reached on success and failure alike; it also copes with either pointer being null.
    png_destroy_write_struct(&png, &info);
    return written;
}

}  // namespace

Bytes PngFromLayout(const PngLayout& layout)
{
    // The row length follows from the data: 12 bytes over 4 rows gives 3. It must match what
    // libpng expects for the width, colour type and bit depth, as libpng reads that many bytes
    // from each row pointer. The test avoids dividing by zero.
    const size_t rowBytes = layout.height > 0 ? layout.rows.size() / static_cast<size_t>(layout.height) : 0;
    std::vector<png_bytep> rows;
    // libpng takes non-const row pointers, so they point into a copy, which must stay alive and
    // unresized until WriteLayout returns.
    Bytes copy = layout.rows;
    for (int y = 0; y < layout.height; ++y) {
        rows.push_back(copy.data() + rowBytes * static_cast<size_t>(y));
    }
    Bytes png;
    if (!WriteLayout(layout, rows.data(), &png)) {
        return {};
    }
    return png;
}
