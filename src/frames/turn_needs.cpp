#include "frames/turn_needs.h"

#include "codec/pixel_limits.h"
#include "container/names.h"

NameIndex IndexNames(const IndexTable& table)
{
    NameIndex names;
    names.reserve(table.size());
    for (const IndexEntry& entry : table) {
        names.try_emplace(entry.name, &entry);
    }
    return names;
}

TurnNeeds DecideTurn(const FrameRecord& record, const NameIndex& names)
{
    TurnNeeds needs;
    auto found = names.find(record.name);
    if (found == names.end()) {
        return needs;
    }
    needs.entry = found->second;
    needs.sheetId = needs.entry->id;
    if (record.fault.reason != nullptr) {
        needs.check = TurnCheck::kMalformed;
    } else if (!IsAcceptableImageSize(record.width, record.height)) {
        // Each side may be up to 65500, but not both at once: the raster's own
        // pixel limit bounds what a frame record can make the tool allocate.
        needs.check = TurnCheck::kTooLarge;
    } else if (!IsSafeOutputName(record.name.data())) {
        // The name is followed by its NUL in the table.
        needs.check = TurnCheck::kUnsafeName;
    }
    return needs;
}
