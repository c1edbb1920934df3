// The command lines that ask the programs about themselves instead of
// converting: -h, --help and --version, and a file name beginning with '-'.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/tool_runner.h"

// Each case runs in a fresh directory that holds only a stale option table. The listing afterwards
// must show that one name, so a run that cleared the tables or created a file before answering
// fails here.
TEST(CommandLine, HelpAndVersionAnswerOnStandardOutputAndTouchNothing)
{
    struct Case {
        const char* program;
        std::vector<std::string> args;  // argv[0] included
        std::string begins;             // the whole output for --version
        // True compares all of standard output; false compares only its start and the closing
        // newline, which leaves the rest of the help text free to change.
        bool whole;
    };
    const std::string version = MORVANE_VERSION;
    const Case cases[] = {
        {MORVANE_EXE, {"MorvaneExtractor", "-h"}, "Usage: MorvaneExtractor <filename>\n", false},
        {MORVANE_EXE, {"MorvaneExtractor", "--help", "ignored"}, "Usage: MorvaneExtractor <filename>\n", false},
        {MORVANE_EXE, {"MorvaneExtractor", "--version"}, "MorvaneExtractor " + version + "\n", true},
        {PNG2PNM_EXE, {"png2pnm.exe", "-h"}, "Usage: png2pnm.exe IN.png OUT.pnm\n", false},
        {PNG2PNM_EXE, {"png2pnm.exe", "--help"}, "Usage: png2pnm.exe IN.png OUT.pnm\n", false},
        {PNG2PNM_EXE, {"png2pnm.exe", "--version"}, "png2pnm.exe " + version + "\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        TempDir dir;
        // The tables an extraction would delete first.
        WriteFileText(dir.File("-INDEX.OPT"), "stale");
        const ToolResult run = RunProgram(c.program, c.args, dir.path());
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        if (c.whole) {
            EXPECT_EQ(run.out, c.begins);
        } else {
            // When the output is shorter than the expected start, substr returns what there is and
            // the comparison fails.
            EXPECT_EQ(run.out.substr(0, c.begins.size()), c.begins);
            EXPECT_EQ(run.out.back(), '\n');
        }
        EXPECT_EQ(ListDirectory(dir.path()), std::vector<std::string>{"-INDEX.OPT"});
    }
}

TEST(CommandLine, HelpNamesWhereTheConverterLiesAndHowToReachADashName)
{
    TempDir dir;
    const ToolResult run = RunExtractor(dir.path(), {"--help"});
    // An uninstalled build takes its converter from the build directory.
    EXPECT_NE(run.out.find("copy it from " + ProgramDirectory(MORVANE_EXE) + "."), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("./-name"), std::string::npos) << run.out;
}

TEST(CommandLine, AContainerNamedLikeAnOptionIsReachedThroughItsPath)
{
    // The file exists under the option's own name, and the "./" prefix keeps the argument from
    // matching it. The run therefore gets as far as the format check, which answers on standard
    // output.
    TempDir dir;
    WriteFileText(dir.File("--help"), "not a container");
    const ToolResult run = RunExtractor(dir.path(), {"./--help"});
    EXPECT_EQ(run.out, "Unknown file format\n");
    EXPECT_EQ(run.status, 1);

    // A dash name that is no known option is taken as a file name, so it fails at opening, with
    // its message on standard error.
    const ToolResult other = RunExtractor(dir.path(), {"-x"});
    EXPECT_EQ(other.err, "Cannot open file -x\n");
    EXPECT_EQ(other.status, 1);
}
