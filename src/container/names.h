// Rules for names taken from a container or an option table.
#pragma once

#include <string_view>

// The file the converter writes each sheet's picture into; it stays after the
// run.
inline constexpr char kConverterOutputName[] = "$$tmp$$.$$$";
// Every file a converter writes into begins so, the fresh ones of
// conversions run ahead ("$$tmp$$.XXXXXX") included.
inline constexpr std::string_view kConverterOutputStem{kConverterOutputName, 8};

// True when writing to `name` stays inside the working directory: no leading
// separator ('/' or '\\'), no drive prefix ("C:"), no ".." component, and
// the file system takes the name as it stands (IsNativeNameAllowed).
bool IsSafeOutputName(const char* name);

// True when `name` is longer than 4 characters and ends in ".PNG", case ignored.
bool IsPngName(const char* name);

// True when `name` denotes the converter's executable in the working
// directory ("png2pnm.exe" in any letter case, also behind "./" or ".\").
bool IsConverterName(const char* name);
