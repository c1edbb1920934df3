#include "extractor/raster/bmp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "common/le.h"
#include "extractor/raster/bitmap.h"
#include "support/raster_checks.h"
#include "support/tool_runner.h"

namespace {

// A picture whose every byte differs from its neighbours'.
void Paint(FBitmap* image)
{
    for (int32_t i = 0; i < image->width * image->height; ++i) {
        image->pixels[i].blue = static_cast<uint8_t>(10 + 3 * i);
        image->pixels[i].green = static_cast<uint8_t>(100 + 5 * i);
        image->pixels[i].red = static_cast<uint8_t>(200 + 7 * i);
        image->pixels[i].alpha = 0x5a;  // never reaches a file
    }
}

// The 54 header bytes the writer must produce, spelled out field by field.
Bytes ExpectedHeader(uint32_t width, uint32_t height, uint32_t stride)
{
    Bytes out = {'B', 'M'};
    AppendLe32(&out, stride * height + 54);
    AppendLe32(&out, 0);  // two reserved fields
    AppendLe32(&out, 54);
    AppendLe32(&out, 40);
    AppendLe32(&out, width);
    AppendLe32(&out, height);
    out.push_back(1);  // planes
    out.push_back(0);
    out.push_back(24);  // bits per pixel
    out.push_back(0);
    AppendLe32(&out, 0);  // compression
    AppendLe32(&out, stride * height);
    for (int i = 0; i < 4; ++i) {
        AppendLe32(&out, 0);  // resolutions, colours used, important colours
    }
    return out;
}

// A 24-bit file built by hand: header fields may be overridden, and the
// pixel area is given raw.
struct BmpFixture {
    int32_t width = 1;
    int32_t height = 1;
    uint16_t bitsPerPixel = 24;
    uint32_t dataOffset = 54;
    Bytes signature = {'B', 'M'};
    Bytes pixelArea;

    Bytes Build() const
    {
        Bytes out(54, 0);
        out[0] = signature[0];
        out[1] = signature[1];
        WriteLe32(out.data() + 10, dataOffset);
        WriteLe32(out.data() + 14, dataOffset - 14);
        WriteLe32(out.data() + 18, static_cast<uint32_t>(width));
        WriteLe32(out.data() + 22, static_cast<uint32_t>(height));
        WriteLe16(out.data() + 26, 1);
        WriteLe16(out.data() + 28, bitsPerPixel);
        out.resize(dataOffset, 0xee);  // a longer information header
        out.insert(out.end(), pixelArea.begin(), pixelArea.end());
        return out;
    }
};

TEST(BmpTest, SavesOneByOneImageAsFiftyEightBytes)
{
    TempDir dir;
    FBitmap image(1, 1);
    image.pixels[0] = FPixel{0x11, 0x22, 0x33, 0x44};
    ASSERT_TRUE(image.SaveBmp(dir.File("one.bmp").c_str()));

    Bytes expected = ExpectedHeader(1, 1, 4);
    expected.insert(expected.end(), {0x11, 0x22, 0x33, 0x00});
    EXPECT_EQ(ReadFileBytes(dir.File("one.bmp")), expected);
}

TEST(BmpTest, SavesTwoByTwoImageBottomRowFirst)
{
    TempDir dir;
    FBitmap image(2, 2);
    image.pixels[0] = FPixel{1, 2, 3, 0};  // top row
    image.pixels[1] = FPixel{4, 5, 6, 0};
    image.pixels[2] = FPixel{7, 8, 9, 0};  // bottom row
    image.pixels[3] = FPixel{10, 11, 12, 0};
    ASSERT_TRUE(image.SaveBmp(dir.File("two.bmp").c_str()));

    Bytes expected = ExpectedHeader(2, 2, 8);
    expected.insert(expected.end(), {7, 8, 9, 10, 11, 12, 0, 0, 1, 2, 3, 4, 5, 6, 0, 0});
    const Bytes written = ReadFileBytes(dir.File("two.bmp"));
    EXPECT_EQ(written.size(), 70u);
    EXPECT_EQ(written, expected);
}

TEST(BmpTest, RowStrideIsWidthTimesThreeRoundedToFour)
{
    const int32_t widths[] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    const int64_t strides[] = {0, 4, 8, 12, 12, 16, 20, 24, 24};
    for (size_t i = 0; i < std::size(widths); ++i) {
        EXPECT_EQ(BmpRowStride(widths[i]), strides[i]) << "width " << widths[i];
    }
    EXPECT_EQ(BmpRowStride(kMaxImageSide), 196500);
}

// Saving then loading keeps blue, green and red of every pixel and gives
// alpha 0, for widths with every amount of row padding.
TEST(BmpTest, SaveThenLoadRestoresColours)
{
    TempDir dir;
    for (int32_t width = 1; width <= 5; ++width) {
        const std::string path = dir.File("w" + std::to_string(width) + ".bmp");
        FBitmap image(width, 3);
        Paint(&image);
        ASSERT_TRUE(image.SaveBmp(path.c_str()));

        const int64_t stride = BmpRowStride(width);
        const Bytes written = ReadFileBytes(path);
        ASSERT_EQ(written.size(), static_cast<size_t>(54 + 3 * stride));
        EXPECT_EQ(Bytes(written.begin(), written.begin() + 54),
                  ExpectedHeader(static_cast<uint32_t>(width), 3, static_cast<uint32_t>(stride)));
        for (int64_t row = 0; row < 3; ++row) {
            for (int64_t pad = width * 3; pad < stride; ++pad) {
                EXPECT_EQ(written[static_cast<size_t>(54 + row * stride + pad)], 0) << "width " << width;
            }
        }

        FBitmap loaded;
        ASSERT_TRUE(loaded.LoadBmp(path.c_str()));
        ASSERT_EQ(loaded.width, width);
        ASSERT_EQ(loaded.height, 3);
        for (int32_t i = 0; i < width * 3; ++i) {
            EXPECT_EQ(loaded.pixels[i].blue, image.pixels[i].blue);
            EXPECT_EQ(loaded.pixels[i].green, image.pixels[i].green);
            EXPECT_EQ(loaded.pixels[i].red, image.pixels[i].red);
            EXPECT_EQ(loaded.pixels[i].alpha, 0);
        }
    }
}

// Rows of red, green and blue bytes are saved as the FBitmap of the same
// pixels is: sizes across row padding and the writer's blocks of rows.
TEST(BmpTest, RgbRowsSaveAsTheirFBitmapDoes)
{
    TempDir dir;
    uint32_t seed = 7;
    for (const auto& [width, height] : {std::pair{1, 1}, std::pair{3, 5}, std::pair{37, 23}, std::pair{300, 700}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        std::vector<unsigned char> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
        FBitmap image(width, height);
        for (size_t i = 0; i < rgb.size(); ++i) {
            seed = seed * 1103515245u + 12345u;
            rgb[i] = static_cast<unsigned char>(seed >> 24);
        }
        for (size_t p = 0; p < static_cast<size_t>(width) * static_cast<size_t>(height); ++p) {
            image.pixels[p].red = rgb[3 * p];
            image.pixels[p].green = rgb[3 * p + 1];
            image.pixels[p].blue = rgb[3 * p + 2];
        }
        ASSERT_TRUE(image.SaveBmp(dir.File("pixels.bmp").c_str()));
        ASSERT_TRUE(SaveRgbRowsAsBmp(rgb.data(), width, height, dir.File("rows.bmp").c_str()));
        EXPECT_EQ(ReadFileBytes(dir.File("rows.bmp")), ReadFileBytes(dir.File("pixels.bmp")));
    }
}

// A bitmap laid out in memory and written in one go is the file SaveBmp
// writes, also over a longer file of that name (a frame's bitmap takes over
// the file of the frame before); a picture SaveBmp refuses lays out nothing.
TEST(BmpTest, LaidOutFilesAreTheFilesSaveWrites)
{
    TempDir dir;
    for (const auto& [width, height] :
         {std::pair{1, 1}, std::pair{3, 5}, std::pair{96, 96}, std::pair{300, 700}, std::pair{0, 3}, std::pair{4, 0}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        FBitmap image(width, height);
        if (image.pixels != nullptr) {
            Paint(&image);
        }
        ASSERT_TRUE(image.SaveBmp(dir.File("saved.bmp").c_str()));
        const BmpFileBytes laid = LayOutBmpFile(image);
        ASSERT_NE(laid.data, nullptr);
        ASSERT_TRUE(WriteBytesToFile(dir.File("laid.bmp"), Bytes(700 * 1024, 0x77)));
        ASSERT_TRUE(WriteBmpFileBytes(laid, dir.File("laid.bmp").c_str()));
        EXPECT_EQ(ReadFileBytes(dir.File("laid.bmp")), ReadFileBytes(dir.File("saved.bmp")));
    }
    FBitmap inconsistent;
    inconsistent.width = 2;
    inconsistent.height = 2;
    EXPECT_EQ(LayOutBmpFile(inconsistent).data, nullptr);
}

TEST(BmpTest, EmptyPicturesAreTheHeaderAlone)
{
    TempDir dir;
    for (const auto& [width, height] : {std::pair{0, 3}, std::pair{4, 0}, std::pair{0, 0}}) {
        const std::string path = dir.File("empty.bmp");
        FBitmap image(width, height);
        ASSERT_TRUE(image.SaveBmp(path.c_str()));
        EXPECT_EQ(ReadFileBytes(path),
                  ExpectedHeader(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                 static_cast<uint32_t>(BmpRowStride(width))));
        FBitmap loaded(1, 1);
        ASSERT_TRUE(loaded.LoadBmp(path.c_str()));
        EXPECT_EQ(loaded.width, width);
        EXPECT_EQ(loaded.height, height);
    }
}

// The reader finds the rows through the data offset and does not look at
// the signature or the information header's size.
TEST(BmpTest, LoadsLongInformationHeaderAndOtherSignature)
{
    TempDir dir;
    BmpFixture fixture;
    fixture.width = 2;
    fixture.height = 1;
    fixture.dataOffset = 14 + 124;
    fixture.signature = {'X', 'Y'};
    fixture.pixelArea = {1, 2, 3, 4, 5, 6, 0xff, 0xff};
    WriteBytes(dir.File("v5.bmp"), fixture.Build());

    FBitmap image;
    ASSERT_TRUE(image.LoadBmp(dir.File("v5.bmp").c_str()));
    ASSERT_EQ(image.width, 2);
    EXPECT_EQ(image.pixels[0].blue, 1);
    EXPECT_EQ(image.pixels[0].red, 3);
    EXPECT_EQ(image.pixels[1].blue, 4);
    EXPECT_EQ(image.pixels[1].red, 6);
}

TEST(BmpTest, RefusedFilesPrintTheirMessageAndLeaveTheImageUnchanged)
{
    TempDir dir;
    struct Case {
        const char* name;
        Bytes data;
        const char* format;  // %s for the path
    };
    auto fixture = [](int32_t width, int32_t height, uint16_t bits) {
        BmpFixture f;
        f.width = width;
        f.height = height;
        f.bitsPerPixel = bits;
        f.pixelArea = Bytes(64, 0x77);
        return f.Build();
    };
    const Case cases[] = {
        {"eight.bmp", fixture(2, 2, 8), "Bitmap %s must be 24 bpp!"},
        {"thirtytwo.bmp", fixture(2, 2, 32), "Bitmap %s must be 24 bpp!"},
        {"short.bmp", Bytes(28, 0), "Bitmap %s must be 24 bpp!"},
        {"empty.bmp", Bytes(), "Bitmap %s must be 24 bpp!"},
        {"topdown.bmp", fixture(2, -2, 24), "Bitmap %s size 2x-2 is not supported!"},
        {"negwidth.bmp", fixture(-2, 2, 24), "Bitmap %s size -2x2 is not supported!"},
        {"over.bmp", fixture(16385, 16384, 24), "Bitmap %s size 16385x16384 is not supported!"},
        {"huge.bmp", fixture(20000, 20000, 24), "Bitmap %s size 20000x20000 is not supported!"},
        {"hugest.bmp", fixture(INT32_MIN, INT32_MAX, 24),
         "Bitmap %s size -2147483648x2147483647 is not supported!"},
    };
    for (const Case& c : cases) {
        const std::string path = dir.File(c.name);
        WriteBytes(path, c.data);
        char expected[512];
        std::snprintf(expected, sizeof expected, c.format, path.c_str());
        EXPECT_EQ(RefusedLoadMessage(path, &FBitmap::LoadBmp), expected);
    }
}

// Only the pixel count is limited: a wide picture of a few hundred KiB loads,
// and saves again.
TEST(BmpTest, AWidePictureLoadsAndSaves)
{
    TempDir dir;
    BmpFixture fixture;
    fixture.width = 70000;
    fixture.height = 1;
    fixture.bitsPerPixel = 24;
    fixture.pixelArea = Bytes(BmpRowStride(70000), 0);
    fixture.pixelArea[3 * 69999 + 2] = 0x55;
    const std::string path = dir.File("wide.bmp");
    WriteBytes(path, fixture.Build());
    FBitmap image;
    ASSERT_TRUE(image.LoadBmp(path.c_str()));
    EXPECT_EQ(image.width, 70000);
    EXPECT_EQ(image.height, 1);
    EXPECT_EQ(image.pixels[69999].red, 0x55);
    ASSERT_TRUE(image.SaveBmp(dir.File("again.bmp").c_str()));
    const Bytes again = ReadFileBytes(dir.File("again.bmp"));
    ASSERT_EQ(again.size(), 54u + fixture.pixelArea.size());
    EXPECT_TRUE(std::equal(fixture.pixelArea.begin(), fixture.pixelArea.end(), again.begin() + 54));
}

TEST(BmpTest, MissingFileAndUncreatableFile)
{
    TempDir dir;
    const std::string missing = dir.File("missing.bmp");
    FBitmap image(1, 1);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(image.LoadBmp(missing.c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "File " + missing + " open error!");

    const std::string uncreatable = dir.File("no/such/dir/out.bmp");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(image.SaveBmp(uncreatable.c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Cannot create bitmap file " + uncreatable + "!");
}

// Fields changed by hand so that they no longer describe the pixel array are
// refused before any file is created.
TEST(BmpTest, SaveRefusesAnImageWhoseFieldsDisagree)
{
    TempDir dir;
    const std::string path = dir.File("bad.bmp");
    FBitmap image;
    image.width = 3;
    image.height = 3;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(image.SaveBmp(path.c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Bitmap " + path + " size 3x3 is not supported!");
    EXPECT_FALSE(FileExists(path));
}

// The stored rows run bottom-up, so a file cut short loses its top rows; a
// pixel cut in the middle keeps the bytes that are there.
TEST(BmpTest, PixelAreaCutShortLoadsWithMissingPixelsZero)
{
    TempDir dir;
    BmpFixture fixture;
    fixture.width = 2;
    fixture.height = 3;
    // Bottom row complete with its pad, then two bytes of the middle row.
    fixture.pixelArea = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8};
    WriteBytes(dir.File("cut.bmp"), fixture.Build());

    FBitmap image;
    ASSERT_TRUE(image.LoadBmp(dir.File("cut.bmp").c_str()));
    ASSERT_EQ(image.width, 2);
    ASSERT_EQ(image.height, 3);
    auto bgr = [&](int i) {
        return std::vector<int>{image.pixels[i].blue, image.pixels[i].green, image.pixels[i].red};
    };
    EXPECT_EQ(bgr(4), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(bgr(5), (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(bgr(2), (std::vector<int>{7, 8, 0}));
    for (int i : {0, 1, 3}) {
        EXPECT_EQ(bgr(i), (std::vector<int>{0, 0, 0})) << "pixel " << i;
    }

    // A data offset past the end of the file gives an all-zero picture.
    fixture.dataOffset = 4000;
    fixture.pixelArea.clear();
    Bytes far = fixture.Build();
    far.resize(60);
    WriteBytes(dir.File("far.bmp"), far);
    ASSERT_TRUE(image.LoadBmp(dir.File("far.bmp").c_str()));
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(bgr(5), (std::vector<int>{0, 0, 0}));
}

}  // namespace
