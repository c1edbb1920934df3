#include "platform/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

MappedFile::MappedFile(MappedFile&& other) noexcept
    : data(std::exchange(other.data, nullptr)), size(std::exchange(other.size, 0)),
      mapping(std::exchange(other.mapping, nullptr))
{
}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept
{
    if (this != &other) {
        this->~MappedFile();
        data = std::exchange(other.data, nullptr);
        size = std::exchange(other.size, 0);
        mapping = std::exchange(other.mapping, nullptr);
    }
    return *this;
}

MappedFile::~MappedFile()
{
    if (mapping != nullptr) {
        munmap(mapping, size);
    }
    data = nullptr;
    size = 0;
    mapping = nullptr;
}

bool MapFileForReading(const char* path, MappedFile* file)
{
    *file = MappedFile();
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info{};
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        void* mapped = mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (mapped != MAP_FAILED) {
            file->mapping = mapped;
            file->data = static_cast<const unsigned char*>(mapped);
            file->size = static_cast<size_t>(info.st_size);
        }
    }
    close(fd);
    return true;
}
