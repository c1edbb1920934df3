#include "platform/files.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <utility>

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

namespace {

// A file's identity: the volume's serial number and the file index.
struct FileIdentity {
    DWORD volume = 0;
    DWORD indexHigh = 0;
    DWORD indexLow = 0;
};

bool IdentifyFile(HANDLE handle, FileIdentity* identity)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (handle == INVALID_HANDLE_VALUE || GetFileInformationByHandle(handle, &info) == 0) {
        return false;
    }
    *identity = FileIdentity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    return true;
}

// The container's identity, recorded once by ProtectFile and only read
// afterwards.
std::optional<FileIdentity> protectedFile;

bool IsProtected(const FileIdentity& identity)
{
    return protectedFile && identity.volume == protectedFile->volume &&
           identity.indexHigh == protectedFile->indexHigh && identity.indexLow == protectedFile->indexLow;
}

}  // namespace

bool ProtectFile(FILE* stream)
{
    FileIdentity identity;
    if (!IdentifyFile(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))), &identity)) {
        return false;
    }
    protectedFile = identity;
    return true;
}

bool IsProtectedFile(const char* path)
{
    if (!protectedFile) {
        return false;
    }
    // Opened for no access at all, only to read its identity; directories
    // need the backup-semantics flag.
    HANDLE handle = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    FileIdentity identity;
    const bool known = IdentifyFile(handle, &identity);
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
    }
    return known && IsProtected(identity);
}

bool RemoveFile(const char* path)
{
    return !IsProtectedFile(path) && DeleteFileA(path) != 0;
}

bool MakeDirectory(const char* path)
{
    return CreateDirectoryA(path, nullptr) != 0;
}

bool MoveFileNoReplace(const char* from, const char* to)
{
    if (IsProtectedFile(from) || IsProtectedFile(to)) {
        return false;
    }
    return MoveOwnFileNoReplace(from, to);
}

bool MoveOwnFileNoReplace(const char* from, const char* to)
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

void OutputFileDiscard::operator()(FILE* file) const
{
    std::fclose(file);
    RemoveFile(path.c_str());
}

OutputFile CreateOutputFile(const char* path)
{
    // Open without truncating first, so that the protected file can be
    // recognised before a single byte of it is lost.
    HANDLE handle = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    FileIdentity target;
    if (GetFileType(handle) != FILE_TYPE_DISK || !IdentifyFile(handle, &target) || IsProtected(target) ||
        SetEndOfFile(handle) == 0) {
        CloseHandle(handle);
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        RemoveFile(path);
        return nullptr;
    }
    FILE* file = _fdopen(fd, "wb");
    if (file == nullptr) {
        _close(fd);
        RemoveFile(path);
        return nullptr;
    }
    return OutputFile(file, OutputFileDiscard{path});
}

bool FinishOutputFile(OutputFile file)
{
    const std::string path = std::move(file.get_deleter().path);
    FILE* stream = file.release();
    const bool flushed = std::fflush(stream) == 0 && std::ferror(stream) == 0;
    if (std::fclose(stream) != 0 || !flushed) {
        RemoveFile(path.c_str());
        return false;
    }
    return true;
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

bool IsDirectoryPath(const char* path)
{
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}
