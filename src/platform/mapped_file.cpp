// The POSIX views of MappedFile (mapped_file.h, native_files.h).
#include "platform/mapped_file.h"

#include <sys/mman.h>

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
