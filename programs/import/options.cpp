/*
 * Turns the command line into ImportOptions and supplies the default output name and the help
 * text. ParseImportOptions resets the options and lets ScanCommandLine walk the arguments with
 * three callbacks: one tells which options need a value, one stores that value and one sets a
 * switch. What remains must be two names, the container first and the export directory second.
 */
#include "import/options.h"

#include <string_view>
#include <vector>

#include "common/path_parts.h"

namespace {

// An option added here needs its own branch in TakeValue, which takes whatever is not -j as the
// output name.
bool TakesValue(std::string_view arg)
{
    return arg == "-o" || arg == "--output" || arg == "-j";
}

// An option with its value; false with the reason in *error.
bool TakeValue(std::string_view arg, std::string_view value, ImportOptions* options, std::string* error)
{
    if (arg == "-j") {
        return TakeThreadCount(value, &options->threads, error);
    }
    if (value.empty()) {
        *error = "the output is an empty name";
        return false;
    }
    options->output = value;
    return true;
}

// Two spellings of a switch share one member. The quiet pair carries false because it turns
// progressLine off.
constexpr FlagOption<ImportOptions> kFlags[] = {
    {"--force", &ImportOptions::force},           {"-n", &ImportOptions::dryRun},
    {"--dry-run", &ImportOptions::dryRun},        {"--keep-going", &ImportOptions::keepGoing},
    {"--always-write", &ImportOptions::alwaysWrite}, {"-q", &ImportOptions::progressLine, false},
    {"--quiet", &ImportOptions::progressLine, false},
};

bool TakeSwitch(std::string_view arg, ImportOptions* options)
{
    return SetFlag<ImportOptions>(kFlags, arg, options);
}

}  // namespace

Command ParseImportOptions(int argc, char** argv, ImportOptions* options, std::string* error)
{
    *options = ImportOptions{};
    std::vector<std::string> names;
    const Command command =
        ScanCommandLine(argc, argv, OptionSyntax<ImportOptions>{TakesValue, TakeValue, TakeSwitch}, options, &names, error);
    // Returning before the names are counted lets a command other than a run do without a
    // container and a directory.
    if (command != Command::kRun) {
        return command;
    }
    if (names.size() != 2) {
        *error = names.size() < 2 ? "it takes a container and an export directory"
                                  : "too many arguments: it takes a container and an export directory";
        return Command::kWrong;
    }
    options->container = names[0];
    options->exportDir = names[1];
    return Command::kRun;
}

// The name is built from the last part of the path, and only its last extension moves: "game.dat"
// gives "game.imported.dat", "a.b.c" gives "a.b.imported.c", and "game" gives "game.imported".
std::string DefaultImportOutput(const std::string& container)
{
    std::string base(LastPathPart(container));
    // These parts name no file; ".." would otherwise become "..imported.".
    if (base.empty() || base == "." || base == "..") {
        base = "container";
    }
    const size_t dot = base.find_last_of('.');
    // A leading dot starts a hidden name, not an extension, so ".dat" gives ".dat.imported".
    if (dot == std::string::npos || dot == 0) {
        return base + ".imported";
    }
    return base.substr(0, dot) + ".imported" + base.substr(dot);
}

// The text is written by hand, so a change to kFlags, TakesValue or the default output name must
// be repeated here.
const char* ImportHelpText()
{
    return "Usage: morvane-import [OPTIONS] CONTAINER EXPORT_DIR\n"
           "Puts the files, sheets, frames and atlases changed in EXPORT_DIR, which\n"
           "morvane-export wrote from CONTAINER, back into a new container. Every byte\n"
           "that no edit touches is copied as it is; CONTAINER is only read.\n"
           "\n"
           "  -o, --output FILE  write the new container as FILE; default: the\n"
           "                     container's name with .imported before its extension,\n"
           "                     in the working directory\n"
           "      --force        replace FILE when it exists (never CONTAINER itself)\n"
           "  -n, --dry-run      print the plan and write nothing\n"
           "      --keep-going   leave out every edit that has a problem, write the rest\n"
           "      --always-write write the container even when nothing changed\n"
           "  -j N               worker threads (default: the processors present)\n"
           "  -q, --quiet        no progress line\n"
           "  -h, --help         this text\n"
           "      --version      the program's version\n"
           "\n"
           "Exit status: 0 written, or nothing to write; 2 written with --keep-going,\n"
           "leaving out the edits that have problems; 1 nothing written.\n";
}
