// The diff tests' containers: one sheet, three frames in two animations and a
// file, and the same container with one thing or another changed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "support/tool_runner.h"
#include "writer/container_writer.h"
#include "writer/option_tables.h"
#include "writer/png_writer.h"

// Sheet record 0x10 (sheet.png, 4x4, every pixel its own colour), readme.txt
// in 0x11, the tables in 0x12 to 0x14.  "a" is the whole sheet (animation 0),
// "b" its top left 2x2 and "c" its bottom right 2x2 (animation 1).
struct DiffFixture {
    PngLayout sheet;
    Bytes sheetBytes;  // empty: the PNG of `sheet`
    std::string readmeName = "readme.txt";
    Bytes readme;
    std::vector<IndexOptEntry> index;
    std::vector<std::vector<std::string>> anims;
    std::vector<FrameRecord> frames;
    // Bytes changed in -IMAGES.OPT after it is made: (offset, value).
    std::vector<std::pair<size_t, unsigned char>> imagesPatch;

    DiffFixture();
    Bytes Container() const;
};

// Runs the built morvane-diff in `dir` with `args` after the program name.
ToolResult RunDiffProgram(const TempDir& dir, const std::vector<std::string>& args);

// Writes old.dat (the fixture) and new.dat (the fixture as `change` leaves
// it) into `dir`.
void WriteOldAndNew(const TempDir& dir, const std::function<void(DiffFixture*)>& change);

// Each line up to its first ':' (the whole line when it has none).
std::vector<std::string> LineHeads(const std::string& out);
