// File-system operations of the platform layer: files_common.cpp for what
// both platforms share, over the system calls of files.cpp (POSIX) or
// files_win32.cpp (Windows).  Every function that empties, replaces, moves or
// deletes a file, or opens an existing one for writing, checks it against the
// protected file (the container of the run), so that no step can harm it;
// those that only ever create a name that is not there yet (MakeDirectory,
// CreateTemporaryFile) need no check.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_ptr.h"

// A name read from a container or an option table as a native path: both the
// backslash and the slash separate directories, and become the platform's
// separator.
std::string NativePath(const char* name);

// Opens the run's container for reading in binary mode and records its
// identity (device and inode; volume serial and file index where files have
// those) as the protected file, for the rest of the process.  Null, with
// nothing recorded, when the file cannot be opened, is a directory or its
// identity cannot be read.  Called once, before any output is written and
// before any thread starts.
FilePtr OpenProtectedContainer(const char* path);

// True when `path` names the protected file (through any of its names).  The
// one test the steps make themselves: to tell why an output was refused, and
// before a file is written by a program out of the guard's reach.
bool IsProtectedFile(const char* path);

// Deletes a file; false when it could not be deleted or is the protected
// file (callers may ignore it).
bool RemoveFile(const char* path);

// Creates a directory; false when it could not be created or exists.
bool MakeDirectory(const char* path);

// Moves a file to a new name, never replacing an existing file and never
// moving the protected file.
bool MoveFileNoReplace(const char* from, const char* to);

// MoveFileNoReplace for a file that this run has just created or written
// through CreateOutputFile or RawFile, which refuse the protected file: it
// is not checked again.
bool MoveOwnFileNoReplace(const char* from, const char* to);

// An output stream under its final name.  Dropped without FinishOutputFile
// (a step that gave up on it), it is closed and its file removed: a file
// that was not written completely never stays under its name.
struct OutputFileDiscard {
    std::string path;
    void operator()(FILE* file) const;
};
using OutputFile = std::unique_ptr<FILE, OutputFileDiscard>;

// Opens path for writing in binary mode, created or emptied.  Gives null and
// leaves the file untouched when it is the protected file, is no regular
// file or cannot be opened.
OutputFile CreateOutputFile(const char* path);

// Writes out the stream's buffer and closes it; true when every byte reached
// the file.  Otherwise the file is removed.
bool FinishOutputFile(OutputFile file);

// The names in a directory, "." and ".." left out, in no particular order;
// false when the directory cannot be read.
bool ListDirectoryNames(const char* path, std::vector<std::string>* names);

// True unless the system says that nothing of that name exists (a symbolic
// link counts, whatever it points to; so does a name that cannot be looked
// up for another reason).
bool PathMayExist(const char* path);

// True when path names a directory (a symbolic link is followed).
bool IsDirectoryPath(const char* path);

// True when path names a directory itself, not a symbolic link (or, on
// Windows, any other reparse point) to one: what is written into it stays
// inside it.
bool IsPlainDirectory(const char* path);

// True when the stream is a terminal (a console on Windows).
bool IsTerminal(FILE* stream);

// Moves a file to a new name, replacing a file of that name; false, with
// both left as they are, when either is the protected file.
bool ReplaceFileWith(const char* from, const char* to);

// ReplaceFileWith for a file that this run has just written through
// CreateOutputFile or RawFile, which refuse the protected file: only the
// name it takes is checked.
bool ReplaceOwnFileWith(const char* from, const char* to);

// fseek and ftell with 64-bit positions.
int SeekFile(FILE* file, int64_t offset, int whence);
int64_t TellFile(FILE* file);

// Creates and opens a new file for reading and writing in binary mode, named
// after `pattern` with its last six characters ("XXXXXX") replaced; the name
// goes back into `pattern`.  Gives the descriptor, or -1.  The file gets the
// permissions of any newly created file.
int CreateTemporaryFile(std::string* pattern);

// CreateTemporaryFile for a name that another program is to write: the new
// empty file is closed at once.  False when none could be made.
bool CreateEmptyTemporaryFile(std::string* pattern);
