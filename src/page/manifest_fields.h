// An export's manifest.json parsed with only the fields a reader takes, so
// that the parse of a large export stays small.  Parsing reports a fault as
// a discarded value, never as an exception.
#pragma once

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

nlohmann::json ParseManifestKeeping(std::string_view text, const ManifestKeys& keys);
