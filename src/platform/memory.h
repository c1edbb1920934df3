// Memory services of the platform layer (memory.cpp for POSIX,
// memory_win32.cpp for Windows).
#pragma once

#include <cstddef>

// Maps in one step the pages of the `size` bytes at `block`, which are about
// to be written for the first time, instead of one page fault per page;
// their contents stay as they are.  Where the system cannot, nothing happens.
void PrepareMemoryForWriting(void* block, size_t size);

// A block of `bytes` for a large picture, placed so that the system can back
// it with large pages (which PrepareMemoryForWriting asks for); its contents
// are unset.  Null when it cannot be had.  Freed with FreeLargeBlock only,
// given the same `bytes`: a few large blocks freed are kept for the next
// ones of their size.
void* AllocateLargeBlock(size_t bytes);
void FreeLargeBlock(void* block, size_t bytes);

// Lets the allocator keep blocks of up to `bytes` that the program frees, to
// hand them out again, instead of returning each to the system and taking it
// back page by page: for programs that allocate and free the same large
// buffers many times over, as codecs do for every picture.  Where the
// allocator has no such setting, nothing happens.
void ReuseFreedMemory(size_t bytes);

// Gives the system back what the allocator keeps of blocks the program has
// freed: after a phase that built and dropped a large structure, so that it
// does not stay in the program's memory beside what the next phase needs.
// Where the allocator has no such request, nothing happens.
void ReturnFreedMemory();
