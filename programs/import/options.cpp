#include "import/options.h"

#include <string_view>
#include <vector>

namespace {

bool ParseThreads(std::string_view text, int* value)
{
    if (text.empty() || text.size() > 3) {
        return false;
    }
    int number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        number = number * 10 + (c - '0');
    }
    if (number < 1 || number > 256) {
        return false;
    }
    *value = number;
    return true;
}

// A switch of the command line; false when `arg` is none.
bool TakeSwitch(std::string_view arg, ImportOptions* options)
{
    if (arg == "--force") {
        options->force = true;
    } else if (arg == "-n" || arg == "--dry-run") {
        options->dryRun = true;
    } else if (arg == "--keep-going") {
        options->keepGoing = true;
    } else if (arg == "--always-write") {
        options->alwaysWrite = true;
    } else if (arg == "-q" || arg == "--quiet") {
        options->quiet = true;
    } else {
        return false;
    }
    return true;
}

ImportCommand Wrong(std::string* error, std::string text)
{
    *error = std::move(text);
    return ImportCommand::kWrong;
}

}  // namespace

ImportCommand ParseImportOptions(int argc, char** argv, ImportOptions* options, std::string* error)
{
    *options = ImportOptions{};
    std::vector<std::string> names;
    bool onlyNames = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (onlyNames || arg.empty() || arg[0] != '-' || arg == "-") {
            names.emplace_back(arg);
        } else if (arg == "--") {
            onlyNames = true;
        } else if (arg == "-h" || arg == "--help") {
            return ImportCommand::kHelp;
        } else if (arg == "--version") {
            return ImportCommand::kVersion;
        } else if (arg == "-o" || arg == "--output" || arg == "-j") {
            if (i + 1 >= argc) {
                return Wrong(error, std::string(arg) + " needs a value");
            }
            const std::string_view value = argv[++i];
            if (arg == "-j") {
                if (!ParseThreads(value, &options->threads)) {
                    return Wrong(error, "-j takes a number of threads from 1 to 256");
                }
            } else if (value.empty()) {
                return Wrong(error, "the output is an empty name");
            } else {
                options->output = value;
            }
        } else if (!TakeSwitch(arg, options)) {
            return Wrong(error, "unknown option " + std::string(arg));
        }
    }
    if (names.size() != 2) {
        return Wrong(error, names.size() < 2 ? "it takes a container and an export directory"
                                             : "too many arguments: it takes a container and an export directory");
    }
    options->container = names[0];
    options->exportDir = names[1];
    return ImportCommand::kRun;
}

std::string DefaultImportOutput(const std::string& container)
{
    const size_t slash = container.find_last_of("/\\");
    std::string base = slash == std::string::npos ? container : container.substr(slash + 1);
    if (base.empty() || base == "." || base == "..") {
        base = "container";
    }
    const size_t dot = base.find_last_of('.');
    if (dot == std::string::npos || dot == 0) {
        return base + ".imported";
    }
    return base.substr(0, dot) + ".imported" + base.substr(dot);
}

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
