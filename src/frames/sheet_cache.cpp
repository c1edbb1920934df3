/*
 * Keeps decoded sheets in a list ordered by use, with a map from ID to list node and a running
 * byte total. The three must change together, so sheets go in through KeepSheet and out through
 * ForgetSheet.
 */
#include "frames/sheet_cache.h"

#include <utility>

int64_t RasterBytes(const FBitmap& raster)
{
    return int64_t{raster.width} * raster.height * static_cast<int64_t>(sizeof(FPixel));
}

std::shared_ptr<const FBitmap> FindSheet(SheetCache* cache, uint32_t id)
{
    auto found = cache->byId.find(id);
    if (found == cache->byId.end()) {
        return nullptr;
    }
    // Splicing moves the node without invalidating the iterator held in byId.
    cache->recent.splice(cache->recent.begin(), cache->recent, found->second);
    return found->second->raster;
}

void ForgetSheet(SheetCache* cache, uint32_t id)
{
    auto found = cache->byId.find(id);
    if (found == cache->byId.end()) {
        return;
    }
    cache->bytes -= RasterBytes(*found->second->raster);
    cache->recent.erase(found->second);
    cache->byId.erase(found);
}

void KeepSheet(SheetCache* cache, uint32_t id, std::shared_ptr<const FBitmap> raster)
{
    // The old raster goes first, so its bytes are not counted twice.
    ForgetSheet(cache, id);
    const int64_t size = RasterBytes(*raster);
    if (size > cache->budget) {
        return;
    }
    // With a budget of 100 and 90 kept, a sheet of 30 drops old ones until 70 or less remain.
    while (!cache->recent.empty() && cache->bytes + size > cache->budget) {
        ForgetSheet(cache, cache->recent.back().id);
    }
    cache->recent.push_front(CachedSheet{id, std::move(raster)});
    cache->byId[id] = cache->recent.begin();
    cache->bytes += size;
}
