// The export's animations as one SpriteFrames resource of the Godot engine,
// in its text resource format: Godot 4's (format=3) or Godot 3's
// (format=2).  Each frame is an AtlasTexture over its animation's atlas
// picture: its region is the frame's trimmed rectangle in the atlas, and its
// margin gives back the empty border that trimming took off and the room to
// the animation's canvas, so that every frame keeps its place at the top left
// of a canvas of the animation's size.  Each frame is shown for one frame
// time, at the animation's speed, in an endless loop.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "export/encode/atlas_pack.h"

enum class GodotFormat { kGodot4, kGodot3 };

struct GodotAnimation {
    uint32_t number = 0;
    std::string name;       // UTF-8, no other animation's
    std::string atlasFile;  // relative to the resource's file
    uint32_t canvasWidth = 0;
    uint32_t canvasHeight = 0;
    std::vector<AtlasPlace> places;  // in frame order
};

// Names for the animations numbered and named in `animations` (UTF-8), in
// the same order: each its own name, but a name that is empty or that
// another animation also has gets "_%08x" with the animation's number, so
// that no two are alike.
std::vector<std::string> GodotAnimationNames(const std::vector<std::pair<uint32_t, std::string>>& animations);

// The resource's text, each animation playing at `fps` frames a second.
std::string SpriteFramesText(const std::vector<GodotAnimation>& animations, int fps, GodotFormat format);
