// What a frame record's turn needs: its index entry (and with it its target
// and its sheet) and the first of its checks that it fails.  The turn and the
// work done ahead of it both decide by this alone, so that a check holds for
// every frame, however far ahead it was prepared.
#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "frames/image_records.h"
#include "frames/index_table.h"

// Frame names to their index entries, letter case mattering; the first entry
// in table order wins, as a scan of the table from its start would give.
using NameIndex = std::unordered_map<std::string_view, const IndexEntry*>;

NameIndex IndexNames(const IndexTable& table);

// The record's checks, in the order its turn tells their failures once its
// sheet is the current one.
enum class TurnCheck {
    kPasses,
    kMalformed,   // the record is malformed after its name
    kTooLarge,    // more pixels than a raster may hold
    kUnsafeName,  // the name would lead out of the working directory
};

struct TurnNeeds {
    const IndexEntry* entry = nullptr;  // null: no index entry holds the name
    uint32_t sheetId = 0;               // the sheet to cut from; 0: none, the one in use stays
    TurnCheck check = TurnCheck::kPasses;
};

TurnNeeds DecideTurn(const FrameRecord& record, const NameIndex& names);

// True when the frame may be cut and encoded before its turn: its turn will
// print nothing but its "Converting frame" line before its files.
inline bool MayPrepareAhead(const TurnNeeds& needs)
{
    return needs.entry != nullptr && needs.check == TurnCheck::kPasses;
}
