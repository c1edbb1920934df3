/*
 * Decodes sheets from memory on a single worker and holds each job until it is taken or dropped. A
 * sheet's raster size is charged against the budget when its job starts and released when the job
 * leaves the map, finished or not.
 */
#include "convert/sheets_ahead.h"

#include <utility>

SheetsAhead::~SheetsAhead()
{
    for (auto& [id, sheet] : sheets) {
        AbandonJob(&sheet.decoding);
    }
}

void StartSheetsAhead(SheetsAhead* ahead, int threads, int64_t budget)
{
    ahead->budget = budget;
    StartWorkers(&ahead->workers, threads > 1 ? 1 : 0);
}

void DecodeSheetAhead(SheetsAhead* ahead, uint32_t id, std::vector<unsigned char> data, int32_t width,
                      int32_t height)
{
    // Dropping the old job first returns its bytes before the budget is checked, and leaves no
    // entry for the new one to overwrite.
    DropSheetAhead(ahead, id);
    const int64_t size = int64_t{width} * height * static_cast<int64_t>(sizeof(FPixel));
    // Record ID 0 names no sheet.
    if (ahead->workers.threads.empty() || id == 0 || width <= 0 || height <= 0 ||
        size > ahead->budget - ahead->bytes) {
        return;
    }
    ahead->bytes += size;
    SheetsAhead::Sheet& sheet = ahead->sheets[id];
    sheet.bytes = size;
    sheet.decoding = RunOnWorker(&ahead->workers, [data = std::move(data)]() mutable {
        return DecodeJpegData(std::move(data));
    });
}

bool TakeSheetAhead(SheetsAhead* ahead, uint32_t id, WorkerJob<DecodedJpeg>* job)
{
    // A null store counts as one that holds nothing, so callers need no check.
    if (ahead == nullptr) {
        return false;
    }
    auto found = ahead->sheets.find(id);
    if (found == ahead->sheets.end()) {
        return false;
    }
    *job = std::move(found->second.decoding);
    ahead->bytes -= found->second.bytes;
    ahead->sheets.erase(found);
    return true;
}

void DropSheetAhead(SheetsAhead* ahead, uint32_t id)
{
    WorkerJob<DecodedJpeg> job;
    if (TakeSheetAhead(ahead, id, &job)) {
        AbandonJob(&job);
    }
}
