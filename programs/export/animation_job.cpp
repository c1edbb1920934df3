/*
 * Encodes one animation into as many as four formats in memory, from frames either held or read
 * back from disk. Both entry functions gather the names and hand EncodeAnimation a canvas size and
 * a callback that supplies frame i, so the encoding is the same for both. AnimationOutput::pending
 * steers it: an output takes part while it is wanted and has no error, so one format can fail
 * while the others carry on. Writers are started, then fed, then finished.
 */
#include "export/animation_job.h"

#include <algorithm>
#include <array>
#include <utility>

#include "export/encode/aseprite.h"
#include "export/encode/atlas_pack.h"
#include "export/encode/gif_anim.h"
#include "export/encode/webp_anim.h"
#include "export/plan/anim_timing.h"
#include "export_dir/atlas_json.h"
#include "export_dir/latin1.h"
#include "platform/mapped_file.h"
#include "codec/png_decode.h"
#include "codec/png_encode.h"

namespace {

std::string AtlasJsonFor(uint32_t number, const std::vector<std::string>& names, const ExportSettings& settings,
                         const Atlas& atlas, const AtlasBuilder& builder)
{
    AtlasDescription description;
    description.app = "morvane-export";
    description.version = settings.version;
    description.image = AnimationFile(number, AnimationFileKind::kAtlasPicture);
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
    // The JSON needs the packed size, so it follows the packing. The returns above leave atlasJson
    // unwanted and atlasPlaces empty.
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
    // The product is taken in 64 bits: 65,536 x 65,536 is 4,294,967,296, which would wrap to 0 in
    // 32. Only WebP and GIF are refused here; the atlas is given maxPixels when it is packed, and
    // StartAseprite checks each side of the canvas by itself.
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
    // atlasJson is left out because it takes no frames and becomes wanted only in FinishAtlas.
    const std::array<AnimationOutput*, 4> outputs{&result.webp, &result.gif, &result.atlas, &result.aseprite};
    for (size_t i = 0; i < names.size(); ++i) {
        // Once nothing is pending, further frames would be read and decoded for no file.
        if (std::none_of(outputs.begin(), outputs.end(), [](const AnimationOutput* o) { return o->pending(); })) {
            break;
        }
        HeldFrame* frame = nullptr;
        std::string error;
        if (!frameAt(i, &frame, &error)) {
            // A frame that cannot be had fails each output still pending; one that failed earlier
            // keeps its own error.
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
            // The move takes the pixels out of the frame itself, so a writer placed after this one
            // would find none.
            AddGifFrame(&writers.gif, PngPicture{frame->width, frame->height, std::move(frame->rgba)}, &result.gif.error);
        }
    }
    // The encoder can fail without giving a reason. The text set here matters because an empty
    // error means success: without it the output would stay pending and be written as if it were
    // made.
    if (result.webp.pending() && !FinishWebpAnimation(&writers.webp, &result.webp.bytes, &result.webp.error) &&
        result.webp.error.empty()) {
        result.webp.error = "the WebP encoder failed";
    }
    if (result.gif.pending()) {
        FinishGifAnimation(&writers.gif, &result.gif.bytes, &result.gif.error);
    }
    if (result.aseprite.pending()) {
        // When there are no names the loop never ran, and FinishAseprite answers with its own
        // error, "the animation has no frame".
        FinishAseprite(&writers.aseprite, &result.aseprite.bytes, &result.aseprite.error);
    }
    if (result.atlas.pending()) {
        FinishAtlas(number, names, settings, &writers.atlas, &result);
    }
    return result;
}

}  // namespace

// Making a GIF moves the pixels out of the caller's frames, so one set of frames can be encoded
// only once.
AnimationResult EncodeHeldAnimation(uint32_t number, std::vector<HeldFrame>& frames, const ExportSettings& settings)
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<std::string> names;
    for (const HeldFrame& frame : frames) {
        // Width and height are taken separately, so the canvas may match no single frame: 10x40
        // and 30x20 give 30x40.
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
    // One picture serves all the frames: the pointer handed out stays the same, and what it points
    // to lasts only until the next call. A writer that needs pixels for longer must copy them or
    // move them out.
    HeldFrame picture;
    // The canvas size and the frame order come from the manifest entry, which ExportAnimations
    // fills in and sorts before it submits this job.
    return EncodeAnimation(
        animation.number, animation.width, animation.height, names, settings,
        [&](size_t i, HeldFrame** frame, std::string* error) {
            const ManifestFrame& written = animation.frames[i];
            const std::string file = FrameFile(animation.number, written.number);
            MappedFile bytes;
            PngPicture decoded;
            std::string why;
            // A picture of another size than the manifest gives is refused, since the canvas was
            // computed from the manifest's sizes. When the file cannot be mapped, why is still
            // empty and the message ends after the file name.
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
