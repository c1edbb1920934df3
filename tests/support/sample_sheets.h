// Sample sheets of flat 16 x 16 blocks, and checks of the frames cut out of
// them.  Flat blocks on the JPEG grid come back from the lossy round trips
// (sheet, then frame) nearly intact.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "extractor/raster/bitmap.h"

struct BlockRgb {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};

// The colour of block (bx, by) of sample sheet `sheet` (a record ID or any
// number that tells the sheets of a test apart): sheets 0 to 7 differ in
// blue by 25 or more, blocks up to (2, 1) in red or green by 60 or more.
BlockRgb BlockColour(uint32_t sheet, int bx, int by);

// Sample sheet `sheet` of blocksX x blocksY blocks as rows of red, green and
// blue bytes, the top row first.
std::vector<unsigned char> SheetRgb(uint32_t sheet, int blocksX, int blocksY);

// Decodes a stored frame with the JPEG step; false when it cannot.
bool LoadFrame(const std::string& jpegPath, FBitmap* frame);

// Expects the inner pixels of block (bx, by) of `frame`, away from the edges
// that chroma subsampling blurs, within `tolerance` of `expected` in each
// colour.
void ExpectBlock(const FBitmap& frame, int bx, int by, BlockRgb expected, int tolerance = 8);
