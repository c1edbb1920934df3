// Targa bytes in: FBitmap::LoadTga reads them as a file; result ignored.
// Run with -close_fd_mask=1 to keep the reader's messages off the console.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/le.h"
#include "raster/bitmap.h"

namespace {

std::string g_dir;
std::string g_tgaPath;

void RemoveFiles()
{
    unlink((g_dir + "/input.tga").c_str());
    rmdir(g_dir.c_str());
}

// Large pictures only spend the fuzzer's time allocating.
constexpr int64_t kMaxFuzzPixels = int64_t{1} << 20;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char pattern[] = "/tmp/morvane-tga-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::abort();
    }
    g_dir = pattern;
    std::atexit(RemoveFiles);
    g_tgaPath = g_dir + "/input.tga";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size >= 16 && int64_t{ReadLe16(data + 12)} * ReadLe16(data + 14) > kMaxFuzzPixels) {
        return 0;
    }
    FILE* file = std::fopen(g_tgaPath.c_str(), "wb");
    if (file == nullptr) {
        std::abort();
    }
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    FBitmap image;
    image.LoadTga(g_tgaPath.c_str());
    return 0;
}
