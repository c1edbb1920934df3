// The decoder's fast row work against its plain byte-by-byte form: random
// rows of every filter type, 3 and 4 bytes per pixel, widths around the
// vector sizes, and RGBA rows mixing transparent, opaque and partial pixels.

#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "codec/png_rows.h"

namespace {

using Bytes = std::vector<unsigned char>;

constexpr uint32_t kWidths[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 31, 33, 64, 101, 1024};

Bytes RandomBytes(std::mt19937* random, size_t size)
{
    Bytes bytes(size);
    for (unsigned char& byte : bytes) {
        byte = static_cast<unsigned char>((*random)());
    }
    return bytes;
}

TEST(PngRows, UnfilteringGivesThePlainResult)
{
    std::mt19937 random(8);
    for (const size_t bpp : {size_t{3}, size_t{4}}) {
        for (const uint32_t width : kWidths) {
            const size_t stride = width * bpp;
            for (unsigned filter = 0; filter <= 4; ++filter) {
                SCOPED_TRACE(testing::Message() << "bpp " << bpp << " width " << width << " filter " << filter);
                // Above the first row (zeros) and above any other row.
                for (const bool first : {true, false}) {
                    const Bytes previous = first ? Bytes(stride) : RandomBytes(&random, stride);
                    const Bytes filtered = RandomBytes(&random, stride);
                    Bytes fast = filtered;
                    Bytes plain = filtered;
                    ASSERT_TRUE(UnfilterRow(filter, fast.data(), previous.data(), stride, bpp));
                    ASSERT_TRUE(UnfilterRowBytewise(filter, plain.data(), previous.data(), stride, bpp));
                    EXPECT_TRUE(fast == plain);
                }
            }
        }
    }
    Bytes row(8);
    const Bytes previous(8);
    EXPECT_FALSE(UnfilterRow(5, row.data(), previous.data(), row.size(), 4));
    EXPECT_FALSE(UnfilterRow(255, row.data(), previous.data(), row.size(), 3));
}

// Every sample value under every alpha, then random rows whose pixels are
// mostly transparent or opaque in runs, as in sprite sheets.
TEST(PngRows, CompositingGivesThePlainResult)
{
    Bytes every;
    for (unsigned alpha = 0; alpha < 256; ++alpha) {
        for (unsigned value = 0; value < 256; ++value) {
            every.insert(every.end(), {static_cast<unsigned char>(value), static_cast<unsigned char>(255 - value),
                                       static_cast<unsigned char>(value * 7), static_cast<unsigned char>(alpha)});
        }
    }
    std::vector<Bytes> rows = {every};
    std::mt19937 random(9);
    for (const uint32_t width : kWidths) {
        Bytes row = RandomBytes(&random, size_t{4} * width);
        for (size_t x = 0; x < width; ++x) {
            const unsigned kind = (x / 3 + random() % 2) % 3;
            if (kind < 2) {
                row[4 * x + 3] = kind == 0 ? 0 : 255;
            }
        }
        rows.push_back(row);
    }
    for (const Bytes& rgba : rows) {
        const uint32_t width = static_cast<uint32_t>(rgba.size() / 4);
        SCOPED_TRACE(testing::Message() << "width " << width);
        Bytes fast(size_t{3} * width);
        Bytes plain(size_t{3} * width);
        CompositeOverBlack(rgba.data(), fast.data(), width);
        CompositeOverBlackBytewise(rgba.data(), plain.data(), width);
        EXPECT_TRUE(fast == plain);
    }
}

}  // namespace
