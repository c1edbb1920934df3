// Opening an output file on POSIX, shared by the output streams (files.cpp)
// and RawFile (raw_file.cpp).
#pragma once

#include <cstdint>

// Opens path for writing only, close-on-exec.  Gives the descriptor, or -1
// with the file untouched when it cannot be opened, is no regular file or is
// the protected file.  *existed tells whether the file was there before;
// such a file is emptied when `empty` is set, and otherwise left as it is.
//
// A new file is created exclusively and needs no emptying.  Emptying a file
// to nothing makes some file systems write its new contents out at once when
// it is closed, which for the many short-lived files of a run would cost a
// disk write each; so only a file that was there is ever emptied.
int OpenOutputDescriptor(const char* path, bool empty, bool* existed);

// OpenOutputDescriptor(path, false, existed) for a name that most likely
// exists already: the existing file is opened first, and only a name that
// is not there goes the creating way.  *size gives the size of a file that
// was there (0 for a new one).
int OpenExistingOutputDescriptor(const char* path, bool* existed, int64_t* size);
