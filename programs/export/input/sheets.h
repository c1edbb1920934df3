// The export's sheets: each record's data decoded once into RGBA and kept
// within the sheet budget for the frames cut from it on any thread.
#pragma once

#include <cstdint>
#include <memory>

#include "codec/sheet_decode.h"
#include "export/input/container_input.h"
#include "cache/sheet_cache.h"

struct RecordSheets {
    // Every frame reaches its sheet through the cache: the newest sheet stays
    // however small the budget.
    RecordSheets(const ContainerInput& input, int64_t budget) : input(input), cache(budget, /*keepsNewest=*/true) {}

    const ContainerInput& input;
    SheetCache<Sheet> cache;
};

// The sheet of record `id`.  A missing or undecodable sheet comes back with
// no pixels and its reason.  Safe on any thread.
std::shared_ptr<const Sheet> SheetOfRecord(RecordSheets* sheets, uint32_t id);

// Decodes sheet `id` for frames to come, unless it is decoded or being
// decoded already: never waits for another thread.
void DecodeRecordSheetAhead(RecordSheets* sheets, uint32_t id);
