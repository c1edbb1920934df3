// Finding the edits of an export directory by content, never by file times:
// every file of the export is compared with what the export wrote for it.
#pragma once

#include "import/import_input.h"
#include "import/plan/edits.h"

// Files under files/ and sheets/, frames and atlases whose content differs
// from what the export wrote, with the problems found on the way: a file
// under files/ that no directory entry names, a sheet file or frame that
// does not decode or has the wrong size, an atlas whose JSON no longer fits.
EditSet FindEdits(const ImportInput& input);
