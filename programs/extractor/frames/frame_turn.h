// One frame's turn in the frame phase: its line, its checks, its sheet and its
// files, as a one-thread run gives them.
#pragma once

#include <cstdint>
#include <memory>

#include "common/run_end.h"
#include "extractor/convert/sheet_store.h"
#include "extractor/frames/frames_ahead.h"
#include "extractor/frames/store_frame.h"
#include "extractor/raster/bitmap.h"
#include "frames/image_records.h"
#include "frames/turn_needs.h"

// The phase's state between frames: the sheet in use within the current image
// entry (record ID 0 stands for none) and what the stored frames leave.
struct FrameTurns {
    const NameIndex& names;
    SheetStore* sheets;
    uint32_t currentSheetId = 0;
    std::shared_ptr<const FBitmap> currentSheet;
    FrameFiles files;
};

// The turn of `record`.  A frame prepared ahead brings its bitmap, its JPEG
// data and the sheet it was cut from; it serves only where the turn's own
// decision lets it, and every check of the turn holds for it.
RunEnd TakeTurn(const FrameRecord& record, PreparedFrame prepared, FrameTurns* turns);
