#include "export/anim_export.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <deque>
#include <utility>

#include "codec/png_decode.h"
#include "codec/png_encode.h"
#include "export/encode/aseprite.h"
#include "export/encode/atlas_pack.h"
#include "export/encode/gif_anim.h"
#include "export/encode/webp_anim.h"
#include "export/plan/anim_timing.h"
#include "page/atlas_json.h"
#include "page/json_text.h"
#include "platform/mapped_file.h"

namespace {

std::string AtlasJsonFor(uint32_t number, const std::vector<std::string>& names, const ExportSettings& settings,
                         const Atlas& atlas, const AtlasBuilder& builder)
{
    AtlasDescription description;
    description.app = "morvane-export";
    description.version = settings.version;
    description.image = HexName(number) + ".atlas.png";
    description.animation = names.empty() ? std::string() : names.front();
    description.width = atlas.width;
    description.height = atlas.height;
    description.duration = FrameMilliseconds(settings.fps);
    description.layout = settings.atlasLayout;
    return AtlasJson(description, builder.places, names);
}

// The atlas and its JSON from the frames the builder kept.
void FinishAtlas(uint32_t number, const std::vector<std::string>& names, const ExportSettings& settings,
                 AtlasBuilder* atlas, AnimationResult* result)
{
    Atlas packed;
    if (!PackAtlas(atlas, settings.maxPixels, &packed, &result->atlas.error)) {
        return;
    }
    if (!EncodePngFrame(packed.rgba.data(), packed.width, packed.height, 4, &result->atlas.bytes)) {
        result->atlas.error = "the PNG encoder failed";
        return;
    }
    const std::string json = AtlasJsonFor(number, names, settings, packed, *atlas);
    result->atlasJson.wanted = true;
    result->atlasJson.bytes.assign(json.begin(), json.end());
    result->atlasPlaces = atlas->places;
}

// The writers of an animation's files, each started as the settings ask.
struct AnimationWriters {
    WebpWriter webp;
    GifWriter gif;
    AsepriteWriter aseprite;
    AtlasBuilder atlas;
};

void StartWriters(uint32_t width, uint32_t height, const std::vector<std::string>& names,
                  const ExportSettings& settings, AnimationWriters* writers, AnimationResult* result)
{
    result->webp.wanted = settings.animations;
    result->gif.wanted = settings.gif;
    result->atlas.wanted = settings.atlas;
    result->aseprite.wanted = settings.aseprite;
    if (int64_t{width} * height > settings.maxPixels) {
        result->webp.error = result->gif.error = "the canvas is too large to hold";
    }
    if (result->webp.pending()) {
        StartWebpAnimation(width, height, settings.fps, &writers->webp, &result->webp.error);
    }
    if (result->gif.pending()) {
        StartGifAnimation(width, height, settings.fps, settings.opaque, &writers->gif, &result->gif.error);
    }
    if (result->aseprite.pending()) {
        StartAseprite(width, height, AsepriteMilliseconds(settings.fps),
                      Latin1ToUtf8(names.empty() ? std::string() : names.front()), &writers->aseprite,
                      &result->aseprite.error);
    }
}

// The animation's files from its frames, which frameAt(i, &frame, &error)
// gives in ascending number on a canvas of width x height; `names` are
// theirs, in the same order.  Each frame is taken once for all the files.
template <typename FrameAt>
AnimationResult EncodeAnimation(uint32_t number, uint32_t width, uint32_t height, const std::vector<std::string>& names,
                                const ExportSettings& settings, FrameAt frameAt)
{
    AnimationResult result;
    AnimationWriters writers;
    StartWriters(width, height, names, settings, &writers, &result);
    const std::array<AnimationOutput*, 4> outputs{&result.webp, &result.gif, &result.atlas, &result.aseprite};
    for (size_t i = 0; i < names.size(); ++i) {
        if (std::none_of(outputs.begin(), outputs.end(), [](const AnimationOutput* o) { return o->pending(); })) {
            break;
        }
        HeldFrame* frame = nullptr;
        std::string error;
        if (!frameAt(i, &frame, &error)) {
            for (AnimationOutput* output : outputs) {
                if (output->pending()) {
                    output->error = error;
                }
            }
            break;
        }
        if (result.webp.pending()) {
            AddWebpFrame(&writers.webp, frame->rgba.data(), frame->width, frame->height, &result.webp.error);
        }
        if (result.atlas.pending()) {
            AddAtlasFrame(&writers.atlas, frame->rgba.data(), frame->width, frame->height);
        }
        if (result.aseprite.pending()) {
            AddAsepriteFrame(&writers.aseprite, frame->rgba.data(), frame->width, frame->height, &result.aseprite.error);
        }
        // The GIF keeps the pixels: it comes last.
        if (result.gif.pending()) {
            AddGifFrame(&writers.gif, PngPicture{frame->width, frame->height, std::move(frame->rgba)}, &result.gif.error);
        }
    }
    if (result.webp.pending() && !FinishWebpAnimation(&writers.webp, &result.webp.bytes, &result.webp.error) &&
        result.webp.error.empty()) {
        result.webp.error = "the WebP encoder failed";
    }
    if (result.gif.pending()) {
        FinishGifAnimation(&writers.gif, &result.gif.bytes, &result.gif.error);
    }
    if (result.aseprite.pending()) {
        FinishAseprite(&writers.aseprite, &result.aseprite.bytes, &result.aseprite.error);
    }
    if (result.atlas.pending()) {
        FinishAtlas(number, names, settings, &writers.atlas, &result);
    }
    return result;
}

AnimationResult EncodeHeldAnimation(uint32_t number, std::vector<HeldFrame>& frames, const ExportSettings& settings)
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<std::string> names;
    for (const HeldFrame& frame : frames) {
        width = std::max(width, frame.width);
        height = std::max(height, frame.height);
        names.push_back(frame.name);
    }
    return EncodeAnimation(number, width, height, names, settings,
                           [&frames](size_t i, HeldFrame** frame, std::string*) {
                               *frame = &frames[i];
                               return true;
                           });
}

// The animation read back from its frame files, one frame at a time.
AnimationResult EncodeWrittenAnimation(const OutputDir& dir, const ManifestAnimation& animation,
                                       const ExportSettings& settings)
{
    std::vector<std::string> names;
    for (const ManifestFrame& frame : animation.frames) {
        names.push_back(frame.name);
    }
    HeldFrame picture;
    return EncodeAnimation(
        animation.number, animation.width, animation.height, names, settings,
        [&](size_t i, HeldFrame** frame, std::string* error) {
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
            picture = HeldFrame{written.number, written.name, decoded.width, decoded.height, std::move(decoded.rgba)};
            *frame = &picture;
            return true;
        });
}

// Writes one made file; "" or why there is none.
std::string WriteAnimationFile(ExportContext* context, uint32_t number, const char* suffix,
                               const AnimationOutput& output)
{
    std::string error = output.error;
    if (error.empty()) {
        WriteOutputFile(context->dir, HexName(number) + suffix, output.bytes.data(), output.bytes.size(), &error);
    }
    return error;
}

AnimationWritten WriteAnimation(ExportContext* context, uint32_t number, const AnimationResult& result)
{
    StepProgress(&context->progress);
    AnimationWritten written;
    written.webpWanted = result.webp.wanted;
    written.gifWanted = result.gif.wanted;
    written.atlasWanted = result.atlas.wanted;
    written.asepriteWanted = result.aseprite.wanted;
    if (result.webp.wanted) {
        written.webp = WriteAnimationFile(context, number, ".webp", result.webp);
    }
    if (result.gif.wanted) {
        written.gif = WriteAnimationFile(context, number, ".gif", result.gif);
    }
    if (result.atlas.wanted) {
        written.atlas = WriteAnimationFile(context, number, ".atlas.png", result.atlas);
        if (written.atlas.empty()) {
            written.atlas = WriteAnimationFile(context, number, ".atlas.json", result.atlasJson);
        }
        written.atlasPlaces = result.atlasPlaces;
    }
    if (result.aseprite.wanted) {
        written.aseprite = WriteAnimationFile(context, number, ".aseprite", result.aseprite);
    }
    return written;
}

// The problems of an animation's files, and which the manifest names.
void ReportAnimation(ExportContext* context, ManifestAnimation* animation, const AnimationWritten& written)
{
    const std::string what = "animation " + HexName(animation->number);
    const std::pair<bool, const std::string*> files[] = {{written.webpWanted, &written.webp},
                                                         {written.gifWanted, &written.gif},
                                                         {written.atlasWanted, &written.atlas},
                                                         {written.asepriteWanted, &written.aseprite}};
    const char* const lacks[] = {"no WebP file: ", "no GIF file: ", "no atlas: ", "no Aseprite file: "};
    bool* const made[] = {&animation->webp, &animation->gif, &animation->atlas, &animation->aseprite};
    for (size_t k = 0; k < 4; ++k) {
        if (!files[k].first) {
            continue;
        }
        *made[k] = files[k].second->empty();
        if (!*made[k]) {
            AddProblem(&context->problems, what, lacks[k] + *files[k].second);
        }
    }
    if (animation->atlas) {
        context->atlasPlaces[animation->number] = written.atlasPlaces;
    }
}

}  // namespace

void StartHeldAnimation(ExportContext* context, AnimationsUnderWay* underWay, uint32_t number,
                        std::vector<HeldFrame> frames)
{
    const ExportSettings& settings = context->settings;
    underWay->jobs.emplace(number, RunOnWorker(context->pool, [frames = std::move(frames), number, &settings]() mutable {
                               return EncodeHeldAnimation(number, frames, settings);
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
    const ExportSettings& settings = context->settings;
    if (!settings.animations && !settings.gif && !settings.atlas && !settings.aseprite) {
        return;
    }
    std::deque<WorkerJob<AnimationResult>> jobs;
    size_t next = 0;
    const size_t inFlight = JobsInFlight(context->pool);
    const OutputDir& dir = context->dir;
    for (ManifestAnimation* animation : order) {
        while (next < readBack.size() && jobs.size() < inFlight) {
            const ManifestAnimation* later = readBack[next++];
            jobs.push_back(RunOnWorker(context->pool, [&dir, later, &settings] {
                return EncodeWrittenAnimation(dir, *later, settings);
            }));
        }
        const uint32_t number = animation->number;
        AnimationWritten written;
        if (auto found = underWay->written.find(number); found != underWay->written.end()) {
            written = found->second;
        } else if (auto job = underWay->jobs.find(number); job != underWay->jobs.end()) {
            written = WriteAnimation(context, number, TakeJobResult(&job->second));
        } else {
            written = WriteAnimation(context, number, TakeJobResult(&jobs.front()));
            jobs.pop_front();
        }
        ReportAnimation(context, animation, written);
    }
}
