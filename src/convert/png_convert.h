// Conversion of one extracted PNG file into the sheet "%08x.jpg" named by its
// record ID, through the bundled converter "png2pnm.exe".
#pragma once

#include <cstdint>

#include "common/run_end.h"

RunEnd ConvertPngFile(const char* name, uint32_t id);
