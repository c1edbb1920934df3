/*
 * Sorts program arguments into names and options and checks numeric option values. ScanArguments
 * goes from left to right and leaves the meaning of the program's own options to the handlers,
 * stopping at the first help, version or faulty argument. Options before that point have already
 * been handed over by then.
 */
#include "frontend/command_line.h"

Command ScanArguments(int argc, char** argv, const OptionHandlers& handlers, std::vector<std::string>* names,
                      std::string* error)
{
    bool onlyNames = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (onlyNames || arg.empty() || arg[0] != '-' || arg == "-") {
            names->emplace_back(arg);
        } else if (arg == "--") {
            onlyNames = true;
        } else if (arg == "-h" || arg == "--help") {
            return Command::kHelp;
        } else if (arg == "--version") {
            return Command::kVersion;
        } else if (handlers.takesValue(arg)) {
            if (i + 1 >= argc) {
                *error = std::string(arg) + " needs a value";
                return Command::kWrong;
            }
            // The increment steps past the value, so it is not read again as an argument, even
            // when it begins with '-'.
            if (!handlers.takeValue(arg, argv[++i], error)) {
                return Command::kWrong;
            }
        } else if (!handlers.takeSwitch(arg)) {
            *error = "unknown option " + std::string(arg);
            return Command::kWrong;
        }
    }
    return Command::kRun;
}

bool ParseNumber(std::string_view text, int low, int high, int* value)
{
    // Six digits reach at most 999999, which fits an int; "0000001" is refused for its length.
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

bool TakeThreadCount(std::string_view value, int* threads, std::string* error)
{
    if (!ParseNumber(value, 1, 256, threads)) {
        *error = "-j takes a number of threads from 1 to 256";
        return false;
    }
    return true;
}
