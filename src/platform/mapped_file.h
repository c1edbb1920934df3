// A whole file mapped read-only (mapped_file.cpp for POSIX, mapped_file_win32.cpp
// for Windows).
#pragma once

#include <cstddef>

struct MappedFile {
    MappedFile() = default;
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    const unsigned char* data = nullptr;  // nullptr when size is 0
    size_t size = 0;
    void* mapping = nullptr;
};

// Maps the file at `path` whole, read-only; false when it cannot be opened for
// reading.  It reads as a stream would: a file that opens but cannot be read
// maps as empty.
bool MapFileForReading(const char* path, MappedFile* file);
