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

void CopyPiece(const FBitmap& sheet, FBitmap* frame, const Piece& piece)
{
    if (!sheet.pixels || !frame->pixels) {
        return;
    }
    int64_t firstColumn = 0;
    int64_t lastColumn = 0;
    ClipRange(piece.width, piece.destX, frame->width, piece.sourceX, sheet.width, &firstColumn, &lastColumn);
    int64_t firstRow = 0;
    int64_t lastRow = 0;
    ClipRange(piece.height, piece.destY, frame->height, piece.sourceY, sheet.height, &firstRow, &lastRow);
    if (firstColumn >= lastColumn || firstRow >= lastRow) {
        return;
    }
    const int64_t columns = lastColumn - firstColumn;
    for (int64_t r = firstRow; r < lastRow; ++r) {
        const FPixel* from = sheet.pixels.get() + (piece.sourceY + r) * sheet.width + piece.sourceX + firstColumn;
        FPixel* to = frame->pixels.get() + (piece.destY + r) * frame->width + piece.destX + firstColumn;
        std::copy_n(from, columns, to);
    }
}
