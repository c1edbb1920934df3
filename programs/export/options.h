// The command line of morvane-export.
#pragma once

#include <string>
#include <vector>

#include "frontend/command_line.h"
#include "export_dir/atlas_json.h"

// What the command line asks of every container's export.
struct ExportChoices {
    int fps = 10;
    bool animations = true;  // %08x.webp
    bool gif = false;        // %08x.gif
    bool atlas = false;      // %08x.atlas.png and %08x.atlas.json
    bool godot = false;      // sprite_frames.tres
    bool godot3 = false;     // sprite_frames_godot3.tres
    bool aseprite = false;   // %08x.aseprite
    AtlasLayout atlasLayout = AtlasLayout::kArray;
    bool opaque = false;
    bool force = false;
    bool progressLine = true;  // -q turns it off
};

// True when any file of an animation is asked for (its WebP, GIF, atlas or
// .aseprite file): the frames are then taken again, once each, for the
// animations' files.
bool AnimationFilesWanted(const ExportChoices& choices);

struct ExportOptions : ExportChoices {
    std::vector<std::string> containers;
    std::string output;  // -o DIR; empty: named after each container
    int threads = 0;     // 0: the processors present
    bool list = false;
};

// Reads argv; on kWrong, *error says what is wrong with it.
Command ParseOptions(int argc, char** argv, ExportOptions* options, std::string* error);

// The text of --help.
const char* HelpText();
