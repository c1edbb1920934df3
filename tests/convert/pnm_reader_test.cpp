/*
 * Feeds ReadPnm small P6 pictures, whole, short and malformed, and compares the pixels or the
 * problem text that come out. ReadText carries the text through a scratch stream, since the reader
 * takes a FILE, and returns the verdict with its message. The image belongs to the test and
 * outlives a call, so a later read meets what an earlier one left in it.
 */
#include "convert/pnm_reader.h"

#include <cstdio>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "support/tool_runner.h"

namespace {

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

struct Read {
    bool ok = false;
    std::string problem;
};

Read ReadText(const std::string& text, FBitmap* image)
{
    std::unique_ptr<FILE, FileCloser> file(ScratchStream());
    std::fwrite(text.data(), 1, text.size(), file.get());
    // Writing leaves the position at the end of the stream; without going back the reader would
    // find no header. C also asks for such a step between writing and reading one stream.
    std::rewind(file.get());
    Read read;
    read.ok = ReadPnm(file.get(), image, &read.problem);
    return read;
}

void ExpectPixel(const FPixel& pixel, int red, int green, int blue)
{
    EXPECT_EQ(pixel.red, red);
    EXPECT_EQ(pixel.green, green);
    EXPECT_EQ(pixel.blue, blue);
    // P6 has three bytes a pixel and no alpha, so the reader has to put 0 here itself.
    EXPECT_EQ(pixel.alpha, 0);
}

}  // namespace

TEST(ReadPnm, MapsRedGreenBlueBytesTopRowFirst)
{
    FBitmap image;
    // The length is given because the pixels hold zero bytes, at which a plain C string would end:
    // 11 bytes of header and 2 * 3 of pixels make 17.
    ASSERT_TRUE(ReadText(std::string("P6\n2 1\n255\n\xff\0\0\0\0\xff", 17), &image).ok);
    ASSERT_EQ(image.width, 2);
    ASSERT_EQ(image.height, 1);
    ExpectPixel(image.pixels[0], 255, 0, 0);
    ExpectPixel(image.pixels[1], 0, 0, 255);

    std::string data;
    for (int i = 0; i < 6; ++i) {
        // Pixel i is (i, 10 + i, 20 + i), so swapped channels or rows show up: pixel 3, the first
        // of the second row, must be (3, 13, 23).
        data += {static_cast<char>(i), static_cast<char>(10 + i), static_cast<char>(20 + i)};
    }
    ASSERT_TRUE(ReadText("P6\n3 2\n255\n" + data, &image).ok);
    ASSERT_EQ(image.width, 3);
    ASSERT_EQ(image.height, 2);
    for (int i = 0; i < 6; ++i) {
        ExpectPixel(image.pixels[i], i, 10 + i, 20 + i);  // (0,0) (1,0) (2,0) (0,1) (1,1) (2,1)
    }
}

TEST(ReadPnm, AcceptsCarriageReturnAndFillsMissingBytesWithWhite)
{
    FBitmap image;
    // Two pixels need six bytes and four are there, so the second pixel keeps its red 4 and gets
    // 255 for green and blue.
    ASSERT_TRUE(ReadText(std::string("P6\n2 1\r\n255\n\x01\x02\x03\x04", 16), &image).ok);
    ASSERT_EQ(image.width, 2);
    ASSERT_EQ(image.height, 1);
    ExpectPixel(image.pixels[0], 1, 2, 3);
    ExpectPixel(image.pixels[1], 4, 255, 255);

    ASSERT_TRUE(ReadText("P6\n1 3\n255\n", &image).ok);
    for (int i = 0; i < 3; ++i) {
        ExpectPixel(image.pixels[i], 255, 255, 255);
    }
}

TEST(ReadPnm, RefusesMalformedHeadersAndKeepsTheImage)
{
    // With "1 1" the blanks make a size line of 253 + 3 = 256 characters, one too many; the other
    // has 252 + 3 = 255 and is read, leading blanks and all.
    const std::string longLine = "P6\n" + std::string(253, ' ') + "1 1\n255\n";
    const std::string fits = "P6\n" + std::string(252, ' ') + "1 1\n255\nabc";
    struct Case {
        std::string text;
        const char* problem;
    };
    // Sizes are quoted in the message as they were written, signs included. 4294967297 is 2^32 + 1
    // and would pass as 1 if it were cut to 32 bits; the 23-digit height does not fit 64 bits
    // either.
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
    // One image goes through all the refusals; the red 7 marks it, so a reader that resized or
    // cleared it before finding the fault would be caught.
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
