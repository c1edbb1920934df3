// The directory's entries: every one that is not a PNG file under files/NAME
// (a backslash in NAME separating directories), every PNG file under
// sheets/%08x.png by its record ID, byte for byte as stored.
#pragma once

#include "export/export_context.h"
#include "export/input/tables.h"

// Writes every entry; gives the option tables among them.  Problems: a name
// the extractor's rule refuses, a missing record, a record running past the
// end of the container (the bytes present are written), a file that cannot be
// written.
OptionTables WriteEntries(ExportContext* context);
