/*
 * Runs a comparison from opening the two containers to the exit status. RunDiff opens both sides
 * and, unless their bytes are equal, has CompareContainers collect the differences of records,
 * files, sheets, frames and tables in one ChangeList. That list is then the source of the printed
 * lines, the status and the optional page. Changed frames travel beside it with their pictures,
 * which are kept only when a page is wanted.
 */
#include "diff/diff_run.h"

#include <cstdio>
#include <set>
#include <utility>

#include "diff/diff_page.h"
#include "diff/frame_changes.h"
#include "diff/record_changes.h"
#include "diff/table_changes.h"
#include "frontend/problem_line.h"

namespace {

// The sheets present on both sides with other bytes: every record ID that
// an -INDEX.OPT entry of either side names.
std::vector<uint32_t> ChangedSheets(const DiffSide& before, const DiffSide& after)
{
    // The set drops IDs that several entries or both sides name, and gives the sheets in ascending
    // order. Index entries with ID 0 name no sheet.
    std::set<uint32_t> ids;
    for (const DiffSide* side : {&before, &after}) {
        for (const IndexEntry& entry : side->index) {
            if (entry.id != 0) {
                ids.insert(entry.id);
            }
        }
    }
    std::vector<uint32_t> changed;
    for (const uint32_t id : ids) {
        // A sheet missing on one side has nothing to be compared with and is left out here.
        if (HasRecord(before, id) && HasRecord(after, id) && !SameRecordBytes(before, id, after, id)) {
            changed.push_back(id);
        }
    }
    return changed;
}

void AddSheetLines(const PixelResults& results, ChangeList* list)
{
    std::set<std::pair<uint32_t, bool>> told;
    for (const SheetProblem& problem : results.problems) {
        // The same sheet may appear in the problems more than once; the pair of ID and side lets
        // it be told once per side. A sheet that fails on both sides gets two lines, marked (old)
        // and (new).
        if (told.insert({problem.id, problem.newSide}).second) {
            AddProblem(list, "sheet " + Hex8(problem.id) + (problem.newSide ? " (new)" : " (old)"),
                       "cannot be decoded: " + problem.why + "; its frames are not compared");
        }
    }
    for (const SheetVerdict& sheet : results.sheets) {
        // Without decoded pixels there is no size or difference to state.
        if (!sheet.decoded) {
            continue;
        }
        const std::string oldSize = std::to_string(sheet.oldWidth) + "x" + std::to_string(sheet.oldHeight);
        const std::string newSize = std::to_string(sheet.newWidth) + "x" + std::to_string(sheet.newHeight);
        const bool resized = oldSize != newSize;
        // The size is judged first, because a pixel difference is given only for sheets of equal
        // size. These sheets are known to differ in bytes, so a difference count of 0 means the
        // same picture was stored in another way. A sheet going from 64x64 to 64x128 is
        // "sheet-resized" whatever its pixels.
        Change change = MakeChange(resized ? "sheet-resized" : sheet.diff.count == 0 ? "sheet-same-pixels"
                                                                                      : "sheet-changed");
        change.data["id"] = Hex8(sheet.id);
        change.text = Hex8(sheet.id) + ": ";
        if (resized) {
            change.data["old_size"] = oldSize;
            change.data["new_size"] = newSize;
            change.text += oldSize + " -> " + newSize;
        } else if (sheet.diff.count == 0) {
            change.text += "same pixels, other bytes";
        } else {
            AddPixelDiffData(sheet.diff, &change.data);
            change.text += PixelDiffText(sheet.diff);
        }
        AddChange(list, std::move(change));
    }
}

// Sheets and frames: those that need pixels compared on the workers.
void ComparePictures(const DiffSide& before, const DiffSide& after, bool keepPictures, WorkerPool* pool,
                     ChangeList* list, std::vector<ChangedFrame>* changed)
{
    // The match holds pointers into both sides' frames, so neither side may be planned again or
    // changed until AddFrameChanges is done.
    const FrameMatch match = MatchFrames(before, after);
    std::vector<FramePair> needed;
    std::vector<size_t> neededAt;
    for (size_t i = 0; i < match.pairs.size(); ++i) {
        if (!SameWithoutPixels(before, after, match.pairs[i])) {
            needed.push_back(match.pairs[i]);
            // neededAt remembers where each needed pair stands in match.pairs. If of five pairs
            // those at 1 and 4 need pixels, it holds {1, 4}, and results.frames[1] later goes to
            // verdicts[4].
            neededAt.push_back(i);
        }
    }
    PixelResults results = ComparePixelsOf(before, after, needed, ChangedSheets(before, after), keepPictures, pool);
    AddSheetLines(results, list);
    std::vector<FrameVerdict> verdicts(match.pairs.size());
    for (FrameVerdict& verdict : verdicts) {
        // Pairs settled without pixels count as compared, with the other fields at their defaults.
        // Left unset, they would look like frames whose sheet could not be decoded.
        verdict.compared = true;
    }
    for (size_t k = 0; k < needed.size(); ++k) {
        verdicts[neededAt[k]] = std::move(results.frames[k]);
    }
    AddFrameChanges(before, after, match, std::move(verdicts), list, changed);
}

// The order of the calls is the order in which the kinds of lines reach the list: records, files,
// sheets, frames, tables. Both sides are planned before ComparePictures, which works on their
// frames.
void CompareContainers(DiffSide* before, DiffSide* after, bool keepPictures, WorkerPool* pool, ChangeList* list,
                       std::vector<ChangedFrame>* changed)
{
    CompareRecords(*before, *after, list);
    CompareFiles(*before, *after, list);
    // That pass touched every record: what the sheets need is read again
    // as they are decoded, and the rest may leave memory.
    ReleaseContainerBytes(before->input);
    ReleaseContainerBytes(after->input);
    PlanDiffSide(before);
    PlanDiffSide(after);
    ComparePictures(*before, *after, keepPictures, pool, list, changed);
    CompareTables(*before, *after, list);
}

// With `json` each change is one object on a line of its own, and the summary is the last line in
// both forms, also when there are no changes.
void PrintChanges(const ChangeList& list, bool json)
{
    for (const Change& change : list.changes) {
        if (json) {
            std::printf("%s\n", change.data.dump().c_str());
        } else {
            std::printf("%s %s\n", change.kind.c_str(), change.text.c_str());
        }
    }
    if (json) {
        std::printf("%s\n", SummaryData(list).dump().c_str());
    } else {
        std::printf("summary %s\n", SummaryText(list).c_str());
    }
}

}  // namespace

int RunDiff(const DiffOptions& options, WorkerPool* pool)
{
    DiffSide before;
    DiffSide after;
    std::string error;
    for (DiffSide* side : {&before, &after}) {
        const std::string& path = side == &before ? options.oldPath : options.newPath;
        if (!OpenDiffSide(path, side, &error)) {
            PrintProblem("morvane-diff", path, error);
            // A container that cannot be opened ends the run before any change or summary line is
            // printed.
            return 2;
        }
    }
    ChangeList list;
    std::vector<ChangedFrame> changed;
    // The same bytes are the same container: nothing is read further.
    if (!SameContainerBytes(before, after, pool)) {
        CompareContainers(&before, &after, !options.pageDir.empty(), pool, &list, &changed);
    }
    PrintChanges(list, options.json);
    // Flushed before the page is written, so the result is already out while the pictures are
    // made, or if they fail.
    std::fflush(stdout);
    // Trouble outranks differences: a list with a problem line gives 2 even when it also holds
    // ordinary changes.
    int status = list.trouble ? 2 : list.changes.empty() ? 0 : 1;
    // The page is written for equal containers too, with empty lists. A failure here raises the
    // status to 2 but does not take back the lines already printed.
    if (!options.pageDir.empty() && !WriteDiffPage(options.pageDir, before, after, list, changed, pool, &error)) {
        PrintProblem("morvane-diff", options.pageDir, error);
        status = 2;
    }
    return status;
}
