// Opening an output file on POSIX, shared by the output streams (files.cpp)
// and RawFile (raw_file.cpp).
#pragma once

// Opens path for writing only, created or emptied, close-on-exec.  Gives
// the descriptor, or -1 with the file untouched when it cannot be opened, is
// no regular file or is the protected file.
//
// A new file is created exclusively and needs no emptying.  Only a file that
// already exists is opened as it is, checked, and then emptied: emptying a
// file makes some file systems write its new contents out at once when it is
// closed, which for the many short-lived files of a run would cost a disk
// write each.
int OpenOutputDescriptor(const char* path);
