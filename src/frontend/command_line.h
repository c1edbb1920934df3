// The command line of the programs that take options the usual way: names
// and options in any order, "--" before names that begin with '-', "-h" or
// "--help" and "--version" ending the scan wherever they stand.  What each
// option means is the program's own.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class Command { kRun, kHelp, kVersion, kWrong };

// A program's options, filling its struct of options.
template <typename Options>
struct OptionSyntax {
    // True for an option that takes the next argument as its value.
    bool (*takesValue)(std::string_view arg);
    // The option with its value; false with the reason in *error.
    bool (*takeValue)(std::string_view arg, std::string_view value, Options* options, std::string* error);
    // An option without a value; false when the program has no such option.
    bool (*takeSwitch)(std::string_view arg, Options* options);
};

struct OptionHandlers {
    std::function<bool(std::string_view arg)> takesValue;
    std::function<bool(std::string_view arg, std::string_view value, std::string* error)> takeValue;
    std::function<bool(std::string_view arg)> takeSwitch;
};

// Reads the arguments after the program name, the names ("-" is one) into
// *names in their order; on kWrong, *error says what is wrong with them.
Command ScanArguments(int argc, char** argv, const OptionHandlers& handlers, std::vector<std::string>* names,
                      std::string* error);

template <typename Options>
Command ScanCommandLine(int argc, char** argv, const OptionSyntax<Options>& syntax, Options* options,
                        std::vector<std::string>* names, std::string* error)
{
    const OptionHandlers handlers{
        syntax.takesValue,
        [&](std::string_view arg, std::string_view value, std::string* why) {
            return syntax.takeValue(arg, value, options, why);
        },
        [&](std::string_view arg) { return syntax.takeSwitch(arg, options); }};
    return ScanArguments(argc, argv, handlers, names, error);
}

// An option without a value that sets one flag of the options.
template <typename Options>
struct FlagOption {
    std::string_view name;
    bool Options::*flag;
    bool value = true;
};

// Sets the flag of the option named `arg`; false when none is.
template <typename Options>
bool SetFlag(std::span<const FlagOption<Options>> flags, std::string_view arg, Options* options)
{
    for (const FlagOption<Options>& option : flags) {
        if (option.name == arg) {
            options->*option.flag = option.value;
            return true;
        }
    }
    return false;
}

// A decimal number from `low` to `high` (at most six digits), nothing else.
bool ParseNumber(std::string_view text, int low, int high, int* value);

// The value of -j: worker threads from 1 to 256; false with the reason in
// *error.
bool TakeThreadCount(std::string_view value, int* threads, std::string* error);
