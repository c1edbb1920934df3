// A container in: the whole export with every output (--all) into a fresh
// directory inside the working directory, with a sentinel file beside it.
// The input's size chooses the atlases' layout and --opaque, so that both
// kinds of GIF and both JSON layouts are made.  The container must come out
// intact and nothing beside the working directory may change.  Frames and
// canvases are capped small (support/export_settings.h), so that an input
// cannot spend its time allocating.  Run with -close_fd_mask=2 to keep the
// problem lines off the console.
#include <cstdint>
#include <string>
#include <vector>

#include "export/export_run.h"
#include "support/export_settings.h"
#include "support/sandbox.h"

namespace {

constexpr char kContainerName[] = "container.dat";

Sandbox g_sandbox;

// The settings of `morvane-export --all [--atlas-layout hash] [--opaque]`.
ExportSettings EveryOutput(size_t size)
{
    std::vector<std::string> words{"--all", "-q"};
    if (size % 2 == 1) {
        words.insert(words.end(), {"--atlas-layout", "hash"});
    }
    if (size % 4 >= 2) {
        words.push_back("--opaque");
    }
    words.push_back(kContainerName);
    return CappedExportSettings(words);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_sandbox = MakeSandbox("export-fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PutBesideWork(g_sandbox, kContainerName, data, size);
    EnterWork(g_sandbox);
    ExportContainer("../" + std::string(kContainerName), "out", EveryOutput(size), nullptr);
    LeaveWork(g_sandbox, kContainerName, data, size);
    return 0;
}
