/*
 * Pairs the frames of two containers in two passes, by name and then by place, so that an old
 * frame is used at most once. Whatever stays unpaired is added or removed. The result points into
 * both sides' frame vectors, which must outlive it and not be resized.
 */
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
    std::vector<char> taken(before.frames.size(), 0);
    // The index is the pointer's distance from the start of before.frames, so only frames of that
    // vector may be passed.
    auto take = [&before, &taken](const PlannedFrame* frame) { taken[static_cast<size_t>(frame - before.frames.data())] = 1; };
    auto isTaken = [&before, &taken](const PlannedFrame& frame) {
        return taken[static_cast<size_t>(&frame - before.frames.data())] != 0;
    };
    for (size_t i = 0; i < after.frames.size(); ++i) {
        auto found = byName.find(after.frames[i].record.name);
        // Taking from the front pairs equal names in table order. With old A, A and new A, A, A,
        // the third new A finds an empty queue and is left for the pass by place.
        if (found != byName.end() && !found->second.empty()) {
            oldOf[i] = found->second.front();
            found->second.pop_front();
            take(oldOf[i]);
        }
    }
    // Built after all names are matched; otherwise a new frame could take by place an old one that
    // a later frame matches by name. If two free old frames share a place, emplace keeps the first
    // and the other ends as removed.
    std::map<std::pair<uint32_t, uint32_t>, const PlannedFrame*> byPlace;
    for (const PlannedFrame& frame : before.frames) {
        if (!isTaken(frame)) {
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
                take(found->second);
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
        if (!isTaken(frame)) {
            match.removed.push_back(&frame);
        }
    }
    return match;
}
