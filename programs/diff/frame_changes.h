// The lines of animations and frames: animations added or removed, frames
// added, removed, changed, resized, moved and renamed, by animation and
// frame number.  Every frame line names the frame's place AAAAAAAA/FFFFFFFF.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "diff/changes.h"
#include "diff/frame_match.h"
#include "diff/pixel_work.h"

// A frame whose pixels or size changed, with both pictures, for the page.
struct ChangedFrame {
    uint32_t animation = 0;
    uint32_t number = 0;
    std::string name;
    int32_t oldWidth = 0, oldHeight = 0, newWidth = 0, newHeight = 0;
    std::vector<unsigned char> before;
    std::vector<unsigned char> after;
};

// `verdicts` holds one verdict per pair of `match`.  Frames whose pixels or
// size changed go to *changed with their pictures, when they were kept.
void AddFrameChanges(const DiffSide& before, const DiffSide& after, const FrameMatch& match,
                     std::vector<FrameVerdict> verdicts, ChangeList* list, std::vector<ChangedFrame>* changed);
