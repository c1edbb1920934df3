// The extractor's index phase: the option tables' names printed as they are
// resolved, and a malformed table told.
#pragma once

#include "common/run_end.h"
#include "frames/index_table.h"
#include "frames/opt_bytes.h"

// Prints "Malformed %s file: %s\n" on standard output and gives the failed
// run's status: a malformed option table ends the run.
RunEnd ReportTableFault(const TableFault& fault);

// The phase over the two tables' bytes: resolves them into *table, printing
// every index name as read; a malformed table ends the run with one line
// naming the file.
RunEnd ReadIndexTable(TableBytes index, TableBytes anims, IndexTable* table);

// ReadIndexTable on "-INDEX.OPT" and "-ANIMS.OPT" in the working directory.
RunEnd LoadIndexTable(IndexTable* table);
