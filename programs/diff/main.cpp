// morvane-diff: what changed between two containers, records and files by
// their bytes, sheets and frames by their pixels; or one container listed as
// text for git's textconv.
#include <string>

#include "diff/diff_run.h"
#include "diff/options.h"
#include "diff/textconv.h"
#include "frontend/program_start.h"
#include "frontend/thread_count.h"
#include "platform/memory.h"

int main(int argc, char** argv)
{
    DiffOptions options;
    std::string error;
    if (const Command command = ParseDiffOptions(argc, argv, &options, &error); command != Command::kRun) {
        const int status = AnswerCommand(command, ProgramText{"morvane-diff", MORVANE_VERSION, DiffHelpText()}, error);
        // As diff and cmp have it: trouble, a wrong command line among it, is 2.
        return command == Command::kWrong ? 2 : status;
    }
    // The main thread takes results in order and mostly waits: the workers
    // decode and compare, one per thread asked for.
    // Sheets of megabytes are decoded and dropped one after another: such
    // blocks are reused rather than mapped anew each time.
    ReuseFreedMemory(size_t{64} << 20);
    WorkerPool pool;
    StartThreadsFor(&pool, ThreadsToUse(options.threads), ThreadUse::kAllWorkersOrNone);
    return options.textconv ? ListForTextconv(options.oldPath, &pool) : RunDiff(options, &pool);
}
