// The chunks of a PNG file as stored, walked without decoding anything: the
// decoder's fast path walks them to judge a file, and a file written again
// takes over from its original what it keeps as it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// A four-byte field of a PNG file: most significant byte first.
inline uint32_t ReadPngBe32(const unsigned char* p)
{
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

struct PngChunk {
    std::string_view type;        // four letters
    const unsigned char* whole;   // length, type, data and CRC
    size_t size = 0;              // of the whole chunk: 12 + its length
    const unsigned char* data;    // its data
    uint32_t length = 0;          // of its data
    bool crcHolds = false;
    bool afterImageData = false;  // it follows the first IDAT
};

// Bytes of the signature that begins every PNG file.
inline constexpr size_t kPngSignatureSize = 8;

// True when the bytes begin with the PNG signature.
bool HasPngSignature(const unsigned char* data, size_t size);

// The chunk that begins at offset `at` of the file (at <= size); false when
// the file cuts it short: fewer than 12 bytes left, or a length above
// 2^31 - 1 or beyond the file's end.  Its CRC is checked, not required.
bool ReadPngChunkAt(const unsigned char* data, size_t size, size_t at, PngChunk* chunk);

// The chunks from IHDR up to IEND, or up to the first one the file cuts
// short; false when the file has no PNG signature followed by IHDR.
bool WalkPngChunks(const unsigned char* data, size_t size, std::vector<PngChunk>* chunks);
