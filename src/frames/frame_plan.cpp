/*
 * Plans where each frame of the images table goes, then cuts a planned frame's pixels out of its
 * sheet. PlanFrames walks the records, looks each name up in the index table and keeps the frames
 * that get a place of their own; what it must leave out becomes a problem, and the walk goes on
 * unless the table itself is malformed.
 */
#include "frames/frame_plan.h"

#include <cstdio>
#include <set>
#include <string>
#include <utility>

#include "codec/pixel_limits.h"
#include "common/text_format.h"
#include "frames/turn_needs.h"

namespace {

std::string FrameItem(std::string_view name)
{
    return "frame " + std::string(name);
}

}  // namespace

void AddTableFault(const TableFault& fault, std::vector<Problem>* problems)
{
    std::string message = std::string("malformed: ") + fault.reason;
    if (fault.afterName) {
        message += " (in the record of " + std::string(fault.name) + ")";
    }
    NoteProblem(problems, std::string("table ") + fault.file, message);
}

namespace {

// Where the frames go: the places taken so far, and the numbers of the
// frames that no animation holds.
struct Places {
    std::set<std::pair<uint32_t, uint32_t>> taken;
    uint32_t lost = 0;
};

// The frame of a well-formed record, or a problem and false.
bool PlanFrame(const FrameRecord& record, const NameIndex& names, int64_t maxPixels, Places* places,
               PlannedFrame* frame, std::vector<Problem>* problems)
{
    auto found = names.find(record.name);
    if (found == names.end()) {
        NoteProblem(problems, FrameItem(record.name), "no -INDEX.OPT entry holds this name");
        return false;
    }
    const IndexEntry& entry = *found->second;
    // The copied record still points at its pieces in the table, so the table's bytes must outlive
    // the plan.
    frame->record = record;
    frame->sheetId = entry.id;
    if (entry.animation < 0) {
        frame->animation = kLostAnimation;
        // The number is used up even if a check below drops the frame: of three lost frames with
        // the second too large, the others get 0 and 2.
        frame->number = places->lost++;
    } else {
        frame->animation = static_cast<uint32_t>(entry.animation);
        frame->number = static_cast<uint32_t>(entry.frame);
    }
    if (!IsAcceptableImageSize(record.width, record.height) || int64_t{record.width} * record.height > maxPixels) {
        NoteProblem(problems, FrameItem(record.name),
                   "too large: " + std::to_string(record.width) + "x" + std::to_string(record.height) + " pixels");
        return false;
    }
    // Claimed only after the size check, so a frame that is too large does not keep a later one
    // from the same place.
    if (!places->taken.emplace(frame->animation, frame->number).second) {
        NoteProblem(problems, FrameItem(record.name), "an earlier frame took its place " +
                                                          HexDigits(frame->animation, 8) + "/" +
                                                          HexDigits(frame->number, 8));
        return false;
    }
    return true;
}

}  // namespace

std::vector<PlannedFrame> PlanFrames(TableBytes images, const IndexTable& table, int64_t maxPixels,
                                     std::vector<Problem>* problems, const std::function<void(size_t)>& passed)
{
    constexpr size_t kPassedStep = size_t{1} << 20;
    constexpr size_t kEmptyEntriesStep = 1024;
    size_t reported = 0;
    std::vector<PlannedFrame> plan;
    const NameIndex names = IndexNames(table);
    Places places;
    ImagesReader reader = StartImageRecords(images, table.size());
    FrameRecord record;
    TableFault fault;
    // Silent until a whole step has passed since the last report: offsets 1000000, 1100000 and
    // 2100000 give one call, with 1100000.
    const auto report = [&](size_t offset) {
        if (passed && offset >= reported + kPassedStep) {
            reported = offset;
            passed(reported);
        }
    };
    for (;;) {
        // Empty image entries are passed a step at a time: a table may end
        // in a hundred megabytes of them.
        while (SkipEmptyImageEntries(&reader, kEmptyEntriesStep) > 0) {
            report(reader.cursor.offset);
        }
        if (!NextFrameRecord(&reader, &record, &fault)) {
            break;
        }
        // The record's start is passed on, not the cursor, which is already behind it: PlanFrame
        // has yet to read this record's name.
        report(record.offset);
        // A fault after the name still counts as a record read, so it is moved here to leave the
        // loop by the same way as the others.
        if (record.fault.reason != nullptr) {
            fault = record.fault;
            break;
        }
        PlannedFrame frame;
        if (PlanFrame(record, names, maxPixels, &places, &frame, problems)) {
            plan.push_back(frame);
        }
    }
    if (fault.reason != nullptr) {
        AddTableFault(fault, problems);
    }
    return plan;
}

std::vector<unsigned char> CutFrameRgba(const FrameRecord& record, const Sheet* sheet)
{
    // The vector starts zeroed, which gives uncovered pixels their (0,0,0,0).
    std::vector<unsigned char> rgba(static_cast<size_t>(record.width) * static_cast<size_t>(record.height) * 4);
    if (sheet != nullptr && !sheet->rgba.empty()) {
        CutPieces(record, sheet->rgba.data(), sheet->width, sheet->height, rgba.data());
    }
    return rgba;
}

