/*
 * Bridges FBitmap and the byte-based piece copier, passing each raster's width so that rows can be
 * located.
 */
#include "extractor/raster/bitmap_piece.h"

static_assert(sizeof(FPixel) == 4, "a raster's pixels are copied as 4-byte units");

void CopyPiece(const FBitmap& sheet, FBitmap* frame, const Piece& piece)
{
    PieceRect rect{};
    // An empty raster has no pixels to address, and `rect` is used only once ClipPiece has
    // accepted the piece.
    if (sheet.pixels && frame->pixels &&
        ClipPiece(piece, frame->width, frame->height, sheet.width, sheet.height, &rect)) {
        CopyPieceRect(rect, reinterpret_cast<const unsigned char*>(sheet.pixels.get()), sheet.width,
                      reinterpret_cast<unsigned char*>(frame->pixels.get()), frame->width);
    }
}
