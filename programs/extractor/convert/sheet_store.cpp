#include "extractor/convert/sheet_store.h"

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

// Takes the decode of `id` out of the store; its job stays empty when there is
// none.
WorkerJob<DecodedJpeg> TakeDecoding(SheetStore* store, uint32_t id)
{
    auto found = store->decoding.find(id);
    if (found == store->decoding.end()) {
        return {};
    }
    WorkerJob<DecodedJpeg> job = std::move(found->second.job);
    ReleaseRoom(&store->kept, found->second.bytes);
    store->decoding.erase(found);
    return job;
}

// Where a decode ahead finds its room in the budget.
enum class AheadRoom {
    kMayForgetKept,  // kept sheets may be forgotten for it
    kSpareOnly,      // only room no kept sheet uses
};

// Starts a decode when the store has a worker, the sheet is neither kept nor
// decoding, and its room fits the budget.
template <typename Job>
void DecodeOnWorker(SheetStore* store, uint32_t id, int64_t size, AheadRoom room, Job job)
{
    const bool mayForget = room == AheadRoom::kMayForgetKept;
    // Record ID 0 names no sheet.
    if (store->worker == nullptr || store->worker->threads.empty() || id == 0 || size <= 0 ||
        HoldsSheet(&store->kept, id) || store->decoding.count(id) != 0 || !HoldRoom(&store->kept, size, mayForget)) {
        return;
    }
    store->decoding[id] = SheetStore::Decoding{RunOnWorker(store->worker, std::move(job)), size};
}

// Decodes "%08x.jpg" of `id` on the worker.  Its size is known only once
// decoded: the budget is held for a sheet as large as the largest kept one,
// at least 4 MiB.
void DecodeFileOnWorker(SheetStore* store, uint32_t id, AheadRoom room)
{
    int64_t size = int64_t{4} << 20;
    {
        std::lock_guard<std::mutex> lock(store->kept.mutex);
        for (const auto& [keptId, slot] : store->kept.slots) {
            size = std::max(size, slot.bytes);
        }
    }
    DecodeOnWorker(store, id, size, room,
                   [path = SheetName(id, ".jpg")] { return DecodeJpegFile(path.c_str()); });
}

// Decodes "%08x.jpg" through "%08x.bmp", taking the rows decoded ahead where
// there are some.  Null after the failure's messages.
std::shared_ptr<const FBitmap> DecodeSheetFile(SheetStore* store, uint32_t id)
{
    const std::string bmpName = SheetName(id, ".bmp");
    const std::string jpegName = SheetName(id, ".jpg");
    store->decodedSheets.push_back(id);
    WorkerJob<DecodedJpeg> job = TakeDecoding(store, id);
    DecodedJpeg ahead = job.state != nullptr ? TakeJobResult(&job) : DecodedJpeg();
    const bool hadRows = ahead.decoded;
    auto raster = std::make_shared<FBitmap>();
    if (!ConvertJpegToBmp(jpegName.c_str(), bmpName.c_str(), {raster.get(), &ahead})) {
        return nullptr;
    }
    if (hadRows && !ahead.decoded) {
        store->decodedEarlier.push_back(id);
    }
    // The decoder's own rows serve when the bitmap was written whole.
    if (raster->pixels == nullptr && !raster->Load(bmpName.c_str())) {
        std::printf("Cannot find file %s\n", bmpName.c_str());
        return nullptr;
    }
    RemoveFile(bmpName.c_str());
    return raster;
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

std::shared_ptr<const FBitmap> LoadSheetFile(SheetStore* store, uint32_t id)
{
    return GetSheet(&store->kept, id, [store, id] { return DecodeSheetFile(store, id); });
}

void ForgetSheetFile(SheetStore* store, uint32_t id)
{
    WorkerJob<DecodedJpeg> job = TakeDecoding(store, id);
    if (job.state != nullptr) {
        AbandonJob(&job);
    }
    ForgetSheet(&store->kept, id);
}

void DecodeSheetFileAhead(SheetStore* store, uint32_t id)
{
    DecodeFileOnWorker(store, id, AheadRoom::kMayForgetKept);
}

void DecodeSheetFileInSpareRoom(SheetStore* store, uint32_t id)
{
    DecodeFileOnWorker(store, id, AheadRoom::kSpareOnly);
}

