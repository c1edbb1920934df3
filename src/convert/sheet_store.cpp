/*
 * Keeps decoded sheets in memory under a byte budget, the most recently used first, and decodes
 * others ahead on a worker. GetSheet looks among the kept rasters, then takes over a decode
 * already started, and otherwise has the file decoded on the spot. The store's byte count covers
 * the kept rasters and the sizes reserved for decodes not yet taken, so whatever adds or removes
 * an entry must adjust it too.
 */
#include "convert/sheet_store.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "platform/files.h"

namespace {

std::string SheetName(uint32_t id, const char* suffix)
{
    char name[32];
    std::snprintf(name, sizeof name, "%08x%s", id, suffix);
    return name;
}

// The list must not be empty. The entry is used through a reference, so it leaves the list last.
// Callers that still share the raster keep it alive.
void DropLeastRecent(SheetStore* store)
{
    const SheetStore::Kept& last = store->recent.back();
    store->bytes -= RasterBytes(last.raster->width, last.raster->height);
    store->kept.erase(last.id);
    store->recent.pop_back();
}

// Room for `size` more bytes, made by dropping kept sheets; false when even
// all of them would not make it.
bool MakeRoom(SheetStore* store, int64_t size)
{
    // Only kept sheets can be dropped, not reservations for decodes. With a budget of 100, 60 kept
    // and 30 reserved, a request for 80 drops the 60 and still fails, as 30 + 80 exceeds 100.
    while (!store->recent.empty() && store->bytes + size > store->budget) {
        DropLeastRecent(store);
    }
    return store->bytes + size <= store->budget;
}

// A raster that cannot fit is simply not kept; the caller's own pointer stays good.
void Keep(SheetStore* store, uint32_t id, std::shared_ptr<const FBitmap> raster)
{
    const int64_t size = RasterBytes(raster->width, raster->height);
    if (!MakeRoom(store, size)) {
        return;
    }
    store->recent.push_front(SheetStore::Kept{id, std::move(raster)});
    // The map holds list iterators, which stay valid while other entries are added, moved or
    // erased.
    store->kept[id] = store->recent.begin();
    store->bytes += size;
}

// Takes the decode of `id` out of the store; its job stays empty when there is
// none.
WorkerJob<DecodedJpeg> TakeDecoding(SheetStore* store, uint32_t id)
{
    auto found = store->decoding.find(id);
    if (found == store->decoding.end()) {
        return {};
    }
    WorkerJob<DecodedJpeg> job = std::move(found->second.job);
    store->bytes -= found->second.bytes;
    store->decoding.erase(found);
    return job;
}

// Expects that MayDecodeAhead has just agreed: room is made and the ID has no decode that this
// assignment would replace.
void StartDecoding(SheetStore* store, uint32_t id, int64_t size, WorkerJob<DecodedJpeg> job)
{
    store->bytes += size;
    store->decoding[id] = SheetStore::Decoding{std::move(job), size};
}

// MakeRoom stands last because it drops kept sheets; the cheaper conditions must all hold before
// anything is given up.
bool MayDecodeAhead(SheetStore* store, uint32_t id, int64_t size)
{
    // Record ID 0 names no sheet.
    return store->worker != nullptr && !store->worker->threads.empty() && id != 0 && size > 0 &&
           store->kept.count(id) == 0 && store->decoding.count(id) == 0 && MakeRoom(store, size);
}

}  // namespace

int64_t RasterBytes(int64_t width, int64_t height)
{
    return width * height * static_cast<int64_t>(sizeof(FPixel));
}

SheetStore::~SheetStore()
{
    for (auto& [id, sheet] : decoding) {
        AbandonJob(&sheet.job);
    }
}

std::shared_ptr<const FBitmap> FindKeptSheet(SheetStore* store, uint32_t id)
{
    auto found = store->kept.find(id);
    if (found == store->kept.end()) {
        return nullptr;
    }
    // Moves the entry to the front without copying it, so the iterator stored in the map remains
    // right.
    store->recent.splice(store->recent.begin(), store->recent, found->second);
    return found->second->raster;
}

std::shared_ptr<const FBitmap> GetSheet(SheetStore* store, uint32_t id)
{
    if (auto kept = FindKeptSheet(store, id)) {
        return kept;
    }
    const std::string bmpName = SheetName(id, ".bmp");
    const std::string jpegName = SheetName(id, ".jpg");
    store->decodedSheets.push_back(id);
    // Taking the decode returns its reservation; Keep later charges the raster's real size
    // instead.
    WorkerJob<DecodedJpeg> job = TakeDecoding(store, id);
    DecodedJpeg ahead = job.state != nullptr ? TakeJobResult(&job) : DecodedJpeg();
    const bool hadRows = ahead.decoded;
    auto raster = std::make_shared<FBitmap>();
    if (!ConvertJpegToBmp(jpegName.c_str(), bmpName.c_str(), {raster.get(), &ahead})) {
        return nullptr;
    }
    // The conversion clears the flag when it uses the rows decoded ahead, so a change from true to
    // false means the early decode paid off.
    if (hadRows && !ahead.decoded) {
        store->decodedEarlier.push_back(id);
    }
    // The decoder's own rows serve when the bitmap was written whole.
    if (raster->pixels == nullptr && !raster->Load(bmpName.c_str())) {
        std::printf("Cannot find file %s\n", bmpName.c_str());
        return nullptr;
    }
    RemoveFile(bmpName.c_str());
    Keep(store, id, raster);
    return raster;
}

void ForgetSheet(SheetStore* store, uint32_t id)
{
    WorkerJob<DecodedJpeg> job = TakeDecoding(store, id);
    if (job.state != nullptr) {
        AbandonJob(&job);
    }
    auto found = store->kept.find(id);
    if (found != store->kept.end()) {
        // The size is read through the list entry, and the list entry is reached through the map
        // entry, hence this order.
        store->bytes -= RasterBytes(found->second->raster->width, found->second->raster->height);
        store->recent.erase(found->second);
        store->kept.erase(found);
    }
}

void PrefetchSheet(SheetStore* store, uint32_t id)
{
    // Its size is known only once decoded: the budget is held for a sheet as
    // large as the largest kept one, at least 4 MiB.
    int64_t size = int64_t{4} << 20;
    for (const SheetStore::Kept& sheet : store->recent) {
        size = std::max(size, RasterBytes(sheet.raster->width, sheet.raster->height));
    }
    if (!MayDecodeAhead(store, id, size)) {
        return;
    }
    // The path is captured by value because the job can outlive this call.
    StartDecoding(store, id, size, RunOnWorker(store->worker, [path = SheetName(id, ".jpg")] {
                      return DecodeJpegFile(path.c_str());
                  }));
}

void DecodeSheetData(SheetStore* store, uint32_t id, std::vector<unsigned char> data, int32_t width,
                     int32_t height)
{
    // An old raster or decode of this ID would be out of date, and would also make MayDecodeAhead
    // refuse the new data.
    ForgetSheet(store, id);
    const int64_t size = width > 0 && height > 0 ? RasterBytes(width, height) : 0;
    if (!MayDecodeAhead(store, id, size)) {
        return;
    }
    StartDecoding(store, id, size, RunOnWorker(store->worker, [data = std::move(data)]() mutable {
                      return DecodeJpegData(std::move(data));
                  }));
}

// Takes a whole number of MiB made of digits alone: "64" gives 67,108,864 bytes and "0" gives a
// budget of zero. An unset or empty variable, or one with another character such as "64M", gives
// the default.
int64_t SheetBudgetFromEnvironment()
{
    if (const char* text = std::getenv("MORVANE_SHEET_CACHE_MIB")) {
        int64_t mib = 0;
        bool plain = *text != '\0';
        for (const char* c = text; *c != '\0' && plain; ++c) {
            plain = *c >= '0' && *c <= '9' && mib < (int64_t{1} << 40);
            mib = mib * 10 + (*c - '0');
        }
        if (plain) {
            return mib << 20;
        }
    }
    return kDefaultSheetBudget;
}
