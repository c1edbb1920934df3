/*
 * Splits a PNG file held in memory into chunks that point into the caller's bytes, so those bytes
 * must outlive the list. Each chunk's size gives the next offset, which therefore never passes the
 * file's end.
 */
#include "codec/png_chunks.h"

#include <libdeflate.h>

#include <cstring>

namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint32_t kMaxLength = 0x7FFFFFFF;

}  // namespace

bool HasPngSignature(const unsigned char* data, size_t size)
{
    static_assert(sizeof kSignature == kPngSignatureSize);
    return size >= sizeof kSignature && std::memcmp(data, kSignature, sizeof kSignature) == 0;
}

bool ReadPngChunkAt(const unsigned char* data, size_t size, size_t at, PngChunk* chunk)
{
    if (size - at < 12) {
        return false;
    }
    const uint32_t length = ReadPngBe32(data + at);
    // The check above keeps this subtraction from wrapping: with size 100 and at 80, 8 data bytes
    // fit and a length of 9 is refused.
    if (length > kMaxLength || size - at - 12 < length) {
        return false;
    }
    chunk->type = std::string_view(reinterpret_cast<const char*>(data + at + 4), 4);
    chunk->whole = data + at;
    chunk->size = size_t{length} + 12;
    chunk->data = data + at + 8;
    chunk->length = length;
    // The CRC covers type and data, not the length.
    chunk->crcHolds = libdeflate_crc32(0, data + at + 4, size_t{length} + 4) == ReadPngBe32(data + at + 8 + length);
    chunk->afterImageData = false;
    return true;
}

bool WalkPngChunks(const unsigned char* data, size_t size, std::vector<PngChunk>* chunks)
{
    chunks->clear();
    if (!HasPngSignature(data, size)) {
        return false;
    }
    bool imageData = false;
    PngChunk chunk;
    for (size_t at = kPngSignatureSize; ReadPngChunkAt(data, size, at, &chunk);) {
        // An IDAT is never marked, even in a later run.
        chunk.afterImageData = imageData && chunk.type != "IDAT";
        imageData = imageData || chunk.type == "IDAT";
        chunks->push_back(chunk);
        at += chunk.size;
        if (chunk.type == "IEND") {
            break;
        }
    }
    // A list that stops before IEND still passes.
    return !chunks->empty() && chunks->front().type == "IHDR" && chunks->front().length == 13;
}
