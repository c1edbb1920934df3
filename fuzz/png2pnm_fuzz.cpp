// PNG bytes in: the converter's decode, in this process, writes its PNM file
// into the scratch directory or refuses the file; the result is ignored.
// Run with -close_fd_mask=2 to keep its messages off the console (sanitizer
// reports still show).
//
// A mutation almost always breaks a chunk's CRC, and the converter's fast
// path takes only files whose every CRC is right. So an input whose CRCs are
// not all right is decoded a second time with every CRC set right: its
// header, sizes and image data then reach the fast path as they stand.
#include <cstdint>
#include <string>
#include <vector>

#include <zlib.h>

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

void WriteBe32(uint8_t* bytes, uint32_t value)
{
    bytes[0] = static_cast<uint8_t>(value >> 24);
    bytes[1] = static_cast<uint8_t>(value >> 16);
    bytes[2] = static_cast<uint8_t>(value >> 8);
    bytes[3] = static_cast<uint8_t>(value);
}

// Sets the CRC of every whole chunk after the signature; returns whether any
// of them changed. A chunk running past the end stops the walk.
bool SetChunkCrcs(std::vector<uint8_t>& png)
{
    bool changed = false;
    size_t offset = 8;
    while (png.size() - offset >= 12) {
        const uint32_t length = ReadBe32(png.data() + offset);
        if (length > png.size() - offset - 12) {
            break;
        }
        uint8_t* typeAndData = png.data() + offset + 4;
        const uint32_t crc = static_cast<uint32_t>(crc32(0, typeAndData, length + 4));
        uint8_t* stored = typeAndData + 4 + length;
        if (ReadBe32(stored) != crc) {
            WriteBe32(stored, crc);
            changed = true;
        }
        offset += size_t{length} + 12;
    }
    return changed;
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

    if (size >= 8) {
        std::vector<uint8_t> mended(data, data + size);
        if (SetChunkCrcs(mended)) {
            WriteScratchFile(g_pngPath, mended.data(), mended.size());
            ConvertPngToPnm(g_pngPath.c_str(), g_pnmPath.c_str());
        }
    }
    return 0;
}
