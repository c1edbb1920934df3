#include "platform/memory.h"

#include <cstdlib>

// Pages fault in one by one as the block is written.
void PrepareMemoryForWriting(void*, size_t) {}

// Large pages need a privilege that a user's program does not hold: the
// heap's blocks serve.
void* AllocateLargeBlock(size_t bytes)
{
    return std::malloc(bytes == 0 ? 1 : bytes);
}

void FreeLargeBlock(void* block, size_t)
{
    std::free(block);
}

// The system heap keeps freed blocks for reuse by itself.
void ReuseFreedMemory(size_t) {}

// The system heap gives freed pages back by itself.
void ReturnFreedMemory() {}
