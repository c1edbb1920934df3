// PNG bytes in: the converter's decode, in this process, writes its PNM file
// into the scratch directory or refuses the file; the result is ignored.
// Run with -close_fd_mask=2 to keep its messages off the console (sanitizer
// reports still show).
//
// An input whose CRCs are not all right is decoded a second time with every
// CRC set right, so that it reaches the short way too (support/png_input.h).
#include <cstdint>
#include <string>
#include <vector>

#include "png2pnm/png2pnm.h"
#include "support/png_input.h"
#include "support/scratch_dir.h"

namespace {

std::string g_pngPath;
std::string g_pnmPath;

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
    if (IsLargePictureWithinTheLimit(data, size)) {
        return 0;
    }
    WriteScratchFile(g_pngPath, data, size);
    ConvertPngToPnm(g_pngPath.c_str(), g_pnmPath.c_str());

    std::vector<uint8_t> mended(data, data + size);
    if (SetChunkCrcs(mended)) {
        WriteScratchFile(g_pngPath, mended.data(), mended.size());
        ConvertPngToPnm(g_pngPath.c_str(), g_pnmPath.c_str());
    }
    return 0;
}
