// The POSIX descriptor calls under RawFile and MappedFile (native_files.h).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/native_files.h"

int OpenInputDescriptor(const char* path)
{
    int fd = -1;
    do {
        // O_CLOEXEC keeps the descriptor out of the helper programs that process.cpp spawns.
        fd = open(path, O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int64_t ReadDescriptor(int fd, void* buffer, size_t count)
{
    ssize_t got = -1;
    do {
        // Only a negative result makes errno meaningful, so 0 at the end of the file leaves the
        // loop at once.
        got = read(fd, buffer, count);
    } while (got < 0 && errno == EINTR);
    return got;
}

int64_t ReadDescriptorAt(int fd, int64_t offset, void* buffer, size_t count)
{
    ssize_t got = -1;
    do {
        got = pread(fd, buffer, count, static_cast<off_t>(offset));
    } while (got < 0 && errno == EINTR);
    return got;
}

int64_t WriteDescriptorAt(int fd, int64_t offset, const void* data, size_t count)
{
    ssize_t put = -1;
    do {
        // A short write is returned as it is: after 4096 of 10000 bytes the caller goes on at
        // offset + 4096.
        put = pwrite(fd, data, count, static_cast<off_t>(offset));
    } while (put < 0 && errno == EINTR);
    return put;
}

int64_t SeekDescriptor(int fd, int64_t offset, int whence)
{
    return static_cast<int64_t>(lseek(fd, static_cast<off_t>(offset), whence));
}

bool ResizeDescriptor(int fd, int64_t size)
{
    // Needs a descriptor open for writing; bytes added by extending read as zeros.
    return ftruncate(fd, static_cast<off_t>(size)) == 0;
}

bool CloseDescriptor(int fd)
{
    return close(fd) == 0;
}
