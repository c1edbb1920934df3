// MapFileForReading for both platforms, over the calls of native_files.h.
#include "platform/mapped_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "platform/native_files.h"

namespace {

// The first buffer for a file read into memory, doubled as it fills.
constexpr size_t kFirstCopyBytes = size_t{64} << 10;

// Reads what `fd` gives, up to maxBytes, into file->copy.  False when the
// memory cannot be had.  A read error ends the file there, as it ends
// fread.
bool CopyIntoMemory(int fd, size_t maxBytes, MappedFile* file)
{
    std::unique_ptr<unsigned char[]> bytes;
    size_t capacity = 0;
    size_t used = 0;
    while (used < maxBytes) {
        if (used == capacity) {
            const size_t grown = capacity == 0 ? std::min(kFirstCopyBytes, maxBytes)
                                 : capacity < maxBytes - capacity ? capacity * 2
                                                                  : maxBytes;
            std::unique_ptr<unsigned char[]> larger(new (std::nothrow) unsigned char[grown]);
            if (!larger) {
                return false;
            }
            if (used != 0) {
                std::memcpy(larger.get(), bytes.get(), used);
            }
            bytes = std::move(larger);
            capacity = grown;
        }
        const int64_t got = ReadDescriptor(fd, bytes.get() + used, capacity - used);
        if (got <= 0) {
            break;
        }
        used += static_cast<size_t>(got);
    }
    if (used != 0) {
        file->copy = std::move(bytes);
        file->data = file->copy.get();
        file->size = used;
    }
    return true;
}

}  // namespace

MappedFile::MappedFile(MappedFile&& other) noexcept
    : data(std::exchange(other.data, nullptr)),
      size(std::exchange(other.size, 0)),
      view(std::move(other.view)),
      copy(std::move(other.copy))
{
}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept
{
    if (this != &other) {
        view = std::move(other.view);
        copy = std::move(other.copy);
        data = std::exchange(other.data, nullptr);
        size = std::exchange(other.size, 0);
    }
    return *this;
}

bool MapFileForReading(const char* path, MappedFile* file)
{
    return MapFileForReadingWithin(path, kMaxCopiedFileBytes, file);
}

bool MapFileForReadingWithin(const char* path, size_t maxCopiedBytes, MappedFile* file)
{
    *file = MappedFile{};
    const int fd = OpenInputDescriptor(path);
    if (fd < 0) {
        return false;
    }
    // Only a regular file of known size is mapped; anything else, and a file
    // the system will not map, is read as fread would read it (a directory
    // gives nothing).
    FileFacts facts;
    bool mapped = false;
    if (DescribeDescriptor(fd, &facts) && facts.kind == FileKind::kRegular && facts.size > 0 &&
        static_cast<uint64_t>(facts.size) <= SIZE_MAX) {
        const size_t length = static_cast<size_t>(facts.size);
        if (const unsigned char* view = MapDescriptor(fd, length)) {
            file->view = std::unique_ptr<const unsigned char, FileViewUnmapper>(view, FileViewUnmapper{length});
            file->data = view;
            file->size = length;
            mapped = true;
        }
    }
    const bool read = mapped || CopyIntoMemory(fd, maxCopiedBytes, file);
    CloseDescriptor(fd);
    return read;
}
