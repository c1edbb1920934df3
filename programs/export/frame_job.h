// The worker's part of a frame: cut from its sheet, encoded as a PNG (RGBA,
// or RGB over black in an opaque export), hashed, and its pixels kept when
// an animation wants them.  A frame whose sheet is missing or cannot be
// decoded is only marked so.  Memory only: nothing is written or said here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "export/input/sheets.h"
#include "frames/frame_plan.h"

struct FrameResult {
    bool sheetMissing = false;
    std::string sheetError;
    uint32_t sheetWidth = 0;
    uint32_t sheetHeight = 0;
    bool encoded = false;
    std::vector<unsigned char> png;
    std::vector<unsigned char> pixels;  // RGBA as written, when kept for the animation
    uint64_t rgbaHash = 0;              // of the RGBA as written
    uint64_t pngHash = 0;               // of the PNG file's bytes
};

// What a frame is made as.
struct FrameMaking {
    bool opaque = false;      // composited over black, written as RGB
    bool keepPixels = false;  // its RGBA as written kept for its animation
};

FrameResult MakeFrame(const PlannedFrame& frame, RecordSheets* sheets, FrameMaking making);
