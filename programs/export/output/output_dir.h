// The output directory of one container's export.  Every path written is
// relative to it and made of names that the caller has checked, or of numbers.
// Each file is written under a temporary name in its directory, beginning
// with a dot and ending in ".part", and renamed when complete: a killed
// export or a full disk never leaves a file cut short under its final name.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_set>

struct OutputDir {
    std::string root;  // as given
    bool force = false;
    // Relative directories made or checked so far ("" is the root).
    std::unordered_set<std::string> ready;
};

// Takes `path` as the output directory: it must not exist or be empty, unless
// `force`.  Creates it, with its parents, when it does not exist.  False with
// one sentence in *error when it is refused or cannot be created.
bool OpenOutputDir(const std::string& path, bool force, OutputDir* dir, std::string* error);

// Makes the directory `relative` (components separated by '/' or '\\') and
// its parents inside the root where they are missing.  Each must be a
// directory itself, not a link to one.  With --force, the leftovers of an
// earlier export killed in the middle (".NAME.part") are removed from each
// directory the first time it is used.
bool EnsureDirectory(OutputDir* dir, const std::string& relative);

// Writes the file `relative` completely under its temporary name, then
// renames it, replacing a file of that name; its directory must have been
// made.  False with the reason in *error.  The bytes go out a piece at a
// time, each handed to written(piece, size) once it is out (when given): a
// caller writing from a mapped file lets those pages go, so that a large
// file does not sit in memory whole.
bool WriteOutputFile(const OutputDir& dir, const std::string& relative, const unsigned char* data, size_t size,
                     std::string* error,
                     const std::function<void(const unsigned char* piece, size_t size)>& written = nullptr);

// The platform path of `relative` inside the root.
std::string OutputPath(const OutputDir& dir, const std::string& relative);
