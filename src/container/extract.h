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
struct PngStep {
    // Converts the PNG file `name` just written.  `next`, when not null, is
    // the name of the directory's next PNG file, already written ahead of its
    // turn: the step may start converting it now.
    std::function<RunEnd(const char* name, uint32_t id, const char* next)> convert;
    // Lets go of what the step started on a file written ahead when the run
    // ends before that file's turn.  Without it, no file is written ahead.
    std::function<void()> dropAhead;
};

// Prints "Files list:", writes every file of the directory into the working
// directory and converts each PNG file.  `file` is the open container, which
// no entry may overwrite.
//
// The next PNG file may be written before the entries that precede it, so
// that its conversion runs while this one's sheet is written: only when no
// file of that name exists yet, its name differs from this one's, and every
// entry before it names a record and a file that may be written.  The lines
// printed stay in directory order, and a run that ends before that file's
// turn removes it again.
RunEnd ExtractFiles(FILE* file, const RecordTable& table, Extraction* result, const PngStep& step);
