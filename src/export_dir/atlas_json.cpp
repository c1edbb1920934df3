/*
 * Builds an atlas's JSON text piece by piece, appending to one string. Each frame's fields become
 * a small tree that is written and discarded before the next, and the metadata follows. The layout
 * decides only whether a frame's name is its key or a "filename" field. Places and names are
 * matched by index, so both lists must be in the same order and names must cover every place.
 */
#include "export_dir/atlas_json.h"

#include <set>

#include "export_dir/json_text.h"
#include "export_dir/latin1.h"

namespace {

OrderedJson Rectangle(uint32_t x, uint32_t y, uint32_t w, uint32_t h)
{
    OrderedJson rectangle;
    rectangle["x"] = x;
    rectangle["y"] = y;
    rectangle["w"] = w;
    rectangle["h"] = h;
    return rectangle;
}

// Everything of a frame's entry after its name, added to `fields`.
void AddFrameFields(const AtlasPlace& place, int duration, OrderedJson* fields)
{
    // Comparing sizes is enough: a kept rectangle that starts away from the frame's corner is also
    // smaller than the frame.
    const bool trimmed = place.width != place.sourceWidth || place.height != place.sourceHeight;
    OrderedJson& to = *fields;
    to["frame"] = Rectangle(place.x, place.y, place.width, place.height);
    to["rotated"] = false;
    to["trimmed"] = trimmed;
    to["spriteSourceSize"] = Rectangle(place.trimX, place.trimY, place.width, place.height);
    to["sourceSize"]["w"] = place.sourceWidth;
    to["sourceSize"]["h"] = place.sourceHeight;
    to["duration"] = duration;
}

// "meta" before its frame tags.
OrderedJson MetaFields(const AtlasDescription& description)
{
    OrderedJson meta;
    meta["app"] = GivenToUtf8(description.app);
    meta["version"] = GivenToUtf8(description.version);
    meta["image"] = GivenToUtf8(description.image);
    meta["format"] = "RGBA8888";
    meta["size"]["w"] = description.width;
    meta["size"]["h"] = description.height;
    meta["scale"] = "1";
    return meta;
}

OrderedJson FrameTags(const AtlasDescription& description, size_t frames)
{
    OrderedJson tag;
    tag["name"] = Latin1ToUtf8(description.animation);
    tag["from"] = 0;
    // The end is inclusive: three frames give 0 to 2. Without the test, zero frames would wrap
    // around to a huge number.
    tag["to"] = frames == 0 ? 0 : frames - 1;
    tag["direction"] = "forward";
    return OrderedJson::array({tag});
}

}  // namespace

std::vector<std::string> AtlasHashKeys(const std::vector<std::string>& names)
{
    const std::set<std::string> named(names.begin(), names.end());
    std::set<std::string> taken;
    std::vector<std::string> keys;
    for (const std::string& name : names) {
        std::string key = name;
        // The frame's own name is tested only against keys taken; suffixed keys must also differ
        // from every real name. For "A", "A", "A#2" the second frame skips "A#2", which the third
        // is named, and the keys are "A", "A#3", "A#2".
        for (unsigned suffix = 2; taken.count(key) != 0 || (suffix > 2 && named.count(key) != 0); ++suffix) {
            key = name + "#" + std::to_string(suffix);
        }
        taken.insert(key);
        keys.push_back(key);
    }
    return keys;
}

std::string AtlasJson(const AtlasDescription& description, const std::vector<AtlasPlace>& places,
                      const std::vector<std::string>& names)
{
    const bool hash = description.layout == AtlasLayout::kHash;
    const std::vector<std::string> keys = hash ? AtlasHashKeys(names) : names;
    const auto frame = [&](std::string* out, size_t i) {
        OrderedJson fields;
        if (hash) {
            AppendJsonKey(out, Latin1ToUtf8(keys[i]));
        } else {
            fields["filename"] = Latin1ToUtf8(keys[i]);
        }
        AddFrameFields(places[i], description.duration, &fields);
        AppendJsonLine(out, fields);
    };
    std::string out = "{";
    AppendJsonKey(&out, "frames");
    AppendJsonLines(&out, hash ? "{}" : "[]", 2, places.size(), frame);
    AppendJsonKeyOnNewLine(&out, 1, "meta");
    // This leaves the "meta" object open so that "frameTags" can join it on its own line; the "}}"
    // below closes "meta" and then the whole document.
    AppendJsonHead(&out, MetaFields(description));
    AppendJsonKeyOnNewLine(&out, 2, "frameTags");
    AppendJsonLine(&out, FrameTags(description, places.size()));
    out += "}}\n";
    return out;
}
