// The sheets of a run as the frames use them: the rasters decoded from the
// "%08x.jpg" files that the PNG conversion leaves.  The store holds every
// decoded sheet: those kept across image entries (in the shared sheet cache)
// and those decoded ahead from their files for frames to come; all of them
// share the cache's memory budget.  The kept sheets are found with FindSheet.
// A sheet decoded in memory serves only while its file still holds the very
// bytes decoded; the frames always reach it through its bitmap file
// "%08x.bmp", as they would without the store.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "extractor/convert/jpeg_steps.h"
#include "extractor/raster/bitmap.h"
#include "platform/worker_pool.h"
#include "cache/sheet_budget.h"
#include "cache/sheet_cache.h"

// The pixel bytes of a width x height raster.
int64_t RasterBytes(int64_t width, int64_t height);

inline int64_t PictureBytes(const FBitmap& raster)
{
    return RasterBytes(raster.width, raster.height);
}

struct SheetStore {
    SheetStore(WorkerPool* worker, int64_t budget) : worker(worker), kept(budget) {}
    SheetStore(const SheetStore&) = delete;
    SheetStore& operator=(const SheetStore&) = delete;
    // Decodes never taken are given up, not run to their end.
    ~SheetStore();

    struct Decoding {
        WorkerJob<DecodedJpeg> job;
        int64_t bytes = 0;
    };

    WorkerPool* worker;  // the run's worker; without threads nothing is decoded ahead
    // The kept sheets; the decodes under way hold room in its budget.
    SheetCache<FBitmap> kept;
    std::unordered_map<uint32_t, Decoding> decoding;

    // What the store did, for the tests and benchmarks: the record ID of every
    // sheet decoded through its file, in order, and of those among them whose
    // rows had been decoded in memory.
    std::vector<uint32_t> decodedSheets;
    std::vector<uint32_t> decodedEarlier;
};

// The sheet of record ID `id`: a kept one, or else decoded from "%08x.jpg"
// through "%08x.bmp" and kept.  Null after the failure's messages.
std::shared_ptr<const FBitmap> LoadSheetFile(SheetStore* store, uint32_t id);

// The sheet's file has changed, or no frame needs the sheet any more: every
// decoded copy of it goes.
void ForgetSheetFile(SheetStore* store, uint32_t id);

// Has "%08x.jpg" of `id` decoded on the worker for a LoadSheetFile to come,
// when it is neither kept nor decoding and fits the budget.
void DecodeSheetFileAhead(SheetStore* store, uint32_t id);

// DecodeSheetFileAhead for a sheet needed later: only when the budget has room
// for it without forgetting a kept sheet.
void DecodeSheetFileInSpareRoom(SheetStore* store, uint32_t id);

