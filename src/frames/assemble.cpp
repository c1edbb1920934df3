#include "frames/assemble.h"

#include <cstdio>
#include <memory>
#include <string_view>

#include "frames/frames_ahead.h"
#include "frames/image_records.h"
#include "frames/store_frame.h"
#include "platform/mapped_file.h"
#include "raster/bitmap.h"

namespace {

// The phase's state between frames: the sheet in use within the current image
// entry (record ID 0 stands for none) and what the stored frames leave.
struct FrameTurns {
    const NameIndex& names;
    SheetStore* sheets;
    uint32_t heldId = 0;
    std::shared_ptr<const FBitmap> held;
    FrameFiles files;
};

int NameLength(std::string_view name)
{
    return static_cast<int>(name.size());
}

// Loads the sheet of `entry` where it is not the one in use.
RunEnd UseSheetOf(const IndexEntry& entry, FrameTurns* turns)
{
    if (entry.id == 0 || entry.id == turns->heldId) {
        return RunGoesOn();
    }
    turns->heldId = 0;
    turns->held = FindSheet(&turns->sheets->kept, entry.id);
    if (turns->held == nullptr) {
        turns->files.spare.Drop();
        turns->held = LoadSheetFile(turns->sheets, entry.id);
        if (turns->held == nullptr) {
            return RunEndsWith(kFailedRun);
        }
    }
    turns->heldId = entry.id;
    return RunGoesOn();
}

// Cuts and encodes the frame of a record that was not prepared ahead, with
// every check and message on its way.
RunEnd PrepareOnTurn(const FrameRecord& record, const IndexEntry& entry, FrameTurns* turns,
                     PreparedFrame* prepared)
{
    if (RunEnd end = UseSheetOf(entry, turns)) {
        return end;
    }
    if (record.fault.reason != nullptr) {
        return ReportTableFault(record.fault);
    }
    // Each side may be up to 65500, but not both at once: the raster's own
    // pixel limit bounds what a frame record can make the tool allocate.
    if (!IsAcceptableImageSize(record.width, record.height)) {
        std::printf("Frame %.*s is too large: %dx%d pixels\n", NameLength(record.name), record.name.data(),
                    record.width, record.height);
        return RunEndsWith(kFailedRun);
    }
    prepared->frame = CutFrame(record, entry.id != 0 ? turns->held.get() : nullptr);
    if (prepared->frame->pixels == nullptr) {
        std::printf("Frame %.*s of %dx%d pixels cannot be held in memory\n", NameLength(record.name),
                    record.name.data(), record.width, record.height);
        return RunEndsWith(kFailedRun);
    }
    prepared->jpeg = EncodeJpeg(*prepared->frame);
    return RunGoesOn();
}

// One frame's turn: its line, its checks, its sheet and its files, as a
// one-thread run gives them.  A frame prepared ahead brings its bitmap, its
// JPEG data and the sheet it was cut from.
RunEnd TakeTurn(const FrameRecord& record, PreparedFrame prepared, FrameTurns* turns)
{
    std::printf("Converting frame: %.*s\n", NameLength(record.name), record.name.data());
    auto found = turns->names.find(record.name);
    if (found == turns->names.end()) {
        std::printf("Cannot find record for frame %.*s\n", NameLength(record.name), record.name.data());
        return RunEndsWith(kFailedRun);
    }
    const IndexEntry& entry = *found->second;
    if (WasCut(prepared)) {
        if (entry.id != 0) {
            turns->heldId = entry.id;
            turns->held = std::move(prepared.sheet);
        }
    } else if (RunEnd end = PrepareOnTurn(record, entry, turns, &prepared)) {
        return end;
    }
    return StoreFrame(std::move(prepared.frame), prepared.bmp, prepared.jpeg, record.name, entry, &turns->files,
                      turns->sheets);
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
    ReadAhead(&ahead, reader, 0, nullptr);
    FrameRecord record;
    TableFault fault;
    RunEnd end;
    while (!end && NextFrameRecord(&reader, &record, &fault)) {
        // Each image entry starts without a sheet in use.
        if (record.startsEntry) {
            turns.heldId = 0;
            turns.held.reset();
        }
        end = TakeTurn(record, TakePreparedFrame(&ahead, record.offset), &turns);
        if (!end) {
            ReadAhead(&ahead, reader, turns.heldId, turns.held);
        }
    }
    if (!end && fault.reason != nullptr) {
        end = ReportTableFault(fault);
    }
    ReportFramesKeptByName(turns.files);
    return end;
}
