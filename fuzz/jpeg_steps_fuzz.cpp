// JPEG bytes in: the JPEG-to-BMP step of the frame assembly decodes them from
// a file named like a sheet into a BMP file; the result is ignored.  Run with
// -close_fd_mask=2 to keep its messages off the console.
#include <cstdint>
#include <cstdio>
#include <string>

#include "convert/jpeg_steps.h"
#include "platform/file_ptr.h"
#include "platform/jpeg_codec.h"
#include "support/scratch_dir.h"

namespace {

std::string g_jpegPath;
std::string g_bmpPath;

// Pictures above the step's limit of 2^28 pixels go through, to reach its
// refusal; below it, large pictures only spend the fuzzer's time and memory
// on rows that libjpeg makes up for the data a few bytes cannot hold.
constexpr int64_t kMaxFuzzPixels = int64_t{1} << 20;
constexpr int64_t kStepMaxPixels = int64_t{1} << 28;

// The picture's size as the step itself reads it; 0 x 0 when the header
// cannot be read.
int64_t DeclaredPixels(const uint8_t* data, size_t size)
{
    FilePtr in(fmemopen(const_cast<uint8_t*>(data), size, "rb"));
    if (!in) {
        return 0;
    }
    JpegDecoder decoder = NewJpegDecoder();
    int width = 0;
    int height = 0;
    if (!ReadJpegHeader(decoder.get(), in.get(), &width, &height)) {
        return 0;
    }
    return int64_t{width} * height;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::string directory = MakeScratchDirectory("jpeg-steps-fuzz");
    g_jpegPath = directory + "/0000001f.jpg";
    g_bmpPath = directory + "/0000001f.bmp";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int64_t pixels = DeclaredPixels(data, size);
    if (pixels > kMaxFuzzPixels && pixels <= kStepMaxPixels) {
        return 0;
    }
    WriteScratchFile(g_jpegPath, data, size);
    ConvertJpegToBmp(g_jpegPath.c_str(), g_bmpPath.c_str());
    return 0;
}
