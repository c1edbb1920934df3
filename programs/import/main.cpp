// morvane-import: the files, sheets, frames and atlases changed in an export
// of a container put back into a new container, every other byte as it was.
#include <cstdio>
#include <string>
#include <thread>

#include "import/import_run.h"
#include "import/options.h"
#include "platform/memory.h"

int main(int argc, char** argv)
{
    ImportOptions options;
    std::string error;
    switch (ParseImportOptions(argc, argv, &options, &error)) {
    case ImportCommand::kHelp:
        std::fputs(ImportHelpText(), stdout);
        return 0;
    case ImportCommand::kVersion:
        std::printf("morvane-import %s\n", MORVANE_VERSION);
        return 0;
    case ImportCommand::kWrong:
        std::fprintf(stderr, "morvane-import: %s (see --help)\n", error.c_str());
        return 1;
    case ImportCommand::kRun:
        break;
    }
    int threads = options.threads;
    if (threads == 0) {
        const unsigned present = std::thread::hardware_concurrency();
        threads = present == 0 ? 1 : static_cast<int>(present);
    }
    // Sheets come and go by the megabyte, decoded, changed and encoded: such
    // blocks are reused rather than mapped anew each time.
    ReuseFreedMemory(size_t{64} << 20);
    // The thread that writes hands work out and takes it back in order, and
    // mostly waits: with more than one thread asked for, a worker each does
    // the work, and with one the writing thread does it all.
    WorkerPool pool;
    StartWorkers(&pool, threads > 1 ? threads : 0);
    return RunImport(options, &pool);
}
