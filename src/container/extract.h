// The directory record and the extraction of the files it names.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "common/run_end.h"
#include "container/directory.h"
#include "container/records.h"

struct Extraction {
    std::vector<FileEntry> entries;
    int32_t fileCount = 0;  // the directory's entry count as read
    int32_t pngCount = 0;   // entries that went through the PNG conversion
};

// What happens to each PNG file right after it is written: the driver hands
// in the PNG conversion; the extraction fuzzer keeps its files instead of
// starting the converter.
using PngStep = std::function<RunEnd(const char* name, uint32_t id)>;

// Prints "Files list:", writes every file of the directory into the working
// directory and converts each PNG file.  `file` is the open container, which
// no entry may overwrite.
RunEnd ExtractFiles(FILE* file, const RecordTable& table, Extraction* result, PngStep convertPng);
