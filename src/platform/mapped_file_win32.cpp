// The Windows views of MappedFile (mapped_file.h, native_files.h).
#include "platform/mapped_file.h"

#include <windows.h>
#include <io.h>

#include "platform/native_files.h"

void FileViewUnmapper::operator()(const unsigned char* view) const
{
    UnmapViewOfFile(view);
}

const unsigned char* MapDescriptor(int fd, size_t size)
{
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    const uint64_t length = size;
    HANDLE section = CreateFileMappingA(handle, nullptr, PAGE_READONLY, static_cast<DWORD>(length >> 32),
                                        static_cast<DWORD>(length), nullptr);
    if (section == nullptr) {
        return nullptr;
    }
    // The view keeps the section alive once its handle is closed.
    const void* view = MapViewOfFile(section, FILE_MAP_READ, 0, 0, size);
    CloseHandle(section);
    return static_cast<const unsigned char*>(view);
}

// Windows trims the pages of a view from the working set by itself.
void ReleaseFileBytes(const MappedFile&, size_t, size_t) {}
