/*
 * Finds conflicts and problems before anything is encoded, in two steps. CheckSheets tries every
 * sheet with all its edits, marks those with problems as bad, then tries the affected sheets again
 * without them to see whether they still change. Its result is what CheckRecords needs to tell
 * whether a file competes with a sheet for one record, so it has to run first.
 */
#include "import/plan/check_pass.h"
#include "export_dir/paths.h"

#include <map>
#include <utility>
#include <vector>

#include "import/plan/sheet_work.h"
#include "platform/job_window.h"

namespace {

std::vector<const SheetTask*> Tasks(const EditSet& edits)
{
    std::vector<const SheetTask*> tasks;
    // Map entries keep their addresses, so these pointers hold as long as no sheet is erased; the
    // order is by ascending ID.
    for (const auto& [id, task] : edits.sheets) {
        tasks.push_back(&task);
    }
    return tasks;
}

// Works on every sheet of `tasks` on the workers, a few at a time, and hands
// each outcome to take() in the order of `tasks`.
template <typename Take>
void ForEachSheet(ImportContext* context, const std::vector<const SheetTask*>& tasks, SheetWorkMode mode, Take take)
{
    JobWindow<SheetOutcome> window(context->input->pool);
    size_t submitted = 0;
    for (const SheetTask* task : tasks) {
        // Topping up before each take keeps the oldest job the one for `task`. With room for two
        // and sheets A, B and C, A and B are queued, A is taken, C is queued, then B and C are
        // taken.
        for (; submitted < tasks.size() && HasRoom(window); ++submitted) {
            const SheetTask* later = tasks[submitted];
            SubmitJob(&window, [context, later, mode] {
                return WorkOnSheet(*context->input, context->edits, *later, mode);
            });
        }
        take(*task, TakeOldestJob(&window));
    }
}

// The sheets some of whose edits are now left out: they may change less, or
// not at all.
std::vector<const SheetTask*> TouchedByBadEdits(const EditSet& set, const std::vector<const SheetTask*>& tasks,
                                                const std::set<uint32_t>& changed)
{
    std::vector<const SheetTask*> touched;
    for (const SheetTask* task : tasks) {
        bool bad = task->hasSheetFile && set.edits[task->sheetFileEdit].bad;
        for (const FrameEdit& frame : task->frames) {
            bad = bad || set.edits[frame.edit].bad;
        }
        // A sheet that changed nothing with all its edits is not in `changed` and is not tried
        // again.
        if (bad && changed.count(task->id) != 0) {
            touched.push_back(task);
        }
    }
    return touched;
}

}  // namespace

std::set<uint32_t> CheckSheets(ImportContext* context)
{
    const std::vector<const SheetTask*> tasks = Tasks(context->edits);
    std::set<uint32_t> changed;
    context->progress.total = tasks.size();
    const SheetWorkMode checkAll{.leaveOutBad = false, .encode = false};
    ForEachSheet(context, tasks, checkAll, [&](const SheetTask& task, SheetOutcome outcome) {
        for (Problem& problem : outcome.problems) {
            context->edits.problems.push_back(std::move(problem));
        }
        // The marks set here decide which sheets the second pass tries.
        LeaveOutEdits(&context->edits, outcome.leftOut);
        if (outcome.changed) {
            changed.insert(task.id);
        }
        StepProgressLine(&context->progress);
    });
    RestartProgressLine(&context->progress, 0);
    const SheetWorkMode checkKept{.leaveOutBad = true, .encode = false};
    // This pass can only remove sheets from the set. Its outcomes' problems are not added to the
    // edits, which hold those of the first pass.
    ForEachSheet(context, TouchedByBadEdits(context->edits, tasks, changed), checkKept,
                 [&](const SheetTask& task, SheetOutcome outcome) {
                     if (!outcome.changed) {
                         changed.erase(task.id);
                     }
                 });
    return changed;
}

void CheckRecords(ImportContext* context, const std::set<uint32_t>& sheets)
{
    EditSet& set = context->edits;
    std::map<uint32_t, std::vector<size_t>> byRecord;
    for (const FileEdit& file : set.files) {
        byRecord[file.id].push_back(file.edit);
    }
    for (const auto& [id, edits] : byRecord) {
        std::vector<unsigned char> first;
        ReadWholeFile(ExportPath(*context->input, set.edits[edits[0]].path), &first);
        // Each later file is compared with the first, not with its neighbour, and a difference
        // marks both files of that pair as bad. A record with a single file skips the loop.
        for (size_t i = 1; i < edits.size(); ++i) {
            std::vector<unsigned char> other;
            ReadWholeFile(ExportPath(*context->input, set.edits[edits[i]].path), &other);
            if (other != first) {
                AddEditProblem(&set, set.edits[edits[0]].path,
                               "conflicts with " + set.edits[edits[i]].path + ": they give record " + HexName(id) +
                                   " different bytes",
                               {edits[0], edits[i]});
            }
        }
        // Only a sheet that still changes conflicts. The file's edit is marked and none of the
        // sheet's, so when it is the record's only file, BuildChanges gives the record to the
        // sheet.
        if (sheets.count(id) != 0) {
            AddEditProblem(&set, set.edits[edits[0]].path,
                           "conflicts with the edits of sheet " + HexName(id) + ", the same record", {edits[0]});
        }
    }
}
