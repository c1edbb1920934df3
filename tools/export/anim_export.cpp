#include "export/anim_export.h"

#include <algorithm>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "export/webp_anim.h"
#include "platform/mapped_file.h"
#include "png/png_decode.h"

namespace {

struct AnimationResult {
    std::vector<unsigned char> webp;
    std::string error;  // empty when encoded
};

AnimationResult EncodeAnimation(const OutputDir& dir, const ManifestAnimation& animation, int fps, int64_t maxPixels)
{
    AnimationResult result;
    if (int64_t{animation.width} * animation.height > maxPixels) {
        result.error = "the canvas is too large to hold";
        return result;
    }
    WebpWriter writer;
    if (!StartWebpAnimation(animation.width, animation.height, fps, &writer, &result.error)) {
        return result;
    }
    for (const ManifestFrame& frame : animation.frames) {
        const std::string file = FrameFile(animation.number, frame.number);
        MappedFile bytes;
        PngPicture picture;
        std::string error;
        if (!MapFileForReading(OutputPath(dir, file).c_str(), &bytes) ||
            !DecodePngRgba(bytes.data, bytes.size, &picture, &error) || picture.width != frame.width ||
            picture.height != frame.height) {
            result.error = "cannot read back " + file + (error.empty() ? "" : ": " + error);
            return result;
        }
        if (!AddWebpFrame(&writer, picture.rgba.data(), picture.width, picture.height, &result.error)) {
            return result;
        }
    }
    if (!FinishWebpAnimation(&writer, &result.webp, &result.error) && result.error.empty()) {
        result.error = "the WebP encoder failed";
    }
    return result;
}

}  // namespace

void ExportAnimations(ExportContext* context)
{
    std::vector<ManifestAnimation*> order;
    for (auto& [number, animation] : context->animations) {
        std::sort(animation.frames.begin(), animation.frames.end(),
                  [](const ManifestFrame& a, const ManifestFrame& b) { return a.number < b.number; });
        for (const ManifestFrame& frame : animation.frames) {
            animation.width = std::max(animation.width, frame.width);
            animation.height = std::max(animation.height, frame.height);
        }
        order.push_back(&animation);
    }
    if (!context->settings.animations) {
        return;
    }
    std::deque<WorkerJob<AnimationResult>> jobs;
    std::deque<ManifestAnimation*> owners;
    size_t next = 0;
    const size_t inFlight = JobsInFlight(context->pool);
    const int fps = context->settings.fps;
    const int64_t maxPixels = context->settings.maxPixels;
    const OutputDir& dir = context->dir;
    while (next < order.size() || !jobs.empty()) {
        while (next < order.size() && jobs.size() < inFlight) {
            const ManifestAnimation* animation = order[next];
            owners.push_back(order[next]);
            jobs.push_back(RunOnWorker(context->pool, [&dir, animation, fps, maxPixels] {
                return EncodeAnimation(dir, *animation, fps, maxPixels);
            }));
            ++next;
        }
        AnimationResult result = TakeJobResult(&jobs.front());
        ManifestAnimation* animation = owners.front();
        jobs.pop_front();
        owners.pop_front();
        StepProgress(&context->progress);
        const std::string what = "animation " + HexName(animation->number);
        std::string error = result.error;
        if (error.empty()) {
            WriteOutputFile(context->dir, HexName(animation->number) + ".webp", result.webp.data(), result.webp.size(),
                            &error);
        }
        if (!error.empty()) {
            AddProblem(&context->problems, what, "no WebP file: " + error);
            continue;
        }
        animation->webp = true;
    }
}
