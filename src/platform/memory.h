// Memory services of the platform layer (memory.cpp for POSIX,
// memory_win32.cpp for Windows).
#pragma once

#include <cstddef>

// Maps in one step the pages of the `size` bytes at `block`, which are about
// to be written for the first time, instead of one page fault per page;
// their contents stay as they are.  Where the system cannot, nothing happens.
void PrepareMemoryForWriting(void* block, size_t size);
