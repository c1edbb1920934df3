/*
 * Builds the text of the manifest by appending to one string. ManifestJson writes the heading
 * fields and then the sheets, animations and problems through AppendList, which calls an append
 * function for each item; animations use it again for their frames. Optional outputs get a key
 * only when their flag is set, whereas a missing sheet file, size or WebP is written as null.
 */
#include "export/output/manifest.h"

#include <cstdio>

#include "export/output/json_text.h"

namespace {

// The quotes are part of the result, so callers can put a bare null in its place. The value 26
// gives "0000001a", ten characters with the quotes.
std::string Hex8(uint32_t value)
{
    char text[12];
    std::snprintf(text, sizeof text, "\"%08x\"", value);
    return text;
}

std::string Number(uint64_t value)
{
    return std::to_string(value);
}

// Sheet number 0 stands for no sheet and becomes null, and a negative piece count is written as 0.
void AppendFrame(std::string* out, uint32_t animation, const ManifestFrame& frame)
{
    char file[32];
    // The path is relative to the output directory: frame 26 of animation 1 is
    // "00000001/0000001a.png".
    std::snprintf(file, sizeof file, "\"%08x/%08x.png\"", animation, frame.number);
    *out += "{\"number\": " + Number(frame.number) + ", \"name\": ";
    AppendJsonLatin1(out, frame.name);
    *out += std::string(", \"file\": ") + file + ", \"width\": " + Number(frame.width) +
            ", \"height\": " + Number(frame.height) + ", \"sheet\": " + (frame.sheet == 0 ? "null" : Hex8(frame.sheet)) +
            ", \"pieces\": " + std::to_string(frame.pieces < 0 ? 0 : frame.pieces) + "}";
}

// The file is null unless the sheet was stored, and both sizes are null unless `sized` is set, so
// a reader must accept null in all three.
void AppendSheet(std::string* out, const ManifestSheet& sheet)
{
    char file[32];
    std::snprintf(file, sizeof file, "\"sheets/%08x.png\"", sheet.id);
    *out += "{\"id\": " + Hex8(sheet.id) + ", \"file\": " + (sheet.stored ? file : "null") +
            ", \"width\": " + (sheet.sized ? Number(sheet.width) : "null") +
            ", \"height\": " + (sheet.sized ? Number(sheet.height) : "null") + "}";
}

// Each item on a line of its own, after `indent`, separated by commas.
template <typename Item, typename Append>
void AppendList(std::string* out, const char* indent, const std::vector<Item>& items, Append append)
{
    // The comma goes before every item but the first, so an empty list adds nothing and the
    // caller's brackets close as [].
    for (size_t i = 0; i < items.size(); ++i) {
        *out += i == 0 ? "\n" : ",\n";
        *out += indent;
        append(out, items[i]);
    }
}

// The JSON string "%08x" + suffix, an animation's file.
std::string AnimationFile(uint32_t number, const char* suffix)
{
    // The longest suffix used, ".atlas.json", makes 21 characters with digits and quotes, well
    // within the buffer.
    char text[48];
    std::snprintf(text, sizeof text, "\"%08x%s\"", number, suffix);
    return text;
}

void AppendAnimation(std::string* out, const ManifestAnimation& animation)
{
    const uint32_t number = animation.number;
    *out += "{\"number\": " + Number(number) + ", \"dir\": " + Hex8(number) + ", \"name\": ";
    // An animation is given the name of its first frame, or an empty string when it has no frames.
    AppendJsonLatin1(out, animation.frames.empty() ? std::string() : animation.frames.front().name);
    *out += ", \"webp\": " + (animation.webp ? AnimationFile(number, ".webp") : "null");
    // The GIF and the atlas are named only where they were written.
    if (animation.gif) {
        *out += ", \"gif\": " + AnimationFile(number, ".gif");
    }
    // One flag stands for both the picture and its JSON, so the two keys appear together.
    if (animation.atlas) {
        *out += ", \"atlas\": " + AnimationFile(number, ".atlas.png") +
                ", \"atlas_json\": " + AnimationFile(number, ".atlas.json");
    }
    if (animation.aseprite) {
        *out += ", \"aseprite\": " + AnimationFile(number, ".aseprite");
    }
    *out += ", \"width\": " + Number(animation.width) + ", \"height\": " + Number(animation.height) +
            ",\n   \"frames\": [";
    // AppendList passes only the item, so the lambda carries the animation's number, which each
    // frame's path needs.
    AppendList(out, "    ", animation.frames,
               [number](std::string* to, const ManifestFrame& frame) { AppendFrame(to, number, frame); });
    *out += "]}";
}

void AppendProblem(std::string* out, const Problem& problem)
{
    *out += "{\"item\": ";
    // The item may hold a container name's raw bytes, and reading them as Latin-1 keeps the JSON
    // valid whatever they are.
    AppendJsonLatin1(out, problem.item);
    *out += ", \"message\": ";
    AppendJsonLatin1(out, problem.message);
    *out += "}";
}

}  // namespace

std::string ManifestJson(const Manifest& manifest)
{
    std::string out = "{\"container\": ";
    AppendJsonGiven(&out, manifest.container);
    out += ", \"program\": ";
    AppendJsonGiven(&out, manifest.program);
    out += ", \"fps\": " + std::to_string(manifest.fps);
    // The SpriteFrames resources are named only where they were written.
    if (manifest.godot) {
        // The names of the two resource files are fixed, so they are written as they stand,
        // without escaping.
        out += ", \"godot\": \"sprite_frames.tres\"";
    }
    if (manifest.godot3) {
        out += ", \"godot3\": \"sprite_frames_godot3.tres\"";
    }
    out += ",\n \"sheets\": [";
    AppendList(&out, "  ", manifest.sheets, AppendSheet);
    out += "],\n \"animations\": [";
    AppendList(&out, "  ", manifest.animations, AppendAnimation);
    out += "],\n \"problems\": [";
    AppendList(&out, "  ", manifest.problems, AppendProblem);
    out += "]}\n";
    return out;
}
