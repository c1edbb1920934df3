/*
 * Turns the manifest's text into an ExportManifest, keeping and checking just the parts asked for.
 * While the text is parsed, CompactFrame moves each frame object out of the JSON into ParsedFrames
 * and leaves a small index in its place. ReadManifest then reads the page fields, the sheets, the
 * animations and last the ties, and ReadAnimations fetches the frames again through TakeFrame. A
 * frame's fault is thus found during the parse but reported when its animation is reached. KeysOf
 * has to list each key the readers look up, since the parse drops the others.
 */
#include "export_dir/manifest_read.h"

#include <cstdlib>
#include <map>
#include <utility>

#include <nlohmann/json.hpp>

#include "export_dir/latin1.h"
#include "export_dir/manifest_fields.h"

namespace {

using Json = nlohmann::json;
using Kind = ManifestFault::Kind;

constexpr std::string_view kExportProgram = "morvane-export";
constexpr uint64_t kMaxFps = 1000;  // as the export takes --fps
// Sides up to this value also fit a signed 32-bit integer.
constexpr uint64_t kMaxSide = INT32_MAX;

// The field `key` of `object` as a whole number from `min` to `max`; false
// when it is missing or anything else.
bool WholeNumber(const Json& object, const char* key, uint64_t min, uint64_t max, uint64_t* value)
{
    const auto field = object.find(key);
    // The parser stores a whole number without a sign as unsigned, so -1, 10.0 and "10" all fail
    // here, as does a number too large for 64 bits, which it stores as floating point.
    if (field == object.end() || !field->is_number_unsigned()) {
        return false;
    }
    const uint64_t number = field->get<uint64_t>();
    if (number < min || number > max) {
        return false;
    }
    *value = number;
    return true;
}

// The hash the string field `key` holds as the manifest writes it, 16
// lower-case hexadecimal digits; false when it is missing or not such a text.
bool ReadHexHash(const Json& object, const char* key, uint64_t* value)
{
    const auto field = object.find(key);
    if (field == object.end() || !field->is_string()) {
        return false;
    }
    const std::string& text = field->get_ref<const std::string&>();
    // This test has to come before strtoull, which would accept a sign, leading spaces, "0x" or a
    // shorter text. Sixteen digits fill 64 bits exactly, so the conversion cannot overflow.
    if (text.size() != 16 || text.find_first_not_of("0123456789abcdef") != std::string::npos) {
        return false;
    }
    *value = std::strtoull(text.c_str(), nullptr, 16);
    return true;
}

ManifestFault Fault(Kind kind, const char* field, uint64_t min = 0, uint64_t max = 0)
{
    return ManifestFault{.kind = kind, .field = field, .min = min, .max = max};
}

// What became of one frame: read, read without its tie, or its fault.
struct FrameCheck {
    ManifestStatus status = ManifestStatus::kRead;
    ManifestFault fault;
};

FrameCheck FrameFault(Kind kind, const char* field, uint64_t min = 0, uint64_t max = 0)
{
    return FrameCheck{ManifestStatus::kMalformed, Fault(kind, field, min, max)};
}

// Checks the number, width, height and name in this order and stops at the first fault. `out` is
// filled from the name on, so after a fault it is not to be used.
FrameCheck ReadFrame(const Json& frame, unsigned parts, ExportedFrame* out)
{
    if (!frame.is_object()) {
        return FrameFault(Kind::kNotObject, "");
    }
    uint64_t number = 0;
    uint64_t width = 0;
    uint64_t height = 0;
    if (!WholeNumber(frame, "number", 0, UINT32_MAX, &number)) {
        return FrameFault(Kind::kNotWholeNumber, "number", 0, UINT32_MAX);
    }
    for (const auto& [key, value] : {std::pair{"width", &width}, std::pair{"height", &height}}) {
        if (!WholeNumber(frame, key, 0, kMaxSide, value)) {
            return FrameFault(Kind::kNotWholeNumber, key, 0, kMaxSide);
        }
    }
    const auto name = frame.find("name");
    if (name == frame.end() || !name->is_string()) {
        return FrameFault(Kind::kNotString, "name");
    }
    // With kManifestNameBytes the name is converted back: the UTF-8 pair 0xC3 0xA9 becomes the one
    // byte 0xE9. Without it the text is copied unchanged.
    if ((parts & kManifestNameBytes) == 0) {
        out->name = name->get_ref<const std::string&>();
    } else if (!Latin1Bytes(name->get_ref<const std::string&>(), &out->name)) {
        return FrameFault(Kind::kNotLatin1, "name");
    }
    out->number = static_cast<uint32_t>(number);
    out->width = static_cast<uint32_t>(width);
    out->height = static_cast<uint32_t>(height);
    if ((parts & kManifestTies) != 0) {
        // A missing PNG hash is no fault and leaves only hasPngHash false. A missing pixel hash
        // makes the frame untied, but its other fields are already filled, so the caller can still
        // keep it.
        out->hasPngHash = ReadHexHash(frame, "png_xxh3", &out->pngHash);
        if (!ReadHexHash(frame, "rgba_xxh3", &out->rgbaHash)) {
            return FrameCheck{ManifestStatus::kUntied, {}};
        }
    }
    return {};
}

// The frames as the parse met them, each standing in the tree as a binary
// value whose subtype is its index here: a large export's frames are never
// all held as JSON.  Faults are rare: only theirs are kept.
struct ParsedFrames {
    unsigned parts = 0;
    std::vector<ExportedFrame> frames;
    // Runs parallel to `frames`: both have one entry for each compacted frame, malformed ones
    // included.
    std::vector<bool> untied;
    std::map<size_t, ManifestFault> faults;
};

Json CompactFrame(const Json& frame, ParsedFrames* parsed)
{
    ExportedFrame read;
    const FrameCheck check = ReadFrame(frame, parsed->parts, &read);
    if (check.status == ManifestStatus::kMalformed) {
        // The size before the push is the index this frame is about to get: with two frames
        // stored, the third has its fault under 2, and its placeholder carries 2 as well. A
        // malformed frame is pushed all the same, or the indices after it would shift.
        parsed->faults.emplace(parsed->frames.size(), check.fault);
    }
    parsed->untied.push_back(check.status == ManifestStatus::kUntied);
    parsed->frames.push_back(std::move(read));
    return Json::binary({}, parsed->frames.size() - 1);
}

// A frame of an animation: parsed already, or (never compacted) read now.
FrameCheck TakeFrame(const Json& frame, ParsedFrames* parsed, ExportedFrame* out)
{
    // JSON text has no binary values, so one found here comes from CompactFrame. An entry that is
    // not an object, such as 7, never reaches CompactFrame; it arrives as it is, and ReadFrame
    // reports it as kNotObject.
    if (frame.is_binary() && frame.get_binary().has_subtype() && frame.get_binary().subtype() < parsed->frames.size()) {
        const size_t index = static_cast<size_t>(frame.get_binary().subtype());
        *out = std::move(parsed->frames[index]);
        if (const auto fault = parsed->faults.find(index); fault != parsed->faults.end()) {
            return FrameCheck{ManifestStatus::kMalformed, fault->second};
        }
        return FrameCheck{parsed->untied[index] ? ManifestStatus::kUntied : ManifestStatus::kRead, {}};
    }
    return ReadFrame(frame, parsed->parts, out);
}

// An animation's own fields, before its frames.
bool ReadAnimationFields(const Json& item, unsigned parts, ExportedAnimation* out, ManifestFault* fault)
{
    if (!item.is_object()) {
        *fault = Fault(Kind::kNotObject, "");
        return false;
    }
    uint64_t number = 0;
    if (!WholeNumber(item, "number", 0, UINT32_MAX, &number)) {
        *fault = Fault(Kind::kNotWholeNumber, "number", 0, UINT32_MAX);
        return false;
    }
    out->number = static_cast<uint32_t>(number);
    // Without kManifestPage the parse has dropped "webp", and checking for it would fault every
    // animation.
    if ((parts & kManifestPage) != 0) {
        const auto webp = item.find("webp");
        if (webp == item.end() || !(webp->is_null() || webp->is_string())) {
            *fault = Fault(Kind::kNotFileOrNull, "webp");
            return false;
        }
        // Null means that no such file was written; the key itself has to be there.
        out->webp = webp->is_string();
    }
    const auto frames = item.find("frames");
    if (frames == item.end() || !frames->is_array()) {
        *fault = Fault(Kind::kNotList, "frames");
        return false;
    }
    if ((parts & kManifestFiles) != 0) {
        // Unlike "webp", these keys may be absent: anything but a string counts as not written,
        // with no fault.
        const auto named = [&item](const char* key) {
            const auto field = item.find(key);
            return field != item.end() && field->is_string();
        };
        out->atlas = named("atlas");
        out->aseprite = named("aseprite");
    }
    return true;
}

ManifestStatus ReadAnimations(const Json& json, ParsedFrames* parsed, ExportManifest* manifest, ManifestFault* fault)
{
    const auto animations = json.find("animations");
    if (animations == json.end() || !animations->is_array()) {
        *fault = Fault(Kind::kNotList, "animations");
        return ManifestStatus::kMalformed;
    }
    // One untied frame makes the whole result kUntied, but the loop goes on, as a later malformed
    // field has to win over it.
    ManifestStatus status = ManifestStatus::kRead;
    manifest->animations.reserve(animations->size());
    for (size_t i = 0; i < animations->size(); ++i) {
        const Json& item = (*animations)[i];
        ExportedAnimation out;
        if (!ReadAnimationFields(item, parsed->parts, &out, fault)) {
            // The fault holds positions in the lists, counted from 0, not the "number" fields.
            fault->animation = static_cast<int64_t>(i);
            return ManifestStatus::kMalformed;
        }
        // ReadAnimationFields has made sure that "frames" is there and is a list, so the iterator
        // can be dereferenced untested.
        const Json& frames = *item.find("frames");
        out.frames.reserve(frames.size());
        for (size_t k = 0; k < frames.size(); ++k) {
            ExportedFrame read;
            const FrameCheck check = TakeFrame(frames[k], parsed, &read);
            if (check.status == ManifestStatus::kMalformed) {
                *fault = check.fault;
                fault->animation = static_cast<int64_t>(i);
                fault->frame = static_cast<int64_t>(k);
                return check.status;
            }
            if (check.status == ManifestStatus::kUntied) {
                status = check.status;
            }
            read.animation = out.number;
            // The index is taken before the push. Frames of all animations share one list: if the
            // first animation has three, it gets 0, 1 and 2, and the second starts at 3.
            out.frames.push_back(manifest->frames.size());
            manifest->frames.push_back(std::move(read));
        }
        manifest->animations.push_back(std::move(out));
    }
    return status;
}

// The program, the container's name and the rate.
ManifestStatus ReadPageFields(const Json& json, ExportManifest* manifest, ManifestFault* fault)
{
    const auto program = json.find("program");
    // Only the start has to match, so any text may follow the program's name.
    if (program == json.end() || !program->is_string() ||
        !program->get_ref<const std::string&>().starts_with(kExportProgram)) {
        return ManifestStatus::kNotExport;
    }
    const auto container = json.find("container");
    if (container == json.end() || !container->is_string()) {
        *fault = Fault(Kind::kNotString, "container");
        return ManifestStatus::kMalformed;
    }
    manifest->container = container->get_ref<const std::string&>();
    // Without "fps" the manifest keeps its default of 10; a value that is present but out of range
    // or of another type, null included, is a fault.
    if (json.contains("fps")) {
        uint64_t fps = 0;
        if (!WholeNumber(json, "fps", 1, kMaxFps, &fps)) {
            *fault = Fault(Kind::kNotWholeNumber, "fps", 1, kMaxFps);
            return ManifestStatus::kMalformed;
        }
        manifest->fps = static_cast<int>(fps);
    }
    return ManifestStatus::kRead;
}

// The sheets written under sheets/; an item that does not say is left out.
void ReadSheets(const Json& json, ExportManifest* manifest)
{
    const auto sheets = json.find("sheets");
    if (sheets == json.end() || !sheets->is_array()) {
        return;
    }
    for (const Json& sheet : *sheets) {
        // The contains tests come first because operator[] on a const object requires the key to
        // exist. A sheet whose "file" is null was not stored and is skipped.
        if (!sheet.is_object() || !sheet.contains("file") || !sheet["file"].is_string() || !sheet.contains("id") ||
            !sheet["id"].is_string()) {
            continue;
        }
        const std::string& id = sheet["id"].get_ref<const std::string&>();
        // An ID has to be eight lower-case digits, which fit 32 bits: "0000002a" gives 42. Others
        // are skipped without a fault.
        if (id.size() == 8 && id.find_first_not_of("0123456789abcdef") == std::string::npos) {
            manifest->sheetFiles.push_back(static_cast<uint32_t>(std::strtoul(id.c_str(), nullptr, 16)));
        }
    }
}

// The container's size and hash and whether the frames are opaque; false
// when any of them is missing.
bool ReadTies(const Json& json, ExportManifest* manifest)
{
    const auto opaque = json.find("opaque");
    manifest->opaque = opaque != json.end() && opaque->is_boolean() && opaque->get<bool>();
    // The bounds span all of uint64_t, so this tests only that the size is there and is an
    // unsigned whole number; 0 passes.
    return WholeNumber(json, "container_size", 0, UINT64_MAX, &manifest->containerSize) &&
           ReadHexHash(json, "container_xxh3", &manifest->containerHash) && opaque != json.end();
}

// The keys kept at each depth for `parts`.
struct KeptKeys {
    std::vector<std::string_view> manifest{"animations"};
    std::vector<std::string_view> items{"number", "frames"};
    std::vector<std::string_view> frames{"number", "name", "width", "height"};
};

KeptKeys KeysOf(unsigned parts)
{
    KeptKeys keys;
    if ((parts & kManifestPage) != 0) {
        keys.manifest.insert(keys.manifest.end(), {"program", "container", "fps"});
        keys.items.push_back("webp");
    }
    if ((parts & kManifestTies) != 0) {
        keys.manifest.insert(keys.manifest.end(), {"container_size", "container_xxh3", "opaque"});
        keys.frames.insert(keys.frames.end(), {"rgba_xxh3", "png_xxh3"});
    }
    if ((parts & kManifestFiles) != 0) {
        keys.manifest.push_back("sheets");
        // The parse filters the entries of every list by this one set, so the sheets' "id" and
        // "file" stand beside the animations' keys.
        keys.items.insert(keys.items.end(), {"id", "file", "atlas", "aseprite"});
    }
    return keys;
}

}  // namespace

ManifestStatus ReadManifest(std::string_view text, unsigned parts, ExportManifest* manifest, ManifestFault* fault)
{
    *manifest = ExportManifest{};
    *fault = ManifestFault{};
    ParsedFrames parsed;
    parsed.parts = parts;
    // ManifestKeys holds only spans into these vectors, so they have to live until the parse is
    // done.
    const KeptKeys keys = KeysOf(parts);
    const Json json = ParseManifestKeeping(text, ManifestKeys{keys.manifest, keys.items, keys.frames},
                                           [&parsed](const Json& frame) { return CompactFrame(frame, &parsed); });
    // Text that is not valid JSON comes back discarded, without an exception.
    if (json.is_discarded() || !json.is_object()) {
        return ManifestStatus::kNotExport;
    }
    // Read before the animations, so that another program's JSON is reported as kNotExport and not
    // as a malformed export.
    if ((parts & kManifestPage) != 0) {
        const ManifestStatus page = ReadPageFields(json, manifest, fault);
        if (page != ManifestStatus::kRead) {
            return page;
        }
    }
    if ((parts & kManifestFiles) != 0) {
        ReadSheets(json, manifest);
    }
    const ManifestStatus status = ReadAnimations(json, &parsed, manifest, fault);
    // Held for the whole run: no larger than it is.
    manifest->frames.shrink_to_fit();
    if (status == ManifestStatus::kMalformed) {
        return status;
    }
    // The ties are read even when a frame was untied, so the container's fields are still filled
    // in as far as they are present.
    if ((parts & kManifestTies) != 0 && !ReadTies(json, manifest)) {
        return ManifestStatus::kUntied;
    }
    return status;
}
