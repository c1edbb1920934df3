/*
 * Cuts one fuzz input into three tables that lie end to end behind a four-byte head.
 */
#include "support/packed_tables.h"

#include <algorithm>

bool UnpackTables(const uint8_t* data, size_t size, PackedTables* tables)
{
    if (size < 4) {
        return false;
    }
    // For size 10 and a stated length of 9, this table gets 6 bytes and the other two are empty.
    const size_t indexLength = std::min<size_t>(size - 4, data[0] | data[1] << 8);
    const size_t animsLength = std::min<size_t>(size - 4 - indexLength, data[2] | data[3] << 8);
    const uint8_t* index = data + 4;
    const uint8_t* anims = index + indexLength;
    const uint8_t* images = anims + animsLength;
    tables->index = TableBytes{index, indexLength};
    tables->anims = TableBytes{anims, animsLength};
    tables->images = TableBytes{images, static_cast<size_t>(data + size - images)};
    return true;
}
