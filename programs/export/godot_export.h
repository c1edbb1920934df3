// The SpriteFrames resources, once every animation's atlas is written:
// sprite_frames.tres for Godot 4 and sprite_frames_godot3.tres for Godot 3,
// as the settings ask, each holding every animation that has an atlas, in
// ascending number, named as the manifest names it.
#pragma once

#include "export/export_context.h"

struct GodotWritten {
    bool godot = false;   // sprite_frames.tres
    bool godot3 = false;  // sprite_frames_godot3.tres
};

// Writes the resources asked for; a file that cannot be written is a
// problem.
GodotWritten ExportGodotResources(ExportContext* context);
