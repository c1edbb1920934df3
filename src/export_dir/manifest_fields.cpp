#include "export_dir/manifest_fields.h"

#include <algorithm>
#include <string>

namespace {

using Json = nlohmann::json;

bool Holds(std::span<const std::string_view> keys, const std::string& key)
{
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

}  // namespace

Json ParseManifestKeeping(std::string_view text, const ManifestKeys& keys,
                          const std::function<Json(const Json& frame)>& compactFrame)
{
    // The manifest's own fields are at depth 1, an item's of its lists at
    // depth 3, a frame's of an animation at depth 5; a frame itself is at
    // depth 4.
    bool inAnimations = false;
    const auto keep = [&keys, &compactFrame, &inAnimations](int depth, Json::parse_event_t event, Json& parsed) {
        if (event == Json::parse_event_t::object_end && depth == 4 && inAnimations && compactFrame) {
            parsed = compactFrame(parsed);
            return true;
        }
        if (event != Json::parse_event_t::key) {
            return true;
        }
        const std::string& key = parsed.get_ref<const std::string&>();
        switch (depth) {
        case 1:
            inAnimations = key == "animations";
            return Holds(keys.manifest, key);
        case 3:
            return Holds(keys.items, key);
        case 5:
            return Holds(keys.frames, key);
        default:
            return true;
        }
    };
    return Json::parse(text.begin(), text.end(), keep, false);
}
