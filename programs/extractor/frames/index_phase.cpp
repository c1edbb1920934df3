/*
 * Fills the index table from two mapped files and prints its names, ending the run on a failure.
 * LoadIndexTable hands both files to ReadIndexTable as byte views, which point into mappings local
 * to it. ReportTableFault also serves the frame phase.
 */
#include "extractor/frames/index_phase.h"

#include <cstdio>

#include "frames/anims_records.h"
#include "frames/index_records.h"
#include "platform/mapped_file.h"

RunEnd ReportTableFault(const TableFault& fault)
{
    std::printf("Malformed %s file: %s\n", fault.file, fault.reason);
    return RunEndsWith(kFailedRun);
}

RunEnd ReadIndexTable(TableBytes index, TableBytes anims, IndexTable* table)
{
    TableFault fault;
    // The result is held back until the names are printed, so a fault's message comes after them.
    const bool resolved = ResolveIndexTable(index, anims, table, &fault);
    // Every name is printed as it was read, the one of an entry at fault too.
    for (const IndexEntry& entry : *table) {
        std::printf("%s\n", entry.name.c_str());
    }
    if (!resolved) {
        if (fault.afterName) {
            // The explicit length bounds the print, so the name needs no terminating null.
            std::printf("%.*s\n", static_cast<int>(fault.name.size()), fault.name.data());
        }
        return ReportTableFault(fault);
    }
    return RunGoesOn();
}

RunEnd LoadIndexTable(IndexTable* table)
{
    MappedFile index;
    if (!MapFileForReading(kIndexFile, &index)) {
        std::fprintf(stderr, "Cannot open -INDEX.OPT file\n");
        return RunEndsWith(kFailedRun);
    }
    MappedFile anims;
    if (!MapFileForReading(kAnimsFile, &anims)) {
        std::fprintf(stderr, "Cannot open -ANIMS.OPT file\n");
        return RunEndsWith(kFailedRun);
    }
    return ReadIndexTable(TableBytes{index.data, index.size}, TableBytes{anims.data, anims.size}, table);
}
