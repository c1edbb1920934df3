/*
 * Cuts the planned frames from their sheets, encodes them as PNG and enters each written one in
 * the context. The plan is split into runs of neighbouring frames; a worker makes each run with
 * MakeFrame, and the calling thread takes the runs in plan order to write files and report
 * problems. Workers share the plan, the table of last uses and the sheet cache, while the
 * context's directory, problems and entries are left to the calling thread.
 */
#include "export/frame_export.h"

#include <cstdio>
#include <deque>
#include <set>
#include <unordered_map>
#include <string>
#include <utility>

#include "export/png_frame.h"

namespace {

// A batch holds at most this many frames and, beyond its first, at most this
// many pixels.
constexpr size_t kBatchFrames = 16;
constexpr int64_t kBatchPixels = int64_t{1} << 20;

// Either `sheetMissing` is set and nothing was cut, or `encoded` tells whether `png` can be used.
// The sheet's size stays 0 for a frame without a sheet.
struct FrameResult {
    bool sheetMissing = false;
    std::string sheetError;
    uint32_t sheetWidth = 0;
    uint32_t sheetHeight = 0;
    bool encoded = false;
    std::vector<unsigned char> png;
};

FrameResult MakeFrame(const PlannedFrame& frame, SheetCache* sheets, bool opaque)
{
    FrameResult result;
    std::shared_ptr<const Sheet> sheet;
    // Id 0 stands for no sheet; CutFrameRgba then gets a null pointer.
    if (frame.sheetId != 0) {
        sheet = GetSheet(sheets, frame.sheetId);
        // A sheet without pixels is one that could not be had, and its `error` goes along for the
        // report.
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
    // The pixels are copied out by now. Letting go before the slow encoding allows a sheet that
    // was forgotten meanwhile to be freed.
    sheet.reset();
    if (opaque) {
        const std::vector<unsigned char> rgb = OverBlack(rgba, width, height);
        result.encoded = EncodePngFrame(rgb.data(), width, height, 3, &result.png);
    } else {
        result.encoded = EncodePngFrame(rgba.data(), width, height, 4, &result.png);
    }
    return result;
}

}  // namespace

void ExportFrames(ExportContext* context, const std::vector<PlannedFrame>& plan, SheetCache* sheets)
{
    // Each sheet is forgotten once the last frame cut from it is made, so
    // that the memory of an export grows with the sheets in use, not with
    // the sheets of the container.
    std::unordered_map<uint32_t, size_t> lastUse;
    for (size_t i = 0; i < plan.size(); ++i) {
        // Later frames overwrite earlier ones: sheets 5, 5, 7, 5 leave 3 for sheet 5 and 2 for
        // sheet 7.
        lastUse[plan[i].sheetId] = i;
    }
    using Batch = WorkerJob<std::vector<FrameResult>>;
    std::deque<Batch> batches;
    std::deque<size_t> starts;
    size_t next = 0;
    const bool opaque = context->settings.opaque;
    auto launch = [&] {
        const size_t begin = next;
        int64_t pixels = 0;
        while (next < plan.size() && next - begin < kBatchFrames) {
            const int64_t framePixels = int64_t{plan[next].record.width} * plan[next].record.height;
            // The first frame is taken whatever its size, or one larger than the limit would never
            // be launched. Four frames of 512 by 512 make exactly 1048576 pixels and fit; a fifth
            // starts the next batch.
            if (next > begin && pixels + framePixels > kBatchPixels) {
                break;
            }
            pixels += framePixels;
            ++next;
        }
        const size_t end = next;
        starts.push_back(begin);
        // `begin` and `end` are copied, as they end with this call and `next` moves on. The plan
        // and `lastUse` are held by reference, which works because the function does not return
        // normally before every batch is taken.
        batches.push_back(RunOnWorker(context->pool, [&plan, &lastUse, begin, end, sheets, opaque] {
            std::vector<FrameResult> results;
            results.reserve(end - begin);
            for (size_t i = begin; i < end; ++i) {
                results.push_back(MakeFrame(plan[i], sheets, opaque));
                // at() only reads, where operator[] could insert and change the map under other
                // workers. Batches run side by side, so the last use in the plan need not be the
                // last in time; a frame that already holds the sheet keeps it through its own
                // shared_ptr.
                if (plan[i].sheetId != 0 && lastUse.at(plan[i].sheetId) == i) {
                    ForgetSheet(sheets, plan[i].sheetId);
                }
            }
            return results;
        }));
    };
    const size_t inFlight = JobsInFlight(context->pool);
    std::set<uint32_t> sheetsReported;
    while (next < plan.size() || !batches.empty()) {
        while (next < plan.size() && batches.size() < inFlight) {
            launch();
        }
        std::vector<FrameResult> results = TakeJobResult(&batches.front());
        // Result k of this batch belongs to plan[begin + k], so `starts` has to be popped together
        // with `batches`.
        const size_t begin = starts.front();
        batches.pop_front();
        starts.pop_front();
        for (size_t k = 0; k < results.size(); ++k) {
            const PlannedFrame& frame = plan[begin + k];
            FrameResult& result = results[k];
            const std::string what = "frame " + std::string(frame.record.name);
            StepProgress(&context->progress);
            if (result.sheetMissing) {
                // insert() gives true only the first time, so a bad sheet is reported once, and
                // then each frame that needed it.
                if (sheetsReported.insert(frame.sheetId).second) {
                    AddProblem(&context->problems, "sheet " + HexName(frame.sheetId), result.sheetError);
                }
                AddProblem(&context->problems, what, "left out: its sheet " + HexName(frame.sheetId) + " is missing or cannot be decoded");
                continue;
            }
            if (!result.encoded) {
                AddProblem(&context->problems, what, "left out: the PNG encoder failed");
                continue;
            }
            const std::string file = FrameFile(frame.animation, frame.number);
            std::string error;
            // The frame's file lies in its animation's directory, which must be there before the
            // write.
            if (!EnsureDirectory(&context->dir, HexName(frame.animation))) {
                AddProblem(&context->problems, what, "cannot make the directory " + HexName(frame.animation));
                continue;
            }
            if (!WriteOutputFile(context->dir, file, result.png.data(), result.png.size(), &error)) {
                AddProblem(&context->problems, what, file + ": " + error);
                continue;
            }
            if (frame.sheetId != 0) {
                // Reached only after the frame's file is written. operator[] makes the entry at
                // the sheet's first frame, and later frames set the same values again.
                ManifestSheet& sheet = context->sheets[frame.sheetId];
                sheet.id = frame.sheetId;
                sheet.sized = true;
                sheet.width = result.sheetWidth;
                sheet.height = result.sheetHeight;
            }
            // An animation gets its entry here with its first written frame, so one whose frames
            // all failed gets none from this loop. Its canvas size is left to ExportAnimations.
            ManifestAnimation& animation = context->animations[frame.animation];
            animation.number = frame.animation;
            ManifestFrame entry;
            entry.number = frame.number;
            entry.name = std::string(frame.record.name);
            // ExportAnimations holds this size against the decoded file when it reads the frame
            // back.
            entry.width = static_cast<uint32_t>(frame.record.width);
            entry.height = static_cast<uint32_t>(frame.record.height);
            entry.sheet = frame.sheetId;
            entry.pieces = frame.record.pieceCount;
            animation.frames.push_back(std::move(entry));
        }
    }
}
