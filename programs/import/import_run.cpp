#include "import/import_run.h"

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "frontend/problem_line.h"
#include "import/input/found_edits.h"
#include "import/input/import_inputs.h"
#include "import/output/checked_write.h"
#include "import/plan/check_pass.h"

namespace {

// How a try at writing in one pass ended.
enum class OnePass {
    kWritten,          // the run is done
    kTwoPassesNeeded,  // nothing was kept: the run starts again, checking first
};

void PrintProblems(const ImportContext& context)
{
    for (const Problem& problem : context.edits.problems) {
        PrintProblem(kImportProgram, problem.item, problem.message);
    }
}

// The summary, the run's last line.
void PrintSummary(const ImportContext& context, const WrittenCounts& counts)
{
    std::printf("morvane-import: %s %s: %zu records changed, %zu frames and %llu sheet pixels%s\n",
                context.options.dryRun ? "would write" : "wrote", context.output.c_str(), counts.records,
                counts.frames, static_cast<unsigned long long>(counts.pixels),
                counts.widened > 0
                    ? (", " + std::to_string(counts.widened) + " sheets could not keep their layout").c_str()
                    : "");
}

// Whether the edits can be written in one pass, each sheet worked on once:
// none has a problem so far, every sheet edited has its record, and no
// record is changed by two files or by a file and its sheet's edits.
bool OnePassMayHold(const ImportContext& context, const std::vector<RecordChange>& changes)
{
    const EditSet& set = context.edits;
    std::set<uint32_t> ids;
    for (const FileEdit& file : set.files) {
        if (!ids.insert(file.id).second || set.sheets.count(file.id) != 0) {
            return false;
        }
    }
    return set.problems.empty() && !context.options.dryRun &&
           changes.size() == set.files.size() + set.sheets.size();
}

// The usual run has no problem and changes every sheet it edits: then the
// sheets' checks and their encoding are one pass, written as they come.
// The plan lines wait for the end.  Whenever that does not hold (a problem,
// a sheet that does not change after all, a failure), nothing is kept.
OnePass TryOnePass(ImportContext* context)
{
    std::set<uint32_t> edited;
    for (const auto& [id, task] : context->edits.sheets) {
        edited.insert(id);
    }
    std::vector<RecordChange> changes;
    std::vector<ChangeSource> sources;
    BuildChanges(*context, edited, &changes, &sources);
    if (changes.empty() || !OnePassMayHold(*context, changes)) {
        return OnePass::kTwoPassesNeeded;
    }
    std::vector<std::string> waiting;
    WrittenCounts counts;
    bool done = false;
    {
        // The sheets handed out before a failure are given up before the
        // second pass works on the same edits.
        ChangeMaker maker(context, sources, &waiting);
        RestartProgressLine(&context->progress, edited.size());
        std::string error;
        done = WriteCheckedContainer(context, &changes, &maker, &error);
        counts = maker.counts;
    }
    RestartProgressLine(&context->progress, 0);
    if (!done) {
        return OnePass::kTwoPassesNeeded;
    }
    for (const std::string& line : waiting) {
        std::printf("%s\n", line.c_str());
    }
    PrintSummary(*context, counts);
    return OnePass::kWritten;
}

// Every problem found and printed first; then, unless they stop the run, the
// changes without them written (or, for a dry run, measured).
int RunTwoPasses(ImportContext* context)
{
    const ImportOptions& options = context->options;
    const std::set<uint32_t> sheets = CheckSheets(context);
    CheckRecords(context, sheets);
    PrintProblems(*context);
    const bool problems = !context->edits.problems.empty();
    if (problems && !options.keepGoing && !options.dryRun) {
        return FailRun(kImportProgram, "nothing written",
                       std::to_string(context->edits.problems.size()) +
                           " problems (--keep-going leaves out the edits that have them)");
    }
    std::vector<RecordChange> changes;
    std::vector<ChangeSource> sources;
    BuildChanges(*context, sheets, &changes, &sources);
    const int written = problems ? 2 : 0;
    if (changes.empty() && !options.alwaysWrite) {
        std::printf("morvane-import: nothing changed; nothing written\n");
        return options.dryRun && problems ? 1 : written;
    }
    ChangeMaker maker(context, sources, nullptr);
    context->progress.total = sheets.size();
    std::string error;
    const bool done = options.dryRun ? MeasureChanges(&changes, &maker, &error)
                                     : WriteCheckedContainer(context, &changes, &maker, &error);
    ClearProgressLine(&context->progress);
    if (!done) {
        return FailRun(kImportProgram, options.dryRun ? options.container : context->output, error);
    }
    PrintSummary(*context, maker.counts);
    return options.dryRun && problems ? 1 : written;
}

}  // namespace

int RunImport(const ImportOptions& options, WorkerPool* pool)
{
    ImportContext context{options, options.output.empty() ? DefaultImportOutput(options.container) : options.output,
                          {}, {}, {}, {}, nullptr, {}, {}};
    context.progress = StartProgressLine(options.progressLine, 0, "sheets", ProgressTime::kLeftOut);
    if (RunEnd end = OpenInputs(&context)) {
        return *end;
    }
    if (RunEnd end = PlanExportedFrames(&context, pool)) {
        return *end;
    }
    context.edits = FindEdits(*context.input);
    if (TryOnePass(&context) == OnePass::kWritten) {
        return 0;
    }
    return RunTwoPasses(&context);
}
