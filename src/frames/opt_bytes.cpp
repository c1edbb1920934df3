/*
 * Takes names out of table bytes in memory and gives the fault texts for names that fail. A name
 * is handed out as a view, so the bytes must outlive it.
 */
#include "frames/opt_bytes.h"

#include <algorithm>
#include <cstring>

NameRead TakeName(TableCursor* cursor, std::string_view* name)
{
    // The NUL may come as the 256th byte at the latest.
    const size_t window = std::min(cursor->Remaining(), kMaxOptName + 1);
    const void* nul = window == 0 ? nullptr : std::memchr(cursor->Here(), 0, window);
    if (nul == nullptr) {
        // No NUL in a full window of 256 bytes means too long; in a shorter one, the table ended.
        const bool tooLong = cursor->Remaining() > kMaxOptName;
        cursor->offset = tooLong ? cursor->offset + kMaxOptName : cursor->bytes.size;
        return tooLong ? NameRead::kTooLong : NameRead::kEnded;
    }
    const size_t length = static_cast<size_t>(static_cast<const unsigned char*>(nul) - cursor->Here());
    *name = std::string_view(reinterpret_cast<const char*>(cursor->Here()), length);
    // For "ab" and its NUL, length is 2 and the cursor moves 3.
    cursor->offset += length + 1;
    return NameRead::kOk;
}

const char* NameFault(NameRead result)
{
    return result == NameRead::kTooLong ? "a name longer than 255 bytes" : "the file ends inside a name";
}
