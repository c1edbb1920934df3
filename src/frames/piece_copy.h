// Copying one rectangular piece of a sheet into a frame.
#pragma once

#include <cstdint>

// One piece record of "-IMAGES.OPT", in file order.
struct Piece {
    int32_t destX = 0;
    int32_t destY = 0;
    int32_t sourceX = 0;
    int32_t sourceY = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// The part of a piece that lies within both pictures, in 64 bits, every
// coordinate inside its picture.
struct PieceRect {
    int64_t destX, destY;      // its top left pixel in the frame
    int64_t sourceX, sourceY;  // and in the sheet
    int64_t columns, rows;
};

// The part of `piece` between a frame and a sheet of the given sizes; false
// when nothing of it lies within both.
bool ClipPiece(const Piece& piece, int64_t frameWidth, int64_t frameHeight, int64_t sheetWidth,
               int64_t sheetHeight, PieceRect* rect);

// Copies a clipped rectangle between two pictures of 4-byte pixels whose rows
// are `sheetWidth` and `frameWidth` pixels long, each pixel whole.
void CopyPieceRect(const PieceRect& rect, const unsigned char* sheet, int64_t sheetWidth, unsigned char* frame,
                   int64_t frameWidth);
