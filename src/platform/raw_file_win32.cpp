// The Windows descriptor calls under RawFile and MappedFile
// (native_files.h), over the C runtime's descriptors.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <climits>
#include <cstdio>

#include "platform/native_files.h"

namespace {

// The runtime reads and writes at most INT_MAX bytes a call.
unsigned ChunkOf(size_t count)
{
    return static_cast<unsigned>(count < INT_MAX ? count : INT_MAX);
}

// The runtime has no positioned read or write: seek there, make the call,
// and seek back again.
template <typename Call>
int64_t AtOffset(int fd, int64_t offset, Call call)
{
    const int64_t here = _lseeki64(fd, 0, SEEK_CUR);
    if (here < 0 || _lseeki64(fd, offset, SEEK_SET) < 0) {
        return -1;
    }
    const int64_t moved = call();
    _lseeki64(fd, here, SEEK_SET);
    return moved;
}

}  // namespace

int OpenInputDescriptor(const char* path)
{
    // Shared for reading, writing and deleting, so that other steps use the
    // file as if it were not open; the handle is not inherited.
    HANDLE handle = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return -1;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
    }
    return fd;
}

int64_t ReadDescriptor(int fd, void* buffer, size_t count)
{
    return _read(fd, buffer, ChunkOf(count));
}

int64_t ReadDescriptorAt(int fd, int64_t offset, void* buffer, size_t count)
{
    return AtOffset(fd, offset, [&] { return _read(fd, buffer, ChunkOf(count)); });
}

int64_t WriteDescriptorAt(int fd, int64_t offset, const void* data, size_t count)
{
    return AtOffset(fd, offset, [&] { return _write(fd, data, ChunkOf(count)); });
}

int64_t SeekDescriptor(int fd, int64_t offset, int whence)
{
    return _lseeki64(fd, offset, whence);
}

bool ResizeDescriptor(int fd, int64_t size)
{
    return _chsize_s(fd, size) == 0;
}

bool CloseDescriptor(int fd)
{
    return _close(fd) == 0;
}
