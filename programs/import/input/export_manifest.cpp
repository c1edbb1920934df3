#include "import/input/export_manifest.h"

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "page/manifest_fields.h"
#include "platform/mapped_file.h"

namespace {

using Json = nlohmann::json;

bool Whole(const Json& object, const char* key, uint64_t max, uint64_t* value)
{
    const auto field = object.find(key);
    if (field == object.end() || !field->is_number_unsigned() || field->get<uint64_t>() > max) {
        return false;
    }
    *value = field->get<uint64_t>();
    return true;
}

// The 64-bit hash the string field `key` holds as 16 lowercase hex digits;
// false when the field is missing or not such a string.
bool ReadHexHash(const Json& object, const char* key, uint64_t* value)
{
    const auto field = object.find(key);
    if (field == object.end() || !field->is_string()) {
        return false;
    }
    const std::string& text = field->get_ref<const std::string&>();
    if (text.size() != 16 || text.find_first_not_of("0123456789abcdef") != std::string::npos) {
        return false;
    }
    *value = std::strtoull(text.c_str(), nullptr, 16);
    return true;
}

// One frame of an animation; kUntied when only its hash is missing.
ManifestStatus ReadFrame(const Json& frame, uint32_t animation, ExportedFrame* out)
{
    uint64_t number = 0;
    uint64_t width = 0;
    uint64_t height = 0;
    const auto name = frame.find("name");
    if (!frame.is_object() || !Whole(frame, "number", UINT32_MAX, &number) ||
        !Whole(frame, "width", INT32_MAX, &width) || !Whole(frame, "height", INT32_MAX, &height) ||
        name == frame.end() || !name->is_string() || !Latin1Bytes(name->get_ref<const std::string&>(), &out->name)) {
        return ManifestStatus::kUnreadable;
    }
    out->animation = animation;
    out->number = static_cast<uint32_t>(number);
    out->width = static_cast<uint32_t>(width);
    out->height = static_cast<uint32_t>(height);
    out->hasPngHash = ReadHexHash(frame, "png_xxh3", &out->pngHash);
    return ReadHexHash(frame, "rgba_xxh3", &out->rgbaHash) ? ManifestStatus::kRead : ManifestStatus::kUntied;
}

// The frames as the parse met them, each standing in the tree as a binary
// value whose subtype is its index here.
struct ParsedFrames {
    std::vector<ExportedFrame> frames;
    std::vector<ManifestStatus> statuses;
};

Json CompactFrame(const Json& frame, ParsedFrames* parsed)
{
    ExportedFrame read;
    parsed->statuses.push_back(ReadFrame(frame, 0, &read));
    parsed->frames.push_back(std::move(read));
    return Json::binary({}, parsed->frames.size() - 1);
}

// A frame of an animation: parsed already, or (never compacted) read now.
ManifestStatus TakeFrame(const Json& frame, ParsedFrames* parsed, ExportedFrame* out)
{
    if (frame.is_binary() && frame.get_binary().has_subtype() && frame.get_binary().subtype() < parsed->frames.size()) {
        const size_t index = static_cast<size_t>(frame.get_binary().subtype());
        *out = std::move(parsed->frames[index]);
        return parsed->statuses[index];
    }
    return ReadFrame(frame, 0, out);
}

ManifestStatus ReadAnimations(const Json& animations, ParsedFrames* parsed, ExportManifest* manifest)
{
    if (!animations.is_array()) {
        return ManifestStatus::kUnreadable;
    }
    ManifestStatus status = ManifestStatus::kRead;
    for (const Json& animation : animations) {
        uint64_t number = 0;
        if (!animation.is_object() || !Whole(animation, "number", UINT32_MAX, &number) ||
            !animation.contains("frames") || !animation["frames"].is_array()) {
            return ManifestStatus::kUnreadable;
        }
        ExportedAnimation out;
        out.number = static_cast<uint32_t>(number);
        out.atlas = animation.contains("atlas") && animation["atlas"].is_string();
        out.aseprite = animation.contains("aseprite") && animation["aseprite"].is_string();
        for (const Json& frame : animation["frames"]) {
            ExportedFrame read;
            const ManifestStatus one = TakeFrame(frame, parsed, &read);
            read.animation = out.number;
            if (one == ManifestStatus::kUnreadable) {
                return one;
            }
            if (one == ManifestStatus::kUntied) {
                status = one;
            }
            out.frames.push_back(manifest->frames.size());
            manifest->frames.push_back(std::move(read));
        }
        manifest->animations.push_back(std::move(out));
    }
    return status;
}

void ReadSheets(const Json& sheets, ExportManifest* manifest)
{
    if (!sheets.is_array()) {
        return;
    }
    for (const Json& sheet : sheets) {
        if (!sheet.is_object() || !sheet.contains("file") || !sheet["file"].is_string() || !sheet.contains("id") ||
            !sheet["id"].is_string()) {
            continue;
        }
        const std::string& id = sheet["id"].get_ref<const std::string&>();
        if (id.size() == 8 && id.find_first_not_of("0123456789abcdef") == std::string::npos) {
            manifest->sheetFiles.push_back(static_cast<uint32_t>(std::strtoul(id.c_str(), nullptr, 16)));
        }
    }
}

// The fields that the import reads.
constexpr std::string_view kManifestKeys[] = {"container_size", "container_xxh3", "opaque", "sheets", "animations"};
constexpr std::string_view kItemKeys[] = {"id", "file", "number", "atlas", "aseprite", "frames"};
constexpr std::string_view kFrameKeys[] = {"number", "name", "width", "height", "rgba_xxh3", "png_xxh3"};

}  // namespace

bool Latin1Bytes(const std::string& utf8, std::string* bytes)
{
    bytes->clear();
    for (size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            bytes->push_back(static_cast<char>(c));
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
            const unsigned char next = static_cast<unsigned char>(utf8[++i]);
            bytes->push_back(static_cast<char>(((c & 0x03u) << 6) | (next & 0x3Fu)));
        } else {
            return false;
        }
    }
    return true;
}

ManifestStatus ReadExportManifest(const std::string& path, ExportManifest* manifest, std::string* error)
{
    *manifest = ExportManifest{};
    MappedFile file;
    if (!MapFileForReading(path.c_str(), &file)) {
        *error = "cannot read its manifest.json";
        return ManifestStatus::kUnreadable;
    }
    // Each frame is read as soon as it is parsed, and only its index stays in
    // the tree: a large export's frames are never all held as JSON.
    ParsedFrames parsed;
    const Json json = ParseManifestKeeping(std::string_view(reinterpret_cast<const char*>(file.data), file.size),
                                           ManifestKeys{kManifestKeys, kItemKeys, kFrameKeys},
                                           [&parsed](const Json& frame) { return CompactFrame(frame, &parsed); });
    if (json.is_discarded() || !json.is_object() || !json.contains("animations")) {
        *error = "its manifest.json is not the manifest of an export";
        return ManifestStatus::kUnreadable;
    }
    ReadSheets(json.value("sheets", Json::array()), manifest);
    ManifestStatus status = ReadAnimations(json["animations"], &parsed, manifest);
    // Held for the whole run: no larger than it is.
    manifest->frames.shrink_to_fit();
    if (status == ManifestStatus::kUnreadable) {
        *error = "its manifest.json is not the manifest of an export";
        return status;
    }
    const auto opaque = json.find("opaque");
    manifest->opaque = opaque != json.end() && opaque->is_boolean() && opaque->get<bool>();
    if (!Whole(json, "container_size", UINT64_MAX, &manifest->containerSize) ||
        !ReadHexHash(json, "container_xxh3", &manifest->containerHash) || opaque == json.end()) {
        status = ManifestStatus::kUntied;
    }
    if (status == ManifestStatus::kUntied) {
        *error = "its manifest.json does not say which container it was made from (an export older than the import)";
    }
    return status;
}
