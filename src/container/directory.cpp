#include "container/directory.h"

#include <cstring>

#include "common/le.h"
#include "platform/files.h"

namespace {

constexpr size_t kNameField = 256;

}  // namespace

int32_t ReadDirectoryCount(FILE* file, int64_t directory)
{
    unsigned char countField[4] = {};
    if (SeekFile(file, directory, SEEK_SET) == 0) {
        // Bytes past the end of the container stay zero.
        [[maybe_unused]] const size_t got = std::fread(countField, 1, sizeof countField, file);
    }
    return ReadLe32Signed(countField);
}

bool ReadDirectoryEntry(FILE* file, int64_t directory, int32_t j, FileEntry* entry)
{
    unsigned char field[kDirectoryEntrySize] = {};
    if (SeekFile(file, directory + 4 + static_cast<int64_t>(kDirectoryEntrySize) * j, SEEK_SET) == 0) {
        [[maybe_unused]] const size_t got = std::fread(field, 1, sizeof field, file);
    }
    const char* raw = reinterpret_cast<const char*>(field);
    const bool terminated = std::memchr(raw, '\0', kNameField) != nullptr;
    // A name that fills its whole field has no room for its end; it is
    // shown with its first 255 bytes.
    *entry = FileEntry();
    entry->name.assign(raw, terminated ? std::strlen(raw) : kNameField - 1);
    entry->id = ReadLe32(field + kNameField);
    return terminated;
}
