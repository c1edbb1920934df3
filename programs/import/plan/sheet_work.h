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
    std::vector<ImportProblem> problems;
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

// Works on one sheet with the edits not left out (`bad` marks those of the
// first pass, which are left out); encodes the new sheet when `encode`.
SheetOutcome WorkOnSheet(const ImportInput& input, const EditSet& set, const SheetTask& task, bool leaveOutBad,
                         bool encode);
