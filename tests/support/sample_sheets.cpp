/*
 * Computes block colours from sheet and block numbers, paints whole sheets with them, and compares
 * decoded frames against such colours.
 */
#include "support/sample_sheets.h"

#include <cstdio>

#include <gtest/gtest.h>

#include "extractor/convert/jpeg_steps.h"

BlockRgb BlockColour(uint32_t sheet, int bx, int by)
{
    // Sheet 9, block (2, 1) gives red 150, green 110, blue 65. Sheets 8 apart look the same, and
    // red wraps from bx = 4 on (270 becomes 14).
    return BlockRgb{static_cast<uint8_t>(30 + 60 * bx), static_cast<uint8_t>(40 + 70 * by),
                    static_cast<uint8_t>(40 + 25 * (sheet % 8))};
}

std::vector<unsigned char> SheetRgb(uint32_t sheet, int blocksX, int blocksY)
{
    std::vector<unsigned char> rgb;
    for (int y = 0; y < 16 * blocksY; ++y) {
        for (int x = 0; x < 16 * blocksX; ++x) {
            const BlockRgb colour = BlockColour(sheet, x / 16, y / 16);
            rgb.insert(rgb.end(), {colour.red, colour.green, colour.blue});
        }
    }
    return rgb;
}

bool LoadFrame(const std::string& jpegPath, FBitmap* frame)
{
    const std::string bmpPath = jpegPath + ".check.bmp";
    const bool loaded = ConvertJpegToBmp(jpegPath.c_str(), bmpPath.c_str()) && frame->LoadBmp(bmpPath.c_str());
    std::remove(bmpPath.c_str());
    return loaded;
}

// Compares the middle 8 x 8 pixels: for bx = 1, columns 20 to 27. The size checks come first
// because they keep the pixel index inside the frame.
void ExpectBlock(const FBitmap& frame, int bx, int by, BlockRgb expected, int tolerance)
{
    ASSERT_GE(frame.width, 16 * bx + 12);
    ASSERT_GE(frame.height, 16 * by + 12);
    for (int y = 16 * by + 4; y < 16 * by + 12; ++y) {
        for (int x = 16 * bx + 4; x < 16 * bx + 12; ++x) {
            const FPixel& got = frame.pixels[x + y * frame.width];
            ASSERT_NEAR(got.red, expected.red, tolerance) << "at (" << x << ", " << y << ")";
            ASSERT_NEAR(got.green, expected.green, tolerance) << "at (" << x << ", " << y << ")";
            ASSERT_NEAR(got.blue, expected.blue, tolerance) << "at (" << x << ", " << y << ")";
        }
    }
}
