// Conversion of one extracted PNG file into the sheet "%08x.jpg" named by its
// record ID, through the bundled converter "png2pnm.exe".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/run_end.h"
#include "extractor/extract/extract.h"
#include "platform/process.h"
#include "platform/worker_pool.h"

// The conversion of the next PNG file, started as soon as this one's
// converter has ended: the converter writes into a fresh file of its own and
// its output is caught.  At the file's turn its picture is taken only when
// the converter ended with status 0, printed nothing and wrote that file;
// otherwise the turn runs the converter as ever, on the console.
struct ConversionAhead {
    std::string pngPath;  // the file it converts
    std::string output;   // the fresh file that receives the picture
    QuietProgram program;
};

struct PngConvertOptions {
    // The run's worker: the sheet's JPEG data is encoded on it while the
    // bitmap is written.  Null, or one without threads: all on this thread.
    WorkerPool* worker = nullptr;
    // Where the conversion of the next PNG file runs ahead; null: none does.
    ConversionAhead* ahead = nullptr;
};

// Converts the PNG file `name` into the sheet of record `id`.  With
// `writeNext` and `options.ahead`, the next PNG file is written while this
// one's converter runs ahead of its turn (and taken back when that
// conversion is not taken), or else once it has ended; its conversion starts
// as soon as this one's converter has ended.
RunEnd ConvertPngFile(const char* name, uint32_t id, const PngConvertOptions& options = {},
                      const NextPngAhead& writeNext = {});

// Waits for a conversion started ahead and removes its file, if one runs.
void DropConversionAhead(ConversionAhead* ahead);

// The directory this copy of the tool takes its converter from: the tool's
// own directory when png2pnm.exe lies beside it (a build directory), the
// installed converter's directory otherwise.
std::string ConverterHome();
