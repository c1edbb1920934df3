/*
 * Runs one whole extraction from the command line: it clears old option tables, opens and checks
 * the container, scans its records, extracts its files, then assembles frames from the index
 * table. Each stage builds on the ones before it, so their order is fixed. A stage that ends the
 * run hands back the exit code, and the totals are printed only when none did.
 */
#include "app/driver.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>

#include "container/extract.h"
#include "container/records.h"
#include "frames/assemble.h"
#include "frames/index_table.h"
#include "platform/file_ptr.h"
#include "platform/files.h"

namespace {

// Opens the container for reading; a directory is no container.
FILE* OpenContainer(const char* path)
{
    FILE* file = std::fopen(path, "rb");
    struct stat info{};
    // On POSIX systems a directory can be opened for reading and fails only at the first read,
    // hence the test of the open descriptor.
    if (file != nullptr && (fstat(fileno(file), &info) != 0 || S_ISDIR(info.st_mode))) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

}  // namespace

int RunExtractor(int argc, char** argv)
{
    if (argc < 2) {
        std::printf("Usage: MorvaneExtractor <filename>");
        return kFailedRun;
    }
    const char* path = argv[1];

    // Option tables of an earlier run must not be taken for this container's.
    RemoveFile("-ANIMS.OPT");
    RemoveFile("-IMAGES.OPT");
    RemoveFile("-INDEX.OPT");

    FilePtr container(OpenContainer(path));
    if (!container) {
        std::fprintf(stderr, "Cannot open file %s\n", path);
        return kFailedRun;
    }
    if (!CheckContainerMagic(container.get())) {
        std::printf("Unknown file format\n");
        return kFailedRun;
    }

    RecordTable records;
    // An empty RunEnd lets the run go on; one with a value carries the exit code to return.
    if (RunEnd end = ScanRecords(container.get(), &records)) {
        return *end;
    }
    if (!HasDirectoryRecord(records)) {
        std::printf("Unknown file format: ID0002 was not found\n");
        return kFailedRun;
    }

    Extraction extraction;
    if (RunEnd end = ExtractFiles(container.get(), records, &extraction)) {
        return *end;
    }

    IndexTable index;
    if (RunEnd end = LoadIndexTable(&index)) {
        return *end;
    }
    if (RunEnd end = AssembleFrames(index)) {
        return *end;
    }

    std::printf("\n");
    std::printf("All files:         %u\n", static_cast<uint32_t>(extraction.fileCount));
    std::printf("PNG Files:         %u\n", static_cast<uint32_t>(extraction.pngCount));
    std::printf("Records processed: %u\n", records.count());
    return 0;
}
