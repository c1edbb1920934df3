// The directory record over the container's bytes: its entry count and its
// entries, read without printing.  The entries are read by the count alone,
// from the directory record's data on to the end of the container; fields
// cut off by the end of the container read as zero, as the extraction has
// always taken them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/byte_cursor.h"

struct FileEntry {
    uint32_t id = 0;
    uint32_t size = 0;
    int32_t offset = 0;
    std::string name;  // the name field as read, up to its NUL
};

// Bytes of one directory entry: a 256-byte name field and a record ID.
inline constexpr size_t kDirectoryEntrySize = 260;

// The entry count at `directory`, the directory record's data offset.
int32_t ReadDirectoryCount(ByteSpan container, int64_t directory);

// Entry `j` of the directory at `directory`: its name and record ID.  False
// when the name fills its whole field without a NUL; the name then holds the
// field's first 255 bytes.
bool ReadDirectoryEntry(ByteSpan container, int64_t directory, int32_t j, FileEntry* entry);

struct DirectoryItem {
    FileEntry entry;
    bool terminated = true;  // the name has its NUL within its field
};

// Every entry that has at least one byte in the container, in directory
// order, and the count the directory declares, which may claim more: a count
// of two thousand million costs nothing.  `size` and `offset` stay zero.
void ReadDirectoryItems(ByteSpan container, int64_t directory, std::vector<DirectoryItem>* items,
                        int32_t* declared);
