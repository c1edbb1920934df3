#include "platform/files.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>

std::string NativePath(const char* name)
{
    std::string path(name);
    for (char& c : path) {
        if (c == '/') {
            c = '\\';
        }
    }
    return path;
}

bool RemoveFile(const char* path)
{
    return DeleteFileA(path) != 0;
}

bool MakeDirectory(const char* path)
{
    return CreateDirectoryA(path, nullptr) != 0;
}

bool MoveFileNoReplace(const char* from, const char* to)
{
    // Without MOVEFILE_REPLACE_EXISTING an existing target makes it fail.
    return MoveFileA(from, to) != 0;
}

bool ReplaceFileWith(const char* from, const char* to)
{
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0;
}

int SeekFile(FILE* file, int64_t offset, int whence)
{
    return _fseeki64(file, offset, whence);
}

int64_t TellFile(FILE* file)
{
    return _ftelli64(file);
}

namespace {

// The file's identity: the volume's serial number and the file index.
bool IdentifyFile(HANDLE handle, BY_HANDLE_FILE_INFORMATION* info)
{
    return handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, info) != 0;
}

bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b)
{
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

HANDLE StreamHandle(FILE* stream)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

}  // namespace

FILE* CreateOutputFile(const char* path, FILE* keep)
{
    // Open without truncating first, so that a file which must be kept (the
    // open container) can be recognised before a single byte of it is lost.
    HANDLE handle = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    BY_HANDLE_FILE_INFORMATION target{};
    BY_HANDLE_FILE_INFORMATION kept{};
    if (!IdentifyFile(handle, &target) || (target.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
        GetFileType(handle) != FILE_TYPE_DISK ||
        (keep != nullptr && IdentifyFile(StreamHandle(keep), &kept) && SameFile(target, kept)) ||
        SetEndOfFile(handle) == 0) {
        CloseHandle(handle);
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    FILE* file = _fdopen(fd, "wb");
    if (file == nullptr) {
        _close(fd);
    }
    return file;
}

bool IsSameFile(const char* path, FILE* stream)
{
    HANDLE handle = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION named{};
    BY_HANDLE_FILE_INFORMATION open{};
    const bool same = IdentifyFile(handle, &named) && IdentifyFile(StreamHandle(stream), &open) &&
                      SameFile(named, open);
    CloseHandle(handle);
    return same;
}

int CreateTemporaryFile(std::string* pattern)
{
    // pattern ends in "XXXXXX"; _mktemp_s fills it with a name that does not
    // exist yet, and _O_EXCL refuses one that appeared in between.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = *pattern;
        if (_mktemp_s(name.data(), name.size() + 1) != 0) {
            return -1;
        }
        const int fd = _open(name.c_str(), _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                             _S_IREAD | _S_IWRITE);
        if (fd >= 0) {
            *pattern = name;
            return fd;
        }
        if (errno != EEXIST) {
            return -1;
        }
    }
    return -1;
}

bool ListDirectoryNames(const char* path, std::vector<std::string>* names)
{
    names->clear();
    WIN32_FIND_DATAA entry{};
    HANDLE search = FindFirstFileA((std::string(path) + "\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        return false;
    }
    do {
        const std::string name(entry.cFileName);
        if (name != "." && name != "..") {
            names->push_back(name);
        }
    } while (FindNextFileA(search, &entry) != 0);
    const bool complete = GetLastError() == ERROR_NO_MORE_FILES;
    FindClose(search);
    return complete;
}

bool IsDirectoryPath(const char* path)
{
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}
