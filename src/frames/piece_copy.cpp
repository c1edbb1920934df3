#include "frames/piece_copy.h"

#include <algorithm>
#include <cstring>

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
               int64_t sheetHeight, PieceRect* rect)
{
    int64_t firstColumn = 0;
    int64_t lastColumn = 0;
    int64_t firstRow = 0;
    int64_t lastRow = 0;
    ClipRange(piece.width, piece.destX, frameWidth, piece.sourceX, sheetWidth, &firstColumn, &lastColumn);
    ClipRange(piece.height, piece.destY, frameHeight, piece.sourceY, sheetHeight, &firstRow, &lastRow);
    if (firstColumn >= lastColumn || firstRow >= lastRow) {
        return false;
    }
    *rect = PieceRect{piece.destX + firstColumn, piece.destY + firstRow, piece.sourceX + firstColumn,
                      piece.sourceY + firstRow,  lastColumn - firstColumn, lastRow - firstRow};
    return true;
}

void CopyPieceRect(const PieceRect& rect, const unsigned char* sheet, int64_t sheetWidth, unsigned char* frame,
                   int64_t frameWidth)
{
    const size_t bytes = static_cast<size_t>(rect.columns) * 4;
    for (int64_t r = 0; r < rect.rows; ++r) {
        const unsigned char* from = sheet + ((rect.sourceY + r) * sheetWidth + rect.sourceX) * 4;
        unsigned char* to = frame + ((rect.destY + r) * frameWidth + rect.destX) * 4;
        std::memcpy(to, from, bytes);
    }
}
