// The export tests' fixture of known frames: one sheet, an animation of
// frames of three sizes (one wholly empty) and frames no animation holds, two
// of them named alike; and a run of the built morvane-export on it.
#pragma once

#include <string>
#include <vector>

#include "support/tool_runner.h"
#include "writer/container_writer.h"
#include "writer/option_tables.h"
#include "writer/png_writer.h"

// The fixture's sheet, 8 x 4 RGBA, 32 colours: (40x + 10, 60y + 20,
// 200 - 20x) with alpha 255, but 200 in column 5, 100 in column 6 and 0 in
// column 7.
PngLayout FixtureSheet();

// Animation 0 "walk", on a 6 x 5 canvas: walk0 opaque inside an empty
// border; walk1 smaller, half and wholly transparent pixels in its top rows
// and empty where walk0 is opaque; walk2 wholly empty.  Three frames no
// animation holds, two of them named alike, go to ffffffff.
struct GifAtlasFixture {
    FrameRecord walk0{"walk0", 6, 5, {{1, 1, 0, 0, 4, 3}}};
    FrameRecord walk1{"walk1", 5, 4, {{0, 0, 4, 0, 4, 2}}};
    FrameRecord walk2{"walk2", 2, 2, {}};
    FrameRecord dupA{"dup", 1, 1, {{0, 0, 1, 1, 1, 1}}};
    FrameRecord dupB{"dup", 1, 1, {{0, 0, 2, 2, 1, 1}}};
    FrameRecord dup2{"dup#2", 1, 1, {{0, 0, 3, 3, 1, 1}}};

    Bytes Container() const;
};

// Exports the fixture, as c.dat in `dir`, into out/ quietly with `options`.
ToolResult ExportFixture(const TempDir& dir, const std::vector<std::string>& options);
