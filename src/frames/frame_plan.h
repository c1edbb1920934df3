// The frames of "-IMAGES.OPT": where each one goes, and its pixels cut from
// its sheet in 8-bit RGBA.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "codec/sheet_decode.h"
#include "common/problem.h"
#include "frames/image_records.h"
#include "frames/index_table.h"

// Frames whose name no animation holds go to this directory, numbered in
// table order.
inline constexpr uint32_t kLostAnimation = 0xFFFFFFFFu;

struct PlannedFrame {
    FrameRecord record;
    uint32_t sheetId = 0;  // 0: no sheet, nothing is copied
    uint32_t animation = 0;
    uint32_t number = 0;
};

// A malformed table as a problem; what was read before the fault is used.
void AddTableFault(const TableFault& fault, std::vector<Problem>* problems);

// Every frame to export, in table order, each with its animation and number
// as the extractor gives them.  Problems: a name no index entry holds, a
// place an earlier frame took (the first stays), a frame too large to hold,
// a malformed table (the frames before the fault are kept).  Frames of more
// than `maxPixels` pixels are too large.
// Every megabyte or so, passed(offset) says that the table's bytes before
// `offset` are read.
std::vector<PlannedFrame> PlanFrames(TableBytes images, const IndexTable& table, int64_t maxPixels,
                                     std::vector<Problem>* problems,
                                     const std::function<void(size_t)>& passed = {});

// The frame's pixels, width x height RGBA: its pieces copied whole in table
// order, each clipped to both pictures, the later piece winning; (0,0,0,0)
// where none lands.  A null sheet copies nothing.
std::vector<unsigned char> CutFrameRgba(const FrameRecord& record, const Sheet* sheet);

