// morvane-preview: one page, "preview.html", that plays every animation a run
// of the tool left in a working directory ("%08x/%08x.jpg"), each frame named
// through the option tables the run extracted beside them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "frames/index_table.h"

inline constexpr const char* kPreviewFile = "preview.html";

struct PreviewFrame {
    uint32_t number = 0;
    std::string name;  // from the tables; empty when they name no frame here
    int width = 0;
    int height = 0;
};

struct PreviewAnimation {
    uint32_t number = 0;
    std::vector<PreviewFrame> frames;  // every readable frame, by number
};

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
// frame's size taken from its JPEG header.  Only names the run writes count:
// eight lower-case hexadecimal digits, and ".jpg" for a frame.  A frame whose
// header cannot be read gets one line on standard error and is left out.
// False (after a line on standard error) when `dir` cannot be read.
bool ScanAnimations(const std::string& dir, const FrameNames& names, std::vector<PreviewAnimation>* animations);

// The text as HTML text or a quoted attribute value: & < > " ' escaped.
std::string EscapeHtml(std::string_view text);

// The whole page: inline style and script, frames by relative path.
std::string PreviewPage(const std::vector<PreviewAnimation>& animations);

// dir + "/" + name, without doubling a trailing slash.
std::string JoinPath(const std::string& dir, const std::string& name);
