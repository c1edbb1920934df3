/*
 * Carries edits made to exported frames, and to the sheet picture itself, back into one sheet's
 * pixels. WorkOnSheet drives the steps on a shared SheetState: LoadSheet sets the starting pixels,
 * PutFrameBack compares each edited frame with a fresh cut of the original and passes the
 * differing pixels to Write, which lets the first edit win and notes disagreements. The conflicts
 * are then reported, the changed pixels counted, the other frames showing them listed, and the
 * result encoded if asked. A task with ID 0 has no sheet, so its frames are only checked and their
 * edits counted as having nowhere to go.
 */
#include "import/plan/sheet_work.h"

#include <cstring>
#include <set>
#include <utility>

#include "codec/png_decode.h"
#include "common/content_hash.h"
#include "export_dir/paths.h"

namespace {

// Marks a pixel in `writer` that no edit has claimed; edit indexes are never negative, so the two
// cannot be confused.
constexpr int32_t kNobody = -1;

// For each frame pixel, the sheet pixel the export took it from: that of the
// last piece covering it, clipped as the cut clips; -1 where none does.
std::vector<int64_t> SourceMap(const FrameRecord& record, uint32_t sheetWidth, uint32_t sheetHeight)
{
    // Widened to 64 bits here so that the products below are computed in 64 bits.
    const int64_t width = record.width;
    std::vector<int64_t> source(static_cast<size_t>(width * record.height), -1);
    // PutFrameBack passes a width of 0 when there is no sheet; every frame pixel then keeps -1.
    if (sheetWidth == 0) {
        return source;
    }
    ForEachPieceRect(record, sheetWidth, sheetHeight, [&](const PieceRect& rect) {
        for (int64_t r = 0; r < rect.rows; ++r) {
            for (int64_t c = 0; c < rect.columns; ++c) {
                // Later pieces overwrite earlier ones. With a frame 10 wide and a sheet 100 wide,
                // a piece at (4, 0) taken from (5, 2) maps its r = 1, c = 3 from frame pixel 17 to
                // sheet pixel 308.
                source[static_cast<size_t>((rect.destY + r) * width + rect.destX + c)] =
                    (rect.sourceY + r) * int64_t{sheetWidth} + rect.sourceX + c;
            }
        }
    });
    return source;
}

bool SamePixel(const unsigned char* a, const unsigned char* b)
{
    // All four RGBA bytes count, so a change of alpha alone is a difference.
    return std::memcmp(a, b, 4) == 0;
}

// A frame pixel is an edit where it differs from what the export wrote,
// unless it is fully transparent before and after: editors clear the colour
// under such pixels, and the sheet keeps its own.
bool IsEdit(const unsigned char* before, const unsigned char* after)
{
    // Going from (10, 20, 30, 0) to (0, 0, 0, 0) is no edit; going to (0, 0, 0, 255) is one, since
    // alpha is no longer 0 on both sides.
    return !SamePixel(before, after) && !(before[3] == 0 && after[3] == 0);
}

// Three pictures of equal size are kept apart: `original` tells what the export saw, `base` is
// what encoding starts from, and `target` collects the edits. They hold four bytes per pixel,
// `writer` one entry per pixel. Without a sheet they all stay empty.
struct SheetState {
    uint32_t id = 0;
    Sheet original;                    // as the export decoded it
    std::vector<unsigned char> base;   // the edited sheet file's pixels, or the original's
    std::vector<unsigned char> fileBytes;
    bool hasFile = false;
    std::vector<unsigned char> target;  // the new sheet
    std::vector<int32_t> writer;        // the edit that set each pixel
    std::map<std::pair<size_t, size_t>, int64_t> conflicts;  // pairs of edits, at their first pixel
    std::vector<std::pair<const PlannedFrame*, std::vector<unsigned char>>> edited;  // frames and their new pixels
    SheetOutcome outcome;
};

// `leftOut` may be empty: the problem is then recorded without blaming an edit.
void NoteSheetProblem(SheetState* state, const std::string& item, std::string message,
                      const std::vector<size_t>& leftOut)
{
    NoteProblem(&state->outcome.problems, item, std::move(message));
    state->outcome.leftOut.insert(state->outcome.leftOut.end(), leftOut.begin(), leftOut.end());
}

bool LoadSheet(const ImportInput& input, const EditSet& set, const SheetTask& task, bool leaveOutBad, SheetState* state)
{
    RecordData record;
    // Stands when the record is not found, because the decode that could replace it is then
    // skipped.
    std::string reason = "no record has this ID";
    PngPicture picture;
    if (!FindRecordData(input.container, task.id, &record) ||
        !DecodePngRgba(record.data, record.size, &picture, &reason)) {
        for (const FrameEdit& frame : task.frames) {
            NoteSheetProblem(state, set.edits[frame.edit].path,
                             "its sheet " + HexName(task.id) + " cannot be decoded: " + reason, {frame.edit});
        }
        return false;
    }
    state->original.width = picture.width;
    state->original.height = picture.height;
    state->original.rgba = std::move(picture.rgba);
    state->base = state->original.rgba;
    state->writer.assign(size_t{state->original.width} * state->original.height, kNobody);
    // The checks run in order, and `hasFile` is set only when all pass; otherwise `base` stays the
    // original. The length check keeps the pixel loop and all later indexing into `base` within
    // bounds.
    if (task.hasSheetFile && !(leaveOutBad && set.edits[task.sheetFileEdit].bad) &&
        ReadWholeFile(ExportPath(input, set.edits[task.sheetFileEdit].path), &state->fileBytes) &&
        DecodePngRgba(state->fileBytes.data(), state->fileBytes.size(), &picture, &reason) &&
        picture.rgba.size() == state->base.size()) {
        state->hasFile = true;
        state->base = std::move(picture.rgba);
        for (size_t i = 0; i < state->writer.size(); ++i) {
            // Pixels the sheet file changed are claimed for its edit, so a frame that disagrees
            // becomes a conflict. The unchanged ones stay free for frames to set.
            if (!SamePixel(&state->base[4 * i], &state->original.rgba[4 * i])) {
                state->writer[i] = static_cast<int32_t>(task.sheetFileEdit);
            }
        }
    }
    // Copied only now, so that the frames' edits land on top of the sheet file's.
    state->target = state->base;
    return true;
}

// Sheet pixel `at` takes `value` from edit `edit`; two edits that disagree
// are a conflict.
void Write(SheetState* state, size_t edit, int64_t at, const unsigned char* value)
{
    const size_t i = static_cast<size_t>(at);
    unsigned char* pixel = &state->target[4 * i];
    // The first edit to reach a pixel sets it. A later one with the same value passes silently;
    // one with another value leaves the pixel alone and is noted as a conflict.
    if (state->writer[i] == kNobody) {
        std::memcpy(pixel, value, 4);
        state->writer[i] = static_cast<int32_t>(edit);
    } else if (!SamePixel(pixel, value)) {
        const size_t other = static_cast<size_t>(state->writer[i]);
        // Sorting the two indexes makes edits 5 and 2 the same key as 2 and 5, and emplace keeps
        // the position found first, so a pair is reported once however many pixels it disputes.
        state->conflicts.emplace(std::minmax(edit, other), at);
    }
}

bool DecodeFrame(const ImportInput& input, const EditSet& set, const FrameEdit& frame, std::vector<unsigned char>* rgba)
{
    // Pixels already held by the edit spare reading the file again.
    if (!frame.rgba.empty()) {
        *rgba = frame.rgba;
        return true;
    }
    std::vector<unsigned char> bytes;
    PngPicture picture;
    std::string reason;
    const FrameRecord& record = frame.planned->record;
    // The size must match the record's, because PutFrameBack indexes these pixels by the record's
    // frame positions.
    if (!ReadWholeFile(ExportPath(input, set.edits[frame.edit].path), &bytes) ||
        !DecodePngRgba(bytes.data(), bytes.size(), &picture, &reason) ||
        picture.width != static_cast<uint32_t>(record.width) || picture.height != static_cast<uint32_t>(record.height)) {
        return false;
    }
    *rgba = std::move(picture.rgba);
    return true;
}

void PutFrameBack(const ImportInput& input, const EditSet& set, const FrameEdit& frame, SheetState* state)
{
    std::vector<unsigned char> after;
    if (!DecodeFrame(input, set, frame, &after)) {
        NoteSheetProblem(state, set.edits[frame.edit].path, "the frame can no longer be read", {frame.edit});
        return;
    }
    const FrameRecord& record = frame.planned->record;
    const Sheet* sheet = state->id == 0 ? nullptr : &state->original;
    // Cut from the original sheet, not from `base`: a frame left untouched then yields no edits
    // and cannot undo what the sheet file changed.
    const std::vector<unsigned char> before = CutFrameRgba(record, sheet);
    const std::vector<int64_t> source =
        SourceMap(record, sheet == nullptr ? 0 : sheet->width, sheet == nullptr ? 0 : sheet->height);
    uint64_t outside = 0;
    for (size_t p = 0; p < source.size(); ++p) {
        if (!IsEdit(&before[4 * p], &after[4 * p])) {
            continue;
        }
        if (source[p] < 0) {
            // Without a sheet every source is -1, so each edited pixel is counted here.
            ++outside;
        } else {
            Write(state, frame.edit, source[p], &after[4 * p]);
        }
    }
    // One problem covers the whole frame. Its pixels inside pieces have been written by now, and
    // nothing is undone here.
    if (outside > 0) {
        NoteSheetProblem(state, set.edits[frame.edit].path,
                         std::to_string(outside) + " changed pixels lie outside every piece: they cannot go back",
                         {frame.edit});
    }
    // Moved last, since the loop above still reads `after`; FindSharing needs these pixels later.
    state->edited.emplace_back(frame.planned, std::move(after));
}

void ReportConflicts(const EditSet& set, SheetState* state)
{
    for (const auto& [pair, at] : state->conflicts) {
        const uint32_t width = state->original.width;
        // Turns the pixel index back into column and row: on a sheet 100 wide, 1234 is (34, 12).
        const std::string where = "sheet " + HexName(state->id) + " pixel (" + std::to_string(at % width) + ", " +
                                  std::to_string(at / width) + ")";
        // An edit conflicts with itself when its frame shows one sheet pixel at two places and
        // they were given different values.
        if (pair.first == pair.second) {
            NoteSheetProblem(state, set.edits[pair.first].path, "two of its pixels give " + where + " different values",
                             {pair.first});
        } else {
            // Neither side is preferred: both edits are listed as left out, under the path of the
            // one with the lower index.
            NoteSheetProblem(state, set.edits[pair.first].path,
                             "conflicts with " + set.edits[pair.second].path + ": they give " + where +
                                 " different values",
                             {pair.first, pair.second});
        }
    }
}

// Plan lines for the frames of this sheet that show changed sheet pixels
// that were not changed in them: frames sharing pixels with an edit, and
// edited frames that show one sheet pixel at two places.
void FindSharing(const ImportInput& input, const std::vector<unsigned char>& changed, SheetState* state)
{
    const auto frames = input.bySheet.find(state->id);
    if (frames == input.bySheet.end()) {
        return;
    }
    for (const PlannedFrame* frame : frames->second) {
        // Stays null for a frame without an edit that was put back, which selects the counting
        // rule and the wording below.
        const std::vector<unsigned char>* after = nullptr;
        for (const auto& [planned, pixels] : state->edited) {
            after = planned == frame ? &pixels : after;
        }
        const std::vector<int64_t> source = SourceMap(frame->record, state->original.width, state->original.height);
        const std::vector<unsigned char> before = after != nullptr ? CutFrameRgba(frame->record, &state->original)
                                                                   : std::vector<unsigned char>();
        uint64_t shown = 0;
        for (size_t p = 0; p < source.size(); ++p) {
            // An unedited frame counts every changed sheet pixel it shows. An edited one counts
            // only those where its own pixel was not edited, as when a sheet pixel appears twice
            // and only one copy was painted.
            if (source[p] >= 0 && changed[static_cast<size_t>(source[p])] != 0 &&
                (after == nullptr || !IsEdit(&before[4 * p], &(*after)[4 * p]))) {
                ++shown;
            }
        }
        if (shown > 0) {
            const std::string path = FrameFile(frame->animation, frame->number);
            state->outcome.shared.push_back(
                "frame " + path + " (" + std::string(frame->record.name) + "): " +
                (after == nullptr ? "shows the edit at " + std::to_string(shown) + " pixels it shares with an edited frame"
                                  : "shows its edit at " + std::to_string(shown) +
                                        " more pixels, where it shows a changed sheet pixel again"));
        }
    }
}

// `changedFromBase` must be relative to the pixels of the PNG being rewritten: the sheet file's
// when there is one, otherwise the record's.
void Encode(const ImportInput& input, SheetState* state, const std::vector<unsigned char>& changedFromBase)
{
    SheetOutcome& outcome = state->outcome;
    outcome.pixelHash = ContentHash(state->target.data(), state->target.size());
    bool beyondFile = false;
    for (unsigned char c : changedFromBase) {
        beyondFile = beyondFile || c != 0;
    }
    // No frame added anything to the sheet file, so its bytes are passed on without encoding them
    // again.
    if (state->hasFile && !beyondFile) {
        outcome.asFile = true;
        outcome.data = std::move(state->fileBytes);
        return;
    }
    // LoadSheet has found this record already, or WorkOnSheet would have returned before this
    // point.
    RecordData record;
    FindRecordData(input.container, state->id, &record);
    const unsigned char* original = state->hasFile ? state->fileBytes.data() : record.data;
    const size_t size = state->hasFile ? state->fileBytes.size() : record.size;
    std::string error;
    if (!RewritePng(original, size, state->target.data(), changedFromBase.data(), &outcome.data,
                    &outcome.from, &outcome.to, &error)) {
        // Empty data keeps a failed encode from passing for a new sheet; no edit is blamed.
        outcome.data.clear();
        NoteSheetProblem(state, SheetFile(state->id), "the new sheet cannot be encoded: " + error, {});
    }
}

// Where `a` and `b`, two pictures of `pixels` RGBA pixels, differ.
std::vector<unsigned char> Differences(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    // One byte per pixel, 0 or 1, so that the caller can sum them. `b` must be at least as long as
    // `a`.
    std::vector<unsigned char> differ(a.size() / 4);
    for (size_t i = 0; i < differ.size(); ++i) {
        differ[i] = SamePixel(&a[4 * i], &b[4 * i]) ? 0 : 1;
    }
    return differ;
}

// Lets the sheet record's pages go once the sheet is done with, so that
// memory does not grow with the container.
struct RecordLetGo {
    const ContainerInput& container;
    uint32_t id = 0;

    RecordLetGo(const ContainerInput& input, uint32_t record) : container(input), id(record) {}
    RecordLetGo(const RecordLetGo&) = delete;
    RecordLetGo& operator=(const RecordLetGo&) = delete;
    ~RecordLetGo()
    {
        RecordData record;
        if (id != 0 && FindRecordData(container, id, &record)) {
            ReleaseRecordData(container, record);
        }
    }
};

}  // namespace

SheetOutcome WorkOnSheet(const ImportInput& input, const EditSet& set, const SheetTask& task, SheetWorkMode mode)
{
    const bool leaveOutBad = mode.leaveOutBad;
    SheetState state;
    state.id = task.id;
    // Covers every return below, a failed load included. SheetState keeps its own copies of the
    // pixels, so it does not depend on the record's pages.
    const RecordLetGo letGo{input.container, task.id};
    if (task.id != 0 && !LoadSheet(input, set, task, leaveOutBad, &state)) {
        return std::move(state.outcome);
    }
    for (const FrameEdit& frame : task.frames) {
        // The order of the frames decides which edit sets a disputed pixel first.
        if (!(leaveOutBad && set.edits[frame.edit].bad)) {
            PutFrameBack(input, set, frame, &state);
        }
    }
    if (task.id == 0) {
        return std::move(state.outcome);
    }
    ReportConflicts(set, &state);
    // Measured against the original, while Encode gets the difference from `base`. If the sheet
    // file changes 10 pixels and a frame 3 others, 13 are counted here and 3 are marked for
    // encoding.
    const std::vector<unsigned char> changed = Differences(state.target, state.original.rgba);
    SheetOutcome& outcome = state.outcome;
    for (unsigned char c : changed) {
        outcome.pixelsChanged += c;
    }
    // A sheet file counts as a change even when its pixels equal the original's, since its bytes
    // still replace the record's.
    outcome.changed = outcome.pixelsChanged > 0 || state.hasFile;
    // A set, so that a frame edited more than once is counted once.
    std::set<const PlannedFrame*> frames;
    for (const auto& [planned, pixels] : state.edited) {
        frames.insert(planned);
    }
    outcome.framesChanged = frames.size();
    FindSharing(input, changed, &state);
    if (mode.encode && outcome.changed) {
        Encode(input, &state, Differences(state.target, state.base));
    }
    return std::move(state.outcome);
}
