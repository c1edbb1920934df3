#include "extractor/driver.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "container/mapped_container.h"
#include "extractor/convert/png_convert.h"
#include "extractor/convert/sheet_store.h"
#include "extractor/extract/extract.h"
#include "extractor/extract/record_list.h"
#include "extractor/frames/assemble.h"
#include "extractor/frames/index_phase.h"
#include "frontend/program_start.h"
#include "frontend/thread_count.h"
#include "platform/file_ptr.h"
#include "platform/files.h"
#include "platform/mapped_file.h"
#include "platform/memory.h"
#include "platform/worker_pool.h"

namespace {

// How the run may use the machine; neither changes a file or a line.
struct RunSettings {
    int64_t sheetBudget = kDefaultSheetBudget;
    int threads = 1;
};

// MORVANE_SHEET_CACHE_MIB (decoded sheets, in MiB; 0 keeps none) and
// MORVANE_THREADS; a variable that is unset or not a plain decimal number
// leaves its default.
RunSettings RunSettingsFromEnvironment()
{
    RunSettings settings;
    settings.sheetBudget = SheetBudgetFromEnvironment();
    settings.threads = ThreadsFromEnvironment();
    return settings;
}

// The text of --help, which names where the converter lies.
std::string HelpText()
{
    return "Usage: MorvaneExtractor <filename>\n"
           "       MorvaneExtractor -h | --help | --version\n"
           "\n"
           "Unpacks the data container <filename> into the working directory:\n"
           "  - every file its directory names, under that name;\n"
           "  - a JPEG file %08x.jpg (the record ID) for every PNG sprite sheet;\n"
           "  - one directory %08x per animation, one JPEG file %08x.jpg per frame;\n"
           "then prints a summary.  Existing files are replaced, existing frames kept.\n"
           "Only the first argument is used; a container whose name begins with '-'\n"
           "is given as ./-name.\n"
           "\n"
           "The sheets are converted by ./png2pnm.exe, which must be in the working\n"
           "directory: copy it from " +
           ConverterHome() +
           ".\n"
           "\n"
           "Exit status: 0 for a complete run (and for -h, --help, --version), 1 when\n"
           "the run failed; one message says why.\n"
           "\n"
           "Environment:\n"
           "  MORVANE_SHEET_CACHE_MIB  memory for decoded sheets, in MiB (default 256;\n"
           "                           0 keeps none); files and output are the same\n"
           "  MORVANE_THREADS          threads to use, 1 to 4: 1 does everything on one\n"
           "                           thread, 2 to 4 add the one worker thread (default:\n"
           "                           the processors present, at most 4); files and\n"
           "                           output are the same\n"
           "png2pnm.exe inherits the environment.\n";
}

// The phases from the extraction on, and the summary.
int ExtractAndAssemble(const MappedFile& bytes, const RecordTable& records)
{
    // The run's one worker: it encodes each sheet's JPEG data while the
    // sheet's bitmap is written, and in the frame phase decodes the sheet
    // needed next and cuts and encodes frames ahead of their turn.
    const RunSettings settings = RunSettingsFromEnvironment();
    // Sheets, their bitmaps and their JPEG data come and go by the
    // megabyte: freed blocks are handed out again rather than returned to
    // the system and mapped anew, page by page, for the next sheet.
    ReuseFreedMemory(size_t{64} << 20);
    WorkerPool worker;
    StartThreadsFor(&worker, settings.threads, ThreadUse::kOneHelper);
    SheetStore sheets(&worker, settings.sheetBudget);
    ConversionAhead ahead;
    PngConvertOptions png;
    png.worker = &worker;
    png.ahead = &ahead;
    Extraction extraction;
    const PngStep convertPng{
        [&png](const char* name, uint32_t id, const NextPngAhead& writeNext) {
            return ConvertPngFile(name, id, png, writeNext);
        },
        [&ahead] { DropConversionAhead(&ahead); }};
    if (RunEnd end = ExtractFiles(bytes, records, &extraction, convertPng)) {
        return *end;
    }

    IndexTable index;
    if (RunEnd end = LoadIndexTable(&index)) {
        return *end;
    }
    if (RunEnd end = AssembleFrames(index, AssembleOptions{&sheets, &worker})) {
        return *end;
    }

    std::printf("\n");
    std::printf("All files:         %u\n", static_cast<uint32_t>(extraction.fileCount));
    std::printf("PNG Files:         %u\n", static_cast<uint32_t>(extraction.pngCount));
    std::printf("Records processed: %u\n", records.count());
    return 0;
}

}  // namespace

int RunExtractor(int argc, char** argv)
{
    if (argc < 2) {
        std::printf("Usage: MorvaneExtractor <filename>");
        return kFailedRun;
    }
    if (const Command command = CommandOfFirstArgument(argc, argv); command != Command::kRun) {
        const std::string help = HelpText();
        return AnswerCommand(command, ProgramText{"MorvaneExtractor", MORVANE_VERSION, help.c_str()}, "");
    }
    const char* path = argv[1];

    // The container is opened first, so that no file this run deletes or
    // writes, from the tables below on, can be the container itself.
    ContainerInput container;
    container.file = OpenProtectedContainer(path);

    // Option tables of an earlier run must not be taken for this container's.
    RemoveFile("-ANIMS.OPT");
    RemoveFile("-IMAGES.OPT");
    RemoveFile("-INDEX.OPT");

    // The container is read from one mapping: the records, the directory and
    // every file's data.
    if (RunEnd end = ListContainerRecords(path, &container)) {
        return *end;
    }
    return ExtractAndAssemble(container.bytes, container.records);
}
