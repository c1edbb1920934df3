// The command line of morvane-export.
#pragma once

#include <string>
#include <vector>

#include "frontend/command_line.h"
#include "page/atlas_json.h"

struct ExportOptions {
    std::vector<std::string> containers;
    std::string output;  // -o DIR; empty: named after each container
    int fps = 10;
    int threads = 0;  // 0: the processors present
    bool force = false;
    bool animations = true;
    bool gif = false;
    bool atlas = false;
    bool godot = false;     // sprite_frames.tres
    bool godot3 = false;    // sprite_frames_godot3.tres
    bool aseprite = false;  // %08x.aseprite
    AtlasLayout atlasLayout = AtlasLayout::kArray;
    bool opaque = false;
    bool list = false;
    bool quiet = false;
};

// Reads argv; on kWrong, *error says what is wrong with it.
Command ParseOptions(int argc, char** argv, ExportOptions* options, std::string* error);

// The text of --help.
const char* HelpText();
