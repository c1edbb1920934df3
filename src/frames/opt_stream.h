// Reading the fields of the option tables ("-INDEX.OPT", "-ANIMS.OPT",
// "-IMAGES.OPT") from a buffered stream: 32-bit little-endian integers,
// NUL-terminated names of at most 255 bytes, skipped runs.  Every byte comes
// through the stream's buffer, never a system call per byte.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "common/run_end.h"

// The stdio buffer the tables are read through: one read per block.
inline constexpr size_t kTableBuffer = 256 * 1024;

// Longest name an option table may hold, its NUL not counted.
inline constexpr size_t kMaxOptName = 255;

// Reads a 32-bit little-endian field.  False when fewer than 4 bytes remain
// (the bytes that are there are consumed and *value is unchanged).
bool ReadOptLe32(FILE* file, uint32_t* value);
bool ReadOptLe32Signed(FILE* file, int32_t* value);

enum class NameRead {
    kOk,       // *name holds the name; its NUL has been read
    kTooLong,  // 255 bytes came without a NUL
    kEnded,    // the file ended before the NUL
};

// Reads a name byte by byte up to and including its NUL.
NameRead ReadOptName(FILE* file, std::string* name);

// Skips `count` bytes by reading them.  False when the file ends first.
bool SkipOptBytes(FILE* file, long count);

// Prints "Malformed %s file: %s\n" on standard output and gives the failed
// run's status: a malformed option table ends the run.
RunEnd MalformedTable(const char* fileName, const char* fault);

// The fault text for a name that could not be read.
const char* NameFault(NameRead result);
