/*
 * Decodes PNG data with libpng in two ways. The RGBA readers use its simplified interface, where
 * one converts to 8 bits and the others build on it; StoredPngSamples uses the low-level interface
 * to keep the samples unconverted.
 */
#include "support/png_read.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>

#include "support/tool_runner.h"

bool ReadBackPngRgba(const Bytes& bytes, int* width, int* height, Pixels* rgba)
{
    png_image image{};
    // libpng refuses an image structure whose version is not set.
    image.version = PNG_IMAGE_VERSION;
    if (bytes.empty() || !png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    // PNG_IMAGE_SIZE depends on the format, so the format has to be set before it.
    rgba->assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, rgba->data(), 0, nullptr)) {
        return false;
    }
    *width = static_cast<int>(image.width);
    *height = static_cast<int>(image.height);
    return true;
}

bool ReadPngRgba(const std::string& path, int* width, int* height, Pixels* pixels)
{
    return ReadBackPngRgba(ReadFileBytes(path), width, height, pixels);
}

// Failed expectations do not stop this function, so the pixels returned may be empty or of another
// size.
Pixels PngPixels(const std::string& path, int width, int height)
{
    int w = 0;
    int h = 0;
    Pixels pixels;
    EXPECT_TRUE(ReadPngRgba(path, &w, &h, &pixels)) << path;
    EXPECT_EQ(w, width) << path;
    EXPECT_EQ(h, height) << path;
    return pixels;
}

Bytes StoredPngSamples(const Bytes& png)
{
    struct Source {
        const Bytes* bytes;
        size_t at;
    } source{&png, 0};
    png_structp read = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(read);
    Bytes samples;
    // An error in libpng jumps back here with a nonzero value and goes on to the clean-up below.
    if (setjmp(png_jmpbuf(read)) == 0) {
        png_set_read_fn(read, &source, [](png_structp p, png_bytep data, size_t length) {
            Source* from = static_cast<Source*>(png_get_io_ptr(p));
            // Subtracting keeps the test from overflowing, as `at` never passes the size.
            if (from->bytes->size() - from->at < length) {
                png_error(p, "short");
            }
            std::copy_n(from->bytes->data() + from->at, length, data);
            from->at += length;
        });
        png_read_png(read, info, PNG_TRANSFORM_IDENTITY, nullptr);
        // The rows belong to the libpng structures and have to be copied before those are
        // destroyed.
        png_bytepp rows = png_get_rows(read, info);
        // Counts packed bytes: 10 pixels of 1 bit take 2.
        const size_t rowBytes = png_get_rowbytes(read, info);
        for (png_uint_32 y = 0; y < png_get_image_height(read, info); ++y) {
            samples.insert(samples.end(), rows[y], rows[y] + rowBytes);
        }
    }
    png_destroy_read_struct(&read, &info, nullptr);
    return samples;
}
