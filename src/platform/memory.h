// Memory services of the platform layer (memory.cpp for POSIX,
// memory_win32.cpp for Windows).
#pragma once

#include <cstddef>

// Maps in one step the pages of the `size` bytes at `block`, which are about
// to be written for the first time, instead of one page fault per page;
// their contents stay as they are.  Where the system cannot, nothing happens.
void PrepareMemoryForWriting(void* block, size_t size);

// Lets the allocator keep blocks of up to `bytes` that the program frees, to
// hand them out again, instead of returning each to the system and taking it
// back page by page: for programs that allocate and free the same large
// buffers many times over, as codecs do for every picture.  Where the
// allocator has no such setting, nothing happens.
void ReuseFreedMemory(size_t bytes);
