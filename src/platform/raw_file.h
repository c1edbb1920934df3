// RawFile: an unbuffered file descriptor that closes itself, the same on
// both platforms (raw_file_common.cpp over the system calls of raw_file.cpp
// or raw_file_win32.cpp).  The raster readers open their files read-only
// through it; the BMP writer and the JPEG decoding step write their rows at
// their own offsets with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class RawFile {
public:
    RawFile() = default;
    ~RawFile();
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;

    // Opens an existing file for reading only, in binary (there is no text
    // mode here); on Windows shared for reading, writing and deleting.
    // False when it cannot be opened.
    bool OpenForReading(const char* path);
    // Creates the file, or takes an existing one, for writing only; once
    // closed, the file ends where the furthest write ended (an existing file
    // is cut there only when it was longer).  False, with the file
    // untouched, when it cannot be opened, is no regular file or is the
    // protected file (platform/files.h).  A file opened here that is not
    // closed with a successful Close() (a writer that gave up on it) is
    // removed: a file not written completely never stays under its name.
    bool CreateForWriting(const char* path);
    // The same for a name that most likely does not exist yet: it is
    // created exclusively at the first try, and a file that was there
    // (checked as above) is emptied.
    bool CreateNewForWriting(const char* path);

    bool IsOpen() const { return fd_ >= 0; }

    // Reads up to `count` bytes from the current position, going on after
    // short reads; gives the number of bytes read, fewer only at the end of
    // the file or on an error.
    size_t Read(void* buffer, size_t count);
    // Reads up to `count` bytes at `offset` without moving the position,
    // going on after short reads, as Read does.
    size_t ReadAt(int64_t offset, void* buffer, size_t count);
    // Positions the file (whence is SEEK_SET, SEEK_CUR or SEEK_END); gives
    // the new offset, or -1 when the seek fails.
    int64_t Seek(int64_t offset, int whence);
    // Writes all `count` bytes at `offset` without moving the position.
    bool WriteAt(int64_t offset, const void* data, size_t count);
    // Cuts a file taken for writing where the writing ended, then closes the
    // descriptor; false when cutting or closing reports an error (such as a
    // write that could not be completed), and then a file created for
    // writing is removed.
    bool Close();

private:
    int fd_ = -1;
    std::string createdPath_;  // set while a file created for writing is open
    bool existed_ = false;     // the file created for writing was there before
    int64_t writtenEnd_ = 0;   // the end of the furthest write
    int64_t existingSize_ = 0; // the size of a file that was there, when opened
};
