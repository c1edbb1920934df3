// The HTML of the comparison's page: one file, its style and script inline,
// pictures referenced by relative path and scaled up with crisp pixels over
// a checkerboard, names shown as text.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "diff/changes.h"
#include "diff/frame_changes.h"

// The frame files of an animation that the page plays, old beside new, by
// frame number.
struct PlayedAnimation {
    std::map<uint32_t, std::string> before;
    std::map<uint32_t, std::string> after;
    int32_t width = 0;  // the largest frame's, shown at that size
    int32_t height = 0;
};
using PageAnimations = std::map<uint32_t, PlayedAnimation>;

std::string DiffPageHtml(const std::string& oldPath, const std::string& newPath, const ChangeList& list,
                         const std::vector<ChangedFrame>& changed, const PageAnimations& played);
