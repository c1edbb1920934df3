/*
 * Prepares bytes for the PNG fuzzers: it mends checksums, tells which pictures are too large to be
 * worth decoding, and builds whole PNG files from a few bytes. The builder fills raw rows,
 * compresses them with zlib and wraps the result in chunks, each getting its CRC as it is
 * appended. PNG stores its numbers big-endian, so they pass through ReadBe32 and WriteBe32.
 */
#include "support/png_input.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr uint64_t kMaxFuzzPixels = uint64_t{1} << 20;
constexpr uint64_t kDecoderMaxPixels = uint64_t{1} << 28;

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

// Length, type and CRC take 4 bytes each, hence the 12 beyond the data. The length counts the data
// alone, while the CRC covers type and data.
void AppendChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data)
{
    const size_t at = png.size();
    png.resize(at + 12 + data.size());
    WriteBe32(png.data() + at, static_cast<uint32_t>(data.size()));
    std::memcpy(png.data() + at + 4, type, 4);
    // An empty vector may give a null pointer, which memcpy must not get even for zero bytes; IEND
    // comes this way.
    if (!data.empty()) {
        std::memcpy(png.data() + at + 8, data.data(), data.size());
    }
    const uint32_t crc = static_cast<uint32_t>(crc32(0, png.data() + at + 4, static_cast<uInt>(data.size() + 4)));
    WriteBe32(png.data() + at + 8 + data.size(), crc);
}

}  // namespace

bool SetChunkCrcs(std::vector<uint8_t>& png)
{
    bool changed = false;
    size_t offset = 8;
    // Comparing before subtracting keeps the unsigned difference from wrapping when the input is
    // shorter than the signature.
    while (png.size() >= offset && png.size() - offset >= 12) {
        const uint32_t length = ReadBe32(png.data() + offset);
        // The loop condition leaves at least 12 bytes here, so the right side cannot wrap, and
        // nothing is added to a length that may be near 2^32.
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

bool IsLargePictureWithinTheLimit(const uint8_t* data, size_t size)
{
    // The signature (8 bytes), then IHDR's length and type (8 bytes), then
    // its width and height.
    if (size < 24) {
        return false;
    }
    // Widened first, since the product of two 32-bit numbers can need 64 bits.
    const uint64_t pixels = uint64_t{ReadBe32(data + 16)} * ReadBe32(data + 20);
    return pixels > kMaxFuzzPixels && pixels <= kDecoderMaxPixels;
}

std::vector<uint8_t> SheetFromRecipe(const uint8_t* data, size_t size)
{
    static const int kLevels[] = {0, 1, 6, 9};
    // For example, 0x0d gives RGBA, level 6 and two IDAT chunks.
    const uint8_t choices = size > 0 ? data[0] : 0;
    const bool alpha = (choices & 1) != 0;
    const int level = kLevels[(choices >> 1) & 3];
    const size_t pieces = ((choices >> 3) & 3) + 1;
    const uint32_t width = size > 1 ? data[1] % 64 + 1 : 1;
    const uint32_t height = size > 2 ? data[2] % 64 + 1 : 1;
    // The extra byte is the row's filter type: two RGB pixels take 7 bytes.
    const size_t stride = size_t{width} * (alpha ? 4 : 3) + 1;

    std::vector<uint8_t> raw(stride * height);
    if (size > 3) {
        std::memcpy(raw.data(), data + 3, std::min(raw.size(), size - 3));
    }
    for (size_t y = 0; y < height; ++y) {
        raw[y * stride] %= 5;
    }
    // Goes in as the room available and comes back as the bytes written, to which the buffer is
    // then cut.
    uLongf compressedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> compressed(compressedSize);
    compress2(compressed.data(), &compressedSize, raw.data(), static_cast<uLong>(raw.size()), level);
    compressed.resize(compressedSize);

    std::vector<uint8_t> png = {137, 80, 78, 71, 13, 10, 26, 10};
    std::vector<uint8_t> header(13);
    WriteBe32(header.data(), width);
    WriteBe32(header.data() + 4, height);
    // Bit depth, then colour type; the last three bytes stay 0, which also means no interlacing.
    header[8] = 8;
    header[9] = alpha ? 6 : 2;
    AppendChunk(png, "IHDR", header);
    // Rounded up, so that no more than `pieces` chunks come out: 10 bytes in 4 pieces give 3, 3, 3
    // and 1.
    const size_t piece = (compressed.size() + pieces - 1) / pieces;
    for (size_t at = 0; at < compressed.size(); at += piece) {
        const size_t end = std::min(compressed.size(), at + piece);
        AppendChunk(png, "IDAT", std::vector<uint8_t>(compressed.begin() + at, compressed.begin() + end));
    }
    AppendChunk(png, "IEND", {});
    return png;
}
