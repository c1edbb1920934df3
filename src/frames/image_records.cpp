/*
 * Steps through the images table one frame at a time, with a reader that counts down the entries
 * and the frames left in the current one. Pieces are only measured and skipped during the walk;
 * PieceOf decodes them later, when CutPieces copies pixels.
 */
#include "frames/image_records.h"

#include "codec/pixel_limits.h"
#include "common/le.h"

namespace {

constexpr size_t kSkippedBeforeFrames = 1035;
constexpr const char* kFrameCutShort = "the file ends inside a frame record";

// The fault of a record after its name, or null: its three fields, its size
// and its pieces.
const char* TakeFrameBody(TableCursor* cursor, FrameRecord* record)
{
    if (!TakeLe32Signed(cursor, &record->pieceCount) || !TakeLe32Signed(cursor, &record->width) ||
        !TakeLe32Signed(cursor, &record->height)) {
        return kFrameCutShort;
    }
    if (record->width < 1 || record->width > kMaxImageSide || record->height < 1 ||
        record->height > kMaxImageSide) {
        return "a frame width or height outside 1 to 65500";
    }
    if (record->pieceCount > 0) {
        // Only the start is noted; the skip then proves that all the records are there, 72 bytes
        // for 3 pieces.
        record->pieces = cursor->Here();
        if (!SkipBytes(cursor, static_cast<size_t>(record->pieceCount) * kPieceRecordSize)) {
            return "the file ends inside a piece record";
        }
    }
    return nullptr;
}

}  // namespace

ImagesReader StartImageRecords(TableBytes bytes, size_t entryCount)
{
    ImagesReader reader;
    reader.cursor.bytes = bytes;
    reader.entriesLeft = entryCount;
    return reader;
}

bool NextFrameRecord(ImagesReader* reader, FrameRecord* record, TableFault* fault)
{
    *fault = TableFault{};
    bool startsEntry = false;
    // Entries with a count of 0 or less are passed here, and the frame found after them still
    // starts its entry.
    while (reader->framesLeft <= 0) {
        if (reader->entriesLeft == 0 || !SkipBytes(&reader->cursor, kSkippedBeforeFrames) ||
            !TakeLe32Signed(&reader->cursor, &reader->framesLeft)) {
            // Both counters are cleared so that later calls end here too; the fault stays null, as
            // this is a plain end.
            reader->entriesLeft = 0;
            reader->framesLeft = 0;
            return false;
        }
        --reader->entriesLeft;
        startsEntry = true;
    }
    --reader->framesLeft;
    *record = FrameRecord{};
    record->offset = reader->cursor.offset;
    record->startsEntry = startsEntry;
    const NameRead read = TakeName(&reader->cursor, &record->name);
    if (read != NameRead::kOk) {
        *fault = FaultIn(kImagesFile, read == NameRead::kTooLong ? NameFault(read) : kFrameCutShort);
    } else if (const char* reason = TakeFrameBody(&reader->cursor, record)) {
        // This fault goes into the record and the call still returns true, so the caller gets the
        // name and must check the record's fault before using its pieces.
        record->fault = FaultAfterName(kImagesFile, reason, record->name);
    }
    if (fault->reason != nullptr || record->fault.reason != nullptr) {
        reader->entriesLeft = 0;
        reader->framesLeft = 0;
    }
    return fault->reason == nullptr;
}

size_t SkipEmptyImageEntries(ImagesReader* reader, size_t limit)
{
    size_t passed = 0;
    while (passed < limit && reader->framesLeft <= 0 && reader->entriesLeft > 0) {
        // The entry is tried on a copy, and the reader moves only once the entry proves empty.
        TableCursor ahead = reader->cursor;
        int32_t frames = 0;
        if (!SkipBytes(&ahead, kSkippedBeforeFrames) || !TakeLe32Signed(&ahead, &frames) || frames > 0) {
            break;
        }
        reader->cursor = ahead;
        --reader->entriesLeft;
        ++passed;
    }
    return passed;
}

Piece PieceOf(const FrameRecord& record, int32_t i)
{
    // The index is not checked here; piece 2 starts at byte 48.
    const unsigned char* bytes = record.pieces + static_cast<size_t>(i) * kPieceRecordSize;
    Piece piece;
    piece.destX = ReadLe32Signed(bytes);
    piece.destY = ReadLe32Signed(bytes + 4);
    piece.sourceX = ReadLe32Signed(bytes + 8);
    piece.sourceY = ReadLe32Signed(bytes + 12);
    piece.width = ReadLe32Signed(bytes + 16);
    piece.height = ReadLe32Signed(bytes + 20);
    return piece;
}

void CutPieces(const FrameRecord& record, const unsigned char* sheet, int64_t sheetWidth, int64_t sheetHeight,
               unsigned char* frame)
{
    // Frame pixels that no piece covers are not written, so the caller must clear the frame first.
    ForEachPieceRect(record, sheetWidth, sheetHeight, [&](const PieceRect& rect) {
        CopyPieceRect(rect, sheet, sheetWidth, frame, record.width);
    });
}
