#include "support/png_read.h"

#include <gtest/gtest.h>
#include <png.h>

#include "support/tool_runner.h"

bool ReadPngRgba(const std::string& path, int* width, int* height, Pixels* pixels)
{
    const Bytes bytes = ReadFileBytes(path);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (bytes.empty() || !png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    pixels->assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, pixels->data(), 0, nullptr)) {
        return false;
    }
    *width = static_cast<int>(image.width);
    *height = static_cast<int>(image.height);
    return true;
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
