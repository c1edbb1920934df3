// BMP bytes in: FBitmap::LoadBmp and the BMP-to-JPEG step read them as a
// file; results ignored.  Run with -close_fd_mask=3 to keep the readers'
// messages off the console (sanitizer reports still show).
#include <cstdint>
#include <string>

#include "common/le.h"
#include "convert/jpeg_steps.h"
#include "raster/bitmap.h"
#include "support/scratch_dir.h"

namespace {

std::string g_bmpPath;

// Large pictures only spend the fuzzer's time allocating and encoding.
constexpr int64_t kMaxFuzzPixels = int64_t{1} << 20;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_bmpPath = MakeScratchDirectory("bmp-fuzz") + "/input.bmp";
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
    WriteScratchFile(g_bmpPath, data, size);

    FBitmap image;
    image.LoadBmp(g_bmpPath.c_str());
    std::string jpegPath;
    ConvertBmpToJpeg(g_bmpPath.c_str(), &jpegPath);
    return 0;
}
