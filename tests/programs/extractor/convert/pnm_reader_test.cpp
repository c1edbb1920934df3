/*
 * Feeds PNM texts from memory through ReadPnm and checks the resulting picture or the exact
 * refusal message. ReadText turns a text into a stream and bundles success with the problem;
 * ExpectPicture builds on it for accepted input, while the refusal cases call it directly. The
 * tests reuse one FBitmap over several reads, so a successful read must replace the earlier size
 * and pixels, and a refused one must leave them alone.
 */
#include "extractor/convert/pnm_reader.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/tool_runner.h"

namespace {

struct Read {
    bool ok = false;
    std::string problem;
};

Read ReadText(const std::string& text, FBitmap* image)
{
    OwnedStream file = OpenBytes(BytesOf(text));
    Read read;
    read.ok = ReadPnm(file.get(), image, &read.problem);
    return read;
}

struct Rgb {
    int red;
    int green;
    int blue;
};

// Reads `text` into *image and expects a width x height picture of these
// pixels, the top row first, alpha 0 in each.
void ExpectPicture(const std::string& text, FBitmap* image, int width, int height, const std::vector<Rgb>& pixels)
{
    // The ASSERTs end only this helper, not the calling test; they stop a failed read or a wrong
    // size from reaching the indexing loop below.
    const Read read = ReadText(text, image);
    ASSERT_TRUE(read.ok) << read.problem;
    ASSERT_EQ(image->width, width);
    ASSERT_EQ(image->height, height);
    ASSERT_EQ(pixels.size(), static_cast<size_t>(width) * static_cast<size_t>(height));
    for (size_t i = 0; i < pixels.size(); ++i) {
        SCOPED_TRACE("pixel " + std::to_string(i));
        EXPECT_EQ(image->pixels[i].red, pixels[i].red);
        EXPECT_EQ(image->pixels[i].green, pixels[i].green);
        EXPECT_EQ(image->pixels[i].blue, pixels[i].blue);
        EXPECT_EQ(image->pixels[i].alpha, 0);
    }
}

}  // namespace

TEST(ReadPnm, MapsRedGreenBlueBytesTopRowFirst)
{
    FBitmap image;
    // The explicit length 17 (11 header bytes, 6 pixel bytes) keeps the zero bytes, at which a
    // plain C string would end.
    ExpectPicture(std::string("P6\n2 1\n255\n\xff\0\0\0\0\xff", 17), &image, 2, 1, {{255, 0, 0}, {0, 0, 255}});

    std::string data;
    std::vector<Rgb> pixels;  // (0,0) (1,0) (2,0) (0,1) (1,1) (2,1)
    // Every byte differs, so swapped channels, columns or rows show up: i = 4 gives 4, 14, 24 at
    // (1,1), index 1 * 3 + 1.
    for (int i = 0; i < 6; ++i) {
        data += {static_cast<char>(i), static_cast<char>(10 + i), static_cast<char>(20 + i)};
        pixels.push_back({i, 10 + i, 20 + i});
    }
    ExpectPicture("P6\n3 2\n255\n" + data, &image, 3, 2, pixels);
}

TEST(ReadPnm, AcceptsCarriageReturnAndFillsMissingBytesWithWhite)
{
    FBitmap image;
    // Four of six data bytes are present: the second pixel keeps its red 4, and its green and blue
    // become 255.
    ExpectPicture(std::string("P6\n2 1\r\n255\n\x01\x02\x03\x04", 16), &image, 2, 1, {{1, 2, 3}, {4, 255, 255}});
    ExpectPicture("P6\n1 3\n255\n", &image, 1, 3, {{255, 255, 255}, {255, 255, 255}, {255, 255, 255}});
}

TEST(ReadPnm, RefusesMalformedHeadersAndKeepsTheImage)
{
    // 253 blanks plus "1 1" make 256 characters, one too many; 252 make exactly 255, which is
    // accepted.
    const std::string longLine = "P6\n" + std::string(253, ' ') + "1 1\n255\n";
    const std::string fits = "P6\n" + std::string(252, ' ') + "1 1\n255\nabc";
    struct Case {
        std::string text;
        const char* problem;
    };
    // The size messages repeat the text as written, signs included. 4294967297 is 2^32 + 1, which
    // would pass as 1 if cut to 32 bits.
    const Case cases[] = {
        {"", "the header ends early"},
        {"P6", "the header ends early"},
        {"P6\n2 1", "the header ends early"},
        {"P6\n2 1\n255", "the header ends early"},
        {"P6\n2\n255\n", "its size line does not hold a width and a height"},
        {"P6\nx y\n255\n", "its size line does not hold a width and a height"},
        {longLine, "its size line is longer than 255 characters"},
        {"P6\n0 1\n255\n", "its size 0 x 1 is not supported"},
        {"P6\n1 0\n255\n", "its size 1 x 0 is not supported"},
        {"P6\n65501 1\n255\n", "its size 65501 x 1 is not supported"},
        {"P6\n-1 1\n255\n", "its size -1 x 1 is not supported"},
        {"P6\n4294967297 1\n255\n", "its size 4294967297 x 1 is not supported"},
        {"P6\n1 99999999999999999999999\n255\n", "its size 1 x 99999999999999999999999 is not supported"},
        {"P6\n+2 -0\n255\n", "its size +2 x -0 is not supported"},
    };
    // The red value 7 marks the image; it is shared by all cases, so each refusal must leave it
    // intact.
    FBitmap image(1, 1);
    image.pixels[0].red = 7;
    for (const Case& c : cases) {
        Read read = ReadText(c.text, &image);
        EXPECT_FALSE(read.ok) << c.text;
        EXPECT_EQ(read.problem, c.problem) << c.text;
        EXPECT_EQ(image.width, 1);
        EXPECT_EQ(image.pixels[0].red, 7);
    }
    Read read = ReadText(fits, &image);
    EXPECT_TRUE(read.ok) << read.problem;
}
