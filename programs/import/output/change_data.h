// Each change's new data, made in file order just before it is written: a
// file's bytes read again, or a sheet's edits put back and encoded on the
// workers ahead of their turn.  Each change made prints its plan line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "import/import_context.h"
#include "import/plan/changes.h"
#include "import/plan/sheet_work.h"
#include "platform/job_window.h"

// What the run has written, for its last line.
struct WrittenCounts {
    size_t records = 0;
    size_t frames = 0;
    uint64_t pixels = 0;
    size_t widened = 0;  // sheets that could not keep their layout
};

struct ChangeMaker {
    ChangeMaker(ImportContext* run, const std::vector<ChangeSource>& changeSources,
                std::vector<std::string>* linesWaiting)
        : context(run), sources(changeSources), sheets(run->input->pool), waiting(linesWaiting)
    {
    }

    ImportContext* context;
    const std::vector<ChangeSource>& sources;
    JobWindow<SheetOutcome> sheets;  // the sheets' encodes under way
    size_t submitted = 0;            // the sources looked at for sheets to encode
    WrittenCounts counts;
    // Where the plan lines wait while the run may still be given up; null:
    // printed at once.
    std::vector<std::string>* waiting;
};

// Gives change i (of the maker's sources, taken in order) its new data and
// prints or keeps its plan line; false with one sentence in *error.
bool MakeChangeData(ChangeMaker* maker, size_t i, RecordChange* change, std::string* error);
