/*
 * Produces the new bytes of one change per call, together with its plan line and its share of the
 * run's totals. A file is read on the calling thread, while sheets are encoded through the window,
 * whose oldest job has to belong to the change being asked for. Order alone makes that match, so
 * MakeChangeData must be called for i = 0, 1, 2 and so on, with the sources and edits left
 * unchanged meanwhile.
 */
#include "import/output/change_data.h"
#include "export_dir/paths.h"

#include <cstdio>
#include <utility>

#include "codec/png_rewrite.h"

namespace {

// Prints a plan line, or keeps it while the run may still be given up.
void PrintPlanLine(ChangeMaker* maker, std::string line)
{
    if (maker->waiting != nullptr) {
        maker->waiting->push_back(std::move(line));
    } else {
        std::printf("%s\n", line.c_str());
    }
}

std::string SheetPlanLine(const RecordChange& change, const SheetOutcome& outcome, WrittenCounts* counts)
{
    std::string line = "record " + HexName(change.id) + " (sheet): " + std::to_string(change.present) + " -> " +
                       std::to_string(outcome.data.size()) + " bytes, " + std::to_string(outcome.framesChanged) +
                       " frames and " + std::to_string(outcome.pixelsChanged) + " pixels changed, ";
    // Added before the first return, so a sheet taken as it is counts its frames and pixels too.
    counts->frames += outcome.framesChanged;
    counts->pixels += outcome.pixelsChanged;
    if (outcome.asFile) {
        return line + SheetFile(change.id) + " as it is";
    }
    const std::string from = DescribePngLayout(outcome.from);
    const std::string to = DescribePngLayout(outcome.to);
    if (from == to) {
        return line + from + " kept";
    }
    ++counts->widened;
    return line + from + " becomes " + to;
}

// The file's bytes read again.
bool ReadFileChange(ChangeMaker* maker, const FileEdit& file, RecordChange* change, std::string* error)
{
    const ImportContext* context = maker->context;
    const std::string& path = context->edits.edits[file.edit].path;
    if (!ReadWholeFile(ExportPath(*context->input, path), &change->data)) {
        *error = "cannot read " + path + " again";
        return false;
    }
    PrintPlanLine(maker, "record " + HexName(change->id) + " (" + path + "): " + std::to_string(change->present) +
                             " -> " + std::to_string(change->data.size()) + " bytes");
    return true;
}

// Hands the encodes of the sheets to come to the workers while the window
// has room.
void SubmitSheetsAhead(ChangeMaker* maker)
{
    ImportContext* context = maker->context;
    const SheetWorkMode encodeKept{.leaveOutBad = true, .encode = true};
    // submitted counts sources, files included, so it steps over a file without queueing a job.
    // With a file, two sheets and room for both, the first sheet's turn queues the two and leaves
    // submitted at 3.
    for (; maker->submitted < maker->sources.size() && HasRoom(maker->sheets); ++maker->submitted) {
        const SheetTask* task = maker->sources[maker->submitted].sheet;
        if (task != nullptr) {
            // The job can run after this function has returned, so the mode and the pointers are
            // captured by value.
            SubmitJob(&maker->sheets, [context, task, encodeKept] {
                return WorkOnSheet(*context->input, context->edits, *task, encodeKept);
            });
        }
    }
}

}  // namespace

bool MakeChangeData(ChangeMaker* maker, size_t i, RecordChange* change, std::string* error)
{
    ImportContext* context = maker->context;
    ++maker->counts.records;
    if (const FileEdit* file = maker->sources[i].file; file != nullptr) {
        return ReadFileChange(maker, *file, change, error);
    }
    SubmitSheetsAhead(maker);
    SheetOutcome outcome = TakeOldestJob(&maker->sheets);
    ClearProgressLine(&context->progress);
    // Empty data counts as a failure even without a problem. Only the first problem is passed on,
    // as *error holds one sentence.
    if (!outcome.problems.empty() || outcome.data.empty()) {
        *error = outcome.problems.empty() ? "sheet " + HexName(change->id) + " cannot be encoded"
                                          : outcome.problems.front().item + ": " + outcome.problems.front().message;
        return false;
    }
    PrintPlanLine(maker, SheetPlanLine(*change, outcome, &maker->counts));
    for (std::string& line : outcome.shared) {
        PrintPlanLine(maker, std::move(line));
    }
    std::fflush(stdout);
    change->data = std::move(outcome.data);
    // CheckNewContainer later decodes the written sheet and compares its pixels with this hash.
    change->pixelHash = outcome.pixelHash;
    // The sheet's work touched the frame tables' pages of its frames.
    ReleaseContainerBytes(context->container);
    StepProgressLine(&context->progress);
    return true;
}
