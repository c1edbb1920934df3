// Where each sheet is needed in the frame phase, read from the frame records
// before the phase begins: the sheets in the order of their first frames and
// the record of each one's last frame.  The phase decodes the next sheet
// ahead of its first frame and lets a sheet go after its last; neither
// changes a file or a line, as any sheet not kept is decoded again from its
// file when a frame needs it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "frames/image_records.h"
#include "frames/turn_needs.h"

struct SheetUses {
    struct FirstFrame {
        size_t offset;  // of the record
        uint32_t sheet;
    };
    std::vector<FirstFrame> firstFrames;             // in table order
    std::unordered_map<uint32_t, size_t> lastFrame;  // offset of each sheet's last frame record
};

// Reads the records from where `reader` stands to the end of the table or its
// first fault.
SheetUses PlanSheetUses(ImagesReader reader, const NameIndex& names);

// The sheet whose first frame is the first to come after the record at
// `offset`; 0 when none is.
uint32_t NextSheetAfter(const SheetUses& uses, size_t offset);

// True when the record at `offset` is the last frame of sheet `id`.
bool IsLastFrameOf(const SheetUses& uses, uint32_t id, size_t offset);
