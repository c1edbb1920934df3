/*
 * Writes a SpriteFrames resource as plain text, choosing each format's spelling piece by piece.
 * SpriteFramesText first lists the atlas pictures as external resources, then appends one
 * AtlasTexture per frame, and puts the animation list last, so that every id is declared above the
 * place that refers to it. The small helpers make ids and rectangles; an id is made again wherever
 * it is needed, from the same index and number, rather than looked up.
 */
#include "export/encode/godot_tres.h"

#include <map>

#include "export_dir/paths.h"

namespace {

// A string as the text format's parser reads it back: only the quote and
// the backslash are escaped, as the engine writes its own strings.
std::string Quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

// Rect2 in each format's spelling.
std::string Rect(GodotFormat format, uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    const std::string values =
        std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(width) + ", " + std::to_string(height);
    return format == GodotFormat::kGodot4 ? "Rect2(" + values + ")" : "Rect2( " + values + " )";
}

// Godot 4 names resources by strings, Godot 3 by numbers from 1.
std::string ExtId(GodotFormat format, size_t index, uint32_t number)
{
    // Index 0 and number 0x1a give "1_0000001a" with its quotes in Godot 4, and a bare 1 in Godot
    // 3. The quotes are part of the id, so callers paste it in as it is.
    return format == GodotFormat::kGodot4 ? Quoted(std::to_string(index + 1) + "_" + HexName(number))
                                          : std::to_string(index + 1);
}

std::string SubId(GodotFormat format, size_t index, uint32_t number, size_t frame)
{
    // In Godot 4 the id rests on number and frame, so no two animations may share a number; in
    // Godot 3 it rests on index alone, which must therefore run on across animations.
    return format == GodotFormat::kGodot4 ? Quoted("AtlasTexture_" + HexName(number) + "_" + std::to_string(frame))
                                          : std::to_string(index + 1);
}

std::string Reference(GodotFormat format, const char* kind, const std::string& id)
{
    return format == GodotFormat::kGodot4 ? std::string(kind) + "(" + id + ")"
                                          : std::string(kind) + "( " + id + " )";
}

// The place must fit within the canvas: the margin's size is an unsigned difference and would wrap
// round to a huge number. A 40x30 place trimmed by 10 and 5 on a 100x80 canvas gets the margin 10,
// 5, 60, 50.
void AppendAtlasTexture(std::string* out, GodotFormat format, const std::string& id, const std::string& atlas,
                        const GodotAnimation& animation, const AtlasPlace& place)
{
    *out += "[sub_resource type=\"AtlasTexture\" id=" + id + "]\n";
    *out += "atlas = " + Reference(format, "ExtResource", atlas) + "\n";
    *out += "region = " + Rect(format, place.x, place.y, place.width, place.height) + "\n";
    // The margin's size is what the texture adds to the region on each
    // axis: its size is then the canvas's.
    *out += "margin = " +
            Rect(format, place.trimX, place.trimY, animation.canvasWidth - place.width,
                 animation.canvasHeight - place.height) +
            "\n\n";
}

// One animation of the resource's "animations" list.
std::string AnimationEntry(GodotFormat format, const GodotAnimation& animation, const std::vector<std::string>& subIds,
                           int fps)
{
    const bool godot4 = format == GodotFormat::kGodot4;
    std::string out = godot4 ? "{\n\"frames\": [" : "{\n\"frames\": [ ";
    for (size_t i = 0; i < subIds.size(); ++i) {
        out += i == 0 ? "" : ", ";
        const std::string texture = Reference(format, "SubResource", subIds[i]);
        out += godot4 ? "{\n\"duration\": 1.0,\n\"texture\": " + texture + "\n}" : texture;
    }
    // Godot 3's opening bracket already brought a space, so an empty list closes without another
    // and reads "[ ]".
    out += godot4 || subIds.empty() ? "],\n" : " ],\n";
    // The & makes the name a StringName literal, which Godot 3's format does not have.
    out += "\"loop\": true,\n\"name\": " + std::string(godot4 ? "&" : "") + Quoted(animation.name) + ",\n";
    return out + "\"speed\": " + std::to_string(fps) + ".0\n}";
}

}  // namespace

std::vector<std::string> GodotAnimationNames(const std::vector<std::pair<uint32_t, std::string>>& animations)
{
    std::vector<std::string> names;
    // Each name is numbered at most once, which also ends the loop below: every pass but the last
    // numbers at least one more.
    std::vector<bool> numbered(animations.size(), false);
    for (const auto& [number, name] : animations) {
        names.push_back(name);
    }
    // A name numbered once is unlike every other numbered name; a name left
    // as it is may still be like one numbered, and is numbered in its turn.
    for (bool changed = true; changed;) {
        changed = false;
        // Counted afresh before a pass renames anything, so that all holders of a shared name are
        // numbered, not all but one. With 1 "a", 2 "a" and 3 "a_00000001", the first pass gives
        // a_00000001 and a_00000002; the second finds a_00000001 twice and turns the third into
        // a_00000001_00000003.
        std::map<std::string, int> count;
        for (const std::string& name : names) {
            ++count[name];
        }
        for (size_t i = 0; i < names.size(); ++i) {
            if (!numbered[i] && (names[i].empty() || count[names[i]] > 1)) {
                names[i] += "_" + HexName(animations[i].first);
                numbered[i] = changed = true;
            }
        }
    }
    return names;
}

std::string SpriteFramesText(const std::vector<GodotAnimation>& animations, int fps, GodotFormat format)
{
    const bool godot4 = format == GodotFormat::kGodot4;
    size_t subResources = 0;
    std::string externals;
    for (size_t i = 0; i < animations.size(); ++i) {
        subResources += animations[i].places.size();
        const std::string path = "path=" + Quoted(animations[i].atlasFile);
        const std::string id = "id=" + ExtId(format, i, animations[i].number);
        externals += godot4 ? "[ext_resource type=\"Texture2D\" " + path + " " + id + "]\n"
                            : "[ext_resource " + path + " type=\"Texture\" " + id + "]\n";
    }
    // The steps are the external resources, the sub-resources and the resource itself: two
    // animations of 3 and 5 frames give 2 + 8 + 1 = 11. The places are therefore counted before
    // any text of theirs is written.
    std::string out = "[gd_resource type=\"SpriteFrames\" load_steps=" +
                      std::to_string(animations.size() + subResources + 1) + " format=" + (godot4 ? "3" : "2") +
                      "]\n\n";
    out += externals.empty() ? "" : externals + "\n";
    std::vector<std::string> entries;
    // Not reset between animations, so that Godot 3's sub-resource numbers do not repeat.
    size_t next = 0;
    for (size_t i = 0; i < animations.size(); ++i) {
        const GodotAnimation& animation = animations[i];
        std::vector<std::string> subIds;
        for (size_t frame = 0; frame < animation.places.size(); ++frame) {
            subIds.push_back(SubId(format, next++, animation.number, frame));
            AppendAtlasTexture(&out, format, subIds.back(), ExtId(format, i, animation.number), animation,
                               animation.places[frame]);
        }
        // Kept aside until every animation's sub-resources are in the text, since the [resource]
        // section comes after them all.
        entries.push_back(AnimationEntry(format, animation, subIds, fps));
    }
    out += godot4 ? "[resource]\nanimations = [" : "[resource]\nanimations = [ ";
    for (size_t i = 0; i < entries.size(); ++i) {
        out += (i == 0 ? "" : ", ") + entries[i];
    }
    return out + (godot4 || entries.empty() ? "]\n" : " ]\n");
}
