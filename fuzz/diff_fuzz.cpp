// Two containers in: the input's first four bytes give the old container's
// length, the old container follows and the new one is the rest.  They are
// compared by morvane-diff's own code, with its page and diff.json on inputs
// of odd length and as JSON lines on the others, and the old one is listed
// as --textconv lists it.  Neither container may change and nothing beside
// the working directory may.  Run with -close_fd_mask=3 to keep the lines
// off the console.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "common/le.h"
#include "diff/diff_run.h"
#include "diff/textconv.h"
#include "support/sandbox.h"

namespace {

constexpr char kOldName[] = "old.dat";

Sandbox g_sandbox;

// The old container beside the working directory, the new one inside it as
// new.dat, with *length the old one's length; false for an input too short
// to say it.
bool PutContainers(const uint8_t* data, size_t size, size_t* length)
{
    if (size < 4) {
        return false;
    }
    *length = std::min<size_t>(ReadLe32(data), size - 4);
    PutBesideWork(g_sandbox, kOldName, data + 4, *length);
    EnterWork(g_sandbox);
    if (FILE* file = std::fopen("new.dat", "wb")) {
        std::fwrite(data + 4 + *length, 1, size - 4 - *length, file);
        std::fclose(file);
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    size_t length = 0;
    if (!PutContainers(data, size, &length)) {
        return 0;
    }
    DiffOptions options;
    options.oldPath = "../" + std::string(kOldName);
    options.newPath = "new.dat";
    options.json = size % 2 == 0;
    options.pageDir = options.json ? "" : "page";
    RunDiff(options, nullptr);
    ListForTextconv(options.oldPath, nullptr);
    LeaveWork(g_sandbox, kOldName, data + 4, length);
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_sandbox = MakeSandbox("diff-fuzz");
    return 0;
}
