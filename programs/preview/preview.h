// morvane-preview on a working directory of the tool: the page
// "preview.html" plays every animation a run left there ("%08x/%08x.jpg"),
// each frame named through the option tables the run extracted beside them.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/path_parts.h"
#include "frames/index_table.h"
#include "page/page.h"

inline constexpr const char* kPreviewFile = "preview.html";

// Frame names by place: (animation << 32 | frame) to a name.
using FrameNames = std::unordered_map<uint64_t, std::string>;

uint64_t FramePlace(uint32_t animation, uint32_t frame);

// Where the run stores each index entry's frame: "%08x/%08x.jpg" for its
// animation and frame, "ffffffff/00000000.jpg" for a name no animation holds.
// Several entries may resolve to one place; the first in table order names it.
FrameNames NameFrames(const IndexTable& table);

// Reads "-INDEX.OPT" and "-ANIMS.OPT" in `dir` with the tool's own readers.
// A table that cannot be opened or is malformed gets one line on standard
// error; the names read before a malformed point are kept.
FrameNames LoadFrameNames(const std::string& dir);

// Every animation directory of `dir` and its frames, both by number, each
// frame's size taken from its JPEG header and its name from `names` (empty
// where they hold none).  Only names the run writes count:
// eight lower-case hexadecimal digits, and ".jpg" for a frame.  A frame whose
// header cannot be read gets one line on standard error and is left out.
// False (after a line on standard error) when `dir` cannot be read.
bool ScanAnimations(const std::string& dir, const FrameNames& names, std::vector<PageAnimation>* animations);

