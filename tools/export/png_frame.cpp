#include "export/png_frame.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

// About zlib's level 6 in size, in a fraction of its time.
constexpr int kCompressionLevel = 6;

struct CompressorRelease {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

libdeflate_compressor* ThreadCompressor()
{
    thread_local std::unique_ptr<libdeflate_compressor, CompressorRelease> compressor(
        libdeflate_alloc_compressor(kCompressionLevel));
    return compressor.get();
}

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

unsigned Paeth(unsigned a, unsigned b, unsigned c)
{
    const int p = static_cast<int>(a + b) - static_cast<int>(c);
    const int pa = std::abs(p - static_cast<int>(a));
    const int pb = std::abs(p - static_cast<int>(b));
    const int pc = std::abs(p - static_cast<int>(c));
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Row `row` filtered with `filter` into out (stride + 1 bytes, the filter
// type first); gives the sum of the filtered bytes taken as signed.
uint64_t FilterRow(int filter, const unsigned char* row, const unsigned char* previous, size_t stride, size_t bpp,
                   unsigned char* out)
{
    out[0] = static_cast<unsigned char>(filter);
    uint64_t sum = 0;
    for (size_t i = 0; i < stride; ++i) {
        const unsigned left = i >= bpp ? row[i - bpp] : 0;
        const unsigned up = previous != nullptr ? previous[i] : 0;
        const unsigned upLeft = previous != nullptr && i >= bpp ? previous[i - bpp] : 0;
        unsigned predicted = 0;
        switch (filter) {
        case 1: predicted = left; break;
        case 2: predicted = up; break;
        case 3: predicted = (left + up) / 2; break;
        case 4: predicted = Paeth(left, up, upLeft); break;
        default: break;
        }
        const unsigned char value = static_cast<unsigned char>(row[i] - predicted);
        out[i + 1] = value;
        sum += value < 128 ? value : 256 - value;
    }
    return sum;
}

}  // namespace

bool EncodePngFrame(const unsigned char* pixels, uint32_t width, uint32_t height, int channels,
                    std::vector<unsigned char>* png)
{
    libdeflate_compressor* compressor = ThreadCompressor();
    if (compressor == nullptr) {
        return false;
    }
    const size_t bpp = static_cast<size_t>(channels);
    const size_t stride = bpp * width;
    std::vector<unsigned char> filtered((stride + 1) * height);
    std::vector<unsigned char> trial(stride + 1);
    for (uint32_t y = 0; y < height; ++y) {
        const unsigned char* row = pixels + stride * y;
        const unsigned char* previous = y > 0 ? row - stride : nullptr;
        unsigned char* best = filtered.data() + (stride + 1) * y;
        uint64_t bestSum = FilterRow(0, row, previous, stride, bpp, best);
        for (int filter = 1; filter <= 4; ++filter) {
            const uint64_t sum = FilterRow(filter, row, previous, stride, bpp, trial.data());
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
