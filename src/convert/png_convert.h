// Conversion of one extracted PNG file into the sheet "%08x.jpg" named by its
// record ID, through the bundled converter "png2pnm.exe".
#pragma once

#include <cstdint>
#include <string>

#include "common/run_end.h"

RunEnd ConvertPngFile(const char* name, uint32_t id);

struct SheetsAhead;

// ConvertPngFile that also has the sheet decoded ahead into *ahead (which may
// be null) for the frames.
RunEnd ConvertPngFile(const char* name, uint32_t id, SheetsAhead* ahead);

// The directory this copy of the tool takes its converter from: the tool's
// own directory when png2pnm.exe lies beside it (a build directory), the
// installed converter's directory otherwise.
std::string ConverterHome();
