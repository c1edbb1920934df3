/*
 * Finds writes that escape a working directory by checking what lies beside it after a run.
 * MakeSandbox comes first, and its result feeds the other functions. An input stored with
 * PutBesideWork must be named to LeaveWork with the same bytes, or the check fails. From EnterWork
 * to LeaveWork the whole process stands in the working directory, so relative paths resolve there.
 */
#include "support/sandbox.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include "support/scratch_dir.h"

namespace {

constexpr char kSentinelName[] = "sentinel";
// The terminating zero is written and compared too, 11 bytes in all.
constexpr unsigned char kSentinelBytes[] = "left alone";

std::vector<unsigned char> ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as empty, so a missing sentinel shows up as a changed
    // one.
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

[[noreturn]] void Escaped(const std::string& what)
{
    std::fprintf(stderr, "written outside the working directory: %s\n", what.c_str());
    std::abort();
}

}  // namespace

Sandbox MakeSandbox(const char* label)
{
    Sandbox sandbox;
    std::error_code error;
    sandbox.home = std::filesystem::current_path(error).string();
    if (error) {
        std::abort();
    }
    sandbox.base = MakeScratchDirectory(label);
    sandbox.work = sandbox.base + "/work";
    WriteScratchFile(sandbox.base + "/" + kSentinelName, kSentinelBytes, sizeof kSentinelBytes);
    return sandbox;
}

void PutBesideWork(const Sandbox& sandbox, const char* name, const unsigned char* data, size_t size)
{
    WriteScratchFile(sandbox.base + "/" + name, data, size);
}

void EnterWork(const Sandbox& sandbox)
{
    std::error_code ignored;
    // Leftovers must go first: create_directory returns false for a directory that already exists,
    // and that aborts below.
    std::filesystem::remove_all(sandbox.work, ignored);
    if (!std::filesystem::create_directory(sandbox.work, ignored) || chdir(sandbox.work.c_str()) != 0) {
        std::fprintf(stderr, "cannot enter %s\n", sandbox.work.c_str());
        std::abort();
    }
}

void LeaveWork(const Sandbox& sandbox, const char* name, const unsigned char* data, size_t size)
{
    // libFuzzer reads corpus files by paths relative to its own directory.
    if (chdir(sandbox.home.c_str()) != 0) {
        std::abort();
    }
    std::set<std::string> entries;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(sandbox.base, error)) {
        entries.insert(entry.path().filename().string());
    }
    // "work" is expected as well, so a phase that removes its own working directory is reported.
    std::set<std::string> expected{kSentinelName, "work"};
    if (name != nullptr) {
        expected.insert(name);
    }
    // A scratch directory that cannot be listed counts as changed.
    if (error || entries != expected) {
        Escaped("the scratch directory's entries changed");
    }
    const std::vector<unsigned char> sentinel = ReadWhole(sandbox.base + "/" + kSentinelName);
    // This form of std::equal compares lengths too, so a file cut short or added to is noticed.
    if (!std::equal(sentinel.begin(), sentinel.end(), kSentinelBytes, kSentinelBytes + sizeof kSentinelBytes)) {
        Escaped(kSentinelName);
    }
    if (name != nullptr) {
        const std::vector<unsigned char> input = ReadWhole(sandbox.base + "/" + name);
        if (!std::equal(input.begin(), input.end(), data, data + size)) {
            Escaped(name);
        }
    }
    // Comes after the return to `home`, so the directory removed is no longer the current one.
    std::filesystem::remove_all(sandbox.work, error);
}
