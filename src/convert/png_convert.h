// Conversion of one extracted PNG file into the sheet "%08x.jpg" named by its
// record ID, through the bundled converter "png2pnm.exe".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/run_end.h"
#include "platform/worker_pool.h"

struct PngConvertOptions {
    // The run's worker: the sheet's JPEG data is encoded on it while the
    // bitmap is written.  Null, or one without threads: all on this thread.
    WorkerPool* worker = nullptr;
    // Told of the JPEG data just written as the sheet's file, when that file
    // holds it, with the picture's size.
    std::function<void(uint32_t id, std::vector<unsigned char> data, int32_t width, int32_t height)> sheetWritten;
};

RunEnd ConvertPngFile(const char* name, uint32_t id, const PngConvertOptions& options = {});

// The directory this copy of the tool takes its converter from: the tool's
// own directory when png2pnm.exe lies beside it (a build directory), the
// installed converter's directory otherwise.
std::string ConverterHome();
