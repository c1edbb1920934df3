#include "frames/piece_copy.h"

#include <algorithm>

namespace {

// The half-open range [*first, *last) of offsets within 0..length of the
// piece that land inside both the destination of `destSize` and the source
// of `sourceSize`.  64-bit throughout: no sum of two 32-bit fields overflows.
void ClipRange(int64_t length, int64_t dest, int64_t destSize, int64_t source, int64_t sourceSize,
               int64_t* first, int64_t* last)
{
    *first = std::max({int64_t{0}, -dest, -source});
    *last = std::min({length, destSize - dest, sourceSize - source});
}

}  // namespace

bool ClipPiece(const Piece& piece, int64_t frameWidth, int64_t frameHeight, int64_t sheetWidth,
               int64_t sheetHeight, PieceClip* clip)
{
    ClipRange(piece.width, piece.destX, frameWidth, piece.sourceX, sheetWidth, &clip->firstColumn,
              &clip->lastColumn);
    ClipRange(piece.height, piece.destY, frameHeight, piece.sourceY, sheetHeight, &clip->firstRow,
              &clip->lastRow);
    return clip->firstColumn < clip->lastColumn && clip->firstRow < clip->lastRow;
}

void CopyPiece(const FBitmap& sheet, FBitmap* frame, const Piece& piece)
{
    if (!sheet.pixels || !frame->pixels) {
        return;
    }
    PieceClip clip;
    if (!ClipPiece(piece, frame->width, frame->height, sheet.width, sheet.height, &clip)) {
        return;
    }
    const int64_t columns = clip.lastColumn - clip.firstColumn;
    for (int64_t r = clip.firstRow; r < clip.lastRow; ++r) {
        const FPixel* from =
            sheet.pixels.get() + (piece.sourceY + r) * sheet.width + piece.sourceX + clip.firstColumn;
        FPixel* to = frame->pixels.get() + (piece.destY + r) * frame->width + piece.destX + clip.firstColumn;
        std::copy_n(from, columns, to);
    }
}
