// The first pass of an import that cannot be written in one: every problem of
// every sheet's edits, found without encoding, then the files under files/
// checked against one another and against the sheets.
#pragma once

#include <cstdint>
#include <set>

#include "import/import_context.h"

// Adds every sheet's problems to the edits, and gives the sheets that change
// once the edits with problems are left out.
std::set<uint32_t> CheckSheets(ImportContext* context);

// Files under files/ that change one record: they must agree with one
// another and with the record's sheet, `sheets` those that change.
void CheckRecords(ImportContext* context, const std::set<uint32_t>& sheets);
