// A container in: the whole export with every output (--all) into a fresh
// directory inside the working directory, with a sentinel file beside it.
// The input's size chooses the atlases' layout and --opaque, so that both
// kinds of GIF and both JSON layouts are made.  The container must come out
// intact and nothing beside the working directory may change.  Frames and
// canvases are capped small, so that an input cannot spend its time
// allocating.  Run with -close_fd_mask=2 to keep the problem lines off the
// console.
#include <cstdint>
#include <string>
#include <vector>

#include "export/export_run.h"
#include "export/options.h"
#include "export/settings.h"
#include "support/sandbox.h"

namespace {

constexpr char kContainerName[] = "container.dat";

Sandbox g_sandbox;

// The settings of `morvane-export --all [--atlas-layout hash] [--opaque]`.
ExportSettings EveryOutput(size_t size)
{
    std::vector<std::string> words{"morvane-export", "--all", "-q"};
    if (size % 2 == 1) {
        words.insert(words.end(), {"--atlas-layout", "hash"});
    }
    if (size % 4 >= 2) {
        words.push_back("--opaque");
    }
    words.push_back(kContainerName);
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    ExportOptions options;
    std::string error;
    ParseOptions(static_cast<int>(argv.size()), argv.data(), &options, &error);
    return SettingsFor(options, "fuzz");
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
    ExportSettings settings = EveryOutput(size);
    settings.sheetBudget = int64_t{16} << 20;
    settings.maxPixels = int64_t{1} << 16;
    ExportContainer("../" + std::string(kContainerName), "out", settings, nullptr);
    LeaveWork(g_sandbox, kContainerName, data, size);
    return 0;
}
