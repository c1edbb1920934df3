// What the PNG fuzzers do to an input before decoding it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A mutation almost always breaks a chunk's CRC, and the decoder's short way
// takes only files whose every CRC is right.  This sets the CRC of every
// whole chunk after the signature, so that an input's header, sizes and image
// data reach the short way as they stand; it returns whether any CRC changed.
// A chunk running past the end stops the walk.
bool SetChunkCrcs(std::vector<uint8_t>& png);

// True for an input whose IHDR declares more pixels than the fuzzers decode
// but not more than the decoder's limit: its rows only spend the fuzzer's time,
// as a few bytes of compressed data cannot fill them.  Pictures above the
// limit go through, to reach their refusal.
bool IsLargePictureWithinTheLimit(const uint8_t* data, size_t size);

// An input that is no PNG file, read as the recipe of a common sheet, so that
// the fuzzer works on pixels and filter types rather than on compressed data:
// byte 0 chooses RGBA (bit 0) or RGB, the compression level (bits 1-2) and
// the number of IDAT chunks (bits 3-4), bytes 1 and 2 the width and height
// (1 to 64), and the rest are the filtered rows, zeros where the input ends,
// each filter type taken modulo 5.  Gives the PNG file.
std::vector<uint8_t> SheetFromRecipe(const uint8_t* data, size_t size);
