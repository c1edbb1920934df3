#include "export/anim_export.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <utility>

#include "export/webp_anim.h"
#include "platform/mapped_file.h"
#include "png/png_decode.h"

namespace {

// The animation's file from its `count` frames, which frameAt(i, &frame,
// &error) gives in ascending number on a canvas of width x height.
template <typename FrameAt>
AnimationResult EncodeAnimation(uint32_t width, uint32_t height, int fps, int64_t maxPixels, size_t count,
                                FrameAt frameAt)
{
    AnimationResult result;
    if (int64_t{width} * height > maxPixels) {
        result.error = "the canvas is too large to hold";
        return result;
    }
    WebpWriter writer;
    if (!StartWebpAnimation(width, height, fps, &writer, &result.error)) {
        return result;
    }
    for (size_t i = 0; i < count; ++i) {
        const HeldFrame* frame = nullptr;
        if (!frameAt(i, &frame, &result.error) ||
            !AddWebpFrame(&writer, frame->rgba.data(), frame->width, frame->height, &result.error)) {
            return result;
        }
    }
    if (!FinishWebpAnimation(&writer, &result.webp, &result.error) && result.error.empty()) {
        result.error = "the WebP encoder failed";
    }
    return result;
}

AnimationResult EncodeHeldAnimation(const std::vector<HeldFrame>& frames, int fps, int64_t maxPixels)
{
    uint32_t width = 0;
    uint32_t height = 0;
    for (const HeldFrame& frame : frames) {
        width = std::max(width, frame.width);
        height = std::max(height, frame.height);
    }
    return EncodeAnimation(width, height, fps, maxPixels, frames.size(),
                           [&frames](size_t i, const HeldFrame** frame, std::string*) {
                               *frame = &frames[i];
                               return true;
                           });
}

// The animation read back from its frame files, one frame at a time.
AnimationResult EncodeWrittenAnimation(const OutputDir& dir, const ManifestAnimation& animation, int fps,
                                       int64_t maxPixels)
{
    HeldFrame picture;
    return EncodeAnimation(
        animation.width, animation.height, fps, maxPixels, animation.frames.size(),
        [&](size_t i, const HeldFrame** frame, std::string* error) {
            const ManifestFrame& written = animation.frames[i];
            const std::string file = FrameFile(animation.number, written.number);
            MappedFile bytes;
            PngPicture decoded;
            std::string why;
            if (!MapFileForReading(OutputPath(dir, file).c_str(), &bytes) ||
                !DecodePngRgba(bytes.data, bytes.size, &decoded, &why) || decoded.width != written.width ||
                decoded.height != written.height) {
                *error = "cannot read back " + file + (why.empty() ? "" : ": " + why);
                return false;
            }
            picture = HeldFrame{written.number, decoded.width, decoded.height, std::move(decoded.rgba)};
            *frame = &picture;
            return true;
        });
}

// Writes one animation's file; "" or why there is none.
std::string WriteAnimation(ExportContext* context, uint32_t number, AnimationResult result)
{
    StepProgress(&context->progress);
    std::string error = std::move(result.error);
    if (error.empty()) {
        WriteOutputFile(context->dir, HexName(number) + ".webp", result.webp.data(), result.webp.size(), &error);
    }
    return error;
}

}  // namespace

void StartHeldAnimation(ExportContext* context, AnimationsUnderWay* underWay, uint32_t number,
                        std::vector<HeldFrame> frames)
{
    const int fps = context->settings.fps;
    const int64_t maxPixels = context->settings.maxPixels;
    underWay->jobs.emplace(number, RunOnWorker(context->pool, [frames = std::move(frames), fps, maxPixels] {
                               return EncodeHeldAnimation(frames, fps, maxPixels);
                           }));
    underWay->started.push_back(number);
}

void WriteEncodedAnimations(ExportContext* context, AnimationsUnderWay* underWay, size_t keepAtMost)
{
    const auto write = [context, underWay](uint32_t number) {
        auto job = underWay->jobs.find(number);
        underWay->written[number] = WriteAnimation(context, number, TakeJobResult(&job->second));
        underWay->jobs.erase(job);
    };
    for (auto it = underWay->started.begin(); it != underWay->started.end();) {
        if (underWay->jobs.at(*it).result.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            ++it;
            continue;
        }
        write(*it);
        it = underWay->started.erase(it);
    }
    while (underWay->started.size() > keepAtMost) {
        write(underWay->started.front());
        underWay->started.pop_front();
    }
}

void ExportAnimations(ExportContext* context, AnimationsUnderWay* underWay)
{
    std::vector<ManifestAnimation*> order;
    std::vector<ManifestAnimation*> readBack;
    for (auto& [number, animation] : context->animations) {
        std::sort(animation.frames.begin(), animation.frames.end(),
                  [](const ManifestFrame& a, const ManifestFrame& b) { return a.number < b.number; });
        for (const ManifestFrame& frame : animation.frames) {
            animation.width = std::max(animation.width, frame.width);
            animation.height = std::max(animation.height, frame.height);
        }
        order.push_back(&animation);
        if (underWay->jobs.count(number) == 0 && underWay->written.count(number) == 0) {
            readBack.push_back(&animation);
        }
    }
    if (!context->settings.animations) {
        return;
    }
    std::deque<WorkerJob<AnimationResult>> jobs;
    size_t next = 0;
    const size_t inFlight = JobsInFlight(context->pool);
    const int fps = context->settings.fps;
    const int64_t maxPixels = context->settings.maxPixels;
    const OutputDir& dir = context->dir;
    for (ManifestAnimation* animation : order) {
        while (next < readBack.size() && jobs.size() < inFlight) {
            const ManifestAnimation* later = readBack[next++];
            jobs.push_back(RunOnWorker(context->pool, [&dir, later, fps, maxPixels] {
                return EncodeWrittenAnimation(dir, *later, fps, maxPixels);
            }));
        }
        const uint32_t number = animation->number;
        std::string error;
        if (auto written = underWay->written.find(number); written != underWay->written.end()) {
            error = written->second;
        } else if (auto job = underWay->jobs.find(number); job != underWay->jobs.end()) {
            error = WriteAnimation(context, number, TakeJobResult(&job->second));
        } else {
            error = WriteAnimation(context, number, TakeJobResult(&jobs.front()));
            jobs.pop_front();
        }
        if (!error.empty()) {
            AddProblem(&context->problems, "animation " + HexName(number), "no WebP file: " + error);
            continue;
        }
        animation->webp = true;
    }
}
