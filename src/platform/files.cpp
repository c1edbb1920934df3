#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

bool RemoveFile(const char* path)
{
    return unlink(path) == 0;
}

bool MakeDirectory(const char* path)
{
    return mkdir(path, 0777) == 0;
}

bool MoveFileNoReplace(const char* from, const char* to)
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

namespace {

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

FILE* CreateOutputFile(const char* path, FILE* keep)
{
    // Open without truncating first, so that a file which must be kept (the
    // open container) can be recognised before a single byte of it is lost.
    int fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        return nullptr;
    }
    struct stat target{};
    struct stat kept{};
    if (fstat(fd, &target) != 0 || !S_ISREG(target.st_mode) ||
        (keep != nullptr && fstat(fileno(keep), &kept) == 0 && SameFile(target, kept)) ||
        ftruncate(fd, 0) != 0) {
        close(fd);
        return nullptr;
    }
    FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        close(fd);
    }
    return file;
}

bool IsSameFile(const char* path, FILE* stream)
{
    struct stat named{};
    struct stat open{};
    return stat(path, &named) == 0 && fstat(fileno(stream), &open) == 0 && SameFile(named, open);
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
