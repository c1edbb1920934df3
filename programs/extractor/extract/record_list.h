// The extractor's first phase: the container's records listed as they are
// scanned.
#pragma once

#include "common/byte_cursor.h"
#include "common/run_end.h"
#include "container/records.h"

// Prints "Records list:" and one line per record, and fills *table.  Ends the
// run only for a container that reaches past what its 32-bit positions can
// address.
RunEnd ScanRecords(ByteSpan container, RecordTable* table);
