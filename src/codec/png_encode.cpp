#include "codec/png_encode.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <span>

#include "codec/zlib_deflate.h"

// Where the compiler can pick a function's code by the processor it runs on,
// the row filters come in a second, wider form for processors with AVX2.
#if defined(MORVANE_TARGET_CLONES)
#define MORVANE_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define MORVANE_VECTOR_CLONES
#endif

namespace {

// The filters tried on each row besides None: Sub, Up and Paeth.  Average
// made no frame of the sprites measured smaller, and costs a fifth of the
// trials.
constexpr int kTriedFilters[] = {1, 2, 4};

constexpr size_t kMaxIdatBytes = size_t{1} << 30;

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

// Gives each byte of row `row` filtered with `filter` (None, Sub, Up, or
// Paeth for any other) to take(i, byte).  Each filter has a loop of its own,
// which the compiler vectorises.
template <typename Take>
inline void Filtered(int filter, const unsigned char* row, const unsigned char* up, size_t stride, size_t bpp,
                     Take take)
{
    const size_t head = std::min(bpp, stride);
    switch (filter) {
    case 0:
        for (size_t i = 0; i < stride; ++i) {
            take(i, row[i]);
        }
        break;
    case 1:
        for (size_t i = 0; i < head; ++i) {
            take(i, row[i]);
        }
        for (size_t i = bpp; i < stride; ++i) {
            take(i, static_cast<unsigned char>(row[i] - row[i - bpp]));
        }
        break;
    case 2:
        for (size_t i = 0; i < stride; ++i) {
            take(i, static_cast<unsigned char>(row[i] - up[i]));
        }
        break;
    default:
        for (size_t i = 0; i < head; ++i) {
            take(i, static_cast<unsigned char>(row[i] - up[i]));
        }
        for (size_t i = bpp; i < stride; ++i) {
            take(i, static_cast<unsigned char>(row[i] - Paeth(row[i - bpp], up[i], up[i - bpp])));
        }
        break;
    }
}

// The sum of the row's filtered bytes taken as signed, the usual guess at
// which filter compresses best; nothing is written.
MORVANE_VECTOR_CLONES
uint32_t FilterCost(int filter, const unsigned char* row, const unsigned char* up, size_t stride, size_t bpp)
{
    uint32_t sum = 0;
    Filtered(filter, row, up, stride, bpp, [&sum](size_t, unsigned char value) {
        const auto negated = static_cast<unsigned char>(-value);
        sum += value < negated ? value : negated;
    });
    return sum;
}

// The row filtered into out[1..stride], the filter type in out[0].
MORVANE_VECTOR_CLONES
void FilterRow(int filter, const unsigned char* row, const unsigned char* up, size_t stride, size_t bpp,
               unsigned char* out)
{
    out[0] = static_cast<unsigned char>(filter);
    unsigned char* to = out + 1;
    Filtered(filter, row, up, stride, bpp, [to](size_t i, unsigned char value) { to[i] = value; });
}

// Each row filtered into `filtered` ((stride + 1) x height bytes) with the
// filter that the cost guess prefers, or with none where `guess` is false.
void FilterRows(const unsigned char* pixels, size_t stride, uint32_t height, size_t bpp, bool guess,
                unsigned char* filtered)
{
    std::vector<unsigned char> zeros(stride, 0);
    for (uint32_t y = 0; y < height; ++y) {
        const unsigned char* row = pixels + stride * y;
        // Above the first row every filter sees zeros.
        const unsigned char* up = y > 0 ? row - stride : zeros.data();
        int best = 0;
        uint32_t bestCost = guess ? FilterCost(0, row, up, stride, bpp) : 0;
        // A row of zeros (the empty margins of a sprite, the room between an
        // atlas's frames) costs nothing unfiltered, and nothing beats that.
        for (const int filter : bestCost == 0 ? std::span<const int>() : std::span<const int>(kTriedFilters)) {
            const uint32_t cost = FilterCost(filter, row, up, stride, bpp);
            if (cost < bestCost) {
                bestCost = cost;
                best = filter;
            }
        }
        FilterRow(best, row, up, stride, bpp, filtered + (stride + 1) * y);
    }
}

int Channels(int colourType)
{
    switch (colourType) {
    case 0:
    case 3:
        return 1;
    case 4:
        return 2;
    case 2:
        return 3;
    default:
        return 4;
    }
}

}  // namespace

size_t PngRowBytes(const PngEncodeLayout& layout)
{
    const uint64_t bits = uint64_t{layout.width} * static_cast<uint64_t>(Channels(layout.colourType)) *
                          static_cast<uint64_t>(layout.bitDepth);
    return static_cast<size_t>((bits + 7) / 8);
}

bool EncodePng(const unsigned char* rows, const PngEncodeLayout& layout, std::vector<unsigned char>* png)
{
    const size_t stride = PngRowBytes(layout);
    const size_t bitsPerPixel = static_cast<size_t>(Channels(layout.colourType) * layout.bitDepth);
    const size_t bpp = std::max<size_t>(1, bitsPerPixel / 8);
    // The filtered rows and the compressed stream are written whole before
    // they are read: their buffers are not cleared first.
    const size_t filteredSize = (stride + 1) * layout.height;
    if (ZlibBound(filteredSize) > UINT32_MAX) {
        return false;
    }
    const auto filtered = std::make_unique_for_overwrite<unsigned char[]>(filteredSize);
    FilterRows(rows, stride, layout.height, bpp, layout.colourType != 3 && layout.bitDepth >= 8, filtered.get());
    const size_t bound = ZlibBound(filteredSize);
    const auto zlib = std::make_unique_for_overwrite<unsigned char[]>(bound);
    const size_t packed = ZlibDeflate(filtered.get(), filteredSize, zlib.get(), bound);
    if (packed == 0) {
        return false;
    }
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    png->assign(kSignature, kSignature + 8);
    png->reserve(packed + layout.before.size() + layout.after.size() + 64);
    std::vector<unsigned char> header;
    AppendBe32(&header, layout.width);
    AppendBe32(&header, layout.height);
    header.push_back(static_cast<unsigned char>(layout.bitDepth));
    header.push_back(static_cast<unsigned char>(layout.colourType));
    header.push_back(0);
    header.push_back(0);
    header.push_back(0);
    AppendChunk(png, "IHDR", header.data(), header.size());
    png->insert(png->end(), layout.before.begin(), layout.before.end());
    // A chunk holds less than 2 GiB.
    for (size_t at = 0; at < packed; at += kMaxIdatBytes) {
        AppendChunk(png, "IDAT", zlib.get() + at, std::min(kMaxIdatBytes, packed - at));
    }
    png->insert(png->end(), layout.after.begin(), layout.after.end());
    AppendChunk(png, "IEND", nullptr, 0);
    return true;
}

bool EncodePngFrame(const unsigned char* pixels, uint32_t width, uint32_t height, int channels,
                    std::vector<unsigned char>* png)
{
    PngEncodeLayout layout;
    layout.width = width;
    layout.height = height;
    layout.colourType = channels == 4 ? 6 : 2;
    return EncodePng(pixels, layout, png);
}
