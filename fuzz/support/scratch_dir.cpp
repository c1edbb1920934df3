/*
 * Makes uniquely named temporary directories, keeps their paths in one list for the process, and
 * removes them from an exit handler. std::abort skips such handlers, so an aborted run leaves its
 * directories behind.
 */
#include "support/scratch_dir.h"

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

std::vector<std::string>& ScratchDirectories()
{
    static std::vector<std::string> directories;
    return directories;
}

void RemoveScratchDirectories()
{
    for (const std::string& directory : ScratchDirectories()) {
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
    }
}

}  // namespace

std::string MakeScratchDirectory(const char* label)
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/morvane-" + label + "-XXXXXX";
    // Replaces the X's in place, so `pattern` holds the real path afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        std::fprintf(stderr, "cannot create a scratch directory %s\n", pattern.c_str());
        std::abort();
    }
    // Registers the handler once. This call also builds the static list before atexit, so the list
    // is destroyed only after the handler has run.
    if (ScratchDirectories().empty()) {
        std::atexit(RemoveScratchDirectories);
    }
    ScratchDirectories().push_back(pattern);
    return pattern;
}

void WriteScratchFile(const std::string& path, const unsigned char* data, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    // Buffered bytes may fail to reach the disk only at fclose, so its result counts too.
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::abort();
    }
}
