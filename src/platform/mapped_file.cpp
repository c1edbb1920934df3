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
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t begin = reinterpret_cast<uintptr_t>(file.data) + offset;
    const uintptr_t start = (begin + page - 1) / page * page;
    const uintptr_t end = (begin + std::min(size, file.size - offset)) / page * page;
    if (end > start) {
        // A private read-only view: the pages dropped hold nothing but the
        // file's bytes.
        madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
    }
}
