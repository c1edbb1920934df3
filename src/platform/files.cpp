#include "platform/files.h"

#include "platform/posix_open.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <utility>

std::string NativePath(const char* name)
{
    std::string path(name);
    for (char& c : path) {
        if (c == '\\') {
            c = '/';
        }
    }
    return path;
}

namespace {

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
};

// The container's identity, recorded once by ProtectFile and only read
// afterwards.
std::optional<FileIdentity> protectedFile;

bool IsProtected(const struct stat& info)
{
    return protectedFile && info.st_dev == protectedFile->device && info.st_ino == protectedFile->inode;
}

}  // namespace

bool ProtectFile(FILE* stream)
{
    struct stat info{};
    if (fstat(fileno(stream), &info) != 0) {
        return false;
    }
    protectedFile = FileIdentity{info.st_dev, info.st_ino};
    return true;
}

bool IsProtectedFile(const char* path)
{
    struct stat info{};
    return protectedFile && stat(path, &info) == 0 && IsProtected(info);
}

bool RemoveFile(const char* path)
{
    return !IsProtectedFile(path) && unlink(path) == 0;
}

bool MakeDirectory(const char* path)
{
    return mkdir(path, 0777) == 0;
}

bool MoveFileNoReplace(const char* from, const char* to)
{
    // Neither way of the move ever replaces an existing target, so the
    // protected file cannot be the target's victim; only moving it away is
    // refused.
    return !IsProtectedFile(from) && MoveOwnFileNoReplace(from, to);
}

bool MoveOwnFileNoReplace(const char* from, const char* to)
{
    // renameat2 with RENAME_NOREPLACE is atomic, but not every file system
    // has it; a hard link followed by removing the old name never replaces
    // an existing target either.
#ifdef RENAME_NOREPLACE
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
#endif
    if (link(from, to) != 0) {
        return false;
    }
    unlink(from);
    return true;
}

void OutputFileDiscard::operator()(FILE* file) const
{
    std::fclose(file);
    RemoveFile(path.c_str());
}

int OpenOutputDescriptor(const char* path, bool empty, bool* existed)
{
    *existed = false;
    int fd = -1;
    do {
        fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0 || errno != EEXIST) {
        return fd;
    }
    // The name exists (or is a link to a file that may not): open it
    // without emptying it first, so that the protected file can be
    // recognised before a single byte of it is lost.
    do {
        fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return -1;
    }
    struct stat target{};
    if (fstat(fd, &target) != 0 || !S_ISREG(target.st_mode) || IsProtected(target) ||
        (empty && ftruncate(fd, 0) != 0)) {
        close(fd);
        return -1;
    }
    *existed = true;
    return fd;
}

int OpenExistingOutputDescriptor(const char* path, bool* existed, int64_t* size)
{
    *existed = false;
    *size = 0;
    int fd = -1;
    do {
        fd = open(path, O_WRONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return errno == ENOENT ? OpenOutputDescriptor(path, false, existed) : -1;
    }
    struct stat target{};
    if (fstat(fd, &target) != 0 || !S_ISREG(target.st_mode) || IsProtected(target)) {
        close(fd);
        return -1;
    }
    *existed = true;
    *size = static_cast<int64_t>(target.st_size);
    return fd;
}

OutputFile CreateOutputFile(const char* path)
{
    bool existed = false;
    const int fd = OpenOutputDescriptor(path, true, &existed);
    if (fd < 0) {
        return nullptr;
    }
    FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        close(fd);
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

bool ListDirectoryNames(const char* path, std::vector<std::string>* names)
{
    names->clear();
    DIR* directory = opendir(path);
    if (directory == nullptr) {
        return false;
    }
    errno = 0;
    while (const dirent* entry = readdir(directory)) {
        const std::string name(entry->d_name);
        if (name != "." && name != "..") {
            names->push_back(name);
        }
    }
    const bool complete = errno == 0;
    closedir(directory);
    return complete;
}

bool IsDirectoryPath(const char* path)
{
    struct stat info{};
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsPlainDirectory(const char* path)
{
    struct stat info{};
    return lstat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsTerminal(FILE* stream)
{
    return isatty(fileno(stream)) != 0;
}

bool ReplaceFileWith(const char* from, const char* to)
{
    return rename(from, to) == 0;
}

int SeekFile(FILE* file, int64_t offset, int whence)
{
    return fseeko(file, static_cast<off_t>(offset), whence);
}

int64_t TellFile(FILE* file)
{
    return static_cast<int64_t>(ftello(file));
}

int CreateTemporaryFile(std::string* pattern)
{
    const int fd = mkstemp(pattern->data());
    if (fd < 0) {
        return -1;
    }
    // mkstemp creates the file for its owner only; a converted picture gets
    // the permissions of any other new file.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    return fd;
}
