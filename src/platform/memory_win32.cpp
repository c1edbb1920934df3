#include "platform/memory.h"

// Pages fault in one by one as the block is written.
void PrepareMemoryForWriting(void*, size_t) {}

// The system heap keeps freed blocks for reuse by itself.
void ReuseFreedMemory(size_t) {}

// The system heap gives freed pages back by itself.
void ReturnFreedMemory() {}
