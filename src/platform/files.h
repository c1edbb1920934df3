// File-system operations of the POSIX layer.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// A name read from a container or an option table as a native path: both the
// backslash and the slash separate directories.
std::string NativePath(const char* name);

// Deletes a file; false when it could not be deleted (callers may ignore it).
bool RemoveFile(const char* path);

// Creates a directory; false when it could not be created or exists.
bool MakeDirectory(const char* path);

// Moves a file to a new name, never replacing an existing file.
bool MoveFileNoReplace(const char* from, const char* to);

// Opens path for writing in binary mode, created or emptied, unless it names
// the same file as `keep` (an open stream such as the container); then, or on
// any other failure, returns nullptr and leaves the file untouched.
FILE* CreateOutputFile(const char* path, FILE* keep);

// True when path names the same file (device and inode) as the open stream.
bool IsSameFile(const char* path, FILE* stream);

// The names in a directory, "." and ".." left out, in no particular order;
// false when the directory cannot be read.
bool ListDirectoryNames(const char* path, std::vector<std::string>* names);

// True when path names a directory (a symbolic link is followed).
bool IsDirectoryPath(const char* path);
