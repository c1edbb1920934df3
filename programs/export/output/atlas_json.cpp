/*
 * Describes one atlas picture as JSON, with its frames either in an array or in an object keyed by
 * name. AtlasJson writes one entry for each place, pairing places and names by index, then a
 * "meta" block with a single tag that spans all the frames. Object keys must differ, so the hash
 * layout first passes the names through AtlasHashKeys.
 */
#include "export/output/atlas_json.h"

#include <set>

#include "export/output/json_text.h"

namespace {

std::string Number(uint64_t value)
{
    return std::to_string(value);
}

std::string Rectangle(uint32_t x, uint32_t y, uint32_t w, uint32_t h)
{
    return "{\"x\": " + Number(x) + ", \"y\": " + Number(y) + ", \"w\": " + Number(w) + ", \"h\": " + Number(h) + "}";
}

// Everything of a frame's entry after its name.
std::string FrameFields(const AtlasPlace& place, int duration)
{
    // A frame counts as trimmed when either side shrank: 30x40 kept out of 32x40 is trimmed.
    const bool trimmed = place.width != place.sourceWidth || place.height != place.sourceHeight;
    return "\"frame\": " + Rectangle(place.x, place.y, place.width, place.height) +
           ", \"rotated\": false, \"trimmed\": " + (trimmed ? "true" : "false") +
           ", \"spriteSourceSize\": " + Rectangle(place.trimX, place.trimY, place.width, place.height) +
           ", \"sourceSize\": {\"w\": " + Number(place.sourceWidth) + ", \"h\": " + Number(place.sourceHeight) +
           "}, \"duration\": " + std::to_string(duration);
}

}  // namespace

// Keeps the order and count of `names`. The first use of a name keeps it unchanged, and repeats
// get the first free suffix from #2 up.
std::vector<std::string> AtlasHashKeys(const std::vector<std::string>& names)
{
    const std::set<std::string> named(names.begin(), names.end());
    std::set<std::string> taken;
    std::vector<std::string> keys;
    for (const std::string& name : names) {
        std::string key = name;
        // A made-up key must also avoid names that appear later in the list. For a, a, a#2 the
        // second a skips a#2 and becomes a#3, so the real a#2 keeps its name.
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
    std::string out = hash ? "{\"frames\": {" : "{\"frames\": [";
    for (size_t i = 0; i < places.size(); ++i) {
        out += i == 0 ? "\n  " : ",\n  ";
        if (hash) {
            AppendJsonLatin1(&out, keys[i]);
            out += ": {";
        } else {
            out += "{\"filename\": ";
            AppendJsonLatin1(&out, keys[i]);
            out += ", ";
        }
        // FrameFields leaves the entry open, so both layouts close it here.
        out += FrameFields(places[i], description.duration) + "}";
    }
    out += hash ? "},\n" : "],\n";
    out += " \"meta\": {\"app\": ";
    AppendJsonGiven(&out, description.app);
    out += ", \"version\": ";
    AppendJsonGiven(&out, description.version);
    out += ", \"image\": ";
    AppendJsonGiven(&out, description.image);
    out += ", \"format\": \"RGBA8888\", \"size\": {\"w\": " + Number(description.width) + ", \"h\": " +
           Number(description.height) + "}, \"scale\": \"1\",\n  \"frameTags\": [{\"name\": ";
    AppendJsonLatin1(&out, description.animation);
    // "to" is the last index, inclusive: 2 for three frames. With no places, the subtraction would
    // wrap around to a huge number.
    out += ", \"from\": 0, \"to\": " + Number(places.empty() ? 0 : places.size() - 1) +
           ", \"direction\": \"forward\"}]}}\n";
    return out;
}
