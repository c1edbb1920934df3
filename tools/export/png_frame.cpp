#include "export/png_frame.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

// libdeflate's level 4: frames as small as zlib's level 6 gives them, in a
// fraction of its time.
constexpr int kCompressionLevel = 4;

struct CompressorRelease {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

void AppendBe32(std::vector<unsigned char>* out, uint32_t value)
{
    out->push_back(static_cast<unsigned char>(value >> 24));
    out->push_back(static_cast<unsigned char>(value >> 16));
    out->push_back(static_cast<unsigned char>(value >> 8));
    out->push_back(static_cast<unsigned char>(value));
}

// A chunk whose type and data are already at out[start..]: its length before
// them, its CRC after.
void AppendChunk(std::vector<unsigned char>* out, const char* type, const unsigned char* data, size_t size)
{
    AppendBe32(out, static_cast<uint32_t>(size));
    const size_t typeAt = out->size();
    out->insert(out->end(), type, type + 4);
    out->insert(out->end(), data, data + size);
    AppendBe32(out, static_cast<uint32_t>(libdeflate_crc32(0, out->data() + typeAt, size + 4)));
}

// Without branches, so that the loop over a row vectorises.
inline unsigned char Paeth(int a, int b, int c)
{
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    const int nearer = pb <= pc ? b : c;
    return static_cast<unsigned char>(pa <= pb && pa <= pc ? a : nearer);
}

// The sum of the filtered bytes taken as signed: the usual guess at which
// filter compresses best.
uint64_t SignedSum(const unsigned char* bytes, size_t count)
{
    uint64_t sum = 0;
    for (size_t i = 0; i < count; ++i) {
        const unsigned value = bytes[i];
        sum += value < 128 ? value : 256 - value;
    }
    return sum;
}

// Row `row` filtered with `filter` into out[1..stride], the filter type in
// out[0].  Each filter has a loop of its own, which the compiler vectorises.
void FilterRow(int filter, const unsigned char* row, const unsigned char* up, size_t stride, size_t bpp,
               unsigned char* out)
{
    out[0] = static_cast<unsigned char>(filter);
    unsigned char* to = out + 1;
    const size_t head = std::min(bpp, stride);
    switch (filter) {
    case 0:
        std::copy(row, row + stride, to);
        break;
    case 1:
        std::copy(row, row + head, to);
        for (size_t i = bpp; i < stride; ++i) {
            to[i] = static_cast<unsigned char>(row[i] - row[i - bpp]);
        }
        break;
    case 2:
        for (size_t i = 0; i < stride; ++i) {
            to[i] = static_cast<unsigned char>(row[i] - up[i]);
        }
        break;
    case 3:
        for (size_t i = 0; i < head; ++i) {
            to[i] = static_cast<unsigned char>(row[i] - (up[i] >> 1));
        }
        for (size_t i = bpp; i < stride; ++i) {
            to[i] = static_cast<unsigned char>(row[i] - ((row[i - bpp] + up[i]) >> 1));
        }
        break;
    default:
        for (size_t i = 0; i < head; ++i) {
            to[i] = static_cast<unsigned char>(row[i] - up[i]);
        }
        for (size_t i = bpp; i < stride; ++i) {
            to[i] = static_cast<unsigned char>(row[i] - Paeth(row[i - bpp], up[i], up[i - bpp]));
        }
        break;
    }
}

}  // namespace

bool EncodePngFrame(const unsigned char* pixels, uint32_t width, uint32_t height, int channels,
                    std::vector<unsigned char>* png)
{
    // A compressor and buffers of its own for each picture: no thread keeps
    // objects with destructors, which the Windows runtime may run after it
    // has let go of the thread's storage (a crash at exit, seen under Wine).
    // The allocator hands the same blocks back from one picture to the next.
    const std::unique_ptr<libdeflate_compressor, CompressorRelease> owned(
        libdeflate_alloc_compressor(kCompressionLevel));
    libdeflate_compressor* compressor = owned.get();
    if (compressor == nullptr) {
        return false;
    }
    const size_t bpp = static_cast<size_t>(channels);
    const size_t stride = bpp * width;
    std::vector<unsigned char> filtered;
    std::vector<unsigned char> trial;
    std::vector<unsigned char> zeros;
    filtered.resize((stride + 1) * height);
    trial.resize(stride + 1);
    zeros.assign(stride, 0);
    for (uint32_t y = 0; y < height; ++y) {
        const unsigned char* row = pixels + stride * y;
        // Above the first row every filter sees zeros.
        const unsigned char* up = y > 0 ? row - stride : zeros.data();
        unsigned char* best = filtered.data() + (stride + 1) * y;
        FilterRow(0, row, up, stride, bpp, best);
        uint64_t bestSum = SignedSum(best + 1, stride);
        for (int filter = 1; filter <= 4; ++filter) {
            FilterRow(filter, row, up, stride, bpp, trial.data());
            const uint64_t sum = SignedSum(trial.data() + 1, stride);
            if (sum < bestSum) {
                bestSum = sum;
                std::copy(trial.begin(), trial.end(), best);
            }
        }
    }
    std::vector<unsigned char> zlib(libdeflate_zlib_compress_bound(compressor, filtered.size()));
    const size_t packed = libdeflate_zlib_compress(compressor, filtered.data(), filtered.size(), zlib.data(), zlib.size());
    if (packed == 0) {
        return false;
    }
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    png->assign(kSignature, kSignature + 8);
    png->reserve(packed + 64);
    std::vector<unsigned char> header;
    AppendBe32(&header, width);
    AppendBe32(&header, height);
    header.push_back(8);
    header.push_back(channels == 4 ? 6 : 2);
    header.push_back(0);
    header.push_back(0);
    header.push_back(0);
    AppendChunk(png, "IHDR", header.data(), header.size());
    AppendChunk(png, "IDAT", zlib.data(), packed);
    AppendChunk(png, "IEND", nullptr, 0);
    return true;
}
