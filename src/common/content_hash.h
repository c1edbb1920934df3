// The fast hash that ties an export to its container and its frames: XXH3,
// 64 bits, from libxxhash's header alone (inlined, so that every build,
// Windows included, needs nothing but the header).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "common/text_format.h"

inline uint64_t ContentHash(const void* data, size_t size)
{
    return XXH3_64bits(data, size);
}

// A hash of bytes handed over a piece at a time: the same value as
// ContentHash of all of them in one run.
struct ContentHasher {
    XXH3_state_t state;
    ContentHasher() { XXH3_64bits_reset(&state); }
    void Add(const void* data, size_t size) { XXH3_64bits_update(&state, data, size); }
    uint64_t Value() const { return XXH3_64bits_digest(&state); }
};

// Sixteen lower-case hexadecimal digits, as manifest.json writes a hash.
inline std::string HashText(uint64_t hash)
{
    return HexDigits(hash, 16);
}
