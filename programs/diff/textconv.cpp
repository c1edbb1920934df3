/*
 * Prints a container's contents in an order that does not depend on which worker finishes first.
 * ListForTextconv opens and plans the side, prints records and directory items, then runs one job
 * per sheet that hashes the sheet and the frames cut from it. Sheet lines are printed as results
 * are handed over, in ascending ID, while frame lines gather in a map and come last, grouped by
 * animation.
 */
#include "diff/textconv.h"

#include <cstdio>
#include <map>
#include <tuple>
#include <vector>

#include "common/content_hash.h"
#include "diff/changes.h"
#include "diff/side.h"
#include "frontend/problem_line.h"
#include "platform/job_window.h"

namespace {

void ListRecords(const DiffSide& side)
{
    const RecordTable& table = side.input.records;
    for (uint32_t slot = 1; slot < table.count(); ++slot) {
        const RecordInfo& info = table.slots[slot];
        const ByteSpan bytes = RecordBytes(side, info.id);
        // RecordBytes is asked by ID, so it cannot tell the slots of a repeated ID apart. A later
        // slot hashes zero bytes rather than show the first record's hash as its own.
        const bool first = table.firstSlot.at(info.id) == slot;
        std::printf("record %08x %u bytes xxh3 %s%s\n", info.id, info.size,
                    HashText(ContentHash(first ? bytes.data : nullptr, first ? bytes.size : 0)).c_str(),
                    first ? "" : " (a later record of this ID, never read)");
    }
    for (const DirectoryItem& item : side.input.items) {
        std::printf("file %s record %08x\n", PrintableName(item.entry.name).c_str(), item.entry.id);
    }
}

// The lines of one sheet's frames, keyed by place, and the sheet's own line.
using FrameLines = std::map<std::tuple<uint32_t, uint32_t, size_t>, std::string>;
struct SheetListing {
    std::string sheetLine;
    FrameLines frames;
};

SheetListing ListSheet(const DiffSide& side, uint32_t id, const std::vector<const PlannedFrame*>& frames)
{
    SheetListing listing;
    Sheet sheet;
    std::string why;
    const ByteSpan bytes = RecordBytes(side, id);
    // ID 0 is never decoded and gets no sheet line, and its frames carry no note about a sheet.
    // For a missing record DecodeSheet is not reached, so why stays empty.
    const bool decoded = id != 0 && bytes.data != nullptr && DecodeSheet(bytes.data, bytes.size, &sheet, &why);
    if (decoded) {
        listing.sheetLine = "sheet " + Hex8(id) + " " + std::to_string(sheet.width) + "x" +
                            std::to_string(sheet.height) + " rgba xxh3 " +
                            HashText(ContentHash(sheet.rgba.data(), sheet.rgba.size()));
    } else if (id != 0) {
        listing.sheetLine = "sheet " + Hex8(id) + " " + (bytes.data == nullptr ? "missing" : "cannot be decoded: " + why);
    }
    for (const PlannedFrame* frame : frames) {
        const std::vector<unsigned char> rgba = CutFrameRgba(frame->record, decoded ? &sheet : nullptr);
        // The third part of the key is the number of lines so far, so two frames of this sheet at
        // the same place each keep a line.
        listing.frames[{frame->animation, frame->number, listing.frames.size()}] =
            "frame " + FramePlace(frame->animation, frame->number) + " " + PrintableName(frame->record.name) + " " +
            std::to_string(frame->record.width) + "x" + std::to_string(frame->record.height) + " rgba xxh3 " +
            HashText(ContentHash(rgba.data(), rgba.size())) + (decoded || id == 0 ? "" : " (its sheet is not decoded)");
    }
    return listing;
}

}  // namespace

int ListForTextconv(const std::string& path, WorkerPool* pool)
{
    DiffSide side;
    std::string error;
    if (!OpenDiffSide(path, &side, &error)) {
        PrintProblem("morvane-diff", path, error);
        return 2;
    }
    PlanDiffSide(&side);
    ListRecords(side);
    std::map<uint32_t, std::vector<const PlannedFrame*>> bySheet;
    for (const IndexEntry& entry : side.index) {
        // The lookup alone makes an empty list, so a sheet in the index that no frame uses is
        // still listed.
        bySheet[entry.id];
    }
    for (const PlannedFrame& frame : side.frames) {
        // These pointers lead into side.frames, which must not change until the jobs are done.
        bySheet[frame.sheetId].push_back(&frame);
    }
    std::vector<uint32_t> ids;
    for (const auto& [id, frames] : bySheet) {
        ids.push_back(id);
    }
    FrameLines frameLines;
    std::map<uint32_t, size_t> animations;
    RunJobsInOrder(
        pool, ids.size(), [&](size_t i) { return ListSheet(side, ids[i], bySheet.at(ids[i])); },
        [&](size_t, SheetListing listing) {
            if (!listing.sheetLine.empty()) {
                std::printf("%s\n", listing.sheetLine.c_str());
            }
            frameLines.merge(listing.frames);
        });
    for (const PlannedFrame& frame : side.frames) {
        ++animations[frame.animation];
    }
    auto animation = animations.begin();
    for (const auto& [key, line] : frameLines) {
        // Both maps ascend by animation and come from the same frames, so one step per heading
        // keeps them together. Counts of 2 for animation 1 and 1 for animation 3 give a heading,
        // two frames, a heading, one frame.
        if (animation != animations.end() && animation->first == std::get<0>(key)) {
            std::printf("animation %08x %zu frames\n", animation->first, animation->second);
            ++animation;
        }
        std::printf("%s\n", line.c_str());
    }
    return 0;
}
