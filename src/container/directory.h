// The directory record: its entry count and its entries, read from the open
// container without printing.  Fields past the end of the container read as
// zero, as the extraction has always taken them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct FileEntry {
    uint32_t id = 0;
    uint32_t size = 0;
    int32_t offset = 0;
    std::string name;  // the name field as read, up to its NUL
};

// Bytes of one directory entry: a 256-byte name field and a record ID.
inline constexpr size_t kDirectoryEntrySize = 260;

// The entry count at the start of the directory record at `directory`.
int32_t ReadDirectoryCount(FILE* file, int64_t directory);

// Entry `j` of the directory at `directory`: its name and record ID.  False
// when the name fills its whole field without a NUL; the name then holds the
// field's first 255 bytes.
bool ReadDirectoryEntry(FILE* file, int64_t directory, int32_t j, FileEntry* entry);
