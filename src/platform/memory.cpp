#include "platform/memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

// The size of a large page on the processors the tools run on (x86-64).
constexpr uintptr_t kLargePage = uintptr_t{2} << 20;

// The whole `unit`-aligned units inside the `size` bytes at `block`, or an
// empty range.
struct Span {
    uintptr_t start;
    uintptr_t end;
};

Span WholeUnitsInside(const void* block, size_t size, uintptr_t unit)
{
    const uintptr_t begin = reinterpret_cast<uintptr_t>(block);
    const uintptr_t start = (begin + unit - 1) / unit * unit;
    const uintptr_t end = (begin + size) / unit * unit;
    return end > start ? Span{start, end} : Span{0, 0};
}

}  // namespace

void PrepareMemoryForWriting(void* block, size_t size)
{
    // Where the block holds whole large pages, they are asked for first: one
    // fault and one page-table entry per 2 MiB instead of 512, which a
    // virtual machine makes many times dearer than the memory's clearing.
    // The system gives small pages where it has no large ones to spare.
    const Span large = WholeUnitsInside(block, size, kLargePage);
    if (large.end > large.start) {
        madvise(reinterpret_cast<void*>(large.start), large.end - large.start, MADV_HUGEPAGE);
    }
    // Only whole pages inside the block; a kernel without the advice (before
    // Linux 5.14) refuses it, and the pages fault in as usual.
    const Span pages = WholeUnitsInside(block, size, static_cast<uintptr_t>(sysconf(_SC_PAGESIZE)));
    if (pages.end > pages.start) {
        madvise(reinterpret_cast<void*>(pages.start), pages.end - pages.start, MADV_POPULATE_WRITE);
    }
}

namespace {

// Large blocks freed and kept for the next block of the same size: a program
// that decodes one picture after another writes into memory already mapped,
// rather than having the system find, clear and map fresh pages each time.
class LargeBlockPool {
public:
    LargeBlockPool() = default;
    LargeBlockPool(const LargeBlockPool&) = delete;
    LargeBlockPool& operator=(const LargeBlockPool&) = delete;
    ~LargeBlockPool()
    {
        for (const Block& block : blocks_) {
            std::free(block.start);
        }
    }

    void* Take(size_t size)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (size_t i = 0; i < blocks_.size(); ++i) {
            if (blocks_[i].size == size) {
                void* start = blocks_[i].start;
                kept_ -= size;
                blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(i));
                return start;
            }
        }
        return nullptr;
    }

    // False when the pool is full: the caller frees the block.
    bool Keep(void* start, size_t size)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (kept_ + size > kMaxKept) {
            return false;
        }
        blocks_.push_back(Block{start, size});
        kept_ += size;
        return true;
    }

private:
    static constexpr size_t kMaxKept = size_t{64} << 20;
    struct Block {
        void* start;
        size_t size;
    };
    std::mutex mutex_;
    std::vector<Block> blocks_;
    size_t kept_ = 0;
};

LargeBlockPool& Pool()
{
    static LargeBlockPool pool;
    return pool;
}

// The size of the block that holds `bytes`.
size_t LargeBlockSize(size_t bytes)
{
    return (bytes + kLargePage - 1) / kLargePage * kLargePage;
}

}  // namespace

void* AllocateLargeBlock(size_t bytes)
{
    // A block of at least one large page starts on a large page's boundary
    // and fills whole large pages, so that none of its pages is left to
    // fault in one by one; smaller blocks come from the heap as they are.
    if (bytes < kLargePage) {
        return std::malloc(bytes == 0 ? 1 : bytes);
    }
    if (bytes > SIZE_MAX - kLargePage) {
        return nullptr;
    }
    const size_t size = LargeBlockSize(bytes);
    void* block = Pool().Take(size);
    return block != nullptr ? block : std::aligned_alloc(kLargePage, size);
}

void FreeLargeBlock(void* block, size_t bytes)
{
    if (block == nullptr) {
        return;
    }
    if (bytes < kLargePage) {
        std::free(block);
        return;
    }
    if (!Pool().Keep(block, LargeBlockSize(bytes))) {
        std::free(block);
    }
}

void ReuseFreedMemory(size_t bytes)
{
#if defined(__GLIBC__)
    const int limit = bytes > static_cast<size_t>(INT_MAX / 2) ? INT_MAX / 2 : static_cast<int>(bytes);
    // Blocks below the limit come from the heap, and the heap keeps up to
    // twice as much free at its top.
    mallopt(M_MMAP_THRESHOLD, limit);
    mallopt(M_TRIM_THRESHOLD, 2 * limit);
#else
    (void)bytes;
#endif
}

void ReturnFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
