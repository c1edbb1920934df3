// Blocks for large pictures: each starts on a large page's boundary, and one
// freed serves the next block of its size.
#include "platform/memory.h"

#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

namespace {

// 2 << 20 is 2097152 bytes; one byte less is already treated as a small block below.
constexpr size_t kLargePage = size_t{2} << 20;

TEST(LargeBlocks, StartOnLargePagesAndServeAgainOnceFreed)
{
#if defined(_WIN32)
    GTEST_SKIP() << "Windows gives large blocks from its heap as they are";
#else
    // Exactly one page, five bytes short of three, and one byte over five: sizes that are not
    // whole pages must start on a boundary too.
    const size_t sizes[] = {kLargePage, 3 * kLargePage - 5, 5 * kLargePage + 1};
    for (const size_t bytes : sizes) {
        SCOPED_TRACE(bytes);
        void* block = AllocateLargeBlock(bytes);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % kLargePage, 0u);
        PrepareMemoryForWriting(block, bytes);
        std::memset(block, 0x5a, bytes);
        FreeLargeBlock(block, bytes);
        void* again = AllocateLargeBlock(bytes);
        // The same address is expected because the block was freed with the same size and nothing
        // is allocated through these functions in between.
        EXPECT_EQ(again, block) << "the block freed serves the next one of its size";
        FreeLargeBlock(again, bytes);
    }
#endif
}

TEST(LargeBlocks, SmallBlocksComeFromTheHeap)
{
    // Even size 0 must give a pointer that is not null; memset then writes nothing, and the block
    // is freed with the size it was asked for.
    for (const size_t bytes : {size_t{0}, size_t{1}, kLargePage - 1}) {
        void* block = AllocateLargeBlock(bytes);
        ASSERT_NE(block, nullptr);
        std::memset(block, 0x5a, bytes);
        FreeLargeBlock(block, bytes);
    }
}

}  // namespace
