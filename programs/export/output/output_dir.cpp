/*
 * Manages the directory that one export writes into. OpenOutputDir comes first and fills the
 * OutputDir, EnsureDirectory then makes each subdirectory, and WriteOutputFile puts files into
 * directories that exist. The `ready` set remembers the subdirectories already dealt with, so each
 * is made and cleared of leftovers once.
 */
#include "export/output/output_dir.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/files.h"
#include "platform/raw_file.h"

namespace {

// WriteOutputFile adds this suffix and IsLeftover looks for it, so both must use the same one.
constexpr const char* kPartSuffix = ".part";

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// At least one character must stand between the dot and the suffix: ".a.part" matches, ".part"
// does not.
bool IsLeftover(const std::string& name)
{
    const size_t suffix = std::strlen(kPartSuffix);
    return name.size() > suffix + 1 && name[0] == '.' && name.compare(name.size() - suffix, suffix, kPartSuffix) == 0;
}

// Does what it can: a directory that cannot be listed or a file that cannot be removed is not
// reported. Directories with a matching name are left alone.
void RemoveLeftovers(const std::string& path)
{
    std::vector<std::string> names;
    if (!ListDirectoryNames(path.c_str(), &names)) {
        return;
    }
    for (const std::string& name : names) {
        const std::string file = path + "/" + name;
        if (IsLeftover(name) && !IsDirectoryPath(file.c_str())) {
            RemoveFile(file.c_str());
        }
    }
}

// Makes `path` and every missing parent; true when it is a directory at the end.
bool MakeDirectories(const std::string& path)
{
    if (IsDirectoryPath(path.c_str())) {
        return true;
    }
    // Starting at 1 keeps a leading separator from giving an empty parent, and the second test
    // skips doubled ones: "a//b/c" tries "a", then "a//b".
    for (size_t i = 1; i < path.size(); ++i) {
        if (IsSeparator(path[i]) && !IsSeparator(path[i - 1])) {
            const std::string parent = path.substr(0, i);
            if (!IsDirectoryPath(parent.c_str())) {
                MakeDirectory(parent.c_str());
            }
        }
    }
    MakeDirectory(path.c_str());
    // The results of the MakeDirectory calls are ignored, since only what exists at the end
    // counts.
    return IsDirectoryPath(path.c_str());
}

}  // namespace

std::string OutputPath(const OutputDir& dir, const std::string& relative)
{
    return relative.empty() ? dir.root : dir.root + "/" + NativePath(relative.c_str());
}

bool OpenOutputDir(const std::string& path, bool force, OutputDir* dir, std::string* error)
{
    *dir = OutputDir{};
    dir->root = path;
    dir->force = force;
    std::vector<std::string> names;
    if (IsDirectoryPath(path.c_str())) {
        if (!ListDirectoryNames(path.c_str(), &names)) {
            *error = "cannot read the output directory " + path;
            return false;
        }
        if (!names.empty() && !force) {
            *error = "the output directory " + path + " is not empty (--force writes into it)";
            return false;
        }
    } else if (!MakeDirectories(path)) {
        *error = "cannot create the output directory " + path;
        return false;
    }
    if (force) {
        RemoveLeftovers(path);
    }
    dir->ready.insert("");
    return true;
}

bool EnsureDirectory(OutputDir* dir, const std::string& relative)
{
    // Runs one step past the last character so that the final component is handled too: "files/a"
    // gives "files", then "files/a".
    for (size_t i = 0; i <= relative.size(); ++i) {
        if (i < relative.size() && !IsSeparator(relative[i])) {
            continue;
        }
        const std::string prefix = relative.substr(0, i);
        if (prefix.empty() || dir->ready.count(prefix) != 0) {
            continue;
        }
        const std::string path = OutputPath(*dir, prefix);
        // Making a directory that exists already fails, so the second test decides whether what is
        // there can be used.
        if (!MakeDirectory(path.c_str()) && !IsPlainDirectory(path.c_str())) {
            return false;
        }
        if (dir->force) {
            RemoveLeftovers(path);
        }
        dir->ready.insert(prefix);
    }
    return true;
}

bool WriteOutputFile(const OutputDir& dir, const std::string& relative, const unsigned char* data, size_t size,
                     std::string* error, const std::function<void(const unsigned char* piece, size_t size)>& written)
{
    // Finds where the file name starts, so that the dot goes before the name and not the path:
    // "files/a.txt" is written as "files/.a.txt.part".
    size_t slash = relative.size();
    while (slash > 0 && !IsSeparator(relative[slash - 1])) {
        --slash;
    }
    const std::string target = OutputPath(dir, relative);
    const std::string part = OutputPath(dir, relative.substr(0, slash) + "." + relative.substr(slash) + kPartSuffix);
    RawFile out;
    if (!out.CreateNewForWriting(part.c_str())) {
        *error = std::string("cannot create the file: ") + std::strerror(errno);
        return false;
    }
    constexpr size_t kPiece = size_t{4} << 20;
    bool complete = true;
    // Ten MiB go out as pieces of 4, 4 and 2. With a size of 0 the loop does not run, and an empty
    // file is still created and renamed.
    for (size_t offset = 0; offset < size && complete; offset += kPiece) {
        const size_t piece = std::min(kPiece, size - offset);
        complete = out.WriteAt(static_cast<int64_t>(offset), data + offset, piece);
        if (complete && written) {
            written(data + offset, piece);
        }
    }
    // A file not written whole is removed, closed or dropped.
    if (!complete || !out.Close()) {
        *error = "cannot write the file completely";
        return false;
    }
    if (!ReplaceOwnFileWith(part.c_str(), target.c_str())) {
        *error = std::string("cannot give the file its name: ") + std::strerror(errno);
        // The message is built before this call, which could change errno.
        RemoveFile(part.c_str());
        return false;
    }
    return true;
}
