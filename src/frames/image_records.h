// The records of "-IMAGES.OPT": per image entry 1035 skipped bytes and a frame
// count; per frame its name, piece count, width and height; per piece six
// values.  The table holds no count of its own: it is read as exactly as many
// image entries as the index table has entries, and those beyond are never
// read.  An entry whose frame count lies beyond the end of the file has no
// frames, and neither has any entry after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "frames/opt_bytes.h"
#include "frames/piece_copy.h"

inline constexpr const char* kImagesFile = "-IMAGES.OPT";

// Bytes of one piece record.
inline constexpr size_t kPieceRecordSize = 24;

struct FrameRecord {
    size_t offset = 0;  // of the frame's name in the table
    std::string_view name;
    int32_t pieceCount = 0;  // 0 or less: no pieces
    int32_t width = 0;       // 1 to 65500 in a well-formed record
    int32_t height = 0;
    const unsigned char* pieces = nullptr;  // pieceCount records, when positive
    bool startsEntry = false;               // the first frame of its image entry
    // Set when the record is malformed after its name (which is followed by
    // its NUL in the table); the table ends there.
    TableFault fault;
};

struct ImagesReader {
    TableCursor cursor;
    size_t entriesLeft = 0;  // image entries not yet begun
    int32_t framesLeft = 0;  // in the current image entry
};

ImagesReader StartImageRecords(TableBytes bytes, size_t entryCount);

// The next frame record, image entries being read as they come.  False when no
// frame is left, and at a fault before a frame's name, which then goes into
// *fault (its reason stays null otherwise).  A reader is a plain value: a copy reads ahead from where the
// original stands without moving it.
bool NextFrameRecord(ImagesReader* reader, FrameRecord* record, TableFault* fault);

// Moves past at most `limit` image entries in a row that hold no frame, and
// stops before an entry with frames, at the end of the table and where the
// table is cut short (NextFrameRecord then reads on exactly as it would
// have).  Gives the number passed.  A table may pad itself with thousands of
// empty entries: a reader over a mapped file passes them a step at a time, to
// let go of the pages behind it between steps.
size_t SkipEmptyImageEntries(ImagesReader* reader, size_t limit);

// Piece `i` (0 <= i < pieceCount) of a well-formed record.
Piece PieceOf(const FrameRecord& record, int32_t i);

// Visits, in file order, the part of each piece of a well-formed record that
// lies within both its frame and a sheet of sheetWidth x sheetHeight.  Where
// rectangles overlap the later one wins: the sheet pixel behind a frame pixel
// is the one the last rectangle covering it gives.
template <typename Visit>
void ForEachPieceRect(const FrameRecord& record, int64_t sheetWidth, int64_t sheetHeight, Visit visit)
{
    for (int32_t i = 0; i < record.pieceCount; ++i) {
        PieceRect rect{};
        if (ClipPiece(PieceOf(record, i), record.width, record.height, sheetWidth, sheetHeight, &rect)) {
            visit(rect);
        }
    }
}

// Copies the record's pieces out of a sheet of 4-byte pixels into its frame
// (record.width x record.height pixels of the same kind).
void CutPieces(const FrameRecord& record, const unsigned char* sheet, int64_t sheetWidth, int64_t sheetHeight,
               unsigned char* frame);
