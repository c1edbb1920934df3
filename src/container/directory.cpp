#include "container/directory.h"

#include <cstring>
#include <utility>

namespace {

constexpr size_t kNameField = 256;

// A cursor at `position` of the container; past its end when the position is
// negative or beyond it, so that every field there reads as zero.
ByteCursor CursorAt(ByteSpan container, int64_t position)
{
    const bool inside = position >= 0 && static_cast<uint64_t>(position) < container.size;
    return ByteCursor{container, inside ? static_cast<size_t>(position) : container.size};
}

int64_t EntryPosition(int64_t directory, int32_t j)
{
    return directory + 4 + static_cast<int64_t>(kDirectoryEntrySize) * j;
}

}  // namespace

int32_t ReadDirectoryCount(ByteSpan container, int64_t directory)
{
    ByteCursor cursor = CursorAt(container, directory);
    unsigned char countField[4];
    TakeZeroPadded(&cursor, countField, sizeof countField);
    return ReadLe32Signed(countField);
}

bool ReadDirectoryEntry(ByteSpan container, int64_t directory, int32_t j, FileEntry* entry)
{
    ByteCursor cursor = CursorAt(container, EntryPosition(directory, j));
    unsigned char field[kDirectoryEntrySize];
    TakeZeroPadded(&cursor, field, sizeof field);
    const char* raw = reinterpret_cast<const char*>(field);
    const bool terminated = std::memchr(raw, '\0', kNameField) != nullptr;
    // A name that fills its whole field has no room for its end; it is
    // shown with its first 255 bytes.
    *entry = FileEntry();
    entry->name.assign(raw, terminated ? std::strlen(raw) : kNameField - 1);
    entry->id = ReadLe32(field + kNameField);
    return terminated;
}

void ReadDirectoryItems(ByteSpan container, int64_t directory, std::vector<DirectoryItem>* items,
                        int32_t* declared)
{
    items->clear();
    *declared = ReadDirectoryCount(container, directory);
    for (int32_t j = 0; j < *declared; ++j) {
        if (EntryPosition(directory, j) >= static_cast<int64_t>(container.size)) {
            break;
        }
        DirectoryItem item;
        item.terminated = ReadDirectoryEntry(container, directory, j, &item.entry);
        items->push_back(std::move(item));
    }
}
