#include "extractor/frames/frame_turn.h"

#include <cstdio>
#include <string_view>
#include <utility>

#include "extractor/frames/index_phase.h"

namespace {

int NameLength(std::string_view name)
{
    return static_cast<int>(name.size());
}

// Loads sheet `id` where it is not the one in use (0: none, the one in use
// stays).
RunEnd UseSheet(uint32_t id, FrameTurns* turns)
{
    if (id == 0 || id == turns->currentSheetId) {
        return RunGoesOn();
    }
    turns->currentSheetId = 0;
    turns->currentSheet = FindSheet(&turns->sheets->kept, id);
    if (turns->currentSheet == nullptr) {
        turns->files.spare.Drop();
        turns->currentSheet = LoadSheetFile(turns->sheets, id);
        if (turns->currentSheet == nullptr) {
            return RunEndsWith(kFailedRun);
        }
    }
    turns->currentSheetId = id;
    return RunGoesOn();
}

// Tells the failure of a record's check; an unsafe name is told by the
// frame's files' step, which refuses it, after the frame is cut.
RunEnd ReportCheck(const FrameRecord& record, TurnCheck check)
{
    switch (check) {
    case TurnCheck::kMalformed:
        return ReportTableFault(record.fault);
    case TurnCheck::kTooLarge:
        std::printf("Frame %.*s is too large: %dx%d pixels\n", NameLength(record.name), record.name.data(),
                    record.width, record.height);
        return RunEndsWith(kFailedRun);
    case TurnCheck::kPasses:
    case TurnCheck::kUnsafeName:
        break;
    }
    return RunGoesOn();
}

// Cuts and encodes the frame of a record that was not prepared ahead, with
// every check and message on its way.
RunEnd PrepareOnTurn(const FrameRecord& record, const TurnNeeds& needs, FrameTurns* turns,
                     PreparedFrame* prepared)
{
    if (RunEnd end = UseSheet(needs.sheetId, turns)) {
        return end;
    }
    if (RunEnd end = ReportCheck(record, needs.check)) {
        return end;
    }
    prepared->frame = CutFrame(record, needs.sheetId != 0 ? turns->currentSheet.get() : nullptr);
    if (prepared->frame->pixels == nullptr) {
        std::printf("Frame %.*s of %dx%d pixels cannot be held in memory\n", NameLength(record.name),
                    record.name.data(), record.width, record.height);
        return RunEndsWith(kFailedRun);
    }
    prepared->jpeg = EncodeJpeg(*prepared->frame);
    return RunGoesOn();
}

}  // namespace

RunEnd TakeTurn(const FrameRecord& record, PreparedFrame prepared, FrameTurns* turns)
{
    std::printf("Converting frame: %.*s\n", NameLength(record.name), record.name.data());
    const TurnNeeds needs = DecideTurn(record, turns->names);
    if (needs.entry == nullptr) {
        std::printf("Cannot find record for frame %.*s\n", NameLength(record.name), record.name.data());
        return RunEndsWith(kFailedRun);
    }
    if (MayPrepareAhead(needs) && WasCut(prepared)) {
        if (needs.sheetId != 0) {
            turns->currentSheetId = needs.sheetId;
            turns->currentSheet = std::move(prepared.sheet);
        }
    } else {
        prepared = PreparedFrame();
        if (RunEnd end = PrepareOnTurn(record, needs, turns, &prepared)) {
            return end;
        }
    }
    return StoreFrame(std::move(prepared.frame), prepared.bmp, prepared.jpeg, record.name, *needs.entry,
                      &turns->files, turns->sheets);
}
