// Targa bytes in: FBitmap::LoadTga reads them as a file; result ignored.
// Run with -close_fd_mask=1 to keep the reader's messages off the console.
#include <cstdint>
#include <string>

#include "common/le.h"
#include "raster/bitmap.h"
#include "support/scratch_dir.h"

namespace {

std::string g_tgaPath;

// Large pictures only spend the fuzzer's time allocating.
constexpr int64_t kMaxFuzzPixels = int64_t{1} << 20;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_tgaPath = MakeScratchDirectory("tga-fuzz") + "/input.tga";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size >= 16 && int64_t{ReadLe16(data + 12)} * ReadLe16(data + 14) > kMaxFuzzPixels) {
        return 0;
    }
    WriteScratchFile(g_tgaPath, data, size);

    FBitmap image;
    image.LoadTga(g_tgaPath.c_str());
    return 0;
}
