/*
 * Turns the command line into a DiffOptions, or into a Command telling the caller to stop.
 * ParseDiffOptions resets the options and hands ScanArguments three callbacks: which options carry
 * a value, how to store a value, and how to set a flag. The names it gathers are judged after the
 * scan, because how many are wanted depends on --textconv, which may stand anywhere among the
 * arguments.
 */
#include "diff/options.h"

#include <string_view>
#include <vector>

namespace {

// The page's directory: -o or --output.
bool IsPageOption(std::string_view arg)
{
    return arg == "-o" || arg == "--output";
}

bool TakesValue(std::string_view arg)
{
    return IsPageOption(arg) || arg == "-j";
}

bool TakeValue(std::string_view arg, std::string_view value, DiffOptions* options, std::string* error)
{
    // TakesValue admits only the page options and -j, so whatever is not a page option here is the
    // thread count.
    if (!IsPageOption(arg)) {
        return TakeThreadCount(value, &options->threads, error);
    }
    options->pageDir = value;
    *error = value.empty() ? "the page directory is an empty name" : "";
    // An empty directory is refused because an empty pageDir already means that no page is
    // written.
    return !value.empty();
}

// Each flag is tied to the bool member it sets.
constexpr FlagOption<DiffOptions> kFlags[] = {{"--textconv", &DiffOptions::textconv}, {"--json", &DiffOptions::json}};

// The names the command line gives: one container with --textconv, two
// without.
bool TakeNames(const std::vector<std::string>& names, DiffOptions* options, std::string* error)
{
    if (names.size() != (options->textconv ? 1U : 2U)) {
        *error = options->textconv ? "--textconv takes one container" : "it takes two containers, OLD and NEW";
        return false;
    }
    // Both are outputs of a comparison, and a listing of one container has none.
    if (options->textconv && (options->json || !options->pageDir.empty())) {
        *error = "--textconv takes neither --json nor -o";
        return false;
    }
    options->oldPath = names[0];
    // One container leaves names with a single element, so names[1] may be read only without
    // --textconv.
    options->newPath = options->textconv ? std::string() : names[1];
    return true;
}

}  // namespace

Command ParseDiffOptions(int argc, char** argv, DiffOptions* options, std::string* error)
{
    *options = DiffOptions{};
    const OptionHandlers handlers{
        TakesValue,
        [options](std::string_view arg, std::string_view value, std::string* why) {
            return TakeValue(arg, value, options, why);
        },
        [options](std::string_view arg) { return SetFlag<DiffOptions>(kFlags, arg, options); }};
    std::vector<std::string> names;
    const Command command = ScanArguments(argc, argv, handlers, &names, error);
    // Names are checked only when the scan says to run, so a request for help needs no containers.
    // A wrong set of names turns kRun into kWrong.
    return command != Command::kRun || TakeNames(names, options, error) ? command : Command::kWrong;
}

const char* DiffHelpText()
{
    return "Usage: morvane-diff [OPTIONS] OLD NEW\n"
           "       morvane-diff --textconv CONTAINER\n"
           "Prints what changed between two containers, one line per change: records\n"
           "and files by their bytes, sheets and frames by their pixels, animations and\n"
           "the option tables; a last line counts each kind. Both containers are only\n"
           "read.\n"
           "\n"
           "  -o, --output DIR   also write DIR/index.html, a page showing every changed\n"
           "                     frame and animation old beside new, its PNG pictures\n"
           "                     and DIR/diff.json, every change as data\n"
           "      --json         print the changes as JSON lines\n"
           "      --textconv     list one container as stable text (records, files,\n"
           "                     sheets and frames with the hash of their pixels), for\n"
           "                     git's textconv\n"
           "  -j N               worker threads (default: the processors present)\n"
           "  -h, --help         this text\n"
           "      --version      the program's version\n"
           "\n"
           "Exit status: 0 no difference, 1 some difference, 2 trouble (a container\n"
           "that cannot be read, a wrong command line, a sheet that does not decode).\n";
}
