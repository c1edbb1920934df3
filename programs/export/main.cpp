// morvane-export: every file, sheet, frame and animation of a container,
// losslessly and with its transparency, into a directory of its own.
#include <string>

#include "common/path_parts.h"
#include "export/export_run.h"
#include "export/options.h"
#include "export/settings.h"
#include "frontend/program_start.h"
#include "frontend/thread_count.h"
#include "platform/memory.h"
#include "cache/sheet_budget.h"

namespace {

// The container's file name without its last extension; a name without one
// gets "-export", so that the directory never takes the container's own name.
std::string DefaultOutput(const std::string& container)
{
    const std::string base(LastPathPart(container));
    const size_t dot = base.find_last_of('.');
    if (dot == std::string::npos || dot == 0 || base == "..") {
        return (base.empty() || base == "." || base == ".." ? std::string("container") : base) + "-export";
    }
    return base.substr(0, dot);
}

// 2 outranks 0, and 1 outranks both.
int Worse(int a, int b)
{
    if (a == 1 || b == 1) {
        return 1;
    }
    return a == 2 || b == 2 ? 2 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    ExportOptions options;
    std::string error;
    if (const Command command = ParseOptions(argc, argv, &options, &error); command != Command::kRun) {
        return AnswerCommand(command, ProgramText{"morvane-export", MORVANE_VERSION, HelpText()}, error);
    }
    ExportSettings settings = SettingsFor(options, MORVANE_VERSION);
    settings.sheetBudget = SheetBudgetFromEnvironment();

    const int threads = ThreadsToUse(options.threads);
    // libwebp allocates and clears a table of a megabyte for every frame it
    // encodes, and sheets come and go by the megabyte: such blocks are reused
    // rather than mapped anew each time (a third of the export's time).
    ReuseFreedMemory(size_t{64} << 20);
    WorkerPool pool;
    StartThreadsFor(&pool, threads, ThreadUse::kWorkersBesideWriter);

    int status = 0;
    for (const std::string& container : options.containers) {
        int one = 0;
        if (options.list) {
            one = ListContainer(container, settings);
        } else {
            std::string out = options.output;
            if (out.empty()) {
                out = DefaultOutput(container);
            } else if (options.containers.size() > 1) {
                out += "/" + DefaultOutput(container);
            }
            one = ExportContainer(container, out, settings, &pool);
        }
        status = Worse(status, one);
    }
    return status;
}
