// Copying one rectangular piece of a sheet into a frame.
#pragma once

#include <cstdint>

#include "raster/bitmap.h"

// One piece record of "-IMAGES.OPT", in file order.
struct Piece {
    int32_t destX = 0;
    int32_t destY = 0;
    int32_t sourceX = 0;
    int32_t sourceY = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// The part of a piece that lies within both pictures: columns firstColumn to
// lastColumn - 1 and rows firstRow to lastRow - 1 of the piece, in 64 bits.
struct PieceClip {
    int64_t firstColumn = 0;
    int64_t lastColumn = 0;
    int64_t firstRow = 0;
    int64_t lastRow = 0;
};

// The clip of `piece` between a frame and a sheet of the given sizes; false
// when nothing of it lies within both.
bool ClipPiece(const Piece& piece, int64_t frameWidth, int64_t frameHeight, int64_t sheetWidth,
               int64_t sheetHeight, PieceClip* clip);

// Pixel (destX + c, destY + r) of the frame becomes pixel (sourceX + c,
// sourceY + r) of the sheet, for 0 <= c < width and 0 <= r < height, each
// pixel copied whole.  Only the part of the piece that lies within both
// rasters is copied; a piece of width or height 0 or less copies nothing.
void CopyPiece(const FBitmap& sheet, FBitmap* frame, const Piece& piece);
