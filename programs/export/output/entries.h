// The directory's entries: every one that is not a PNG file under files/NAME
// (a backslash in NAME separating directories), every PNG file under
// sheets/%08x.png by its record ID, byte for byte as stored.
#pragma once

#include "export/export_context.h"

// Writes every entry.  Problems: a name the extractor's rule refuses, a
// missing record, a record running past the end of the container (the bytes
// present are written), a file that cannot be written.
void WriteEntries(ExportContext* context);
