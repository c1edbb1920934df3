/*
 * Turns the command line into an ExportOptions. ParseOptions starts from the defaults and gives
 * ScanCommandLine three callbacks: TakesValue says which options need a value, TakeValue checks
 * and stores that value, and TakeSwitch handles the options without one. Options that need atlases
 * turn them on as they are read, so code after parsing can test the plain fields. HelpText
 * describes the same options and has to be kept in step with them by hand.
 */
#include "export/options.h"

#include <string_view>

namespace {

// --all: every output the export can write.
void TurnOnEveryOutput(ExportOptions* options)
{
    // Animations are on by default, but a --no-animations read before --all has cleared the field,
    // so it is set again. A --no-animations read after --all still wins.
    options->animations = true;
    options->gif = true;
    options->atlas = true;
    options->godot = true;
    options->aseprite = true;
}

// Each name listed here needs its own branch in TakeValue, apart from the two output names: the
// last branch there takes whatever is left as the output directory.
bool TakesValue(std::string_view arg)
{
    return arg == "-o" || arg == "--output" || arg == "--fps" || arg == "-j" || arg == "--atlas-layout";
}

// An option with its value; false with the reason in *error.
bool TakeValue(std::string_view arg, std::string_view value, ExportOptions* options, std::string* error)
{
    if (arg == "--fps") {
        // Both bounds are accepted, so 1 and 1000 pass. The error text repeats them and must
        // change with them.
        if (!ParseNumber(value, 1, 1000, &options->fps)) {
            *error = "--fps takes a number of frames per second from 1 to 1000";
            return false;
        }
    } else if (arg == "-j") {
        return TakeThreadCount(value, &options->threads, error);
    } else if (arg == "--atlas-layout") {
        if (value != "array" && value != "hash") {
            *error = "--atlas-layout takes array or hash";
            return false;
        }
        // Choosing a layout asks for the atlases as well, so --atlas-layout hash alone is enough
        // to get them.
        options->atlas = true;
        // The value was checked above, so anything but "hash" is "array" here.
        options->atlasLayout = value == "hash" ? AtlasLayout::kHash : AtlasLayout::kArray;
    } else if (value.empty()) {
        *error = "the output directory is an empty name";
        // An empty output field already means a directory named after each container, so an empty
        // name given explicitly is refused rather than stored.
        return false;
    } else {
        options->output = value;
    }
    return true;
}

// The entries with `false` belong to fields that start out true, so these options clear them.
// Options that change more than one field are handled in TakeSwitch instead.
constexpr FlagOption<ExportOptions> kFlags[] = {
    {"--force", &ExportOptions::force},         {"--no-animations", &ExportOptions::animations, false},
    {"--gif", &ExportOptions::gif},             {"--atlas", &ExportOptions::atlas},
    {"--aseprite", &ExportOptions::aseprite},   {"--opaque", &ExportOptions::opaque},
    {"--list", &ExportOptions::list},           {"-q", &ExportOptions::progressLine, false},
    {"--quiet", &ExportOptions::progressLine, false},
};

// An option without a value; false when there is no such option.
bool TakeSwitch(std::string_view arg, ExportOptions* options)
{
    if (arg == "--godot" || arg == "--godot3") {
        // The resource's frames lie in the atlases.
        (arg == "--godot" ? options->godot : options->godot3) = true;
        options->atlas = true;
        return true;
    }
    if (arg == "--all") {
        TurnOnEveryOutput(options);
        return true;
    }
    // The table comes last, and its answer is also the answer for an unknown option.
    return SetFlag<ExportOptions>(kFlags, arg, options);
}

}  // namespace

// The two Godot choices need no test here, because TakeSwitch sets `atlas` along with either of
// them. With --no-animations --godot, for example, the result is true through `atlas`.
bool AnimationFilesWanted(const ExportChoices& choices)
{
    return choices.animations || choices.gif || choices.atlas || choices.aseprite;
}

Command ParseOptions(int argc, char** argv, ExportOptions* options, std::string* error)
{
    *options = ExportOptions{};
    const Command command = ScanCommandLine(argc, argv, OptionSyntax<ExportOptions>{TakesValue, TakeValue, TakeSwitch},
                                            options, &options->containers, error);
    // Only a real run needs a container: every other command is returned as it came, so its own
    // answer or error is kept.
    if (command == Command::kRun && options->containers.empty()) {
        *error = "no container given";
        return Command::kWrong;
    }
    return command;
}

// The text is a single string literal that lives as long as the program, so the caller must not
// free it. The defaults it states, such as 10 frames per second, repeat the initial values in
// options.h.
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
