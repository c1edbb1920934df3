// The frames of two containers matched to each other: by name first (the
// n-th frame of a name with the n-th of that name, in table order), then the
// frames left by their place (animation and number).
#pragma once

#include <vector>

#include "diff/pixel_work.h"
#include "diff/side.h"

struct FrameMatch {
    std::vector<FramePair> pairs;                    // in the new table's order
    std::vector<const PlannedFrame*> removed;        // old frames left unmatched
    std::vector<const PlannedFrame*> added;          // new frames left unmatched
};

FrameMatch MatchFrames(const DiffSide& before, const DiffSide& after);
