/*
 * Checks how an FBitmap takes on a size, orders its pixels and picks a file format from the path's
 * extension. The size tests separate two limits: IsAcceptableImageSize bounds the sides as well as
 * the pixel count, while FitsPixelLimit and the raster itself let one side grow long. The file
 * tests work in a TempDir, and those for Load's and Save's choice of format compare the text
 * printed to standard output in full.
 */
#include "extractor/raster/bitmap.h"

#include <gtest/gtest.h>

#include <string>

#include "support/tool_runner.h"

namespace {

TEST(BitmapTest, DefaultImageIsEmpty)
{
    FBitmap image;
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(image.width, 0);
    EXPECT_EQ(image.height, 0);
}

TEST(BitmapTest, SizeConstructorGivesZeroPixelsInRowOrder)
{
    FBitmap image(3, 2);
    ASSERT_NE(image.pixels, nullptr);
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    for (int i = 0; i < 6; ++i) {
        const FPixel& p = image.pixels[i];
        // The OR of the four channels is 0 only when all four are, so one comparison covers the
        // pixel.
        EXPECT_EQ(p.blue | p.green | p.red | p.alpha, 0) << "pixel " << i;
    }
    // Pixel (2, 1) is element x + y * width.
    image.pixels[2 + 1 * 3].red = 9;
    EXPECT_EQ(image.pixels[5].red, 9);
}

TEST(BitmapTest, SizesOutsideTheLimitsGiveAnEmptyImage)
{
    struct Case {
        int32_t width;
        int32_t height;
    };
    // 16385 x 16384 is 268,451,840 pixels, 16,384 more than the largest accepted count of 16384 x
    // 16384.
    for (const Case& c : {Case{-1, 4}, Case{4, -1}, Case{16385, 16384}, Case{20000, 20000}}) {
        FBitmap image(c.width, c.height);
        EXPECT_EQ(image.pixels, nullptr) << c.width << "x" << c.height;
        EXPECT_EQ(image.width, 0);
        EXPECT_EQ(image.height, 0);
    }
    FBitmap image(2, 2);
    // A refused Reset drops the 2 x 2 picture held so far, yet the object stays usable for the
    // sizes that follow.
    image.Reset(-5, 5);
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(image.width, 0);
    image.Reset(70000, 1);  // only the pixel count is limited
    EXPECT_EQ(image.width, 70000);
    EXPECT_NE(image.pixels, nullptr);
    image.Reset(4, 1);
    EXPECT_EQ(image.width, 4);
    EXPECT_EQ(image.height, 1);
    EXPECT_NE(image.pixels, nullptr);
}

TEST(BitmapTest, AcceptableSizes)
{
    struct Case {
        int64_t width;
        int64_t height;
        bool acceptable;
    };
    const Case cases[] = {
        {0, 0, true},
        {0, kMaxImageSide, true},
        {kMaxImageSide, 1, true},
        {kMaxImageSide + 1, 1, false},
        {1, kMaxImageSide + 1, false},
        {-1, 1, false},
        {1, -1, false},
        {16384, 16384, true},  // exactly kMaxImagePixels
        {16384, 16385, false},
        {kMaxImageSide, kMaxImageSide, false},
        {int64_t{1} << 40, 0, false},
    };
    // A zero side is acceptable but does not excuse the other one: 2^40 x 0 has no pixels and is
    // still refused.
    for (const Case& c : cases) {
        EXPECT_EQ(IsAcceptableImageSize(c.width, c.height), c.acceptable) << c.width << "x" << c.height;
    }
    // The raster itself limits only the pixel count.
    const Case rasterCases[] = {
        {70000, 1, true},
        {1, kMaxImagePixels, true},
        {kMaxImagePixels, 0, true},
        {kMaxImagePixels + 1, 0, false},
        {16384, 16385, false},
        {-1, 0, false},
    };
    // Here too a product of 0 is not enough, since kMaxImagePixels + 1 by 0 is refused.
    for (const Case& c : rasterCases) {
        EXPECT_EQ(FitsPixelLimit(c.width, c.height), c.acceptable) << c.width << "x" << c.height;
    }
}

TEST(BitmapTest, ExtensionIsTakenFromTheLastComponent)
{
    struct Case {
        const char* path;
        const char* extension;
    };
    // A slash, a backslash or a colon ends the directory part, so a dot before it does not count.
    // The extension starts at the last dot after that and includes it.
    const Case cases[] = {
        {"sheet.bmp", ".bmp"}, {"a.b.tga", ".tga"},   {"noext", ""},   {"dir.bmp\\file", ""},
        {"dir.bmp/file", ""},  {"C:pic.bmp", ".bmp"}, {"C:noext", ""}, {"d.x/y.z\\w.BMP", ".BMP"},
        {".bmp", ".bmp"},      {"trailing.", "."},    {"", ""},        {"x:", ""},
    };
    for (const Case& c : cases) {
        // A path without an extension must give the offset of its terminating null, which makes
        // the remaining string empty.
        EXPECT_STREQ(c.path + PathExtensionOffset(c.path), c.extension) << c.path;
    }
}

// Which reader a load reached shows in its open-error message for a missing
// file: the BMP reader's and the Targa reader's differ, and a refused
// extension prints nothing.
TEST(BitmapTest, LoadChoosesTheReaderByExtension)
{
    TempDir dir;
    struct Case {
        const char* name;
        const char* format;  // message with %s for the path, or "" for none
    };
    const Case cases[] = {
        {"sheet.BMP", "File %s open error!"},
        {"sheet.Bmp", "File %s open error!"},
        {"sheet.bmp", "File %s open error!"},
        {"a.b.tga", "File open error %s!"},
        {"pic.TGA", "File open error %s!"},
        {"picture.png", ""},
        {"noext", ""},
        {"dir.bmp\\file", ""},
        {"sheet.bmp.jpg", ""},
    };
    for (const Case& c : cases) {
        const std::string path = dir.File(c.name);
        // The image starts with one marked pixel, so a failed load that touched the size or the
        // pixels would show below.
        FBitmap image(1, 1);
        image.pixels[0].green = 7;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(image.Load(path.c_str())) << c.name;
        const std::string out = testing::internal::GetCapturedStdout();
        std::string expected;
        if (*c.format != '\0') {
            char buffer[512];
            std::snprintf(buffer, sizeof buffer, c.format, path.c_str());
            expected = buffer;
        }
        EXPECT_EQ(out, expected) << c.name;
        EXPECT_EQ(image.width, 1);
        EXPECT_EQ(image.pixels[0].green, 7);
    }
}

TEST(BitmapTest, SaveWritesBmpOnly)
{
    TempDir dir;
    FBitmap image(2, 1);
    for (const char* name : {"frame.jpg", "frame.tga", "frame"}) {
        testing::internal::CaptureStdout();
        EXPECT_FALSE(image.Save(dir.File(name).c_str())) << name;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_FALSE(FileExists(dir.File(name))) << name;
    }
    EXPECT_TRUE(image.Save(dir.File("frame.BmP").c_str()));
    // The size is the 54 header bytes plus one row: 2 pixels take 6 bytes, padded to 8.
    EXPECT_EQ(ReadFileBytes(dir.File("frame.BmP")).size(), 54u + 8u);
}

TEST(BitmapTest, LoadReplacesSizeAndPixels)
{
    TempDir dir;
    FBitmap source(3, 1);
    source.pixels[2].red = 200;
    ASSERT_TRUE(source.Save(dir.File("wide.bmp").c_str()));

    // The old shape, 1 x 4, differs from the file's 3 x 1 in both sides, so a side left over from
    // before would be noticed.
    FBitmap image(1, 4);
    ASSERT_TRUE(image.Load(dir.File("wide.bmp").c_str()));
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 1);
    EXPECT_EQ(image.pixels[2].red, 200);
}

}  // namespace
