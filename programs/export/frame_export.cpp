#include "export/frame_export.h"

#include <cstdio>
#include <deque>
#include <set>
#include <unordered_map>
#include <string>
#include <utility>

#include "codec/png_encode.h"
#include "codec/png_rows.h"
#include "common/content_hash.h"
#include "platform/job_batches.h"

namespace {

// The frames of a batch.
constexpr BatchLimits kBatchLimits{16, int64_t{1} << 20};
// How far past a batch the next sheet is looked for, in frames.
constexpr size_t kSheetLookAhead = 64;
// Frame pixels started ahead while the thread that writes is busy before the
// first frame (the directory's files): enough to keep the workers going
// meanwhile, few enough that the results held stay a few megabytes.
constexpr int64_t kPixelsAheadOfFrames = int64_t{2} << 20;

struct FrameResult {
    bool sheetMissing = false;
    std::string sheetError;
    uint32_t sheetWidth = 0;
    uint32_t sheetHeight = 0;
    bool encoded = false;
    std::vector<unsigned char> png;
    std::vector<unsigned char> pixels;  // RGBA as written, when kept for the animation
    uint64_t rgbaHash = 0;              // of the RGBA as written
    uint64_t pngHash = 0;               // of the PNG file's bytes
};

// The pixels composited over black, as RGB.
std::vector<unsigned char> OverBlack(const std::vector<unsigned char>& rgba, uint32_t width, uint32_t height)
{
    std::vector<unsigned char> rgb(size_t{3} * width * height);
    for (uint32_t y = 0; y < height; ++y) {
        CompositeOverBlack(rgba.data() + size_t{4} * width * y, rgb.data() + size_t{3} * width * y, width);
    }
    return rgb;
}

// RGB over black as RGBA with alpha 255.
std::vector<unsigned char> OpaqueRgba(const std::vector<unsigned char>& rgb)
{
    std::vector<unsigned char> rgba(rgb.size() / 3 * 4);
    for (size_t i = 0, o = 0; i < rgb.size(); i += 3, o += 4) {
        rgba[o] = rgb[i];
        rgba[o + 1] = rgb[i + 1];
        rgba[o + 2] = rgb[i + 2];
        rgba[o + 3] = 255;
    }
    return rgba;
}

FrameResult MakeFrame(const PlannedFrame& frame, RecordSheets* sheets, bool opaque, bool keepPixels)
{
    FrameResult result;
    std::shared_ptr<const Sheet> sheet;
    if (frame.sheetId != 0) {
        sheet = SheetOfRecord(sheets, frame.sheetId);
        if (sheet->rgba.empty()) {
            result.sheetMissing = true;
            result.sheetError = sheet->error;
            return result;
        }
        result.sheetWidth = sheet->width;
        result.sheetHeight = sheet->height;
    }
    const uint32_t width = static_cast<uint32_t>(frame.record.width);
    const uint32_t height = static_cast<uint32_t>(frame.record.height);
    std::vector<unsigned char> rgba = CutFrameRgba(frame.record, sheet.get());
    sheet.reset();
    if (opaque) {
        const std::vector<unsigned char> rgb = OverBlack(rgba, width, height);
        result.encoded = EncodePngFrame(rgb.data(), width, height, 3, &result.png);
        std::vector<unsigned char> written = OpaqueRgba(rgb);
        result.rgbaHash = ContentHash(written.data(), written.size());
        if (keepPixels) {
            result.pixels = std::move(written);
        }
    } else {
        result.encoded = EncodePngFrame(rgba.data(), width, height, 4, &result.png);
        result.rgbaHash = ContentHash(rgba.data(), rgba.size());
        if (keepPixels) {
            result.pixels = std::move(rgba);
        }
    }
    result.pngHash = ContentHash(result.png.data(), result.png.size());
    return result;
}

// Writes a frame made on a worker, or adds its problems.  True when written.
bool WriteFrame(ExportContext* context, const PlannedFrame& frame, const FrameResult& result,
                std::set<uint32_t>* sheetsReported)
{
    const std::string what = "frame " + std::string(frame.record.name);
    StepProgress(&context->progress);
    if (result.sheetMissing) {
        const auto listed = context->sheets.find(frame.sheetId);
        if (listed != context->sheets.end()) {
            listed->second.refused = true;
        }
        if (sheetsReported->insert(frame.sheetId).second) {
            AddProblem(&context->problems, "sheet " + HexName(frame.sheetId), result.sheetError);
        }
        AddProblem(&context->problems, what,
                   "left out: its sheet " + HexName(frame.sheetId) + " is missing or cannot be decoded");
        return false;
    }
    if (!result.encoded) {
        AddProblem(&context->problems, what, "left out: the PNG encoder failed");
        return false;
    }
    const std::string file = FrameFile(frame.animation, frame.number);
    std::string error;
    if (!EnsureDirectory(&context->dir, HexName(frame.animation))) {
        AddProblem(&context->problems, what, "cannot make the directory " + HexName(frame.animation));
        return false;
    }
    if (!WriteOutputFile(context->dir, file, result.png.data(), result.png.size(), &error)) {
        AddProblem(&context->problems, what, file + ": " + error);
        return false;
    }
    if (frame.sheetId != 0) {
        ManifestSheet& sheet = context->sheets[frame.sheetId];
        sheet.id = frame.sheetId;
        sheet.sized = true;
        sheet.width = result.sheetWidth;
        sheet.height = result.sheetHeight;
    }
    ManifestAnimation& animation = context->animations[frame.animation];
    animation.number = frame.animation;
    ManifestFrame entry;
    entry.number = frame.number;
    entry.name = std::string(frame.record.name);
    entry.width = static_cast<uint32_t>(frame.record.width);
    entry.height = static_cast<uint32_t>(frame.record.height);
    entry.sheet = frame.sheetId;
    entry.pieces = frame.record.pieceCount;
    entry.rgbaHash = result.rgbaHash;
    entry.pngHash = result.pngHash;
    animation.frames.push_back(std::move(entry));
    return true;
}

// The plan index of the last frame of each key: a sheet or an animation.
template <typename Key>
std::unordered_map<uint32_t, size_t> LastIndexBy(const std::vector<PlannedFrame>& plan, Key key)
{
    std::unordered_map<uint32_t, size_t> last;
    for (size_t i = 0; i < plan.size(); ++i) {
        last[key(plan[i])] = i;
    }
    return last;
}

// The first sheet other than the one of plan[from - 1] that the frames from
// `from` on need, within the look-ahead; 0 for none.
uint32_t NextSheet(const std::vector<PlannedFrame>& plan, size_t from)
{
    const uint32_t current = from > 0 ? plan[from - 1].sheetId : 0;
    for (size_t i = from; i < plan.size() && i < from + kSheetLookAhead; ++i) {
        if (plan[i].sheetId != 0 && plan[i].sheetId != current) {
            return plan[i].sheetId;
        }
    }
    return 0;
}

// The export of the frames under way: the batches on the workers, the decodes
// of sheets to come, and what the frames written so far leave.
struct FramesUnderWay {
    FramesUnderWay(ExportContext* context, const std::vector<PlannedFrame>& plan, RecordSheets* sheets)
        : context(context), plan(plan), sheets(sheets), tableReleases(context->input)
    {
    }

    ExportContext* context;
    const std::vector<PlannedFrame>& plan;
    RecordSheets* sheets;
    AnimationsUnderWay* animations = nullptr;
    // Each sheet is forgotten once the last frame cut from it is made and
    // every frame before it, so that the memory of an export grows with the
    // sheets in use, not with the sheets of the container.
    std::unordered_map<uint32_t, size_t> lastUse;
    std::unordered_map<uint32_t, size_t> lastFrame;  // of each animation
    bool keepPixels = false;
    HeldFrames held;
    Batches<FrameResult> batches;
    // Decodes of the next sheet, each with the first frame after the batch
    // that started it: once that frame is made, a decode not begun is dropped.
    std::deque<std::pair<WorkerJob<bool>, size_t>> prefetches;
    uint32_t lastPrefetched = 0;
    size_t next = 0;  // the first frame of the plan not yet in a batch
    std::set<uint32_t> sheetsReported;
    size_t released = 0;  // bytes of the frame table let go
    ReleaseQueue tableReleases;
};

// Hands the next frames of the plan to the workers as one batch, and the
// decode of the next sheet they will need after it.
void StartNextBatch(FramesUnderWay* way)
{
    const std::vector<PlannedFrame>& plan = way->plan;
    const size_t begin = way->next;
    int64_t pixels = 0;
    while (way->next < plan.size() && !BatchIsFull(kBatchLimits, way->next - begin, pixels)) {
        pixels += int64_t{plan[way->next].record.width} * plan[way->next].record.height;
        ++way->next;
    }
    const size_t end = way->next;
    RecordSheets* sheets = way->sheets;
    const bool opaque = way->context->settings.opaque;
    const bool keepPixels = way->keepPixels;
    StartBatch(&way->batches, way->context->pool, begin, [&plan, begin, end, sheets, opaque, keepPixels] {
        std::vector<FrameResult> results;
        results.reserve(end - begin);
        for (size_t i = begin; i < end; ++i) {
            results.push_back(MakeFrame(plan[i], sheets, opaque, keepPixels));
        }
        return results;
    });
    const uint32_t sheet = NextSheet(plan, end);
    if (sheet != 0 && sheet != way->lastPrefetched) {
        way->lastPrefetched = sheet;
        way->prefetches.emplace_back(RunOnWorker(way->context->pool,
                                                 [sheets, sheet] {
                                                     DecodeRecordSheetAhead(sheets, sheet);
                                                     return true;
                                                 }),
                                     end);
    }
}

// Writes frame `index` of the plan, made on a worker, holds its pixels for its
// animation, and starts the animation's encoding after its last frame.
void FinishFrame(FramesUnderWay* way, size_t index, FrameResult* result)
{
    const PlannedFrame& frame = way->plan[index];
    // Every frame before this one is made: batches run out of order on the
    // threads, and a sheet forgotten by its last frame's batch while an
    // earlier batch still needed it would be decoded again and kept.
    if (frame.sheetId != 0 && way->lastUse.at(frame.sheetId) == index) {
        ForgetSheet(&way->sheets->cache, frame.sheetId);
    }
    if (WriteFrame(way->context, frame, *result, &way->sheetsReported) && way->keepPixels) {
        HoldFrame(&way->held, frame.animation,
                  HeldFrame{frame.number, std::string(frame.record.name), static_cast<uint32_t>(frame.record.width),
                            static_cast<uint32_t>(frame.record.height), std::move(result->pixels)});
    }
    std::vector<HeldFrame> frames;
    if (way->keepPixels && way->lastFrame.at(frame.animation) == index &&
        TakeHeldFrames(&way->held, frame.animation, &frames)) {
        StartHeldAnimation(way->context, way->animations, frame.animation, std::move(frames));
    }
}

// Takes the first batch back and writes its frames in plan order.
void FinishFirstBatch(FramesUnderWay* way, size_t inFlight)
{
    size_t begin = 0;
    std::vector<FrameResult> results = TakeFirstBatch(&way->batches, &begin);
    // A decode ahead that has not started by the time its frames are made is
    // no longer wanted.
    while (!way->prefetches.empty() && way->prefetches.front().second < begin + results.size()) {
        AbandonJob(&way->prefetches.front().first);
        way->prefetches.pop_front();
    }
    for (size_t k = 0; k < results.size(); ++k) {
        FinishFrame(way, begin + k, &results[k]);
    }
    WriteEncodedAnimations(way->context, way->animations, inFlight);
    // The table's records up to the last frame written are done with.
    const size_t done = way->plan[begin + results.size() - 1].record.offset;
    const unsigned char* table = way->context->frameTable.data;
    if (done > way->released && table != nullptr) {
        QueueRelease(&way->tableReleases, table + way->released, done - way->released);
        way->released = done;
    }
}

// The batches started before the first frame is written: the usual number,
// and with workers to make them, more up to a number of pixels.
void StartFirstBatches(FramesUnderWay* way, size_t inFlight)
{
    const WorkerPool* pool = way->context->pool;
    const bool workers = pool != nullptr && !pool->threads.empty();
    int64_t pixels = 0;
    while (way->next < way->plan.size() &&
           (way->batches.jobs.size() < inFlight || (workers && pixels < kPixelsAheadOfFrames))) {
        const size_t begin = way->next;
        StartNextBatch(way);
        for (size_t i = begin; i < way->next; ++i) {
            pixels += int64_t{way->plan[i].record.width} * way->plan[i].record.height;
        }
    }
}

}  // namespace

void ExportFrames(ExportContext* context, const std::vector<PlannedFrame>& plan, RecordSheets* sheets,
                  AnimationsUnderWay* animations, const std::function<void()>& beforeFrames)
{
    FramesUnderWay way(context, plan, sheets);
    way.animations = animations;
    way.lastUse = LastIndexBy(plan, [](const PlannedFrame& frame) { return frame.sheetId; });
    way.lastFrame = LastIndexBy(plan, [](const PlannedFrame& frame) { return frame.animation; });
    const ExportSettings& settings = context->settings;
    way.keepPixels = settings.animations || settings.gif || settings.atlas;
    way.held.budget = settings.heldFrameBudget;
    const size_t inFlight = JobsInFlight(context->pool);
    StartFirstBatches(&way, inFlight);
    beforeFrames();
    while (way.next < plan.size() || !way.batches.jobs.empty()) {
        while (way.next < plan.size() && way.batches.jobs.size() < inFlight) {
            StartNextBatch(&way);
        }
        FinishFirstBatch(&way, inFlight);
    }
    for (auto& [job, first] : way.prefetches) {
        AbandonJob(&job);
    }
}
