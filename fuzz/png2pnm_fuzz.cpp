// PNG bytes in: the converter's decode, in this process, writes its PNM file
// into the scratch directory or refuses the file; the result is ignored.
// Run with -close_fd_mask=2 to keep its messages off the console (sanitizer
// reports still show).
#include <cstdint>
#include <string>

#include "png2pnm/png2pnm.h"
#include "support/scratch_dir.h"

namespace {

std::string g_pngPath;
std::string g_pnmPath;

// Pictures above the converter's limit of 2^28 pixels go through, to reach
// its refusal; below it, large pictures only spend the fuzzer's time on
// rows that a few bytes of compressed data cannot fill.
constexpr uint64_t kMaxFuzzPixels = uint64_t{1} << 20;
constexpr uint64_t kConverterMaxPixels = uint64_t{1} << 28;

uint32_t ReadBe32(const uint8_t* bytes)
{
    return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const std::string directory = MakeScratchDirectory("png2pnm-fuzz");
    g_pngPath = directory + "/input.png";
    g_pnmPath = directory + "/output.pnm";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The signature (8 bytes), then IHDR's length and type (8 bytes), then
    // its width and height.
    if (size >= 24) {
        const uint64_t pixels = uint64_t{ReadBe32(data + 16)} * ReadBe32(data + 20);
        if (pixels > kMaxFuzzPixels && pixels <= kConverterMaxPixels) {
            return 0;
        }
    }
    WriteScratchFile(g_pngPath, data, size);
    ConvertPngToPnm(g_pngPath.c_str(), g_pnmPath.c_str());
    return 0;
}
