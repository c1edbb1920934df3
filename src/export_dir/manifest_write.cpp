#include "export_dir/manifest_write.h"

#include "common/content_hash.h"
#include "export_dir/json_text.h"
#include "export_dir/latin1.h"
#include "export_dir/paths.h"

// Each level of the manifest is one function that sets its fields in their
// order: a new field is one line there.  The lists (sheets, animations,
// frames, problems) follow their owner's fields, each item on a line of its
// own, and are written item by item.
namespace {

// A file's name where it was written, null otherwise.
OrderedJson FileOrNull(bool written, const std::string& file)
{
    return written ? OrderedJson(file) : OrderedJson(nullptr);
}

OrderedJson SheetFields(const ManifestSheet& sheet)
{
    OrderedJson fields;
    fields["id"] = HexName(sheet.id);
    fields["file"] = FileOrNull(sheet.stored, SheetFile(sheet.id));
    fields["width"] = sheet.sized ? OrderedJson(sheet.width) : OrderedJson(nullptr);
    fields["height"] = sheet.sized ? OrderedJson(sheet.height) : OrderedJson(nullptr);
    return fields;
}

OrderedJson FrameFields(uint32_t animation, const ManifestFrame& frame)
{
    OrderedJson fields;
    fields["number"] = frame.number;
    fields["name"] = Latin1ToUtf8(frame.name);
    fields["file"] = FrameFile(animation, frame.number);
    fields["width"] = frame.width;
    fields["height"] = frame.height;
    fields["sheet"] = frame.sheet == 0 ? OrderedJson(nullptr) : OrderedJson(HexName(frame.sheet));
    fields["pieces"] = frame.pieces < 0 ? 0 : frame.pieces;
    fields["rgba_xxh3"] = HashText(frame.rgbaHash);
    fields["png_xxh3"] = HashText(frame.pngHash);
    return fields;
}

// An animation's fields before its frames.
OrderedJson AnimationFields(const ManifestAnimation& animation)
{
    OrderedJson fields;
    fields["number"] = animation.number;
    fields["dir"] = HexName(animation.number);
    fields["name"] = Latin1ToUtf8(animation.frames.empty() ? std::string() : animation.frames.front().name);
    fields["webp"] = FileOrNull(animation.webp, AnimationFile(animation.number, AnimationFileKind::kWebp));
    // The GIF, the atlas and the .aseprite file are named only where they
    // were written.
    if (animation.gif) {
        fields["gif"] = AnimationFile(animation.number, AnimationFileKind::kGif);
    }
    if (animation.atlas) {
        fields["atlas"] = AnimationFile(animation.number, AnimationFileKind::kAtlasPicture);
        fields["atlas_json"] = AnimationFile(animation.number, AnimationFileKind::kAtlasJson);
    }
    if (animation.aseprite) {
        fields["aseprite"] = AnimationFile(animation.number, AnimationFileKind::kAseprite);
    }
    fields["width"] = animation.width;
    fields["height"] = animation.height;
    return fields;
}

OrderedJson ProblemFields(const Problem& problem)
{
    OrderedJson fields;
    fields["item"] = Latin1ToUtf8(problem.item);
    fields["message"] = Latin1ToUtf8(problem.message);
    return fields;
}

// The manifest's fields before its lists.
OrderedJson ManifestFields(const Manifest& manifest)
{
    OrderedJson fields;
    fields["container"] = GivenToUtf8(manifest.container);
    fields["program"] = GivenToUtf8(manifest.program);
    fields["fps"] = manifest.fps;
    fields["container_size"] = manifest.containerSize;
    fields["container_xxh3"] = HashText(manifest.containerHash);
    fields["opaque"] = manifest.opaque;
    // The SpriteFrames resources are named only where they were written.
    if (manifest.godot) {
        fields["godot"] = kGodotFile;
    }
    if (manifest.godot3) {
        fields["godot3"] = kGodot3File;
    }
    return fields;
}

void AppendAnimation(std::string* out, const ManifestAnimation& animation)
{
    AppendJsonHead(out, AnimationFields(animation));
    AppendJsonKeyOnNewLine(out, 3, "frames");
    AppendJsonLines(out, "[]", 4, animation.frames.size(), [&animation](std::string* to, size_t i) {
        AppendJsonLine(to, FrameFields(animation.number, animation.frames[i]));
    });
    out->push_back('}');
}

}  // namespace

std::string ManifestJson(const Manifest& manifest)
{
    size_t frames = 0;
    for (const ManifestAnimation& animation : manifest.animations) {
        frames += animation.frames.size();
    }
    std::string out;
    out.reserve(160 * frames + 96 * (manifest.sheets.size() + manifest.problems.size()) + 4096);
    AppendJsonHead(&out, ManifestFields(manifest));
    AppendJsonKeyOnNewLine(&out, 1, "sheets");
    AppendJsonLines(&out, "[]", 2, manifest.sheets.size(),
                    [&manifest](std::string* to, size_t i) { AppendJsonLine(to, SheetFields(manifest.sheets[i])); });
    AppendJsonKeyOnNewLine(&out, 1, "animations");
    AppendJsonLines(&out, "[]", 2, manifest.animations.size(),
                    [&manifest](std::string* to, size_t i) { AppendAnimation(to, manifest.animations[i]); });
    AppendJsonKeyOnNewLine(&out, 1, "problems");
    AppendJsonLines(&out, "[]", 2, manifest.problems.size(),
                    [&manifest](std::string* to, size_t i) { AppendJsonLine(to, ProblemFields(manifest.problems[i])); });
    out += "}\n";
    return out;
}
