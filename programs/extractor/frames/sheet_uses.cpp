/*
 * Reads the frame records once in advance, so that two quick lookups can tell which sheet is
 * needed next and when one is finished with.
 */
#include "extractor/frames/sheet_uses.h"

#include <algorithm>

SheetUses PlanSheetUses(ImagesReader reader, const NameIndex& names)
{
    SheetUses uses;
    FrameRecord record;
    TableFault fault;
    while (NextFrameRecord(&reader, &record, &fault)) {
        const TurnNeeds needs = DecideTurn(record, names);
        // Sheet 0 must stay out of the plan, because NextSheetAfter returns 0 for "none".
        if (needs.entry == nullptr || needs.sheetId == 0) {
            continue;
        }
        // try_emplace succeeds only at a sheet's first record, so each sheet enters firstFrames
        // once; later records just move lastFrame on.
        if (uses.lastFrame.try_emplace(needs.sheetId, record.offset).second) {
            uses.firstFrames.push_back(SheetUses::FirstFrame{record.offset, needs.sheetId});
        }
        uses.lastFrame[needs.sheetId] = record.offset;
    }
    return uses;
}

uint32_t NextSheetAfter(const SheetUses& uses, size_t offset)
{
    // The binary search needs firstFrames in ascending offset order. The comparison is strict:
    // with first frames at 0, 40 and 80, offset 40 finds the one at 80.
    const auto next = std::upper_bound(
        uses.firstFrames.begin(), uses.firstFrames.end(), offset,
        [](size_t at, const SheetUses::FirstFrame& first) { return at < first.offset; });
    return next == uses.firstFrames.end() ? 0 : next->sheet;
}

bool IsLastFrameOf(const SheetUses& uses, uint32_t id, size_t offset)
{
    const auto found = uses.lastFrame.find(id);
    return found != uses.lastFrame.end() && found->second == offset;
}
