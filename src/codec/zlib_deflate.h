// zlib streams (RFC 1950) as the export's files hold them, in PNG frames and
// in .aseprite cels: ISA-L's igzip at level 1, hashed matches with Huffman
// codes made for each block.  On noisy sprites it runs about two and a half
// times as fast as libdeflate's fastest level, for about 2 % more bytes.
#pragma once

#include <cstddef>

// The most bytes the stream of `size` bytes can take: at worst they are
// stored as they are, in blocks of up to 65,535 bytes with 5 bytes of head
// each, after the zlib header.
inline size_t ZlibBound(size_t size)
{
    return size + size / 64 + 1024;
}

// Compresses `size` bytes into `out`, which holds `capacity` bytes, at
// least ZlibBound(size), and at most 4 GiB - 1.  The stream's length, or 0
// when the compressor cannot be had.
size_t ZlibDeflate(const unsigned char* in, size_t size, unsigned char* out, size_t capacity);
