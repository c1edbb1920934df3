// An export's manifest.json parsed with only the fields a reader takes, so
// that the parse of a large export stays small.  Parsing reports a fault as
// a discarded value, never as an exception.
#pragma once

#include <functional>
#include <span>
#include <string_view>

#include <nlohmann/json.hpp>

// The keys kept at each depth: the manifest's own, a sheet's or an
// animation's, a frame's.  Everything deeper is kept whole.
struct ManifestKeys {
    std::span<const std::string_view> manifest;
    std::span<const std::string_view> items;
    std::span<const std::string_view> frames;
};

// `compactFrame`, when given, is handed each frame of an animation as soon as
// it is parsed, and gives the value that stands in its place in the tree:
// the frames of a large export need not all be held as JSON at once.
nlohmann::json ParseManifestKeeping(std::string_view text, const ManifestKeys& keys,
                                    const std::function<nlohmann::json(const nlohmann::json& frame)>& compactFrame =
                                        nullptr);
