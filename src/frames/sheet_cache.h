// Decoded sheets kept across image entries, so that each sheet is decoded
// once per run: least recently used first out, within a memory budget.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>

#include "raster/bitmap.h"

// The default budget: every sheet of a typical container fits.
inline constexpr int64_t kDefaultSheetCacheBytes = int64_t{256} << 20;

struct CachedSheet {
    uint32_t id = 0;
    std::shared_ptr<const FBitmap> raster;
};

struct SheetCache {
    int64_t budget = kDefaultSheetCacheBytes;
    int64_t bytes = 0;                // pixel bytes of the sheets kept
    std::list<CachedSheet> recent;    // most recently used first
    std::unordered_map<uint32_t, std::list<CachedSheet>::iterator> byId;
};

// The pixel bytes a raster holds.
int64_t RasterBytes(const FBitmap& raster);

// The kept sheet of that record ID, now the most recently used; nullptr when
// it is not kept.
std::shared_ptr<const FBitmap> FindSheet(SheetCache* cache, uint32_t id);

// Keeps a freshly decoded sheet as the most recently used, dropping the
// least recently used ones until it fits the budget.  A sheet larger than the
// whole budget is not kept.
void KeepSheet(SheetCache* cache, uint32_t id, std::shared_ptr<const FBitmap> raster);

// Drops the sheet of that record ID, if kept (its file has changed).
void ForgetSheet(SheetCache* cache, uint32_t id);
