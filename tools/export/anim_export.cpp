/*
 * Turns the frame files already on disk into one WebP, GIF and atlas per animation, as the
 * settings ask. ExportAnimations puts the frames in order and fixes each canvas, then runs
 * EncodeAnimation for each animation on a worker, and writes the results itself in the order the
 * jobs were started. A job only reads the directory, the settings and its own animation; what it
 * makes comes back in an AnimationResult, so the context is changed on the calling thread alone.
 * Frames must have been written and entered in the context first.
 */
#include "export/anim_export.h"

#include <algorithm>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "export/anim_timing.h"
#include "export/atlas_json.h"
#include "export/atlas_pack.h"
#include "export/gif_anim.h"
#include "export/png_frame.h"
#include "export/webp_anim.h"
#include "platform/mapped_file.h"
#include "png/png_decode.h"

namespace {

// One file of an animation: asked for, then made or not.
struct Output {
    bool wanted = false;
    std::string error;  // why it was not made
    std::vector<unsigned char> bytes;

    // An error text is the only mark of failure: once one is set, this output is skipped for the
    // rest of the job while the others go on.
    bool pending() const { return wanted && error.empty(); }
};

struct AnimationResult {
    Output webp;
    Output gif;
    Output atlas;      // the picture
    Output atlasJson;  // written only with the picture
};

std::string AtlasJsonFor(const ManifestAnimation& animation, const ExportSettings& settings, const Atlas& atlas,
                         const AtlasBuilder& builder)
{
    AtlasDescription description;
    description.app = "morvane-export";
    description.version = settings.version;
    description.image = HexName(animation.number) + ".atlas.png";
    // Frames are sorted by now, so this is the name of the lowest numbered one. front() needs at
    // least one frame, hence the test.
    description.animation = animation.frames.empty() ? std::string() : animation.frames.front().name;
    description.width = atlas.width;
    description.height = atlas.height;
    description.duration = FrameMilliseconds(settings.fps);
    description.layout = settings.atlasLayout;
    std::vector<std::string> names;
    for (const ManifestFrame& frame : animation.frames) {
        // Names go in the order in which EncodeAnimation added the frames to the builder. The
        // counts agree too, since a frame that cannot be read fails the atlas before this is
        // reached.
        names.push_back(frame.name);
    }
    return AtlasJson(description, builder.places, names);
}

AnimationResult EncodeAnimation(const OutputDir& dir, const ManifestAnimation& animation, const ExportSettings& settings)
{
    AnimationResult result;
    result.webp.wanted = settings.animations;
    result.gif.wanted = settings.gif;
    result.atlas.wanted = settings.atlas;
    // Multiplied in 64 bits: in 32, a canvas of 65536 by 65536 would wrap to 0 and pass. The atlas
    // is not stopped here, as its picture has a size of its own, which PackAtlas holds against the
    // same limit.
    if (int64_t{animation.width} * animation.height > settings.maxPixels) {
        result.webp.error = result.gif.error = "the canvas is too large to hold";
    }
    WebpWriter webp;
    // The returned value is not looked at; an error text written by the call makes pending() false
    // and ends the work on this output.
    if (result.webp.pending()) {
        StartWebpAnimation(animation.width, animation.height, settings.fps, &webp, &result.webp.error);
    }
    GifWriter gif;
    if (result.gif.pending()) {
        StartGifAnimation(animation.width, animation.height, settings.fps, settings.opaque, &gif, &result.gif.error);
    }
    AtlasBuilder atlas;
    for (const ManifestFrame& frame : animation.frames) {
        // With nothing left to make, the remaining frames need not be read and decoded.
        if (!result.webp.pending() && !result.gif.pending() && !result.atlas.pending()) {
            break;
        }
        const std::string file = FrameFile(animation.number, frame.number);
        MappedFile bytes;
        PngPicture picture;
        std::string error;
        // The order matters: the bytes are there only after mapping, and the picture's size only
        // after decoding. That size must be the one entered when the frame was written. A failed
        // mapping or a wrong size leaves `error` empty, and the message then ends at the file
        // name.
        if (!MapFileForReading(OutputPath(dir, file).c_str(), &bytes) ||
            !DecodePngRgba(bytes.data, bytes.size, &picture, &error) || picture.width != frame.width ||
            picture.height != frame.height) {
            error = "cannot read back " + file + (error.empty() ? "" : ": " + error);
            // One unreadable frame ends every output still being made, but an output that failed
            // earlier keeps its own reason.
            for (Output* output : {&result.webp, &result.gif, &result.atlas}) {
                if (output->pending()) {
                    output->error = error;
                }
            }
            break;
        }
        if (result.webp.pending()) {
            AddWebpFrame(&webp, picture.rgba.data(), picture.width, picture.height, &result.webp.error);
        }
        if (result.atlas.pending()) {
            AddAtlasFrame(&atlas, picture.rgba.data(), picture.width, picture.height);
        }
        // The GIF comes last because it takes the picture by move; the WebP and the atlas need the
        // pixels before that.
        if (result.gif.pending()) {
            AddGifFrame(&gif, std::move(picture), &result.gif.error);
        }
    }
    // A false return without a text gets one here. With the error left empty, WriteAnimationFile
    // would take the output as made and write it.
    if (result.webp.pending() && !FinishWebpAnimation(&webp, &result.webp.bytes, &result.webp.error) &&
        result.webp.error.empty()) {
        result.webp.error = "the WebP encoder failed";
    }
    if (result.gif.pending()) {
        FinishGifAnimation(&gif, &result.gif.bytes, &result.gif.error);
    }
    Atlas packed;
    if (result.atlas.pending() && PackAtlas(&atlas, settings.maxPixels, &packed, &result.atlas.error)) {
        if (!EncodePngFrame(packed.rgba.data(), packed.width, packed.height, 4, &result.atlas.bytes)) {
            result.atlas.error = "the PNG encoder failed";
        } else {
            // The description is made only once the picture is encoded, from the places held in
            // the builder and the packed size.
            const std::string json = AtlasJsonFor(animation, settings, packed, atlas);
            result.atlasJson.wanted = true;
            result.atlasJson.bytes.assign(json.begin(), json.end());
        }
    }
    return result;
}

// Writes one made file, or names why there is none; true when written.
bool WriteAnimationFile(ExportContext* context, uint32_t number, const char* suffix, const char* what,
                        const Output& output)
{
    std::string error = output.error;
    // A failure while encoding skips the write, and a failure of the write itself fills the same
    // string, so both are reported in one way.
    if (error.empty()) {
        WriteOutputFile(context->dir, HexName(number) + suffix, output.bytes.data(), output.bytes.size(), &error);
    }
    if (!error.empty()) {
        AddProblem(&context->problems, "animation " + HexName(number), std::string(what) + ": " + error);
        return false;
    }
    return true;
}

}  // namespace

void ExportAnimations(ExportContext* context)
{
    std::vector<ManifestAnimation*> order;
    // This is done even when no animation file is asked for, since the manifest lists the frames
    // and the canvas as well. Each side is taken on its own: frames of 40 by 10 and 20 by 30 give
    // a canvas of 40 by 30.
    for (auto& [number, animation] : context->animations) {
        std::sort(animation.frames.begin(), animation.frames.end(),
                  [](const ManifestFrame& a, const ManifestFrame& b) { return a.number < b.number; });
        for (const ManifestFrame& frame : animation.frames) {
            animation.width = std::max(animation.width, frame.width);
            animation.height = std::max(animation.height, frame.height);
        }
        // These pointers lead into context->animations, whose elements must stay in place until
        // the last job is taken.
        order.push_back(&animation);
    }
    const ExportSettings& settings = context->settings;
    if (!settings.animations && !settings.gif && !settings.atlas) {
        return;
    }
    std::deque<WorkerJob<AnimationResult>> jobs;
    // Kept in step with `jobs`: the front of one belongs to the front of the other, so both are
    // pushed and popped together.
    std::deque<ManifestAnimation*> owners;
    size_t next = 0;
    const size_t inFlight = JobsInFlight(context->pool);
    const OutputDir& dir = context->dir;
    while (next < order.size() || !jobs.empty()) {
        while (next < order.size() && jobs.size() < inFlight) {
            const ManifestAnimation* animation = order[next];
            owners.push_back(order[next]);
            // `animation` is captured by value because it is gone after this pass of the loop,
            // while `dir` and `settings` outlive all jobs.
            jobs.push_back(RunOnWorker(context->pool, [&dir, animation, &settings] {
                return EncodeAnimation(dir, *animation, settings);
            }));
            ++next;
        }
        // The oldest job is taken first even if a later one is done, which keeps problems in the
        // order of the animations. Its animation may be changed from here on, as no worker reads
        // it any more.
        AnimationResult result = TakeJobResult(&jobs.front());
        ManifestAnimation* animation = owners.front();
        jobs.pop_front();
        owners.pop_front();
        StepProgress(&context->progress);
        const uint32_t number = animation->number;
        if (result.webp.wanted) {
            animation->webp = WriteAnimationFile(context, number, ".webp", "no WebP file", result.webp);
        }
        if (result.gif.wanted) {
            animation->gif = WriteAnimationFile(context, number, ".gif", "no GIF file", result.gif);
        }
        if (result.atlas.wanted) {
            // The JSON is written only after its picture, and the flag is true only when both
            // files were. If the picture failed, the empty JSON output is never looked at.
            animation->atlas = WriteAnimationFile(context, number, ".atlas.png", "no atlas", result.atlas) &&
                               WriteAnimationFile(context, number, ".atlas.json", "no atlas", result.atlasJson);
        }
    }
}
