// The bytes of an option table ("-INDEX.OPT", "-ANIMS.OPT", "-IMAGES.OPT") and
// a cursor over them (common/byte_cursor.h): 32-bit little-endian fields,
// NUL-terminated names of at most 255 bytes, skipped runs.  The table parsers built on it hand out records
// at their offsets and never print; a malformed table comes back as one
// TableFault, which the phase reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/byte_cursor.h"

// A table's bytes, as mapped or held by the caller.
using TableBytes = ByteSpan;
using TableCursor = ByteCursor;

// Longest name a table may hold, its NUL not counted.
inline constexpr size_t kMaxOptName = 255;

// What is wrong with a malformed table.  `reason` is null for a well-formed
// one.  When the record at fault had its name read before the fault,
// `afterName` is set and `name` is that name (a run prints it as read).
struct TableFault {
    const char* file = nullptr;
    const char* reason = nullptr;
    bool afterName = false;
    std::string_view name;
};

// A fault before any name of the record was read.
inline TableFault FaultIn(const char* file, const char* reason)
{
    TableFault fault;
    fault.file = file;
    fault.reason = reason;
    return fault;
}

inline TableFault FaultAfterName(const char* file, const char* reason, std::string_view name)
{
    TableFault fault = FaultIn(file, reason);
    fault.afterName = true;
    fault.name = name;
    return fault;
}

enum class NameRead {
    kOk,       // *name holds the name; its NUL has been passed
    kTooLong,  // 255 bytes came without a NUL
    kEnded,    // the table ended before the NUL
};

// A name up to and including its NUL; *name points into the table's bytes.
NameRead TakeName(TableCursor* cursor, std::string_view* name);

// The fault text for a name that could not be read.
const char* NameFault(NameRead result);
