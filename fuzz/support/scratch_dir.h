// Scratch space for the fuzzers: one private directory per fuzzer process,
// so that parallel or sandboxed campaigns never share a file.
#pragma once

#include <string>

// Creates a fresh directory "morvane-LABEL-XXXXXX" under $TMPDIR (or /tmp
// when it is not set) and gives its path; it is removed with everything in
// it when the process ends.  Aborts when the directory cannot be created: a
// fuzzer without its scratch space would only report false findings.
std::string MakeScratchDirectory(const char* label);

// Writes `size` bytes to `path`, replacing the file; aborts on failure.
void WriteScratchFile(const std::string& path, const unsigned char* data, size_t size);
