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

// Pixel (destX + c, destY + r) of the frame becomes pixel (sourceX + c,
// sourceY + r) of the sheet, for 0 <= c < width and 0 <= r < height, each
// pixel copied whole.  Only the part of the piece that lies within both
// rasters is copied; a piece of width or height 0 or less copies nothing.
void CopyPiece(const FBitmap& sheet, FBitmap* frame, const Piece& piece);
