// BMP bytes in: FBitmap::LoadBmp and the BMP-to-JPEG step read them as a
// file; results ignored.  Run with -close_fd_mask=3 to keep the readers'
// messages off the console (sanitizer reports still show).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/le.h"
#include "convert/jpeg_steps.h"
#include "raster/bitmap.h"

namespace {

std::string g_dir;
std::string g_bmpPath;

void RemoveFiles()
{
    unlink((g_dir + "/input.bmp").c_str());
    unlink((g_dir + "/input.jpg").c_str());
    rmdir(g_dir.c_str());
}

// Large pictures only spend the fuzzer's time allocating and encoding.
constexpr int64_t kMaxFuzzPixels = int64_t{1} << 20;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char pattern[] = "/tmp/morvane-bmp-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::abort();
    }
    g_dir = pattern;
    std::atexit(RemoveFiles);
    g_bmpPath = g_dir + "/input.bmp";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size >= 26) {
        const int64_t width = ReadLe32Signed(data + 18);
        const int64_t height = ReadLe32Signed(data + 22);
        if (width * height > kMaxFuzzPixels) {
            return 0;
        }
    }
    FILE* file = std::fopen(g_bmpPath.c_str(), "wb");
    if (file == nullptr) {
        std::abort();
    }
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    FBitmap image;
    image.LoadBmp(g_bmpPath.c_str());
    std::string jpegPath;
    ConvertBmpToJpeg(g_bmpPath.c_str(), &jpegPath);
    return 0;
}
