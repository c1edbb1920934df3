// The POSIX system calls of the file services (native_files.h) and the
// operations of files.h that are nothing but system calls.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/native_files.h"

const char kPathSeparators[] = "/";

namespace {

void Describe(const struct stat& info, FileFacts* facts)
{
    *facts = FileFacts{};
    facts->kind = S_ISREG(info.st_mode)   ? FileKind::kRegular
                  : S_ISDIR(info.st_mode) ? FileKind::kDirectory
                                          : FileKind::kOther;
    facts->identity = FileIdentity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
    facts->size = static_cast<int64_t>(info.st_size);
}

int OpenRetrying(const char* path, int flags)
{
    int fd = -1;
    do {
        fd = open(path, flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

bool DescribeDescriptor(int fd, FileFacts* facts)
{
    struct stat info{};
    if (fstat(fd, &info) != 0) {
        return false;
    }
    Describe(info, facts);
    return true;
}

bool DescribeStream(FILE* stream, FileFacts* facts)
{
    return DescribeDescriptor(fileno(stream), facts);
}

bool DescribePath(const char* path, FileFacts* facts)
{
    struct stat info{};
    if (stat(path, &info) != 0) {
        return false;
    }
    Describe(info, facts);
    return true;
}

int OpenOutputDescriptor(const char* path, bool empty, bool* existed)
{
    *existed = false;
    int fd = OpenRetrying(path, O_WRONLY | O_CREAT | O_EXCL);
    if (fd >= 0 || errno != EEXIST) {
        return fd;
    }
    // The name exists (or is a link to a file that may not): open it
    // without emptying it first, so that the protected file can be
    // recognised before a single byte of it is lost.
    fd = OpenRetrying(path, O_WRONLY | O_CREAT);
    if (fd < 0) {
        return -1;
    }
    if (!IsWritableTarget(fd, nullptr) || (empty && ftruncate(fd, 0) != 0)) {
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
    // The existing file is opened first, and only a name that is not there
    // goes the creating way.
    const int fd = OpenRetrying(path, O_WRONLY);
    if (fd < 0) {
        return errno == ENOENT ? OpenOutputDescriptor(path, false, existed) : -1;
    }
    if (!IsWritableTarget(fd, size)) {
        close(fd);
        return -1;
    }
    *existed = true;
    return fd;
}

FILE* OpenOutputStream(int fd)
{
    return fdopen(fd, "wb");
}

bool DeleteName(const char* path)
{
    return unlink(path) == 0;
}

bool MoveWithoutReplacing(const char* from, const char* to)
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

bool MoveReplacing(const char* from, const char* to)
{
    return rename(from, to) == 0;
}

bool MakeDirectory(const char* path)
{
    return mkdir(path, 0777) == 0;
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

bool PathMayExist(const char* path)
{
    struct stat info{};
    return lstat(path, &info) == 0 || errno != ENOENT;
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
