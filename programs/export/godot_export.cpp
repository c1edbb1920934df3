/*
 * Gathers the animations that have atlas placements into one list and writes it as text in up to
 * two formats. Placements come from atlasPlaces, canvas sizes and frame names from the manifest,
 * so both must be filled before the call.
 */
#include "export/godot_export.h"

#include "export/encode/godot_tres.h"
#include "export_dir/latin1.h"
#include "export_dir/paths.h"

namespace {

std::vector<GodotAnimation> GodotAnimations(const ExportContext& context)
{
    std::vector<std::pair<uint32_t, std::string>> named;
    std::vector<GodotAnimation> animations;
    for (const auto& [number, places] : context.atlasPlaces) {
        // Each number in atlasPlaces needs a manifest entry: at() throws when there is none.
        const ManifestAnimation& animation = context.animations.at(number);
        GodotAnimation godot;
        godot.number = number;
        godot.atlasFile = AnimationFile(number, AnimationFileKind::kAtlasPicture);
        godot.canvasWidth = animation.width;
        godot.canvasHeight = animation.height;
        godot.places = places;
        animations.push_back(std::move(godot));
        // The first manifest frame lends the animation its name, or an empty string when there are
        // no frames.
        named.emplace_back(number, Latin1ToUtf8(animation.frames.empty() ? std::string() : animation.frames.front().name));
    }
    // Names are worked out for the whole list at once and matched back by index, so both vectors
    // must keep the same order.
    const std::vector<std::string> names = GodotAnimationNames(named);
    for (size_t i = 0; i < animations.size(); ++i) {
        animations[i].name = names[i];
    }
    return animations;
}

bool WriteResource(ExportContext* context, const char* file, const std::string& text)
{
    std::string error;
    if (!WriteOutputFile(context->dir, file, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                         &error)) {
        AddProblem(&context->problems, file, error);
        return false;
    }
    return true;
}

}  // namespace

GodotWritten ExportGodotResources(ExportContext* context)
{
    GodotWritten written;
    const ExportSettings& settings = context->settings;
    if (!settings.godot && !settings.godot3) {
        return written;
    }
    // Built once for both formats, so they share the same names and placements.
    const std::vector<GodotAnimation> animations = GodotAnimations(*context);
    if (settings.godot) {
        // The flag records whether the write succeeded, not merely that the file was asked for.
        written.godot =
            WriteResource(context, kGodotFile, SpriteFramesText(animations, settings.fps, GodotFormat::kGodot4));
    }
    if (settings.godot3) {
        written.godot3 =
            WriteResource(context, kGodot3File, SpriteFramesText(animations, settings.fps, GodotFormat::kGodot3));
    }
    return written;
}
