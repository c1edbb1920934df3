#include "export/options.h"

#include <cstring>
#include <string_view>

namespace {

// A decimal number from `low` to `high`, nothing else.
bool ParseNumber(std::string_view text, int low, int high, int* value)
{
    if (text.empty() || text.size() > 6) {
        return false;
    }
    int number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        number = number * 10 + (c - '0');
    }
    if (number < low || number > high) {
        return false;
    }
    *value = number;
    return true;
}

// --all: every output the export can write.
void TurnOnEveryOutput(ExportOptions* options)
{
    options->animations = true;
    options->gif = true;
    options->atlas = true;
    options->godot = true;
    options->aseprite = true;
}

}  // namespace

namespace {

bool TakesValue(std::string_view arg)
{
    return arg == "-o" || arg == "--output" || arg == "--fps" || arg == "-j" || arg == "--atlas-layout";
}

// An option with its value; false with the reason in *error.
bool TakeValue(std::string_view arg, std::string_view value, ExportOptions* options, std::string* error)
{
    if (arg == "--fps") {
        if (!ParseNumber(value, 1, 1000, &options->fps)) {
            *error = "--fps takes a number of frames per second from 1 to 1000";
            return false;
        }
    } else if (arg == "-j") {
        if (!ParseNumber(value, 1, 256, &options->threads)) {
            *error = "-j takes a number of threads from 1 to 256";
            return false;
        }
    } else if (arg == "--atlas-layout") {
        if (value != "array" && value != "hash") {
            *error = "--atlas-layout takes array or hash";
            return false;
        }
        options->atlas = true;
        options->atlasLayout = value == "hash" ? AtlasLayout::kHash : AtlasLayout::kArray;
    } else if (value.empty()) {
        *error = "the output directory is an empty name";
        return false;
    } else {
        options->output = value;
    }
    return true;
}

// An option without a value; false when there is no such option.
bool TakeSwitch(std::string_view arg, ExportOptions* options)
{
    if (arg == "--force") {
        options->force = true;
    } else if (arg == "--no-animations") {
        options->animations = false;
    } else if (arg == "--gif") {
        options->gif = true;
    } else if (arg == "--atlas") {
        options->atlas = true;
    } else if (arg == "--godot" || arg == "--godot3") {
        // The resource's frames lie in the atlases.
        (arg == "--godot" ? options->godot : options->godot3) = true;
        options->atlas = true;
    } else if (arg == "--aseprite") {
        options->aseprite = true;
    } else if (arg == "--all") {
        TurnOnEveryOutput(options);
    } else if (arg == "--opaque") {
        options->opaque = true;
    } else if (arg == "--list") {
        options->list = true;
    } else if (arg == "-q" || arg == "--quiet") {
        options->quiet = true;
    } else {
        return false;
    }
    return true;
}

}  // namespace

CommandLine ParseOptions(int argc, char** argv, ExportOptions* options, std::string* error)
{
    *options = ExportOptions{};
    bool onlyNames = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (onlyNames || arg.empty() || arg[0] != '-' || arg == "-") {
            options->containers.emplace_back(arg);
        } else if (arg == "--") {
            onlyNames = true;
        } else if (arg == "-h" || arg == "--help") {
            return CommandLine::kHelp;
        } else if (arg == "--version") {
            return CommandLine::kVersion;
        } else if (TakesValue(arg)) {
            if (i + 1 >= argc) {
                *error = std::string(arg) + " needs a value";
                return CommandLine::kWrong;
            }
            if (!TakeValue(arg, argv[++i], options, error)) {
                return CommandLine::kWrong;
            }
        } else if (!TakeSwitch(arg, options)) {
            *error = "unknown option " + std::string(arg);
            return CommandLine::kWrong;
        }
    }
    if (options->containers.empty()) {
        *error = "no container given";
        return CommandLine::kWrong;
    }
    return CommandLine::kRun;
}

const char* HelpText()
{
    return "Usage: morvane-export [OPTIONS] CONTAINER...\n"
           "Exports every file, sheet, frame and animation of each container losslessly,\n"
           "with its transparency, into an output directory of its own, with\n"
           "manifest.json naming it all and index.html, a page that plays every animation.\n"
           "\n"
           "  -o, --output DIR   write into DIR (with several containers: one directory\n"
           "                     each inside DIR); default: the container's file name\n"
           "                     without its last extension, in the working directory\n"
           "      --force        write into a DIR that is not empty, replacing files\n"
           "      --fps N        frames per second of the animations (default 10)\n"
           "      --no-animations  write no animated WebP files\n"
           "      --gif          write each animation as a GIF file too\n"
           "      --atlas        write each animation as one atlas picture with its\n"
           "                     frames' places in JSON too\n"
           "      --atlas-layout array|hash  the atlases' JSON: frames as an array\n"
           "                     (default) or keyed by name; implies --atlas\n"
           "      --godot        write sprite_frames.tres, the animations as one Godot 4\n"
           "                     SpriteFrames resource over the atlases; implies --atlas\n"
           "      --godot3       the same for Godot 3: sprite_frames_godot3.tres\n"
           "      --aseprite     write each animation as an .aseprite file too\n"
           "      --all          write every output but --godot3 (an option after\n"
           "                     it can turn one off again)\n"
           "      --opaque       composite every frame and animation over black\n"
           "      --list         print each animation (directory, name, frames, size);\n"
           "                     write nothing\n"
           "  -j N               worker threads that encode (default: the processors\n"
           "                     present)\n"
           "  -q, --quiet        no progress line\n"
           "  -h, --help         this text\n"
           "      --version      the program's version\n"
           "\n"
           "Exit status: 0 everything exported, 2 exported with problems (each named on\n"
           "standard error and in manifest.json), 1 nothing exported.\n";
}
