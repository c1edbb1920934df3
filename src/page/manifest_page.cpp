#include "page/manifest_page.h"

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "page/manifest_fields.h"

namespace {

using Json = nlohmann::json;

constexpr std::string_view kExportProgram = "morvane-export";
constexpr uint64_t kMaxFps = 1000;  // as the export takes --fps
constexpr uint64_t kMaxSide = INT32_MAX;

// The field `key` of `object` as a whole number from `min` to `max`; false
// when it is missing or anything else.
bool WholeNumber(const Json& object, const char* key, uint64_t min, uint64_t max, uint64_t* value)
{
    const auto field = object.find(key);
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

// The fields that the page reads.
constexpr std::string_view kManifestKeys[] = {"program", "container", "fps", "animations"};
constexpr std::string_view kAnimationKeys[] = {"number", "webp", "frames"};
constexpr std::string_view kFrameKeys[] = {"number", "name", "width", "height"};

std::string NotWholeNumber(const std::string& where, const char* key, uint64_t min, uint64_t max)
{
    return where + "\"" + key + "\" is not a whole number from " + std::to_string(min) + " to " +
           std::to_string(max);
}

bool ReadFrame(const Json& item, const std::string& where, PageFrame* frame, std::string* error)
{
    if (!item.is_object()) {
        *error = where + "is not an object";
        return false;
    }
    uint64_t number = 0;
    uint64_t width = 0;
    uint64_t height = 0;
    if (!WholeNumber(item, "number", 0, UINT32_MAX, &number)) {
        *error = NotWholeNumber(where, "number", 0, UINT32_MAX);
        return false;
    }
    for (const auto& [key, value] : {std::pair{"width", &width}, std::pair{"height", &height}}) {
        if (!WholeNumber(item, key, 0, kMaxSide, value)) {
            *error = NotWholeNumber(where, key, 0, kMaxSide);
            return false;
        }
    }
    const auto name = item.find("name");
    if (name == item.end() || !name->is_string()) {
        *error = where + "\"name\" is not a string";
        return false;
    }
    frame->number = static_cast<uint32_t>(number);
    frame->name = name->get_ref<const std::string&>();
    frame->width = static_cast<int>(width);
    frame->height = static_cast<int>(height);
    return true;
}

bool ReadAnimation(const Json& item, const std::string& where, PageAnimation* animation, std::string* error)
{
    if (!item.is_object()) {
        *error = where + "is not an object";
        return false;
    }
    uint64_t number = 0;
    if (!WholeNumber(item, "number", 0, UINT32_MAX, &number)) {
        *error = NotWholeNumber(where, "number", 0, UINT32_MAX);
        return false;
    }
    animation->number = static_cast<uint32_t>(number);
    const auto webp = item.find("webp");
    if (webp == item.end() || !(webp->is_null() || webp->is_string())) {
        *error = where + "\"webp\" is neither a file name nor null";
        return false;
    }
    animation->webp = webp->is_string();
    const auto frames = item.find("frames");
    if (frames == item.end() || !frames->is_array()) {
        *error = where + "\"frames\" is not a list";
        return false;
    }
    animation->frames.resize(frames->size());
    for (size_t i = 0; i < frames->size(); ++i) {
        if (!ReadFrame((*frames)[i], where + "frame " + std::to_string(i) + ": ", &animation->frames[i], error)) {
            return false;
        }
    }
    return true;
}

}  // namespace

ManifestRead ReadManifestPage(std::string_view json, PageContent* content, std::string* error)
{
    const Json manifest = ParseManifestKeeping(json, ManifestKeys{kManifestKeys, kAnimationKeys, kFrameKeys});
    if (manifest.is_discarded() || !manifest.is_object()) {
        return ManifestRead::kNotExport;
    }
    const auto program = manifest.find("program");
    if (program == manifest.end() || !program->is_string() ||
        !program->get_ref<const std::string&>().starts_with(kExportProgram)) {
        return ManifestRead::kNotExport;
    }

    *content = PageContent{};
    content->source = PageSource::kExport;
    const auto container = manifest.find("container");
    if (container == manifest.end() || !container->is_string()) {
        *error = "\"container\" is not a string";
        return ManifestRead::kMalformed;
    }
    content->container = container->get_ref<const std::string&>();
    if (manifest.contains("fps")) {
        uint64_t fps = 0;
        if (!WholeNumber(manifest, "fps", 1, kMaxFps, &fps)) {
            *error = NotWholeNumber("", "fps", 1, kMaxFps);
            return ManifestRead::kMalformed;
        }
        content->fps = static_cast<int>(fps);
    }
    const auto animations = manifest.find("animations");
    if (animations == manifest.end() || !animations->is_array()) {
        *error = "\"animations\" is not a list";
        return ManifestRead::kMalformed;
    }
    content->animations.resize(animations->size());
    for (size_t i = 0; i < animations->size(); ++i) {
        if (!ReadAnimation((*animations)[i], "animation " + std::to_string(i) + ": ", &content->animations[i], error)) {
            return ManifestRead::kMalformed;
        }
    }
    return ManifestRead::kRead;
}
