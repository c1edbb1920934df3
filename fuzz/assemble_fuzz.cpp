// Option tables in, one small sheet beside them: the index table is read and
// every frame of "-IMAGES.OPT" is cut out of the sheet and stored, in a fresh
// working directory with a sentinel file beside it; nothing beside the
// working directory may change.  The first four bytes give the lengths of
// "-INDEX.OPT" and "-ANIMS.OPT", the rest is "-IMAGES.OPT".  The sheet is
// "00000001.jpg", 48 x 32 pixels.  Run with -close_fd_mask=2 to keep the
// messages off the console.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "extractor/convert/jpeg_steps.h"
#include "extractor/frames/assemble.h"
#include "extractor/frames/index_phase.h"
#include "extractor/raster/bitmap.h"
#include "frames/image_records.h"
#include "platform/worker_pool.h"
#include "support/packed_tables.h"
#include "support/sandbox.h"
#include "support/scratch_dir.h"

namespace {

Sandbox g_sandbox;
std::vector<unsigned char> g_sheet;
// No thread: the fuzzer follows one frame at a time.
WorkerPool g_worker;

// Frames are stored as JPEG files: a large one only spends the fuzzer's
// time.  Frames above the tool's own limit go through, to reach its refusal.
constexpr int64_t kMaxFuzzFramePixels = int64_t{1} << 16;

std::vector<unsigned char> MakeSheet(const std::string& directory)
{
    FBitmap sheet(48, 32);
    for (int y = 0; y < sheet.height; ++y) {
        for (int x = 0; x < sheet.width; ++x) {
            FPixel& pixel = sheet.pixels[x + y * sheet.width];
            pixel.red = static_cast<uint8_t>(x * 5);
            pixel.green = static_cast<uint8_t>(y * 7);
            pixel.blue = static_cast<uint8_t>((x / 16 + y / 16) * 60);
        }
    }
    const std::string bmpPath = directory + "/sheet.bmp";
    std::string jpegPath;
    if (!sheet.SaveBmp(bmpPath.c_str()) || !ConvertBmpToJpeg(bmpPath.c_str(), &jpegPath)) {
        std::abort();
    }
    std::ifstream in(jpegPath, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// True when a frame of "-IMAGES.OPT", read as the assembly reads it for
// `entries` image entries, would be large but allowed.
bool HasLargeFrame(TableBytes images, size_t entries)
{
    ImagesReader reader = StartImageRecords(images, entries);
    FrameRecord record;
    TableFault fault;
    while (NextFrameRecord(&reader, &record, &fault)) {
        if (int64_t{record.width} * record.height > kMaxFuzzFramePixels &&
            IsAcceptableImageSize(record.width, record.height)) {
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The index names and the progress lines go to standard output.
    std::freopen("/dev/null", "w", stdout);
    g_sandbox = MakeSandbox("assemble-fuzz");
    g_sheet = MakeSheet(MakeScratchDirectory("assemble-fuzz-sheet"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PackedTables tables;
    if (!UnpackTables(data, size, &tables)) {
        return 0;
    }
    EnterWork(g_sandbox);
    WriteScratchFile("-INDEX.OPT", tables.index.data, tables.index.size);
    WriteScratchFile("-ANIMS.OPT", tables.anims.data, tables.anims.size);
    WriteScratchFile("-IMAGES.OPT", tables.images.data, tables.images.size);
    WriteScratchFile("00000001.jpg", g_sheet.data(), g_sheet.size());
    IndexTable table;
    if (!LoadIndexTable(&table) && !HasLargeFrame(tables.images, table.size())) {
        SheetStore sheets(&g_worker, kDefaultSheetBudget);
        AssembleFrames(table, AssembleOptions{&sheets, &g_worker});
    }
    LeaveWork(g_sandbox, nullptr, nullptr, 0);
    return 0;
}
