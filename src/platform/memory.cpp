#include "platform/memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>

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
    return std::aligned_alloc(kLargePage, (bytes + kLargePage - 1) / kLargePage * kLargePage);
}

void FreeLargeBlock(void* block)
{
    std::free(block);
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
