// One piece of a sheet copied into a frame, both the extractor's rasters.
#pragma once

#include "extractor/raster/bitmap.h"
#include "frames/piece_copy.h"

// Pixel (destX + c, destY + r) of the frame becomes pixel (sourceX + c,
// sourceY + r) of the sheet, for 0 <= c < width and 0 <= r < height, each
// pixel copied whole.  Only the part of the piece that lies within both
// rasters is copied; a piece of width or height 0 or less copies nothing.
void CopyPiece(const FBitmap& sheet, FBitmap* frame, const Piece& piece);
