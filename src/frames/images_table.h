// The records of "-IMAGES.OPT": per image entry 1035 skipped bytes and a frame
// count; per frame its name, piece count, width and height; per piece six
// values.  A malformed record ends the run with one line naming the file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "common/run_end.h"
#include "frames/piece_copy.h"

inline constexpr const char* kImagesFile = "-IMAGES.OPT";

// The frame count of the next image entry; false when the file ends before
// it (such an entry, and every one after it, has no frames).
bool ReadImageEntry(FILE* images, int32_t* frameCount);

// A frame's name, up to and including its NUL.
RunEnd ReadFrameName(FILE* images, std::string* name);

struct FrameHeader {
    int32_t pieceCount = 0;  // 0 or less: no pieces
    int32_t width = 0;       // 1 to 65500
    int32_t height = 0;      // 1 to 65500
};

// The three fields after a frame's name.
RunEnd ReadFrameHeader(FILE* images, FrameHeader* header);

RunEnd ReadPiece(FILE* images, Piece* piece);

// The same three reads without a word: each gives nullptr when the record
// reads well, and otherwise the fault that its Read twin reports.
const char* TakeFrameName(FILE* images, std::string* name);
const char* TakeFrameHeader(FILE* images, FrameHeader* header);
const char* TakePiece(FILE* images, Piece* piece);
