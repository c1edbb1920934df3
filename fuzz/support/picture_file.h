// The picture fuzzers hand each input to readers that take a file: the input
// is written to one scratch file, and read from there.
#pragma once

#include <cstddef>
#include <cstdint>

// An input that would make more pixels than this is skipped: a large picture
// only spends the fuzzer's time allocating, decoding and encoding rows that a
// few bytes of input cannot fill.
inline constexpr int64_t kMaxFuzzPixels = int64_t{1} << 20;

// Writes the input to the file `name` in a scratch directory of the fuzzer's
// `label`, both taken at the first call, and runs `read` on that file's path;
// does nothing when `pixels`, what reading the input would make of the
// picture's size as its header states it, is above kMaxFuzzPixels.
void ReadPictureFile(const char* label, const char* name, const uint8_t* data, size_t size, int64_t pixels,
                     void (*read)(const char* path));
