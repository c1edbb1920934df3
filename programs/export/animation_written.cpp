/*
 * Puts an encoded animation on disk, then tells the manifest and the problem list how it went. The
 * two steps are separate, so files can be written as soon as a job is done while reports wait for
 * their turn. AnimationWritten carries the outcome from one to the other, with an empty string for
 * a file that was made.
 */
#include "export/animation_written.h"

#include <utility>

namespace {

// Writes one made file; "" or why there is none.
std::string WriteAnimationFile(ExportContext* context, uint32_t number, AnimationFileKind kind,
                               const AnimationOutput& output)
{
    std::string error = output.error;
    // An encoding error is passed on without trying to write, so no file is made from an output
    // that failed.
    if (error.empty()) {
        WriteOutputFile(context->dir, AnimationFile(number, kind), output.bytes.data(), output.bytes.size(), &error);
    }
    return error;
}

}  // namespace

AnimationWritten WriteAnimation(ExportContext* context, uint32_t number, const AnimationResult& result)
{
    // Progress moves one step per animation, whatever files it has or lacks.
    StepProgressLine(&context->progress);
    AnimationWritten written;
    written.webpWanted = result.webp.wanted;
    written.gifWanted = result.gif.wanted;
    written.atlasWanted = result.atlas.wanted;
    written.asepriteWanted = result.aseprite.wanted;
    if (result.webp.wanted) {
        written.webp = WriteAnimationFile(context, number, AnimationFileKind::kWebp, result.webp);
    }
    if (result.gif.wanted) {
        written.gif = WriteAnimationFile(context, number, AnimationFileKind::kGif, result.gif);
    }
    if (result.atlas.wanted) {
        written.atlas = WriteAnimationFile(context, number, AnimationFileKind::kAtlasPicture, result.atlas);
        // The JSON is written only after its picture, and its failure goes into the same string,
        // so the atlas counts as made only when both files are.
        if (written.atlas.empty()) {
            written.atlas = WriteAnimationFile(context, number, AnimationFileKind::kAtlasJson, result.atlasJson);
        }
        written.atlasPlaces = result.atlasPlaces;
    }
    if (result.aseprite.wanted) {
        written.aseprite = WriteAnimationFile(context, number, AnimationFileKind::kAseprite, result.aseprite);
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
    // The three arrays must keep one order, as k ties each outcome to its wording and its flag.
    // With "" for WebP and "disk full" for GIF, webp becomes true, gif false, and the problem
    // reads "no GIF file: disk full".
    for (size_t k = 0; k < 4; ++k) {
        if (!files[k].first) {
            continue;
        }
        *made[k] = files[k].second->empty();
        if (!*made[k]) {
            AddProblem(&context->problems, what, lacks[k] + *files[k].second);
        }
    }
    // WriteAnimation copies the places even when a write failed; here they are kept only for an
    // atlas that was made.
    if (animation->atlas) {
        context->atlasPlaces[animation->number] = written.atlasPlaces;
    }
}
