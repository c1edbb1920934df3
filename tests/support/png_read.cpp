#include "support/png_read.h"

#include <gtest/gtest.h>
#include <png.h>

#include "support/tool_runner.h"

bool ReadBackPngRgba(const Bytes& bytes, int* width, int* height, Pixels* rgba)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (bytes.empty() || !png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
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
