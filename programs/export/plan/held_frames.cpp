/*
 * Frames gather per animation against one byte count shared by all animations. An animation that
 * overflows it once is marked in readBack, and its later frames are dropped on arrival. Taking an
 * animation's frames returns their bytes to the count.
 */
#include "export/plan/held_frames.h"

#include <algorithm>
#include <utility>

namespace {

void GiveUp(HeldFrames* frames, uint32_t animation)
{
    frames->readBack.insert(animation);
    auto found = frames->byAnimation.find(animation);
    if (found == frames->byAnimation.end()) {
        return;
    }
    for (const HeldFrame& frame : found->second) {
        frames->held -= static_cast<int64_t>(frame.rgba.size());
    }
    frames->byAnimation.erase(found);
}

}  // namespace

void HoldFrame(HeldFrames* frames, uint32_t animation, HeldFrame frame)
{
    if (frames->readBack.count(animation) != 0) {
        return;
    }
    const auto bytes = static_cast<int64_t>(frame.rgba.size());
    // An exact fit is kept. With 60 of the default 64 MiB held, a 5 MiB frame costs its own
    // animation its frames, not another's.
    if (frames->held + bytes > frames->budget) {
        GiveUp(frames, animation);
        return;
    }
    frames->held += bytes;
    frames->byAnimation[animation].push_back(std::move(frame));
}

bool TakeHeldFrames(HeldFrames* frames, uint32_t animation, std::vector<HeldFrame>* taken)
{
    taken->clear();
    auto found = frames->byAnimation.find(animation);
    if (frames->readBack.count(animation) != 0 || found == frames->byAnimation.end()) {
        return false;
    }
    *taken = std::move(found->second);
    frames->byAnimation.erase(found);
    for (const HeldFrame& frame : *taken) {
        frames->held -= static_cast<int64_t>(frame.rgba.size());
    }
    // Frames are stored in order of arrival, which need not follow their numbers.
    std::sort(taken->begin(), taken->end(),
              [](const HeldFrame& a, const HeldFrame& b) { return a.number < b.number; });
    return true;
}
