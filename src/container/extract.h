// The directory record and the extraction of the files it names.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/run_end.h"
#include "container/directory.h"
#include "container/records.h"
#include "platform/mapped_file.h"

struct Extraction {
    std::vector<FileEntry> entries;
    int32_t fileCount = 0;  // the directory's entry count as read
    int32_t pngCount = 0;   // entries that went through the PNG conversion
};

// Called by a PNG file's conversion once its converter has ended: writes the
// directory's next PNG file ahead of its turn, with the entries before it,
// so that its conversion may start now, and gives its name; null when
// nothing is written ahead.
using NextPngAhead = std::function<const char*()>;

// What happens to each PNG file right after it is written: the driver hands
// in the PNG conversion; the extraction fuzzer keeps its files instead of
// starting the converter.
struct PngStep {
    // Converts the PNG file `name` just written.  `writeNext`, when set, may
    // be called once, after the file's converter has ended.
    std::function<RunEnd(const char* name, uint32_t id, const NextPngAhead& writeNext)> convert;
    // Lets go of what the step started on a file written ahead when the run
    // ends before that file's turn.  Without it, no file is written ahead.
    std::function<void()> dropAhead;
};

// Prints "Files list:", writes every file of the directory into the working
// directory and converts each PNG file.  `container` is the mapped container,
// which no entry may overwrite.
//
// Once a PNG file's converter has ended, the next PNG file and the entries
// before it may be written before their turns, so that the next conversion
// runs while this one's sheet is written, and sees the files that it would
// see at its turn: only when no file of their names exists yet, each lies
// beside the others, none is a file of this sheet's conversion or a
// converter's output, and the run cannot end on any of them.  The lines
// printed stay in directory order, and a run that ends before their turns
// removes them again.
RunEnd ExtractFiles(const MappedFile& container, const RecordTable& table, Extraction* result, const PngStep& step);
