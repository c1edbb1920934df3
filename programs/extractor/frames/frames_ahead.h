// Frames cut and encoded ahead of their turn.  The frame phase walks the frame
// records one after another and stores each in turn; meanwhile this reads the
// records that follow, by offset, with a reader of its own, and has the worker
// cut and encode every frame whose turn will print nothing but its "Converting
// frame" line and needs no file step before its own: its name is known and
// safe, its record well formed, and its sheet the one in use or a kept one.
// The frames go to the worker in batches, and each result waits for its turn.
// The first frame it cannot take stops the reading until the phase has passed
// it; when that frame needs a sheet decoded, the sheet's decoding starts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "extractor/convert/jpeg_steps.h"
#include "extractor/convert/sheet_store.h"
#include "extractor/raster/bitmap.h"
#include "extractor/raster/bmp.h"
#include "frames/image_records.h"
#include "frames/index_table.h"
#include "frames/turn_needs.h"
#include "platform/job_batches.h"
#include "platform/worker_pool.h"

// The frame of a record cut out of `sheet` (null: nothing is copied).  Its
// pixels are null when they cannot be had.
std::unique_ptr<FBitmap> CutFrame(const FrameRecord& record, const FBitmap* sheet);

// A frame cut and encoded ahead of its turn: its JPEG data and, where it
// could be laid out, its bitmap file (the picture is then no longer kept).
struct PreparedFrame {
    size_t offset = 0;  // of its record; the frame is empty when none
    std::shared_ptr<const FBitmap> sheet;
    std::unique_ptr<FBitmap> frame;
    BmpFileBytes bmp;
    PreparedJpeg jpeg;
};

// True when the frame was cut: its bitmap is there, laid out or as a picture.
inline bool WasCut(const PreparedFrame& prepared)
{
    return prepared.bmp.data != nullptr || (prepared.frame != nullptr && prepared.frame->pixels != nullptr);
}

struct FramesAhead {
    FramesAhead(const NameIndex& names, SheetStore* sheets, WorkerPool* worker)
        : names(names), sheets(sheets), worker(worker)
    {
    }
    FramesAhead(const FramesAhead&) = delete;
    FramesAhead& operator=(const FramesAhead&) = delete;

    const NameIndex& names;
    SheetStore* sheets;
    WorkerPool* worker;

    // Where the reading ahead stands, and the sheet in use there.
    ImagesReader reader;
    uint32_t currentSheetId = 0;
    std::shared_ptr<const FBitmap> currentSheet;
    // Sheets whose files frames read ahead will replace before their turn.
    std::vector<uint32_t> replaced;
    // Set when the reading stopped at a record it cannot take; it goes on from
    // the phase's place once the phase has passed that record.
    bool started = false;
    bool stopped = false;
    size_t stoppedAt = 0;

    Batches<PreparedFrame> batches;  // each starting at its first record's offset
    std::deque<PreparedFrame> ready;  // results of the first batch
};

// Reads ahead from where the phase stands (`reader`, the sheet `currentSheetId` in use)
// until two batches are under way.  The phase calls it after each frame.
void ReadAhead(FramesAhead* ahead, const ImagesReader& reader, uint32_t currentSheetId,
               const std::shared_ptr<const FBitmap>& currentSheet);

// The frame prepared for the record at `offset`, when there is one.
PreparedFrame TakePreparedFrame(FramesAhead* ahead, size_t offset);
