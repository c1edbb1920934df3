// Builds the three option tables "-INDEX.OPT", "-ANIMS.OPT" and "-IMAGES.OPT"
// byte by byte, for the tests and the sample generator.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frames/piece_copy.h"
#include "writer/container_writer.h"

void AppendName(Bytes* out, const std::string& name);  // the name and its NUL

// "-INDEX.OPT": the count, then per entry the sheet ID, the name with its NUL
// and the 8 bytes that readers skip.
struct IndexOptEntry {
    uint32_t id = 0;
    std::string name;
};
Bytes IndexOpt(const std::vector<IndexOptEntry>& entries);

// "-ANIMS.OPT": per animation its name count and its names.
Bytes AnimsOpt(const std::vector<std::vector<std::string>>& animations);

// "-IMAGES.OPT": per image entry 1035 skipped bytes, the frame count and the
// frame records; per frame its name, piece count, width, height and pieces,
// each piece the six values of the tool's own Piece.
using PieceRecord = Piece;
struct FrameRecord {
    std::string name;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<PieceRecord> pieces;
};
Bytes ImagesOpt(const std::vector<std::vector<FrameRecord>>& imageEntries);
