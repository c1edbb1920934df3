// The POSIX views of MappedFile (mapped_file.h, native_files.h).
#include "platform/mapped_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "platform/native_files.h"

void FileViewUnmapper::operator()(const unsigned char* view) const
{
    munmap(const_cast<unsigned char*>(view), length);
}

const unsigned char* MapDescriptor(int fd, size_t size)
{
    void* view = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    return view == MAP_FAILED ? nullptr : static_cast<const unsigned char*>(view);
}

void ReleaseFileBytes(const MappedFile& file, size_t offset, size_t size)
{
    if (!file.view || offset >= file.size) {
        return;
    }
    // Reading a page maps its neighbours within an aligned window too (Linux
    // maps up to 64 KiB around a fault): those go as well, and so do the
    // pages the range shares with its neighbours.  A private read-only view
    // holds nothing but the file's bytes: a page dropped while another reader
    // still uses it is read again from the file when touched.
    constexpr uintptr_t kAround = 64 * 1024;
    const uintptr_t base = reinterpret_cast<uintptr_t>(file.data);
    const uintptr_t begin = base + offset;
    const uintptr_t start = std::max(base, begin / kAround * kAround);
    const uintptr_t limit = base + file.size;
    const uintptr_t finish = begin + std::min(size, file.size - offset);
    const uintptr_t end = std::min(limit, (finish + kAround - 1) / kAround * kAround);
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t first = start / page * page;
    const uintptr_t last = (end + page - 1) / page * page;
    if (last > first) {
        madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
    }
}
