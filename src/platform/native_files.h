// The system calls under the file services, one set per platform, that the
// code both platforms share (files_common.cpp, raw_file_common.cpp,
// mapped_file_common.cpp, process_common.cpp) is written over.  Only
// src/platform includes this header.
//
// A descriptor here is the C runtime's: a POSIX file descriptor, or on
// Windows a runtime descriptor over a handle opened with sharing for
// reading, writing and deleting, so that other steps can use the file as
// with fopen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

// What identifies a file through any of its names: device and inode, or the
// volume's serial number and the file index.
struct FileIdentity {
    uint64_t volume = 0;
    uint64_t index = 0;
};

enum class FileKind { kRegular, kDirectory, kOther };

struct FileFacts {
    FileKind kind = FileKind::kOther;
    // Empty where the system gives none (a pipe or a device on Windows).
    std::optional<FileIdentity> identity;
    int64_t size = 0;  // meaningful for a regular file
};

// files_common.cpp ------------------------------------------------------------

// The check every open of an existing file for writing makes: true when the
// open descriptor `fd` is a regular file other than the protected file;
// *size (when not null) gets its size.
bool IsWritableTarget(int fd, int64_t* size);

// files.cpp / files_win32.cpp -------------------------------------------------

// The characters that separate directories in a path the system gives, the
// native one (which NativePath writes) first: '/' on POSIX; '\' then '/' on
// Windows.
extern const char kPathSeparators[];

// The facts of an open descriptor or stream, or of the file a path names (a
// symbolic link is followed); false when the system cannot tell.
bool DescribeDescriptor(int fd, FileFacts* facts);
bool DescribeStream(FILE* stream, FileFacts* facts);
bool DescribePath(const char* path, FileFacts* facts);

// Opens path for writing only.  Gives the descriptor, or -1 with the file
// untouched when it cannot be opened, is no regular file or is the protected
// file.  *existed tells whether the file was there before; such a file is
// emptied when `empty` is set, and otherwise left as it is.
//
// On POSIX a new file is created exclusively and needs no emptying.
// Emptying a file to nothing makes some file systems write its new contents
// out at once when it is closed, which for the many short-lived files of a
// run would cost a disk write each; so only a file that was there is ever
// emptied.
int OpenOutputDescriptor(const char* path, bool empty, bool* existed);

// OpenOutputDescriptor(path, false, existed) for a name that most likely
// exists already; *size gives the size of a file that was there (0 for a new
// one).
int OpenExistingOutputDescriptor(const char* path, bool* existed, int64_t* size);

// A buffered stream writing in binary mode to `fd`, which it then owns; null
// when the runtime refuses (fd stays the caller's).
FILE* OpenOutputStream(int fd);

// Deletes the name `path`; moves a file to a new name, never replacing an
// existing file, or replacing a file of that name.  No check against the
// protected file: files_common.cpp makes it.
bool DeleteName(const char* path);
bool MoveWithoutReplacing(const char* from, const char* to);
bool MoveReplacing(const char* from, const char* to);

// raw_file.cpp / raw_file_win32.cpp ------------------------------------------

// Opens an existing file for reading only, in binary; -1 when it cannot.
int OpenInputDescriptor(const char* path);

// One read or write of at most `count` bytes, at the position or at
// `offset` (without moving the position).  Gives the bytes moved, 0 at the
// end of the file, or -1 on an error; an interrupted call is repeated.
int64_t ReadDescriptor(int fd, void* buffer, size_t count);
int64_t ReadDescriptorAt(int fd, int64_t offset, void* buffer, size_t count);
int64_t WriteDescriptorAt(int fd, int64_t offset, const void* data, size_t count);

// lseek: the new offset, or -1.
int64_t SeekDescriptor(int fd, int64_t offset, int whence);
// Cuts or extends the file to `size` bytes.
bool ResizeDescriptor(int fd, int64_t size);
// Releases the descriptor, even when closing reports an error (a retry
// could close a descriptor that another open has since reused); false on
// that error.
bool CloseDescriptor(int fd);

// mapped_file.cpp / mapped_file_win32.cpp ------------------------------------

// A read-only view of the first `size` bytes (more than 0) of the regular
// file open as `fd`; null when the system cannot map it.  The view stays
// valid after fd is closed, until FileViewUnmapper (mapped_file.h) releases
// it.
const unsigned char* MapDescriptor(int fd, size_t size);

// process.cpp / process_win32.cpp --------------------------------------------

// The full path of the running program's own file; empty when the system
// cannot tell.
std::string RunningProgramFile();
