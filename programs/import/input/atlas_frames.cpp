/*
 * Decodes an atlas picture, finds one JSON entry for each frame of an animation and copies that
 * entry's rectangle onto a transparent picture of the frame's full size. CutAtlasFrames drives the
 * work: it takes the names from the manifest, EntriesOf matches them to entries in the same order,
 * and CutOne checks an entry's numbers before it copies a pixel. The entries are pointers into the
 * parsed JSON, which must outlive them. The first frame that does not fit ends the work with
 * false, and frames cut before it stay in the output.
 */
#include "import/input/atlas_frames.h"

#include <cstring>

#include <nlohmann/json.hpp>

#include "export_dir/atlas_json.h"
#include "export_dir/latin1.h"
#include "codec/png_decode.h"

namespace {

using Json = nlohmann::json;

struct Rect {
    int64_t x = 0;
    int64_t y = 0;
    int64_t w = 0;
    int64_t h = 0;
};

// The upper bound keeps sums such as x + w far inside int64_t, so the range checks in CutOne
// cannot overflow. A number written as 1.0 is a float to the JSON library and is refused.
bool Field(const Json& object, const char* key, int64_t* value)
{
    const auto field = object.find(key);
    if (field == object.end() || !field->is_number_integer()) {
        return false;
    }
    *value = field->get<int64_t>();
    return *value >= 0 && *value <= INT32_MAX;
}

// Which fields of a rectangle an entry must give.
enum class RectFields { kPlaceAndSize, kSizeOnly };

// With kSizeOnly the rectangle's x and y keep the values they had.
bool ReadRect(const Json& entry, const char* key, RectFields fields, Rect* rect)
{
    const auto field = entry.find(key);
    return field != entry.end() && field->is_object() &&
           (fields == RectFields::kSizeOnly || (Field(*field, "x", &rect->x) && Field(*field, "y", &rect->y))) &&
           Field(*field, "w", &rect->w) && Field(*field, "h", &rect->h);
}

// The JSON entry of each frame of the animation, in frame order.
bool EntriesOf(const Json& frames, const std::vector<std::string>& names, std::vector<const Json*>* entries)
{
    if (frames.is_object()) {
        for (const std::string& key : AtlasHashKeys(names)) {
            std::string utf8;
            for (unsigned char c : key) {
                // The file's names are Latin-1 bytes but JSON text is UTF-8, so a byte from 0x80
                // up becomes two: 0xE9 gives 0xC3 0xA9.
                utf8 += c < 0x80 ? std::string(1, static_cast<char>(c))
                                 : std::string{static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
            }
            const auto found = frames.find(utf8);
            if (found == frames.end()) {
                return false;
            }
            entries->push_back(&*found);
        }
        return true;
    }
    if (!frames.is_array()) {
        return false;
    }
    // An entry per frame, taken in order among those of the frame's name, so
    // that a tool that reorders the list still fits.
    std::vector<bool> used(frames.size());
    // Two frames of one name take the first and the second entry of that name. Entries that no
    // frame asks for are ignored.
    for (const std::string& name : names) {
        const Json* entry = nullptr;
        for (size_t i = 0; i < frames.size() && entry == nullptr; ++i) {
            const Json& candidate = frames[i];
            std::string bytes;
            // The tests must stay in this order: operator[] on a const object needs the key to
            // exist, and get_ref needs a string.
            if (!used[i] && candidate.is_object() && candidate.contains("filename") &&
                candidate["filename"].is_string() &&
                Latin1Bytes(candidate["filename"].get_ref<const std::string&>(), &bytes) && bytes == name) {
                used[i] = true;
                entry = &candidate;
            }
        }
        if (entry == nullptr) {
            return false;
        }
        entries->push_back(entry);
    }
    return true;
}

// One frame out of the atlas; false when its entry does not fit.
bool CutOne(const Json& entry, const PngPicture& atlas, const ExportedFrame& frame, std::vector<unsigned char>* rgba)
{
    Rect place;
    Rect trim;
    Rect size;
    const auto rotated = entry.find("rotated");
    // An entry without a boolean "rotated" counts as upright.
    const bool turned = rotated != entry.end() && rotated->is_boolean() && rotated->get<bool>();
    // The "frame" rectangle gives the upright size even when turned, so width and height swap only
    // in the atlas bounds: a 10x20 frame turned at 5,7 reaches x 25 and y 17.
    if (!ReadRect(entry, "frame", RectFields::kPlaceAndSize, &place) ||
        !ReadRect(entry, "spriteSourceSize", RectFields::kPlaceAndSize, &trim) ||
        !ReadRect(entry, "sourceSize", RectFields::kSizeOnly, &size) ||
        size.w != frame.width || size.h != frame.height ||
        trim.w != place.w || trim.h != place.h || trim.x + trim.w > size.w || trim.y + trim.h > size.h ||
        place.x + (turned ? place.h : place.w) > atlas.width || place.y + (turned ? place.w : place.h) > atlas.height) {
        return false;
    }
    // Starting from zeros leaves the trimmed margins transparent.
    rgba->assign(size_t{frame.width} * frame.height * 4, 0);
    // For a turned 2x3 frame placed at 0,0, row 0 column 1 is read from atlas x 2, y 1, and row 2
    // column 0 from x 0, y 0: the top row stands as the right-hand column.
    for (int64_t r = 0; r < place.h; ++r) {
        for (int64_t c = 0; c < place.w; ++c) {
            // A rotated frame lies turned a quarter clockwise in the atlas.
            const int64_t ax = turned ? place.x + place.h - 1 - r : place.x + c;
            const int64_t ay = turned ? place.y + c : place.y + r;
            std::memcpy(rgba->data() + ((trim.y + r) * frame.width + trim.x + c) * 4,
                        atlas.rgba.data() + (ay * atlas.width + ax) * 4, 4);
        }
    }
    return true;
}

}  // namespace

bool CutAtlasFrames(const std::vector<unsigned char>& png, const std::string& json, const ExportManifest& manifest,
                    const ExportedAnimation& animation, std::vector<CutFrame>* frames, std::string* error)
{
    PngPicture atlas;
    std::string reason;
    if (!DecodePngRgba(png.data(), png.size(), &atlas, &reason)) {
        *error = "the PNG does not decode: " + reason;
        return false;
    }
    // The false argument makes a syntax error come back as a discarded value instead of an
    // exception.
    const Json parsed = Json::parse(json, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object() || !parsed.contains("frames")) {
        *error = "its JSON no longer fits the atlas: it cannot be read";
        return false;
    }
    std::vector<std::string> names;
    for (size_t index : animation.frames) {
        names.push_back(manifest.frames[index].name);
    }
    std::vector<const Json*> entries;
    if (!EntriesOf(parsed["frames"], names, &entries)) {
        *error = "its JSON no longer fits the atlas: it does not place every frame of the animation";
        return false;
    }
    // This relies on entry i belonging to animation.frames[i], the order in which the names were
    // gathered.
    for (size_t i = 0; i < entries.size(); ++i) {
        const ExportedFrame& frame = manifest.frames[animation.frames[i]];
        CutFrame cut;
        cut.frame = animation.frames[i];
        if (!CutOne(*entries[i], atlas, frame, &cut.rgba)) {
            *error = "its JSON no longer fits the atlas: the place of frame " + frame.name +
                     " lies outside the atlas or does not match the frame's size";
            return false;
        }
        frames->push_back(std::move(cut));
    }
    return true;
}
