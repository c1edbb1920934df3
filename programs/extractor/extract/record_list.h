// The extractor's first phase: the container's records listed as they are
// scanned.
#pragma once

#include "common/byte_cursor.h"
#include "common/run_end.h"
#include "container/mapped_container.h"
#include "container/records.h"

// Prints "Records list:" and one line per record, and fills *table.  Ends the
// run only for a container that reaches past what its 32-bit positions can
// address.
RunEnd ScanRecords(ByteSpan container, RecordTable* table);

// The container's first phase: maps the container that input->file holds
// open as `path` and lists its records as ScanRecords does, with the
// messages of a container that cannot be opened, is no container, reaches
// too far or has no directory record, each ending the run.
RunEnd ListContainerRecords(const char* path, ContainerInput* input);
