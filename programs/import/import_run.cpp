#include "import/import_run.h"

#include <cstdio>
#include <deque>
#include <set>

#include "codec/pixel_limits.h"
#include "common/path_parts.h"
#include "container/container_hash.h"
#include "frames/option_tables.h"
#include "import/input/found_edits.h"
#include "import/output/new_container.h"
#include "import/plan/sheet_work.h"
#include "platform/files.h"
#include "platform/memory.h"

namespace {

int Refuse(const std::string& item, const std::string& why)
{
    std::fprintf(stderr, "morvane-import: %s: %s\n", item.c_str(), why.c_str());
    return 1;
}

// The progress line, while standard error is a terminal and -q is not given.
struct SheetProgress {
    bool live = false;
    size_t done = 0;
    size_t total = 0;
};

void StepSheets(SheetProgress* progress)
{
    ++progress->done;
    if (progress->live) {
        std::fprintf(stderr, "\r%zu of %zu sheets ", progress->done, progress->total);
    }
}

void ClearLine(SheetProgress* progress)
{
    if (progress->live && progress->done > 0) {
        std::fprintf(stderr, "\r\033[K");
    }
}

// Everything one import holds from start to end.
struct ImportState {
    const ImportOptions& options;
    std::string output;
    ContainerInput container;
    ExportManifest manifest;
    IndexTable index;
    std::vector<PlannedFrame> plan;
    std::unique_ptr<ImportInput> input;
    EditSet edits;
    SheetProgress progress;
};

// The container, the output's name and the manifest; 0 when all is well.
int OpenInputs(ImportState* state)
{
    const ImportOptions& options = state->options;
    std::string error;
    if (!OpenContainerInput(options.container, &state->container, &error)) {
        return Refuse(options.container, error);
    }
    // The record scan touched a page of every record.
    ReleaseContainerBytes(state->container);
    if (IsProtectedFile(state->output.c_str())) {
        return Refuse(state->output, "that is the container itself, which is never written");
    }
    if (!options.dryRun && !options.force && PathMayExist(state->output.c_str())) {
        return Refuse(state->output, "it exists (--force replaces it)");
    }
    const ManifestStatus status =
        ReadExportManifest(options.exportDir + "/manifest.json", &state->manifest, &error);
    // The parse of a large manifest leaves many megabytes free: they go
    // back rather than stay beside the sheets' buffers.
    ReturnFreedMemory();
    if (status != ManifestStatus::kRead) {
        return Refuse(options.exportDir, error);
    }
    if (state->manifest.opaque) {
        return Refuse(options.exportDir, "it was made with --opaque: its frames lost their transparency and cannot go back");
    }
    if (state->manifest.containerSize != state->container.bytes.size ||
        state->manifest.containerHash != HashContainer(state->container)) {
        return Refuse(options.exportDir, "it was exported from another container than " + options.container);
    }
    return 0;
}

// The frames as the export placed them, by place and by sheet; 0 when every
// frame of the manifest is one of them, with its name and size.
int PlanFramesOf(ImportState* state, WorkerPool* pool)
{
    std::vector<Problem> quiet;
    state->plan = ReadFramePlan(FindTables(state->container), kMaxImagePixels, &state->index, &quiet, &state->container);
    ReleaseContainerBytes(state->container);
    // Memory in step with the frames, held for the rest of the run: the plan
    // no larger than it is, and the index table, only needed to make it,
    // let go.
    state->plan.shrink_to_fit();
    IndexTable().swap(state->index);
    ReturnFreedMemory();
    state->input = std::make_unique<ImportInput>(
        ImportInput{state->container, state->options.exportDir, state->manifest, {}, {}, pool});
    std::map<std::pair<uint32_t, uint32_t>, const PlannedFrame*> byPlace;
    for (const PlannedFrame& frame : state->plan) {
        byPlace[{frame.animation, frame.number}] = &frame;
    }
    for (const ExportedFrame& frame : state->manifest.frames) {
        const auto found = byPlace.find({frame.animation, frame.number});
        if (found == byPlace.end() || found->second->record.name != frame.name ||
            found->second->record.width != static_cast<int32_t>(frame.width) ||
            found->second->record.height != static_cast<int32_t>(frame.height)) {
            return Refuse(state->options.exportDir, "its manifest.json does not match the frames of " +
                                                        state->options.container);
        }
        if (state->input->planned.emplace(found->first, found->second).second) {
            state->input->bySheet[found->second->sheetId].push_back(found->second);
        }
    }
    return 0;
}

}  // namespace

namespace {

std::vector<const SheetTask*> Tasks(const EditSet& edits)
{
    std::vector<const SheetTask*> tasks;
    for (const auto& [id, task] : edits.sheets) {
        tasks.push_back(&task);
    }
    return tasks;
}

// How a pass works on the sheets.
struct SheetPass {
    bool leaveOutBad = false;  // edits with problems are left out
    bool encode = false;       // the changed sheets are encoded
};

// Works on every sheet on the workers, a few at a time, and hands each
// outcome over in sheet order.
template <typename Take>
void ForEachSheet(ImportState* state, const std::vector<const SheetTask*>& tasks, SheetPass pass, Take take)
{
    WorkerPool* pool = state->input->pool;
    const size_t inFlight = pool == nullptr ? 1 : pool->threads.size() + 1;
    std::deque<WorkerJob<SheetOutcome>> jobs;
    size_t launched = 0;
    for (size_t i = 0; i < tasks.size(); ++i) {
        while (launched < tasks.size() && jobs.size() < inFlight) {
            const SheetTask* task = tasks[launched++];
            jobs.push_back(RunOnWorker(pool, [state, task, pass] {
                return WorkOnSheet(*state->input, state->edits, *task, pass.leaveOutBad, pass.encode);
            }));
        }
        SheetOutcome outcome = TakeJobResult(&jobs.front());
        jobs.pop_front();
        take(*tasks[i], std::move(outcome));
    }
}

// The first pass: every problem of every sheet's edits, without encoding.
// Gives the sheets that change once the edits with problems are left out.
std::set<uint32_t> CheckSheets(ImportState* state)
{
    const std::vector<const SheetTask*> tasks = Tasks(state->edits);
    std::set<uint32_t> changed;
    state->progress.total = tasks.size();
    ForEachSheet(state, tasks, SheetPass{}, [&](const SheetTask& task, SheetOutcome outcome) {
        for (ImportProblem& problem : outcome.problems) {
            AddImportProblem(&state->edits, problem.item, problem.message, problem.edits);
        }
        if (outcome.changed) {
            changed.insert(task.id);
        }
        StepSheets(&state->progress);
    });
    ClearLine(&state->progress);
    state->progress.done = 0;
    // A sheet some of whose edits are left out may change less, or not at all.
    std::vector<const SheetTask*> touched;
    for (const SheetTask* task : tasks) {
        bool bad = task->hasSheetFile && state->edits.edits[task->sheetFileEdit].bad;
        for (const FrameEdit& frame : task->frames) {
            bad = bad || state->edits.edits[frame.edit].bad;
        }
        if (bad && changed.count(task->id) != 0) {
            touched.push_back(task);
        }
    }
    ForEachSheet(state, touched, SheetPass{.leaveOutBad = true}, [&](const SheetTask& task, SheetOutcome outcome) {
        if (!outcome.changed) {
            changed.erase(task.id);
        }
    });
    return changed;
}

std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

// Files under files/ that change one record: they must agree with one
// another and with the record's sheet.
void CheckRecords(ImportState* state, const std::set<uint32_t>& sheets)
{
    EditSet& set = state->edits;
    std::map<uint32_t, std::vector<size_t>> byRecord;
    for (const FileEdit& file : set.files) {
        byRecord[file.id].push_back(file.edit);
    }
    for (const auto& [id, edits] : byRecord) {
        std::vector<unsigned char> first;
        ReadWholeFile(ExportPath(*state->input, set.edits[edits[0]].path), &first);
        for (size_t i = 1; i < edits.size(); ++i) {
            std::vector<unsigned char> other;
            ReadWholeFile(ExportPath(*state->input, set.edits[edits[i]].path), &other);
            if (other != first) {
                AddImportProblem(&set, set.edits[edits[0]].path,
                                 "conflicts with " + set.edits[edits[i]].path + ": they give record " + Hex(id) +
                                     " different bytes",
                                 {edits[0], edits[i]});
            }
        }
        if (sheets.count(id) != 0) {
            AddImportProblem(&set, set.edits[edits[0]].path,
                             "conflicts with the edits of sheet " + Hex(id) + ", the same record", {edits[0]});
        }
    }
}

}  // namespace

namespace {

// Where each change's data comes from: a file under files/, or a sheet.
struct ChangeSource {
    const FileEdit* file = nullptr;
    const SheetTask* sheet = nullptr;
};

void BuildChanges(ImportState* state, const std::set<uint32_t>& sheets, std::vector<RecordChange>* changes,
                  std::vector<ChangeSource>* sources)
{
    std::vector<std::pair<RecordChange, ChangeSource>> all;
    std::set<uint32_t> taken;
    for (const FileEdit& file : state->edits.files) {
        RecordChange change;
        if (!state->edits.edits[file.edit].bad && taken.insert(file.id).second &&
            ChangeOf(state->container, file.id, &change)) {
            all.emplace_back(change, ChangeSource{&file, nullptr});
        }
    }
    for (uint32_t id : sheets) {
        RecordChange change;
        if (taken.insert(id).second && ChangeOf(state->container, id, &change)) {
            change.sheet = true;
            all.emplace_back(change, ChangeSource{nullptr, &state->edits.sheets.at(id)});
        }
    }
    std::sort(all.begin(), all.end(),
              [](const auto& a, const auto& b) { return a.first.header < b.first.header; });
    for (auto& [change, source] : all) {
        changes->push_back(std::move(change));
        sources->push_back(source);
    }
}

// What the run has written, for its last line.
struct Tally {
    size_t records = 0;
    size_t frames = 0;
    uint64_t pixels = 0;
    size_t widened = 0;  // sheets that could not keep their layout
};

std::string SheetLine(const RecordChange& change, const SheetOutcome& outcome, Tally* tally)
{
    std::string line = "record " + Hex(change.id) + " (sheet): " + std::to_string(change.present) + " -> " +
                       std::to_string(outcome.data.size()) + " bytes, " + std::to_string(outcome.framesChanged) +
                       " frames and " + std::to_string(outcome.pixelsChanged) + " pixels changed, ";
    tally->frames += outcome.framesChanged;
    tally->pixels += outcome.pixelsChanged;
    if (outcome.asFile) {
        return line + "sheets/" + Hex(change.id) + ".png as it is";
    }
    const std::string from = DescribePngLayout(outcome.from);
    const std::string to = DescribePngLayout(outcome.to);
    if (from == to) {
        return line + from + " kept";
    }
    ++tally->widened;
    return line + from + " becomes " + to;
}

// Gives each change its data in file order, the sheets encoded on the
// workers ahead of their turn, and prints its plan line.
struct Producer {
    ImportState* state;
    const std::vector<ChangeSource>& sources;
    std::deque<WorkerJob<SheetOutcome>> jobs;
    size_t launched = 0;
    Tally tally;
    // Where the plan lines wait while the run may still be given up; null:
    // printed at once.
    std::vector<std::string>* held = nullptr;
};

void Say(Producer* producer, std::string line)
{
    if (producer->held != nullptr) {
        producer->held->push_back(std::move(line));
    } else {
        std::printf("%s\n", line.c_str());
    }
}

bool Produce(Producer* producer, size_t i, RecordChange* change, std::string* error)
{
    ImportState* state = producer->state;
    const ChangeSource& source = producer->sources[i];
    ++producer->tally.records;
    if (source.file != nullptr) {
        const std::string& path = state->edits.edits[source.file->edit].path;
        if (!ReadWholeFile(ExportPath(*state->input, path), &change->data)) {
            *error = "cannot read " + path + " again";
            return false;
        }
        Say(producer, "record " + Hex(change->id) + " (" + path + "): " + std::to_string(change->present) + " -> " +
                          std::to_string(change->data.size()) + " bytes");
        return true;
    }
    WorkerPool* pool = state->input->pool;
    const size_t inFlight = pool == nullptr ? 1 : pool->threads.size() + 1;
    for (; producer->launched < producer->sources.size() && producer->jobs.size() < inFlight; ++producer->launched) {
        const SheetTask* task = producer->sources[producer->launched].sheet;
        if (task != nullptr) {
            producer->jobs.push_back(RunOnWorker(pool, [state, task] {
                return WorkOnSheet(*state->input, state->edits, *task, true, true);
            }));
        }
    }
    SheetOutcome outcome = TakeJobResult(&producer->jobs.front());
    producer->jobs.pop_front();
    ClearLine(&state->progress);
    if (!outcome.problems.empty() || outcome.data.empty()) {
        *error = outcome.problems.empty() ? "sheet " + Hex(change->id) + " cannot be encoded"
                                          : outcome.problems.front().item + ": " + outcome.problems.front().message;
        return false;
    }
    Say(producer, SheetLine(*change, outcome, &producer->tally));
    for (std::string& line : outcome.shared) {
        Say(producer, std::move(line));
    }
    std::fflush(stdout);
    change->data = std::move(outcome.data);
    change->pixelHash = outcome.pixelHash;
    // The sheet's work touched the frame tables' pages of its frames.
    ReleaseContainerBytes(state->container);
    StepSheets(&state->progress);
    return true;
}

std::string Directory(const std::string& path)
{
    return LastSeparator(path) == std::string::npos ? std::string(".") : std::string(ParentPath(path));
}

std::string BaseName(const std::string& path)
{
    return std::string(LastPathPart(path));
}

// Writes under a temporary name beginning with a dot beside the output,
// reads it back and only then gives it the output's name.
bool WriteChecked(ImportState* state, std::vector<RecordChange>* changes, Producer* producer, std::string* error)
{
    std::string temporary = Directory(state->output) + "/." + BaseName(state->output) + ".XXXXXX";
    if (!CreateEmptyTemporaryFile(&temporary)) {
        *error = "cannot create a file in " + Directory(state->output);
        return false;
    }
    const auto produce = [producer](size_t i, RecordChange* change, std::string* why) {
        return Produce(producer, i, change, why);
    };
    bool done = WriteNewContainer(state->container, changes, temporary, produce, error);
    // The sheets' buffers are done with: they go back rather than stay beside
    // the check's.
    ReturnFreedMemory();
    done = done && CheckNewContainer(state->container, *changes, temporary, state->input->pool, error);
    if (done) {
        done = state->options.force ? ReplaceOwnFileWith(temporary.c_str(), state->output.c_str())
                                    : MoveOwnFileNoReplace(temporary.c_str(), state->output.c_str());
        if (!done) {
            *error = "cannot give the new container its name " + state->output;
        }
    }
    if (!done) {
        RemoveFile(temporary.c_str());
    }
    return done;
}

// The plan without writing: each change's data made and measured.
bool DryRun(std::vector<RecordChange>* changes, Producer* producer, std::string* error)
{
    for (size_t i = 0; i < changes->size(); ++i) {
        if (!Produce(producer, i, &(*changes)[i], error)) {
            return false;
        }
        std::vector<unsigned char>().swap((*changes)[i].data);
    }
    return true;
}

void PrintProblems(const ImportState& state)
{
    for (const ImportProblem& problem : state.edits.problems) {
        std::fprintf(stderr, "morvane-import: %s: %s\n", problem.item.c_str(), problem.message.c_str());
    }
}

// The summary, the run's last line.
void PrintSummary(const ImportState& state, const Tally& tally)
{
    std::printf("morvane-import: %s %s: %zu records changed, %zu frames and %llu sheet pixels%s\n",
                state.options.dryRun ? "would write" : "wrote", state.output.c_str(), tally.records, tally.frames,
                static_cast<unsigned long long>(tally.pixels),
                tally.widened > 0 ? (", " + std::to_string(tally.widened) + " sheets could not keep their layout").c_str()
                                  : "");
}

// Whether the edits can be written in one pass, each sheet worked on once:
// none has a problem so far, every sheet edited has its record, and no
// record is changed by two files or by a file and its sheet's edits.
bool OnePassMayHold(const ImportState& state, const std::vector<RecordChange>& changes)
{
    const EditSet& set = state.edits;
    std::set<uint32_t> ids;
    for (const FileEdit& file : set.files) {
        if (!ids.insert(file.id).second || set.sheets.count(file.id) != 0) {
            return false;
        }
    }
    return set.problems.empty() && !state.options.dryRun && changes.size() == set.files.size() + set.sheets.size();
}

// The usual run has no problem and changes every sheet it edits: then the
// sheets' checks and their encoding are one pass, written as they come.
// The plan lines wait for the end.  Whenever that does not hold (a problem,
// a sheet that does not change after all, a failure), nothing is kept and
// the run starts again the two-pass way: -1.  Otherwise the run's status.
int TryOnePass(ImportState* state)
{
    std::vector<uint32_t> edited;
    for (const auto& [id, task] : state->edits.sheets) {
        edited.push_back(id);
    }
    std::vector<RecordChange> changes;
    std::vector<ChangeSource> sources;
    BuildChanges(state, std::set<uint32_t>(edited.begin(), edited.end()), &changes, &sources);
    if (changes.empty() || !OnePassMayHold(*state, changes)) {
        return -1;
    }
    std::vector<std::string> held;
    Producer producer{state, sources, {}, 0, {}, &held};
    state->progress.total = edited.size();
    std::string error;
    const bool done = WriteChecked(state, &changes, &producer, &error);
    ClearLine(&state->progress);
    state->progress.done = 0;
    // Jobs handed out before a failure are given up before what they use goes.
    for (WorkerJob<SheetOutcome>& job : producer.jobs) {
        AbandonJob(&job);
    }
    if (!done) {
        return -1;
    }
    for (const std::string& line : held) {
        std::printf("%s\n", line.c_str());
    }
    PrintSummary(*state, producer.tally);
    return 0;
}

}  // namespace

int RunImport(const ImportOptions& options, WorkerPool* pool)
{
    ImportState state{options, options.output.empty() ? DefaultImportOutput(options.container) : options.output,
                      {}, {}, {}, {}, nullptr, {}, {}};
    state.progress.live = !options.quiet && IsTerminal(stderr);
    if (const int status = OpenInputs(&state); status != 0) {
        return status;
    }
    if (const int status = PlanFramesOf(&state, pool); status != 0) {
        return status;
    }
    state.edits = FindEdits(*state.input);
    if (const int status = TryOnePass(&state); status >= 0) {
        return status;
    }
    const std::set<uint32_t> sheets = CheckSheets(&state);
    CheckRecords(&state, sheets);
    PrintProblems(state);
    const bool problems = !state.edits.problems.empty();
    if (problems && !options.keepGoing && !options.dryRun) {
        std::fprintf(stderr, "morvane-import: nothing written: %zu problems (--keep-going leaves out the edits that have them)\n",
                     state.edits.problems.size());
        return 1;
    }
    std::vector<RecordChange> changes;
    std::vector<ChangeSource> sources;
    BuildChanges(&state, sheets, &changes, &sources);
    const int written = problems ? 2 : 0;
    if (changes.empty() && !options.alwaysWrite) {
        std::printf("morvane-import: nothing changed; nothing written\n");
        return options.dryRun && problems ? 1 : written;
    }
    Producer producer{&state, sources, {}, 0, {}};
    state.progress.total = sheets.size();
    std::string error;
    const bool done = options.dryRun ? DryRun(&changes, &producer, &error) : WriteChecked(&state, &changes, &producer, &error);
    ClearLine(&state.progress);
    if (!done) {
        return Refuse(options.dryRun ? options.container : state.output, error);
    }
    PrintSummary(state, producer.tally);
    return options.dryRun && problems ? 1 : written;
}
