// A container in: the scan and the extraction of every file its directory
// names, in a fresh working directory with a sentinel file beside it.  The
// container must come out intact and nothing beside the working directory
// may change.  The converter is not started: PNG files stay as extracted.
// Run with -close_fd_mask=2 to keep the messages off the console.
#include <cstdint>
#include <cstdio>
#include <string>

#include "container/mapped_container.h"
#include "extractor/extract/extract.h"
#include "extractor/extract/record_list.h"
#include "platform/mapped_file.h"
#include "support/sandbox.h"

namespace {

constexpr char kContainerName[] = "container.dat";

Sandbox g_sandbox;

// PNG files stay as written, and so do those written ahead of their turn.
const PngStep kKeepPngFiles{[](const char*, uint32_t, const NextPngAhead& writeNext) {
                                if (writeNext) {
                                    writeNext.write();
                                }
                                return RunGoesOn();
                            },
                            [] {}};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The lists of records and files go to standard output.
    std::freopen("/dev/null", "w", stdout);
    g_sandbox = MakeSandbox("extract-fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PutBesideWork(g_sandbox, kContainerName, data, size);
    EnterWork(g_sandbox);
    {
        MappedFile container;
        RecordTable records;
        Extraction extraction;
        if (MapFileForReading(("../" + std::string(kContainerName)).c_str(), &container) &&
            CheckContainerMagic(SpanOf(container)) && !ScanRecords(SpanOf(container), &records) &&
            HasDirectoryRecord(records)) {
            ExtractFiles(container, records, &extraction, kKeepPngFiles);
        }
    }
    LeaveWork(g_sandbox, kContainerName, data, size);
    return 0;
}
