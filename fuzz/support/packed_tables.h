// The three option tables packed into one fuzz input, as the table fuzzers
// take them: the first four bytes give the lengths of "-INDEX.OPT" and
// "-ANIMS.OPT" (16 bits each, little-endian; a length is cut to the bytes
// that follow), the rest is "-IMAGES.OPT".
#pragma once

#include <cstddef>
#include <cstdint>

#include "frames/opt_bytes.h"

struct PackedTables {
    TableBytes index;
    TableBytes anims;
    TableBytes images;
};

// The tables within `data`; false when it is too short to hold the lengths.
bool UnpackTables(const uint8_t* data, size_t size, PackedTables* tables);
