// Frames kept in memory for their animation, so that its encoder takes the
// pixels just cut instead of reading its frame files back.  What is held
// stays within a budget: an animation whose frames do not all fit gives up
// those it held and is read back from its files once every frame is written.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct HeldFrame {
    uint32_t number = 0;
    std::string name;  // the frame's name in the tables
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<unsigned char> rgba;  // as written: over black with alpha 255 in an opaque export
};

// Enough for the frames of the animations under way in any ordinary
// container, whatever its size.
inline constexpr int64_t kHeldFrameBudget = int64_t{64} << 20;

struct HeldFrames {
    int64_t budget = kHeldFrameBudget;
    int64_t held = 0;
    std::unordered_map<uint32_t, std::vector<HeldFrame>> byAnimation;
    std::unordered_set<uint32_t> readBack;  // animations some of whose frames were not held
};

// Keeps the frame for its animation; beyond the budget, the animation gives
// up every frame it holds and is read back instead.
void HoldFrame(HeldFrames* frames, uint32_t animation, HeldFrame frame);

// Hands over the animation's frames in ascending number.  False when they
// were not all held, or none was.
bool TakeHeldFrames(HeldFrames* frames, uint32_t animation, std::vector<HeldFrame>* taken);
