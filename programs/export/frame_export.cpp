#include "export/frame_export.h"

#include <deque>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

#include "export/frame_job.h"
#include "export/frame_written.h"
#include "platform/job_batches.h"
#include "platform/job_window.h"

namespace {

// The frames of a batch.
constexpr BatchLimits kBatchLimits{16, int64_t{1} << 20};
// How far past a batch the next sheet is looked for, in frames.
constexpr size_t kSheetLookAhead = 64;
// Frame pixels started ahead while the thread that writes is busy before the
// first frame (the directory's files): enough to keep the workers going
// meanwhile, few enough that the results held stay a few megabytes.
constexpr int64_t kPixelsAheadOfFrames = int64_t{2} << 20;

// The frames of one batch made on a worker, from plan index `begin` on.
struct FrameBatch {
    size_t begin = 0;
    std::vector<FrameResult> results;
};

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

// The schedule of the frames' export: the batches on the workers, the decodes
// of sheets to come, and what the frames written so far leave.
struct FrameSchedule {
    FrameSchedule(ExportContext* run, const std::vector<PlannedFrame>& frames, RecordSheets* recordSheets)
        : context(run), plan(frames), sheets(recordSheets), batches(run->pool), tableReleases(run->input)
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
    FrameMaking making;
    HeldFrames held;
    JobWindow<FrameBatch> batches;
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
void StartNextBatch(FrameSchedule* schedule)
{
    const std::vector<PlannedFrame>& plan = schedule->plan;
    const size_t begin = schedule->next;
    int64_t pixels = 0;
    while (schedule->next < plan.size() && !BatchIsFull(kBatchLimits, schedule->next - begin, pixels)) {
        pixels += int64_t{plan[schedule->next].record.width} * plan[schedule->next].record.height;
        ++schedule->next;
    }
    const size_t end = schedule->next;
    RecordSheets* sheets = schedule->sheets;
    const FrameMaking making = schedule->making;
    SubmitJob(&schedule->batches, [&plan, begin, end, sheets, making] {
        FrameBatch batch{begin, {}};
        batch.results.reserve(end - begin);
        for (size_t i = begin; i < end; ++i) {
            batch.results.push_back(MakeFrame(plan[i], sheets, making));
        }
        return batch;
    });
    const uint32_t sheet = NextSheet(plan, end);
    if (sheet != 0 && sheet != schedule->lastPrefetched) {
        schedule->lastPrefetched = sheet;
        schedule->prefetches.emplace_back(RunOnWorker(schedule->context->pool,
                                                      [sheets, sheet] {
                                                          DecodeRecordSheetAhead(sheets, sheet);
                                                          return true;
                                                      }),
                                          end);
    }
}

// Writes frame `index` of the plan, made on a worker, holds its pixels for its
// animation, and starts the animation's encoding after its last frame.
void FinishFrame(FrameSchedule* schedule, size_t index, FrameResult* result)
{
    const PlannedFrame& frame = schedule->plan[index];
    // Every frame before this one is made: batches run out of order on the
    // threads, and a sheet forgotten by its last frame's batch while an
    // earlier batch still needed it would be decoded again and kept.
    if (frame.sheetId != 0 && schedule->lastUse.at(frame.sheetId) == index) {
        ForgetSheet(&schedule->sheets->cache, frame.sheetId);
    }
    if (WriteFrame(schedule->context, frame, *result, &schedule->sheetsReported) &&
        schedule->making.keepPixels) {
        HoldFrame(&schedule->held, frame.animation,
                  HeldFrame{frame.number, std::string(frame.record.name), static_cast<uint32_t>(frame.record.width),
                            static_cast<uint32_t>(frame.record.height), std::move(result->pixels)});
    }
    std::vector<HeldFrame> frames;
    if (schedule->making.keepPixels && schedule->lastFrame.at(frame.animation) == index &&
        TakeHeldFrames(&schedule->held, frame.animation, &frames)) {
        StartHeldAnimation(schedule->context, schedule->animations, frame.animation, std::move(frames));
    }
}

// Takes the first batch back and writes its frames in plan order.
void WriteOldestBatch(FrameSchedule* schedule)
{
    FrameBatch batch = TakeOldestJob(&schedule->batches);
    const size_t begin = batch.begin;
    std::vector<FrameResult>& results = batch.results;
    // A decode ahead that has not started by the time its frames are made is
    // no longer wanted.
    while (!schedule->prefetches.empty() && schedule->prefetches.front().second < begin + results.size()) {
        AbandonJob(&schedule->prefetches.front().first);
        schedule->prefetches.pop_front();
    }
    for (size_t k = 0; k < results.size(); ++k) {
        FinishFrame(schedule, begin + k, &results[k]);
    }
    WriteEncodedAnimations(schedule->context, schedule->animations, schedule->batches.size);
    // The table's records up to the last frame written are done with.
    const size_t done = schedule->plan[begin + results.size() - 1].record.offset;
    const unsigned char* table = schedule->context->frameTable.data;
    if (done > schedule->released && table != nullptr) {
        QueueRelease(&schedule->tableReleases, table + schedule->released, done - schedule->released);
        schedule->released = done;
    }
}

// The batches started before the first frame is written: the usual number,
// and with workers to make them, more up to a number of pixels.
void StartFirstBatches(FrameSchedule* schedule)
{
    const WorkerPool* pool = schedule->context->pool;
    const bool workers = pool != nullptr && !pool->threads.empty();
    int64_t pixels = 0;
    while (schedule->next < schedule->plan.size() &&
           (HasRoom(schedule->batches) || (workers && pixels < kPixelsAheadOfFrames))) {
        const size_t begin = schedule->next;
        StartNextBatch(schedule);
        for (size_t i = begin; i < schedule->next; ++i) {
            pixels += int64_t{schedule->plan[i].record.width} * schedule->plan[i].record.height;
        }
    }
}

}  // namespace

void ExportFrames(ExportContext* context, const std::vector<PlannedFrame>& plan, RecordSheets* sheets,
                  AnimationsUnderWay* animations, const std::function<void()>& beforeFrames)
{
    FrameSchedule schedule(context, plan, sheets);
    schedule.animations = animations;
    schedule.lastUse = LastIndexBy(plan, [](const PlannedFrame& frame) { return frame.sheetId; });
    schedule.lastFrame = LastIndexBy(plan, [](const PlannedFrame& frame) { return frame.animation; });
    const ExportSettings& settings = context->settings;
    schedule.making.opaque = settings.opaque;
    schedule.making.keepPixels = AnimationFilesWanted(settings);
    schedule.held.budget = settings.heldFrameBudget;
    StartFirstBatches(&schedule);
    beforeFrames();
    while (schedule.next < plan.size() || !IsEmpty(schedule.batches)) {
        while (schedule.next < plan.size() && HasRoom(schedule.batches)) {
            StartNextBatch(&schedule);
        }
        WriteOldestBatch(&schedule);
    }
    for (auto& [job, first] : schedule.prefetches) {
        AbandonJob(&job);
    }
}
