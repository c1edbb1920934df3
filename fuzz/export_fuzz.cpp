// A container in: the whole export into a fresh directory inside the working
// directory, with a sentinel file beside it.  The container must come out
// intact and nothing beside the working directory may change.  Frames and
// canvases are capped small, so that an input cannot spend its time
// allocating.  Run with -close_fd_mask=2 to keep the problem lines off the
// console.
#include <cstdint>
#include <string>

#include "export/export_run.h"
#include "support/sandbox.h"

namespace {

constexpr char kContainerName[] = "container.dat";

Sandbox g_sandbox;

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
    ExportSettings settings;
    settings.quiet = true;
    settings.sheetBudget = int64_t{16} << 20;
    settings.maxPixels = int64_t{1} << 16;
    settings.program = "morvane-export fuzz";
    ExportContainer("../" + std::string(kContainerName), "out", settings, nullptr);
    LeaveWork(g_sandbox, kContainerName, data, size);
    return 0;
}
