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

// The directory's next PNG file, written ahead of its turn for its
// conversion to start as soon as this one's converter has ended.
struct NextPngAhead {
    // Writes the next PNG file with the entries before it and gives its name;
    // null when nothing is written ahead.  Called once, while this file's
    // converter runs ahead of its turn or once it has ended.
    std::function<const char*()> write;
    // Removes again what `write` wrote, for a converter that must run at its
    // turn and see the files of its turn.
    std::function<void()> takeBack;

    explicit operator bool() const { return static_cast<bool>(write); }
};

// What happens to each PNG file right after it is written: the driver hands
// in the PNG conversion; the extraction fuzzer keeps its files instead of
// starting the converter.
struct PngStep {
    // Converts the PNG file `name` just written.  `writeNext`, when set, may
    // write the next PNG file ahead (see NextPngAhead).
    std::function<RunEnd(const char* name, uint32_t id, const NextPngAhead& writeNext)> convert;
    // Lets go of what the step started on a file written ahead when the run
    // ends before that file's turn.  Without it, no file is written ahead.
    std::function<void()> dropAhead;
};

// Prints "Files list:", writes every file of the directory into the working
// directory and converts each PNG file.  `container` is the mapped container,
// which no entry may overwrite.
//
// While a PNG file's converter runs ahead of its turn, or once it has ended,
// the next PNG file and the entries before it may be written before their
// turns, so that the next conversion runs while this one's sheet is written,
// and sees the files that it would see at its turn: only when no file of
// their names exists yet, each lies beside the others, none is a file of this
// sheet's conversion or a converter's output, and the run cannot end on any
// of them.  The lines printed stay in directory order, and a run that ends
// before their turns removes them again.
RunEnd ExtractFiles(const MappedFile& container, const RecordTable& table, Extraction* result, const PngStep& step);
