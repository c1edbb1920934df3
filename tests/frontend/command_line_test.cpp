// The command line scan that the programs with options share: names and
// options in any order, "--" and "-" as names, help and version wherever
// they stand, and the faults said in the programs' own words.
#include "frontend/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

// colour starts out true, unlike quiet, so that an option that clears a flag has something to
// change.
struct Options {
    std::string output;
    int threads = 0;
    bool quiet = false;
    bool colour = true;
};

// The third member is the value the option stores: "--no-colour" writes false, while "-q" gives
// none and sets its flag to true.
constexpr FlagOption<Options> kFlags[] = {{"-q", &Options::quiet}, {"--no-colour", &Options::colour, false}};

// Tells the scan that the next word belongs to this option. An option added here needs its own
// branch in TakeValue, which takes whatever is not "-j" for "-o".
bool TakesValue(std::string_view arg)
{
    return arg == "-o" || arg == "-j";
}

bool TakeValue(std::string_view arg, std::string_view value, Options* options, std::string* error)
{
    // Only the thread count can be refused; TakeThreadCount then leaves the message in error. The
    // output is simply assigned, so a later "-o" replaces an earlier one.
    if (arg == "-j") {
        return TakeThreadCount(value, &options->threads, error);
    }
    options->output = value;
    return true;
}

bool TakeSwitch(std::string_view arg, Options* options)
{
    // A word that is not in kFlags, such as "--bogus", is what the scan reports as an unknown
    // option.
    return SetFlag<Options>(kFlags, arg, options);
}

// `program ARGS...` scanned.
Command Scan(std::vector<std::string> args, Options* options, std::vector<std::string>* names, std::string* error)
{
    // The program's name goes in before the pointers are taken: argv points into the strings of
    // args, and an insert afterwards would move them and leave the pointers dangling.
    args.insert(args.begin(), "program");
    std::vector<char*> argv;
    for (std::string& word : args) {
        argv.push_back(word.data());
    }
    return ScanCommandLine(static_cast<int>(argv.size()), argv.data(),
                           OptionSyntax<Options>{TakesValue, TakeValue, TakeSwitch}, options, names, error);
}

struct ScanCase {
    const char* name;
    std::vector<std::string> args;  // after the program's name
    Command command;
    std::vector<std::string> names;
    std::string error;
};

TEST(OptionScan, ScansNamesOptionsAndFaults)
{
    // The scan ends at the first fault or the first request for help or version, so the order of
    // "--bogus" and "--help" decides the result, and names met before that point stay in the list.
    // After "--" even "--help" is a name. A thread count must be a number to its last character,
    // so "2x" is refused and not read as 2.
    const ScanCase cases[] = {
        {"names_and_options_mixed", {"a", "-q", "-o", "out", "b"}, Command::kRun, {"a", "b"}, ""},
        {"dash_and_after_double_dash", {"-", "--", "-q", "--help"}, Command::kRun, {"-", "-q", "--help"}, ""},
        {"help_after_a_fault", {"--bogus", "--help"}, Command::kWrong, {}, "unknown option --bogus"},
        {"help_before_a_fault", {"a", "-h", "--bogus"}, Command::kHelp, {"a"}, ""},
        {"version", {"--version", "a"}, Command::kVersion, {}, ""},
        {"value_missing", {"a", "-o"}, Command::kWrong, {"a"}, "-o needs a value"},
        {"threads_zero", {"-j", "0"}, Command::kWrong, {}, "-j takes a number of threads from 1 to 256"},
        {"threads_too_many", {"-j", "257"}, Command::kWrong, {}, "-j takes a number of threads from 1 to 256"},
        {"threads_not_a_number", {"-j", "2x"}, Command::kWrong, {}, "-j takes a number of threads from 1 to 256"},
        {"empty_argument_is_a_name", {""}, Command::kRun, {""}, ""},
    };
    for (const ScanCase& test : cases) {
        SCOPED_TRACE(test.name);
        Options options;
        std::vector<std::string> names;
        std::string error;
        EXPECT_EQ(Scan(test.args, &options, &names, &error), test.command);
        EXPECT_EQ(names, test.names);
        EXPECT_EQ(error, test.error);
    }
}

TEST(OptionScan, OptionsSetTheirFieldsAndTheLastValueCounts)
{
    Options options;
    std::vector<std::string> names;
    std::string error;
    // 256 is the largest thread count taken. The names must stay empty, as "256", "first" and
    // "second" are used up as values.
    ASSERT_EQ(Scan({"-j", "256", "--no-colour", "-o", "first", "-q", "-o", "second"}, &options, &names, &error),
              Command::kRun);
    EXPECT_EQ(options.threads, 256);
    EXPECT_FALSE(options.colour);
    EXPECT_TRUE(options.quiet);
    EXPECT_EQ(options.output, "second");
    EXPECT_TRUE(names.empty());
}

}  // namespace
