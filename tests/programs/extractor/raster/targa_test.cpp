/*
 * Tests the Targa reader with files assembled byte by byte. A TgaFixture describes the header,
 * image id, pixels and optional footer; LoadFixture builds it, writes it to the test's directory
 * and loads it, and PixelAt reads the result back for comparison. The expected pixels show three
 * separate steps: placement by the descriptor, halving of alpha, and division of the colours by
 * alpha when the extension area asks for it. The remaining tests cover short data, empty and very
 * wide pictures, and the messages of refused files.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <cstdio>
#include <string>
#include <vector>

#include "common/le.h"
#include "extractor/raster/bitmap.h"
#include "support/raster_checks.h"
#include "support/tool_runner.h"

namespace {

using Bgra = std::array<int, 4>;

// A Targa file built by hand.  `pixels` are in file order, four bytes each.
struct TgaFixture {
    uint8_t imageType = 2;  // uncompressed true colour
    uint8_t depth = 32;
    // Bits 0 to 3: alpha bits per pixel; bit 4: rows run right to left; bit
    // 5: the top row comes first.
    uint8_t descriptor = 0x08;
    // The size goes into the header as given and is not checked against the number of pixels,
    // which lets tests describe files that end early.
    uint16_t width = 1;
    uint16_t height = 1;
    // The length is stored in a single header byte, so an id can have at most 255 bytes.
    Bytes imageId;
    std::vector<Bgra> pixels;
    // TGA 2.0 footer: none, or one whose extension area holds this
    // attributes-type byte (0 extension offset when `extensionOffsetZero`).
    bool footer = false;
    // Both this and the attributes type have an effect only when the footer is written.
    bool extensionOffsetZero = false;
    uint8_t attributesType = 0;

    Bytes Build() const
    {
        // Header bytes not set below stay 0, among them the colour map fields and the picture's
        // origin.
        Bytes out(18, 0);
        out[0] = static_cast<unsigned char>(imageId.size());
        out[1] = 0;
        out[2] = imageType;
        WriteLe16(out.data() + 12, width);
        WriteLe16(out.data() + 14, height);
        out[16] = depth;
        out[17] = descriptor;
        for (unsigned char b : imageId) {
            out.push_back(b);
        }
        for (const Bgra& p : pixels) {
            for (int v : p) {
                out.push_back(static_cast<unsigned char>(v));
            }
        }
        if (footer) {
            // The offset counts from the start of the file, so it must be taken before the
            // extension area is appended. With one pixel and no id it is 18 + 4 = 22.
            const auto extensionOffset = static_cast<uint32_t>(out.size());
            Bytes extension(495, 0);
            // The extension area begins with its own size, 495, and its last byte, at offset 494,
            // is the attributes type.
            WriteLe16(extension.data(), 495);
            extension[494] = attributesType;
            out.insert(out.end(), extension.begin(), extension.end());
            // Even with a zero offset the area itself remains in the file, so a reader that
            // ignored the zero could still come upon its attributes byte.
            AppendLe32(&out, extensionOffsetZero ? 0 : extensionOffset);
            AppendLe32(&out, 0);
            const char signature[] = "TRUEVISION-XFILE.";
            // The text has 17 characters, and sizeof adds the terminating null that the footer
            // needs as its 18th byte. With the two offsets the footer is 26 bytes long and must
            // end the file.
            out.insert(out.end(), signature, signature + sizeof signature);
        }
        return out;
    }
};

// Reads a pixel by its place in memory, where row 0 is the top one. The position must lie inside
// the picture, as nothing is checked here.
Bgra PixelAt(const FBitmap& image, int x, int y)
{
    const FPixel& p = image.pixels[x + y * image.width];
    return {p.blue, p.green, p.red, p.alpha};
}

class TargaTest : public testing::Test {
protected:
    // Writes the fixture, loads it through FBitmap::Load and expects success.
    std::unique_ptr<FBitmap> LoadFixture(const TgaFixture& fixture, const char* name = "image.tga")
    {
        const std::string path = dir_.File(name);
        WriteBytes(path, fixture.Build());
        auto image = std::make_unique<FBitmap>();
        // A fatal ASSERT cannot be used in a function that returns a value, so after a failed load
        // the caller still receives the image.
        EXPECT_TRUE(image->Load(path.c_str())) << name;
        return image;
    }

    // Calls of LoadFixture within one test share this directory, and with the default name they
    // write to the same path.
    TempDir dir_;
};

// File pixels 0..3 of a 2 x 2 picture land by the descriptor's bits 5 and 4.
TEST_F(TargaTest, RowAndColumnOrders)
{
    struct Case {
        uint8_t descriptor;
        std::array<int, 4> memoryOfFilePixel;  // index x + y * 2 of file pixel n
    };
    // For 0x18 bit 4 is set and bit 5 clear, so file pixel 0 is the bottom right one: x = 1, y =
    // 1, index 1 + 1 * 2 = 3.
    const Case cases[] = {
        {0x08, {2, 3, 0, 1}},  // bottom left
        {0x18, {3, 2, 1, 0}},  // bottom right
        {0x28, {0, 1, 2, 3}},  // top left
        {0x38, {1, 0, 3, 2}},  // top right
    };
    for (const Case& c : cases) {
        TgaFixture fixture;
        fixture.width = 2;
        fixture.height = 2;
        fixture.descriptor = c.descriptor;
        // The alphas are even and differ from each other, so halving loses nothing and a misplaced
        // pixel cannot pass for another.
        fixture.pixels = {{10, 11, 12, 2}, {20, 21, 22, 4}, {30, 31, 32, 6}, {40, 41, 42, 8}};
        const auto loaded = LoadFixture(fixture);
        const FBitmap& image = *loaded;
        ASSERT_EQ(image.width, 2);
        ASSERT_EQ(image.height, 2);
        for (size_t n = 0; n < 4; ++n) {
            const int index = c.memoryOfFilePixel[n];
            const Bgra& stored = fixture.pixels[n];
            const Bgra expected = {stored[0], stored[1], stored[2], stored[3] / 2};
            EXPECT_EQ(PixelAt(image, index % 2, index / 2), expected)
                << "descriptor " << int{c.descriptor} << " file pixel " << n;
        }
    }
}

// Colours are divided by alpha only when the extension area says they are
// premultiplied (attributes type 4); alpha is always halved.
TEST_F(TargaTest, PremultipliedAndStraightColours)
{
    const std::vector<Bgra> filePixels = {
        {64, 32, 0, 128}, {200, 10, 0, 100}, {50, 60, 70, 0}, {255, 255, 255, 255}, {1, 1, 1, 1},
    };
    // Halving rounds down: 255 becomes 127 and 1 becomes 0.
    const std::vector<Bgra> straight = {
        {64, 32, 0, 64}, {200, 10, 0, 50}, {50, 60, 70, 0}, {255, 255, 255, 127}, {1, 1, 1, 0},
    };
    // A colour becomes colour * 255 / alpha, using the alpha from the file before it is halved: 64
    // * 255 / 128 gives 127. For 200 at alpha 100 the quotient is 510, and the expected 254 is its
    // low byte. At alpha 0 the colours stay as stored.
    const std::vector<Bgra> divided = {
        {127, 63, 0, 64}, {254, 25, 0, 50}, {50, 60, 70, 0}, {255, 255, 255, 127}, {255, 255, 255, 0},
    };
    struct Case {
        const char* name;
        bool footer;
        bool extensionOffsetZero;
        uint8_t attributesType;
        const std::vector<Bgra>* expected;
    };
    // The first two cases ask for type 4 as well, so they show that the type counts only when a
    // footer with a nonzero offset leads to it.
    const Case cases[] = {
        {"tga1_without_footer", false, false, 4, &straight},
        {"footer_without_extension_area", true, true, 4, &straight},
        {"attributes_type_3", true, false, 3, &straight},
        {"attributes_type_4", true, false, 4, &divided},
    };
    for (const Case& c : cases) {
        TgaFixture fixture;
        fixture.width = 5;
        fixture.descriptor = 0x28;
        fixture.pixels = filePixels;
        fixture.footer = c.footer;
        fixture.extensionOffsetZero = c.extensionOffsetZero;
        fixture.attributesType = c.attributesType;
        const auto loaded = LoadFixture(fixture);
        const FBitmap& image = *loaded;
        ASSERT_EQ(image.width, 5) << c.name;
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(PixelAt(image, x, 0), (*c.expected)[static_cast<size_t>(x)])
                << c.name << " pixel " << x;
        }
    }
}

// An extension offset pointing past the end gives an attributes byte of 0.
TEST_F(TargaTest, UnreadableAttributesByteMeansStraightColours)
{
    TgaFixture fixture;
    fixture.descriptor = 0x28;
    fixture.pixels = {{64, 32, 0, 128}};
    Bytes bytes = fixture.Build();
    // The footer is added by hand because Build can only write an offset of 0 or the true one. The
    // whole file is 48 bytes, far short of this offset.
    AppendLe32(&bytes, 0x7ffffff0);
    AppendLe32(&bytes, 0);
    const char signature[] = "TRUEVISION-XFILE.";
    bytes.insert(bytes.end(), signature, signature + sizeof signature);
    WriteBytes(dir_.File("far.tga"), bytes);
    FBitmap image;
    ASSERT_TRUE(image.LoadTga(dir_.File("far.tga").c_str()));
    // Blue stays 64; treated as premultiplied it would be 127.
    EXPECT_EQ(PixelAt(image, 0, 0), (Bgra{64, 32, 0, 64}));
}

TEST_F(TargaTest, PixelsFollowTheImageId)
{
    TgaFixture fixture;
    fixture.imageId = {9, 9, 9, 9, 9};
    fixture.pixels = {{1, 2, 3, 4}};
    EXPECT_EQ(fixture.Build().size(), 23u + 4u);
    const auto loaded = LoadFixture(fixture);
    const FBitmap& image = *loaded;
    // A reader that ignored the id length would take the first 9s as the pixel.
    EXPECT_EQ(PixelAt(image, 0, 0), (Bgra{1, 2, 3, 2}));
}

TEST_F(TargaTest, EmptyPicturesLoad)
{
    for (const auto& [width, height] : {std::pair{0, 3}, std::pair{3, 0}}) {
        TgaFixture fixture;
        fixture.width = static_cast<uint16_t>(width);
        fixture.height = static_cast<uint16_t>(height);
        const auto loaded = LoadFixture(fixture);
        const FBitmap& image = *loaded;
        EXPECT_EQ(image.width, width);
        EXPECT_EQ(image.height, height);
    }
}

// Only the pixel count is limited: the widest picture a Targa header can
// state (65,535 pixels; its sides are 16-bit) loads.
TEST_F(TargaTest, TheWidestPictureLoads)
{
    TgaFixture fixture;
    fixture.width = 65535;
    // One stored pixel is enough, because data that ends early does not make the load fail.
    fixture.pixels = {{1, 2, 3, 4}};
    const auto image = LoadFixture(fixture);
    EXPECT_EQ(image->width, 65535);
    EXPECT_EQ(image->height, 1);
    EXPECT_EQ(PixelAt(*image, 0, 0), (Bgra{1, 2, 3, 2}));
    EXPECT_EQ(PixelAt(*image, 65534, 0), (Bgra{0, 0, 0, 0}));
}

// Stored bottom-up: the file runs out in the top row, whose missing pixels
// stay zero, alpha included.
TEST_F(TargaTest, PixelDataCutShortLoadsWithMissingPixelsZero)
{
    TgaFixture fixture;
    fixture.width = 2;
    fixture.height = 2;
    // Three of the four pixels are stored. The first two fill the bottom row, y = 1, and the third
    // starts the top row.
    fixture.pixels = {{1, 2, 3, 40}, {4, 5, 6, 60}, {7, 8, 9, 80}};
    const auto loaded = LoadFixture(fixture);
    const FBitmap& image = *loaded;
    ASSERT_EQ(image.height, 2);
    EXPECT_EQ(PixelAt(image, 0, 1), (Bgra{1, 2, 3, 20}));
    EXPECT_EQ(PixelAt(image, 1, 1), (Bgra{4, 5, 6, 30}));
    EXPECT_EQ(PixelAt(image, 0, 0), (Bgra{7, 8, 9, 40}));
    EXPECT_EQ(PixelAt(image, 1, 0), (Bgra{0, 0, 0, 0}));
}

TEST_F(TargaTest, RefusedFilesPrintTheirMessageAndLeaveTheImageUnchanged)
{
    struct Case {
        const char* name;
        Bytes data;
        const char* message;
    };
    // Every file built here carries a single pixel, so the oversized pictures exist only in their
    // headers and the files stay small.
    auto fixture = [](uint8_t type, uint8_t depth, uint16_t width, uint16_t height) {
        TgaFixture f;
        f.imageType = type;
        f.depth = depth;
        f.width = width;
        f.height = height;
        f.pixels = {{1, 2, 3, 4}};
        return f.Build();
    };
    // The two-byte file ends before the image type at offset 2, and is refused with the message
    // for a wrong type. 16385 x 16384 is one column more than the largest picture accepted.
    const Case cases[] = {
        {"rle.tga", fixture(10, 32, 1, 1), "Targa must be true color!"},
        {"mapped.tga", fixture(1, 32, 1, 1), "Targa must be true color!"},
        {"short.tga", Bytes(2, 0), "Targa must be true color!"},
        {"rgb24.tga", fixture(2, 24, 1, 1), "Targa must be 32 bpp!"},
        {"over.tga", fixture(2, 32, 16385, 16384), "Targa size 16385x16384 is too large!"},
        {"huge.tga", fixture(2, 32, 30000, 30000), "Targa size 30000x30000 is too large!"},
    };
    for (const Case& c : cases) {
        const std::string path = dir_.File(c.name);
        WriteBytes(path, c.data);
        // Passing Load rather than LoadTga means the .tga extension has to lead to this reader
        // first.
        EXPECT_EQ(RefusedLoadMessage(path, &FBitmap::Load), c.message);
    }

    const std::string missing = dir_.File("missing.tga");
    FBitmap image;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(image.LoadTga(missing.c_str()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "File open error " + missing + "!");
}

}  // namespace
