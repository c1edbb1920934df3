// The animation page that morvane-preview and morvane-export write: one HTML
// file, style and script inline, that plays every animation of a directory
// over a checkerboard (or black, or white) and shows an animation's frames in
// a strip, each with its name.  Frames are referenced by relative path.  Two
// kinds of directory give it its frames:
//   - a working directory of MorvaneExtractor: "%08x/%08x.jpg", played frame
//     by frame;
//   - an export's output directory: its frame files, and each animation
//     played from its WebP file where the export wrote one (the names are
//     export_dir/paths.h's).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class PageSource {
    kRun,     // a working directory of MorvaneExtractor
    kExport,  // an output directory of morvane-export
};

struct PageFrame {
    uint32_t number = 0;
    std::string name;  // empty when none is known
    int width = 0;
    int height = 0;
};

struct PageAnimation {
    uint32_t number = 0;
    bool webp = false;                 // plays from "%08x.webp" (exports only)
    std::vector<PageFrame> frames;     // by number
};

struct PageContent {
    PageSource source = PageSource::kRun;
    std::string container;  // an export's container file name, UTF-8; shown in the heading
    int fps = 10;           // the rate the page starts at: an export's --fps
    std::vector<PageAnimation> animations;  // by number
};

// The whole page.  Every name is escaped as HTML text.
std::string AnimationPage(const PageContent& content);
