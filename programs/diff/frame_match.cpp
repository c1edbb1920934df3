#include "diff/frame_match.h"

#include <deque>
#include <map>
#include <string_view>
#include <unordered_map>
#include <utility>

FrameMatch MatchFrames(const DiffSide& before, const DiffSide& after)
{
    std::unordered_map<std::string_view, std::deque<const PlannedFrame*>> byName;
    for (const PlannedFrame& frame : before.frames) {
        byName[frame.record.name].push_back(&frame);
    }
    std::vector<const PlannedFrame*> oldOf(after.frames.size(), nullptr);
    std::map<const PlannedFrame*, bool> taken;
    for (size_t i = 0; i < after.frames.size(); ++i) {
        auto found = byName.find(after.frames[i].record.name);
        if (found != byName.end() && !found->second.empty()) {
            oldOf[i] = found->second.front();
            found->second.pop_front();
            taken[oldOf[i]] = true;
        }
    }
    std::map<std::pair<uint32_t, uint32_t>, const PlannedFrame*> byPlace;
    for (const PlannedFrame& frame : before.frames) {
        if (taken.count(&frame) == 0) {
            byPlace.emplace(std::make_pair(frame.animation, frame.number), &frame);
        }
    }
    FrameMatch match;
    for (size_t i = 0; i < after.frames.size(); ++i) {
        const PlannedFrame& frame = after.frames[i];
        if (oldOf[i] == nullptr) {
            const auto found = byPlace.find({frame.animation, frame.number});
            if (found != byPlace.end()) {
                oldOf[i] = found->second;
                taken[found->second] = true;
                byPlace.erase(found);
            }
        }
        if (oldOf[i] == nullptr) {
            match.added.push_back(&frame);
        } else {
            match.pairs.push_back(FramePair{oldOf[i], &frame});
        }
    }
    for (const PlannedFrame& frame : before.frames) {
        if (taken.count(&frame) == 0) {
            match.removed.push_back(&frame);
        }
    }
    return match;
}
