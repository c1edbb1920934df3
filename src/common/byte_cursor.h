// Bytes held or mapped by the caller, and a cursor reading 32-bit
// little-endian fields and skipping runs over them.  The container's record
// table and directory and the option tables are all parsed this way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/le.h"

// The bytes outlive every cursor and every record taken from them.
struct ByteSpan {
    const unsigned char* data = nullptr;
    size_t size = 0;
};

struct ByteCursor {
    ByteSpan bytes;
    size_t offset = 0;

    size_t Remaining() const { return offset < bytes.size ? bytes.size - offset : 0; }
    bool Has(size_t count) const { return Remaining() >= count; }
    const unsigned char* Here() const { return bytes.data + offset; }
};

// A 32-bit little-endian field; false, with the cursor at the end, when fewer
// than 4 bytes remain.
inline bool TakeLe32(ByteCursor* cursor, uint32_t* value)
{
    if (!cursor->Has(4)) {
        cursor->offset = cursor->bytes.size;
        return false;
    }
    *value = ReadLe32(cursor->Here());
    cursor->offset += 4;
    return true;
}

inline bool TakeLe32Signed(ByteCursor* cursor, int32_t* value)
{
    uint32_t raw = 0;
    if (!TakeLe32(cursor, &raw)) {
        return false;
    }
    *value = static_cast<int32_t>(raw);
    return true;
}

// Skips `count` bytes; false, with the cursor at the end, when fewer remain.
inline bool SkipBytes(ByteCursor* cursor, size_t count)
{
    if (!cursor->Has(count)) {
        cursor->offset = cursor->bytes.size;
        return false;
    }
    cursor->offset += count;
    return true;
}

// Copies the next `count` bytes into `field`, as many as remain, and zeroes
// the rest: a field cut off by the end of the bytes reads as zero from there.
inline void TakeZeroPadded(ByteCursor* cursor, unsigned char* field, size_t count)
{
    const size_t present = cursor->Remaining() < count ? cursor->Remaining() : count;
    if (present > 0) {
        std::memcpy(field, cursor->Here(), present);
    }
    std::memset(field + present, 0, count - present);
    cursor->offset = present < count ? cursor->bytes.size : cursor->offset + count;
}
