// The names of the converter the extractor starts, and of the files it
// writes.
#pragma once

#include <string_view>

// The file the converter writes each sheet's picture into; it stays after the
// run.
inline constexpr char kConverterOutputName[] = "$$tmp$$.$$$";
// Every file a converter writes into begins so, the fresh ones of
// conversions run ahead ("$$tmp$$.XXXXXX") included.
inline constexpr std::string_view kConverterOutputStem{kConverterOutputName, 8};

// True when `name` denotes the converter's executable in the working
// directory ("png2pnm.exe" in any letter case, also behind "./" or ".\").
bool IsConverterName(const char* name);
