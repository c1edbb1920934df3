// morvane-export: every file, sheet, frame and animation of a container,
// losslessly and with its transparency, into a directory of its own.
#include <cstdio>
#include <string>
#include <thread>

#include "convert/sheet_store.h"
#include "export/export_run.h"
#include "export/options.h"
#include "platform/memory.h"
#include "export/settings.h"

namespace {

// The container's file name without its last extension; a name without one
// gets "-export", so that the directory never takes the container's own name.
std::string DefaultOutput(const std::string& container)
{
    const size_t slash = container.find_last_of("/\\");
    const std::string base = slash == std::string::npos ? container : container.substr(slash + 1);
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
    switch (ParseOptions(argc, argv, &options, &error)) {
    case CommandLine::kHelp:
        std::fputs(HelpText(), stdout);
        return 0;
    case CommandLine::kVersion:
        std::printf("morvane-export %s\n", MORVANE_VERSION);
        return 0;
    case CommandLine::kWrong:
        std::fprintf(stderr, "morvane-export: %s (see --help)\n", error.c_str());
        return 1;
    case CommandLine::kRun:
        break;
    }
    ExportSettings settings = SettingsFor(options, MORVANE_VERSION);
    settings.sheetBudget = SheetBudgetFromEnvironment();

    int threads = options.threads;
    if (threads == 0) {
        const unsigned present = std::thread::hardware_concurrency();
        threads = present == 0 ? 1 : static_cast<int>(present);
    }
    // libwebp allocates and clears a table of a megabyte for every frame it
    // encodes, and sheets come and go by the megabyte: such blocks are reused
    // rather than mapped anew each time (a third of the export's time).
    ReuseFreedMemory(size_t{64} << 20);
    WorkerPool pool;
    StartWorkers(&pool, threads);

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
