// morvane-import: the files, sheets, frames and atlases changed in an export
// of a container put back into a new container, every other byte as it was.
#include <string>

#include "frontend/program_start.h"
#include "frontend/thread_count.h"
#include "import/import_run.h"
#include "import/options.h"
#include "platform/memory.h"

int main(int argc, char** argv)
{
    ImportOptions options;
    std::string error;
    if (const Command command = ParseImportOptions(argc, argv, &options, &error); command != Command::kRun) {
        return AnswerCommand(command, ProgramText{"morvane-import", MORVANE_VERSION, ImportHelpText()}, error);
    }
    const int threads = ThreadsToUse(options.threads);
    // Sheets come and go by the megabyte, decoded, changed and encoded: such
    // blocks are reused rather than mapped anew each time.
    ReuseFreedMemory(size_t{64} << 20);
    // The thread that writes hands work out and takes it back in order, and
    // mostly waits.
    WorkerPool pool;
    StartThreadsFor(&pool, threads, ThreadUse::kAllWorkersOrNone);
    return RunImport(options, &pool);
}
