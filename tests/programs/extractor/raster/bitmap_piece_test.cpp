// Copying pieces of a sheet into a frame: in file order, each pixel whole,
// only the part that lies within both rasters.
#include "extractor/raster/bitmap_piece.h"

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A raster whose every pixel tells where it came from.
void Fill(FBitmap* bitmap, int32_t width, int32_t height, uint8_t tag)
{
    bitmap->pixels = TryAllocateZeroedPixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    bitmap->width = width;
    bitmap->height = height;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            bitmap->pixels[x + y * width] = FPixel{static_cast<uint8_t>(x), static_cast<uint8_t>(y), tag,
                                                   static_cast<uint8_t>(x * 16 + y)};
        }
    }
}

bool Same(const FPixel& a, const FPixel& b)
{
    return a.blue == b.blue && a.green == b.green && a.red == b.red && a.alpha == b.alpha;
}

// Every frame pixel that the piece covers and whose source lies within the
// sheet takes that source pixel.
void ReferenceCopy(const FBitmap& sheet, FBitmap* frame, const Piece& piece)
{
    for (int64_t dy = 0; dy < frame->height; ++dy) {
        for (int64_t dx = 0; dx < frame->width; ++dx) {
            const int64_t c = dx - piece.destX;
            const int64_t r = dy - piece.destY;
            const int64_t sx = piece.sourceX + c;
            const int64_t sy = piece.sourceY + r;
            if (c >= 0 && c < piece.width && r >= 0 && r < piece.height && sx >= 0 && sx < sheet.width &&
                sy >= 0 && sy < sheet.height) {
                frame->pixels[dx + dy * frame->width] = sheet.pixels[sx + sy * sheet.width];
            }
        }
    }
}

void ExpectSameRaster(const FBitmap& actual, const FBitmap& expected)
{
    ASSERT_EQ(actual.width, expected.width);
    ASSERT_EQ(actual.height, expected.height);
    for (int32_t i = 0; i < actual.width * actual.height; ++i) {
        ASSERT_TRUE(Same(actual.pixels[i], expected.pixels[i]))
            << "pixel (" << i % actual.width << ", " << i / actual.width << ")";
    }
}

// Copies `pieces` in order from a sheet into a frame, both filled by Fill,
// with CopyPiece and with the reference, and expects the same frame.
void ExpectCopiesAsTheReference(int32_t sheetWidth, int32_t sheetHeight, int32_t frameWidth, int32_t frameHeight,
                                const std::vector<Piece>& pieces)
{
    FBitmap sheet;
    Fill(&sheet, sheetWidth, sheetHeight, 9);
    FBitmap actual;
    Fill(&actual, frameWidth, frameHeight, 1);
    FBitmap expected;
    Fill(&expected, frameWidth, frameHeight, 1);
    for (const Piece& piece : pieces) {
        CopyPiece(sheet, &actual, piece);
        ReferenceCopy(sheet, &expected, piece);
    }
    ExpectSameRaster(actual, expected);
}

TEST(PieceCopy, LaterPiecesWinAndUncoveredPixelsStayZero)
{
    FBitmap sheet;
    Fill(&sheet, 6, 4, 9);
    FBitmap frame;
    Fill(&frame, 4, 3, 0);
    for (int i = 0; i < 12; ++i) {
        frame.pixels[i] = FPixel{};
    }
    CopyPiece(sheet, &frame, Piece{0, 0, 1, 1, 2, 2});  // sheet (1..2, 1..2) to frame (0..1, 0..1)
    CopyPiece(sheet, &frame, Piece{1, 1, 4, 2, 2, 2});  // overlaps frame (1, 1)

    auto at = [&frame](int x, int y) { return frame.pixels[x + y * frame.width]; };
    EXPECT_TRUE(Same(at(0, 0), sheet.pixels[1 + 1 * 6]));
    EXPECT_TRUE(Same(at(1, 0), sheet.pixels[2 + 1 * 6]));
    EXPECT_TRUE(Same(at(0, 1), sheet.pixels[1 + 2 * 6]));
    EXPECT_TRUE(Same(at(1, 1), sheet.pixels[4 + 2 * 6]));  // the later piece
    EXPECT_TRUE(Same(at(2, 2), sheet.pixels[5 + 3 * 6]));
    EXPECT_EQ(at(1, 1).alpha, 4 * 16 + 2);  // copied whole, alpha included
    EXPECT_TRUE(Same(at(3, 0), FPixel{}));
    EXPECT_TRUE(Same(at(0, 2), FPixel{}));
}

TEST(PieceCopy, PiecesOutsideEitherRasterCopyOnlyTheirCommonPart)
{
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    const std::vector<Piece> cases = {
        {-1, -1, 0, 0, 3, 3},          // starts left of and above the frame
        {2, 1, 4, 2, 5, 5},            // runs past both rasters' right and bottom edges
        {0, 0, -2, 1, 4, 1},           // starts left of the sheet
        {0, 0, 6, 0, 1, 1},            // just right of the sheet
        {4, 0, 0, 0, 1, 1},            // just right of the frame
        {0, 0, 0, 0, 0, 3},            // no width
        {0, 0, 0, 0, 3, -1},           // negative height
        {kMax, kMax, kMax, kMax, kMax, kMax},
        {kMin, kMin, kMin, kMin, kMax, kMax},
        {kMin, 0, 0, 0, kMax, 1},
        {0, 0, kMax - 1, 0, kMax, 2},
        {1, 1, 1, 1, kMin, kMin},
    };
    for (const Piece& piece : cases) {
        SCOPED_TRACE(testing::Message() << piece.destX << " " << piece.destY << " " << piece.sourceX << " "
                                        << piece.sourceY << " " << piece.width << " " << piece.height);
        ExpectCopiesAsTheReference(6, 4, 4, 3, {piece});
    }

    // Random pieces around the edges of both rasters, applied in sequence.
    std::mt19937 random(7);
    auto value = [&random]() { return static_cast<int32_t>(random() % 14) - 4; };
    std::vector<Piece> pieces;
    for (int i = 0; i < 2000; ++i) {
        pieces.push_back(Piece{value(), value(), value(), value(), value(), value()});
    }
    ExpectCopiesAsTheReference(7, 5, 5, 6, pieces);
}

TEST(PieceCopy, AnEmptySheetCopiesNothing)
{
    FBitmap empty;
    FBitmap frame;
    Fill(&frame, 2, 2, 3);
    CopyPiece(empty, &frame, Piece{0, 0, 0, 0, 2, 2});
    FBitmap unchanged;
    Fill(&unchanged, 2, 2, 3);
    ExpectSameRaster(frame, unchanged);
}

}  // namespace
