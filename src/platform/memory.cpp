#include "platform/memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstdint>

void PrepareMemoryForWriting(void* block, size_t size)
{
    // Only whole pages inside the block; a kernel without the advice (before
    // Linux 5.14) refuses it, and the pages fault in as usual.
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + page - 1) / page * page;
    const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + size) / page * page;
    if (end > start) {
        madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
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
