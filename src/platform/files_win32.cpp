// The Windows system calls of the file services (native_files.h) and the
// operations of files.h that are nothing but system calls.
#include "platform/files.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/native_files.h"

const char kPathSeparators[] = "\\/";

namespace {

bool DescribeHandle(HANDLE handle, FileFacts* facts)
{
    *facts = FileFacts{};
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    // Pipes and devices have no file information: they stay kOther, with
    // no identity.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        return true;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(handle, &info) == 0) {
        return false;
    }
    facts->kind =
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::kDirectory : FileKind::kRegular;
    facts->identity =
        FileIdentity{info.dwVolumeSerialNumber, (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
    facts->size = static_cast<int64_t>((uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow);
    return true;
}

// Opens path for writing, without emptying it first, so that the protected
// file can be recognised before a single byte of it is lost.
int OpenForWriting(const char* path, bool empty, bool* existed, int64_t* size)
{
    *existed = false;
    *size = 0;
    HANDLE handle = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return -1;
    }
    const bool wasThere = GetLastError() == ERROR_ALREADY_EXISTS;
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        if (!wasThere) {
            DeleteFileA(path);
        }
        return -1;
    }
    if (wasThere && (!IsWritableTarget(fd, size) || (empty && !ResizeDescriptor(fd, 0)))) {
        _close(fd);
        *size = 0;
        return -1;
    }
    *existed = wasThere;
    return fd;
}

}  // namespace

bool DescribeDescriptor(int fd, FileFacts* facts)
{
    return DescribeHandle(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), facts);
}

bool DescribeStream(FILE* stream, FileFacts* facts)
{
    return DescribeDescriptor(_fileno(stream), facts);
}

bool DescribePath(const char* path, FileFacts* facts)
{
    // Opened for no access at all, only to read its facts; directories need
    // the backup-semantics flag.
    HANDLE handle = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const bool known = DescribeHandle(handle, facts);
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
    }
    return known;
}

int OpenOutputDescriptor(const char* path, bool empty, bool* existed)
{
    int64_t size = 0;
    return OpenForWriting(path, empty, existed, &size);
}

int OpenExistingOutputDescriptor(const char* path, bool* existed, int64_t* size)
{
    // OPEN_ALWAYS serves an existing name and a new one alike.
    return OpenForWriting(path, false, existed, size);
}

FILE* OpenOutputStream(int fd)
{
    return _fdopen(fd, "wb");
}

bool DeleteName(const char* path)
{
    return DeleteFileA(path) != 0;
}

bool MoveWithoutReplacing(const char* from, const char* to)
{
    // Without MOVEFILE_REPLACE_EXISTING an existing target makes it fail.
    return MoveFileA(from, to) != 0;
}

bool MoveReplacing(const char* from, const char* to)
{
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0;
}

bool MakeDirectory(const char* path)
{
    return CreateDirectoryA(path, nullptr) != 0;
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

int SeekFile(FILE* file, int64_t offset, int whence)
{
    return _fseeki64(file, offset, whence);
}

int64_t TellFile(FILE* file)
{
    return _ftelli64(file);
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

bool PathMayExist(const char* path)
{
    if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) {
        return true;
    }
    const DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

bool IsPlainDirectory(const char* path)
{
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

bool IsTerminal(FILE* stream)
{
    return _isatty(_fileno(stream)) != 0;
}
