// A whole file mapped read-only (mmap on POSIX in mapped_file.cpp,
// CreateFileMapping and MapViewOfFile on Windows in mapped_file_win32.cpp;
// what both share in mapped_file_common.cpp), so that the memory a reader uses
// does not grow with the file's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// Releases a view of a file (munmap of `length` bytes, or UnmapViewOfFile).
struct FileViewUnmapper {
    size_t length = 0;
    void operator()(const unsigned char* view) const;
};

struct MappedFile {  // move-only, RAII: unmaps and frees on destruction
    const unsigned char* data = nullptr;  // nullptr when size is 0
    size_t size = 0;

    // What `data` points into: a view of the file, or a copy of its bytes
    // when it could not be mapped.  The file itself is closed as soon as it
    // is mapped or read.
    std::unique_ptr<const unsigned char, FileViewUnmapper> view;
    std::unique_ptr<unsigned char[]> copy;

    MappedFile() = default;
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile() = default;
};

// The most bytes MapFileForReading reads into memory from a file it cannot
// map (a pipe, a device); what comes after them is taken as absent.
inline constexpr size_t kMaxCopiedFileBytes = size_t{1} << 31;

// Maps the file at `path` (a native path) whole, read-only.  False when it
// cannot be opened for reading, or when a file that must be read into memory
// cannot be held there; `file` is then empty.
//
// It reads as fopen(path, "rb") and fread would: a file that opens but
// cannot be read (on POSIX a directory opens and then reads as empty) maps as
// empty (size 0) rather than failing, and so does an empty file.  A file that
// cannot be mapped but can be read (a pipe, a device, a file of /proc that
// gives its size as 0) is read into memory instead, at most
// kMaxCopiedFileBytes of it.  On Windows the file is opened with sharing for
// reading, writing and deleting, as the C runtime opens it.
//
// On POSIX, touching bytes that a writer cut off the file while it is mapped
// ends the process (SIGBUS); Windows refuses to cut a file while a view of it
// is mapped.
bool MapFileForReading(const char* path, MappedFile* file);

// MapFileForReading with another bound on what is read into memory.
bool MapFileForReadingWithin(const char* path, size_t maxCopiedBytes, MappedFile* file);

// Lets the system drop the pages of file->data[offset, offset + size) from
// this process's memory once a reader is done with them, so that a reader
// going through a large file once does not hold all of it.  The pages the
// range shares with its neighbours, and those the system mapped around it,
// go too; any page touched again is read again from the file.  Where the
// file was read into memory rather than mapped, or where the system has no
// such request (Windows trims views by itself), nothing happens.
void ReleaseFileBytes(const MappedFile& file, size_t offset, size_t size);
