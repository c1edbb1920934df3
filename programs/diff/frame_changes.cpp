/*
 * Turns the matched frames and their verdicts into change lines, sorted by place. AddFrameChanges
 * gathers the lines of animations, removed frames, added frames and pairs in a map whose key sorts
 * them, then moves them into the ChangeList in that order. Along the way it passes the pictures of
 * frames with other pixels or another size to the page's list. Moving the pictures empties the
 * verdicts, so a pair's lines are made first.
 */
#include "diff/frame_changes.h"

#include <map>
#include <set>
#include <tuple>
#include <utility>

namespace {

// Lines keyed by animation, frame number (animation lines before frame 0)
// and the order they were made in.
using LineKey = std::tuple<uint32_t, int64_t, size_t>;
using Lines = std::map<LineKey, Change>;

// The map only grows, so its size serves as a running number: it makes each key unique, and lines
// of the same place keep the order they were put in. The number is 64 bits wide so that -1 fits
// beside the full range of uint32_t frame numbers.
void Put(Lines* lines, uint32_t animation, int64_t number, Change change)
{
    const LineKey key{animation, number, lines->size()};
    lines->emplace(key, std::move(change));
}

// Starts a line under the given frame's place and name. The name goes into the data as UTF-8 and
// into the text with control bytes escaped. Callers extend or replace the text.
Change FrameChange(const char* kind, const PlannedFrame& frame)
{
    Change change = MakeChange(kind);
    change.data["frame"] = FramePlace(frame.animation, frame.number);
    change.data["name"] = Latin1ToUtf8(std::string(frame.record.name));
    change.text = FramePlace(frame.animation, frame.number) + " (" + PrintableName(frame.record.name) + ")";
    return change;
}

std::string SizeText(const FrameRecord& record)
{
    return std::to_string(record.width) + "x" + std::to_string(record.height);
}

// How many frames each animation number holds.
std::map<uint32_t, size_t> FramesPerAnimation(const DiffSide& side)
{
    std::map<uint32_t, size_t> counts;
    for (const PlannedFrame& frame : side.frames) {
        ++counts[frame.animation];
    }
    return counts;
}

void AddAnimationLines(const DiffSide& before, const DiffSide& after, Lines* lines)
{
    const std::map<uint32_t, size_t> oldCounts = FramesPerAnimation(before);
    const std::map<uint32_t, size_t> newCounts = FramesPerAnimation(after);
    // Runs once in each direction: animations of the old side missing in the new are removed, and
    // the reverse are added. An animation on both sides gets no line here, even when its number of
    // frames differs.
    for (const auto* counts : {&oldCounts, &newCounts}) {
        const auto& others = counts == &oldCounts ? newCounts : oldCounts;
        for (const auto& [animation, count] : *counts) {
            if (others.count(animation) != 0) {
                continue;
            }
            Change change = MakeChange(counts == &oldCounts ? "animation-removed" : "animation-added");
            change.data["animation"] = Hex8(animation);
            change.data["frames"] = count;
            change.text = Hex8(animation) + ": " + std::to_string(count) + " frames";
            // Frame number -1 sorts the line ahead of the animation's frames, which start at 0.
            Put(lines, animation, -1, std::move(change));
        }
    }
}

// The lines of one matched pair.
void AddPairLines(const FramePair& pair, const FrameVerdict& verdict, Lines* lines)
{
    const PlannedFrame& a = *pair.before;
    const PlannedFrame& b = *pair.after;
    // The checks are independent, so one pair can give up to three lines: moved, renamed, and then
    // resized or changed. All are filed under the new place. A frame going from animation 1 to
    // animation 3 is listed under 3, with its old place in "from".
    if (a.animation != b.animation || a.number != b.number) {
        Change change = FrameChange("frame-moved", b);
        change.data["from"] = FramePlace(a.animation, a.number);
        change.text = FramePlace(a.animation, a.number) + " -> " + change.text;
        Put(lines, b.animation, b.number, std::move(change));
    }
    if (a.record.name != b.record.name) {
        Change change = FrameChange("frame-renamed", b);
        change.data["old_name"] = Latin1ToUtf8(std::string(a.record.name));
        // The text is replaced, not extended, because the one from FrameChange already shows the
        // new name.
        change.text = FramePlace(b.animation, b.number) + ": " + PrintableName(a.record.name) + " -> " +
                      PrintableName(b.record.name);
        Put(lines, b.animation, b.number, std::move(change));
    }
    // Place and name are known without pixels and were told above; size and pixels are not judged
    // for a pair that was not compared.
    if (!verdict.compared) {
        return;
    }
    // Pixel differences are stated only for equal sizes, so a resized frame gets no
    // "frame-changed" line as well.
    if (!verdict.sameSize) {
        Change change = FrameChange("frame-resized", b);
        change.data["old_size"] = SizeText(a.record);
        change.data["new_size"] = SizeText(b.record);
        change.text += ": " + SizeText(a.record) + " -> " + SizeText(b.record);
        Put(lines, b.animation, b.number, std::move(change));
    } else if (verdict.diff.count > 0) {
        Change change = FrameChange("frame-changed", b);
        AddPixelDiffData(verdict.diff, &change.data);
        change.text += ": " + PixelDiffText(verdict.diff);
        Put(lines, b.animation, b.number, std::move(change));
    }
}

}  // namespace

// verdicts[i] belongs to match.pairs[i], so the two must have the same length and order. The
// verdicts are taken by value because their pictures are moved out.
void AddFrameChanges(const DiffSide& before, const DiffSide& after, const FrameMatch& match,
                     std::vector<FrameVerdict> verdicts, ChangeList* list, std::vector<ChangedFrame>* changed)
{
    Lines lines;
    AddAnimationLines(before, after, &lines);
    for (const PlannedFrame* frame : match.removed) {
        // A removed frame has no new place and is sorted under its old one.
        Put(&lines, frame->animation, frame->number, FrameChange("frame-removed", *frame));
    }
    for (const PlannedFrame* frame : match.added) {
        Change change = FrameChange("frame-added", *frame);
        change.data["size"] = SizeText(frame->record);
        change.text += ": " + SizeText(frame->record);
        Put(&lines, frame->animation, frame->number, std::move(change));
    }
    for (size_t i = 0; i < match.pairs.size(); ++i) {
        AddPairLines(match.pairs[i], verdicts[i], &lines);
        FrameVerdict& verdict = verdicts[i];
        // The same condition that gives a resized or changed line. Frames merely moved or renamed
        // do not go to *changed.
        if (verdict.compared && (!verdict.sameSize || verdict.diff.count > 0)) {
            const FrameRecord& a = match.pairs[i].before->record;
            const PlannedFrame& b = *match.pairs[i].after;
            // Filed under the new place and name, which also become the picture's file name.
            // *changed follows the order of the pairs, not the sorted order of the lines.
            changed->push_back(ChangedFrame{b.animation, b.number, std::string(b.record.name), a.width, a.height,
                                            b.record.width, b.record.height, std::move(verdict.beforePixels),
                                            std::move(verdict.afterPixels)});
        }
    }
    for (auto& [key, change] : lines) {
        AddChange(list, std::move(change));
    }
}
