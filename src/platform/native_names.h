// What the file system itself requires of a name, on top of the shared rule
// that keeps every written file inside the working directory.
#pragma once

// True when the file system creates `name` (separators '/' or '\\') under
// exactly that name.  On Windows a name is refused when it holds a ':' (an
// alternate data stream), when a part ends in '.' or ' ' (Windows drops
// them), or when a part is a device name (CON, PRN, AUX, NUL, COM1-COM9,
// LPT1-LPT9, any letter case, with or without an extension).
bool IsNativeNameAllowed(const char* name);
