// Sheets decoded while the run waits for the converter: each sheet's JPEG
// data, as written to its "%08x.jpg", is decoded on a worker from memory
// right after the file is written, while the next sheet's converter runs.
// The frames take a sheet from here the first time they need it, in place of
// decoding its file, when the file still holds the bytes decoded; its bitmap
// file is still written then.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "convert/jpeg_steps.h"
#include "platform/worker_pool.h"

struct SheetsAhead {
    SheetsAhead() = default;
    SheetsAhead(const SheetsAhead&) = delete;
    SheetsAhead& operator=(const SheetsAhead&) = delete;
    // Sheets never taken are given up, not decoded to the end.
    ~SheetsAhead();

    struct Sheet {
        WorkerJob<DecodedJpeg> decoding;
        int64_t bytes = 0;
    };
    int64_t budget = 0;  // raster bytes it may hold
    int64_t bytes = 0;   // raster bytes of the sheets not taken
    std::unordered_map<uint32_t, Sheet> sheets;
    // The run's one worker: it also encodes each sheet's JPEG data and, in
    // the frame phase, the frames'.  Last: its jobs end before the rest goes.
    WorkerPool workers;
};

// Starts the workers: one when the run may use more than one thread, none
// otherwise (nothing is decoded ahead then).
void StartSheetsAhead(SheetsAhead* ahead, int threads, int64_t budget);

// Has the sheet `id` decoded from `data`, the bytes of its JPEG file, a
// width x height picture, when it fits the budget.  A sheet of that ID
// decoded before is given up.
void DecodeSheetAhead(SheetsAhead* ahead, uint32_t id, std::vector<unsigned char> data, int32_t width,
                      int32_t height);

// Takes the sheet `id` out: its job, which the caller runs or waits for with
// TakeJobResult; false when it is not there.
bool TakeSheetAhead(SheetsAhead* ahead, uint32_t id, WorkerJob<DecodedJpeg>* job);

// Gives up the sheet `id`, if there (its file has changed).
void DropSheetAhead(SheetsAhead* ahead, uint32_t id);
