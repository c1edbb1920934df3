// One sheet's edits put back: every edited frame's changed pixels taken back
// through its pieces to the sheet pixels the export took them from, an
// edited sheet file beneath them, conflicts between edits found, and the
// new sheet encoded in the original's layout where it fits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "codec/png_rewrite.h"
#include "import/import_input.h"
#include "import/plan/edits.h"

struct SheetOutcome {
    std::vector<Problem> problems;
    std::vector<size_t> leftOut;      // the edits the problems leave out
    std::vector<std::string> shared;  // plan lines: frames that show the edit elsewhere
    size_t framesChanged = 0;
    uint64_t pixelsChanged = 0;
    bool changed = false;  // the record gets new data
    bool asFile = false;   // the edited sheet file's bytes, as they are
    PngLayoutName from;
    PngLayoutName to;
    std::vector<unsigned char> data;  // the record's new data, when encoded
    uint64_t pixelHash = 0;           // ContentHash of the new sheet's RGBA
};

// How a sheet is worked on.
struct SheetWorkMode {
    bool leaveOutBad = false;  // without the edits the first pass marked bad
    bool encode = false;       // the new sheet encoded, not only checked
};

// Works on one sheet with its edits, as `mode` says.
SheetOutcome WorkOnSheet(const ImportInput& input, const EditSet& set, const SheetTask& task, SheetWorkMode mode);
