// "-ANIMS.OPT": animations one after another to the end of the file, each a
// signed 32-bit name count and that many names.  Fewer than 4 bytes where a
// count is due end the animations; a count of 0 or less holds no names but
// takes a number.  The table is read once into a lookup that gives, for any
// name, what a scan of the file from its start gives: the first animation in
// file order that holds the name (letters a-z equal A-Z), and the name's
// position in it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "frames/opt_bytes.h"

inline constexpr const char* kAnimsFile = "-ANIMS.OPT";

struct AnimationPlace {
    int32_t animation = -1;
    int32_t frame = 0;
};

struct AnimationIndex {
    // Keyed by the name with a-z turned into A-Z; the first occurrence wins.
    std::unordered_map<std::string, AnimationPlace> places;
    // Set when the file is malformed at a point after every name in `places`:
    // a scan for any other name runs into it.  Null for a well-formed file.
    const char* fault = nullptr;
};

AnimationIndex IndexAnimations(TableBytes anims);

enum class AnimationLookup {
    kFound,      // *place is set
    kNotFound,   // no animation holds the name
    kMalformed,  // the scan met index.fault before finding the name
};

AnimationLookup FindAnimation(const AnimationIndex& index, std::string_view name, AnimationPlace* place);

// The name as the lookup keys it: a-z turned into A-Z, every other byte kept.
std::string FoldName(std::string_view name);
