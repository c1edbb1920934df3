#include "extractor/frames/assemble.h"

#include <cstdio>
#include <memory>
#include <string_view>

#include "extractor/frames/frame_turn.h"
#include "extractor/frames/frames_ahead.h"
#include "extractor/frames/index_phase.h"
#include "extractor/frames/sheet_uses.h"
#include "extractor/frames/store_frame.h"
#include "extractor/raster/bitmap.h"
#include "frames/image_records.h"
#include "platform/mapped_file.h"

namespace {

// After the turn of `record`: the sheet in use goes when no later frame
// needs it, so that its memory serves the sheets to come, and the sheet
// needed next is decoded ahead meanwhile.
void LookToTheSheets(const SheetUses& uses, const FrameRecord& record, FrameTurns* turns)
{
    const uint32_t id = turns->currentSheetId;
    if (id == 0) {
        return;
    }
    if (IsLastFrameOf(uses, id, record.offset)) {
        turns->currentSheetId = 0;
        turns->currentSheet.reset();
        ForgetSheetFile(turns->sheets, id);
    }
    if (const uint32_t next = NextSheetAfter(uses, record.offset)) {
        DecodeSheetFileInSpareRoom(turns->sheets, next);
    }
}

}  // namespace

RunEnd AssembleFrames(const IndexTable& table, const AssembleOptions& options)
{
    MappedFile images;
    if (!MapFileForReading(kImagesFile, &images)) {
        std::fprintf(stderr, "Cannot open -IMAGES.OPT file\n");
        return RunEndsWith(kFailedRun);
    }
    const NameIndex names = IndexNames(table);
    FrameTurns turns{names, options.sheets, 0, nullptr, {}};
    FramesAhead ahead(names, options.sheets, options.worker);
    ImagesReader reader = StartImageRecords(TableBytes{images.data, images.size}, table.size());
    const SheetUses uses = PlanSheetUses(reader, names);
    ReadAhead(&ahead, reader, 0, nullptr);
    FrameRecord record;
    TableFault fault;
    RunEnd end;
    while (!end && NextFrameRecord(&reader, &record, &fault)) {
        // Each image entry starts without a sheet in use.
        if (record.startsEntry) {
            turns.currentSheetId = 0;
            turns.currentSheet.reset();
        }
        end = TakeTurn(record, TakePreparedFrame(&ahead, record.offset), &turns);
        if (!end) {
            LookToTheSheets(uses, record, &turns);
            ReadAhead(&ahead, reader, turns.currentSheetId, turns.currentSheet);
        }
    }
    if (!end && fault.reason != nullptr) {
        end = ReportTableFault(fault);
    }
    ReportFramesKeptByName(turns.files);
    return end;
}
