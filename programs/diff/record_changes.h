// Records and directory entries compared by their bytes, without decoding
// anything: a record by its ID (the first of an ID, as the extractor reads
// it), wherever it lies in the file; an entry by its name, and a name gone
// with its bytes under a new name as a rename.
#pragma once

#include "diff/changes.h"
#include "diff/side.h"

// record-added, record-removed, record-changed, in table order: the old
// table's records first, then those only the new one holds.
void CompareRecords(const DiffSide& before, const DiffSide& after, ChangeList* list);

// file-added, file-removed, file-renamed, file-changed, in directory order.
void CompareFiles(const DiffSide& before, const DiffSide& after, ChangeList* list);
