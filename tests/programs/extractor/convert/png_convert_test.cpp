// PNG files of a container run through a stand-in converter: a small program
// installed as "png2pnm.exe" that writes a fixed picture and notes its
// arguments.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/tool_runner.h"
#include "writer/container_writer.h"

namespace {

const std::string kTwoByOne("P6\n2 1\n255\n\xff\0\0\0\0\xff", 17);

// Installs the stand-in converter that prints `says`, writes `pnm` into its
// second argument and its arguments, one per line, into args.txt.
void InstallFixtureConverter(const TempDir& dir, const std::string& pnm, const std::string& says = "")
{
    WriteFileText(dir.File("fixture.pnm"), pnm);
    if (!says.empty()) {
        WriteFileText(dir.File("says.txt"), says);
    }
    std::error_code error;
    std::filesystem::copy_file(FIXTURE_CONVERTER_EXE, dir.File("png2pnm.exe"), error);
    ASSERT_FALSE(error) << "cannot copy the stand-in converter: " << error.message();
}

ToolResult RunOnPng(const TempDir& dir, const std::string& name, uint32_t id = 0x1f)
{
    Bytes bytes = ContainerHeader();
    AppendRecord(&bytes, 2, DirectoryData({{name, id}}));
    AppendRecord(&bytes, id, Bytes{0x89, 'P', 'N', 'G'});
    EXPECT_TRUE(WriteBytesToFile(dir.File("c.bin"), bytes));
    return RunExtractor(dir.path(), {"c.bin"});
}

// What the tool says when it cannot start the converter, for the reason the
// system gives: the built tool names its build directory as the place to copy
// the converter from.
std::string CannotStart(const std::string& reason)
{
    return "Cannot start ./png2pnm.exe: " + reason + " (copy png2pnm.exe from " + ProgramDirectory(MORVANE_EXE) +
           " into the working directory)\n";
}

std::string Listing(const std::string& name, uint32_t id = 0x1f)
{
    char line[300];
    std::snprintf(line, sizeof line, "ID: 0x%08x Name: %s\n", id, name.c_str());
    return line;
}

// Two sheets, "a.png" and `second`, with the file `between` between them: the
// second sheet's converter may run ahead, while the first sheet is written.
void WriteTwoSheetContainer(const TempDir& dir, const std::string& between, const std::string& second,
                            const Bytes& secondData = Bytes{0x89, 'P', 'N', 'G', 'b'})
{
    Bytes bytes = ContainerHeader();
    AppendRecord(&bytes, 2, DirectoryData({{"a.png", 0x1a}, {between, 0x30}, {second, 0x1b}}));
    AppendRecord(&bytes, 0x1a, Bytes{0x89, 'P', 'N', 'G'});
    AppendRecord(&bytes, 0x30, BytesOf("between"));
    AppendRecord(&bytes, 0x1b, secondData);
    ASSERT_TRUE(WriteBytesToFile(dir.File("c.bin"), bytes));
}

// Runs the tool on two sheets, "a.png" and `second`, with `between` between
// them, and checks the lines, messages and files of a run that converts each
// sheet at its turn (see TheNextSheetGivesTheLinesAndFilesOfItsTurn).
void ExpectTheSecondSheetsTurn(const std::string& between, const std::string& second,
                               const std::vector<std::pair<std::string, std::string>>& setup, bool secondEmpty,
                               const std::string& err, const std::optional<std::string>& tmp, bool ahead)
{
    TempDir dir;
    InstallFixtureConverter(dir, kTwoByOne);
    std::vector<std::string> files{"0000001a.jpg", "args.txt", "c.bin", "fixture.pnm", "png2pnm.exe", between};
    std::string says;
    for (const auto& [name, text] : setup) {
        WriteFileText(dir.File(name), text);
        files.push_back(name);
        says = name == "says.txt" ? text : says;
    }
    WriteTwoSheetContainer(dir, between, second, secondEmpty ? Bytes{} : Bytes{0x89, 'P', 'N', 'G', 'b'});
    ToolResult run = RunExtractor(dir.path(), {"c.bin"});
    EXPECT_NE(run.out.find(Listing("a.png", 0x1a) + "a.png converting..." + says + "done\n" +
                           Listing(between, 0x30) + Listing(second, 0x1b) + second + " converting..." + says +
                           "done\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.err, err);
    EXPECT_EQ(run.status, 1);
    const bool converted = tmp.has_value() && !tmp->empty();
    files.push_back(converted ? "0000001b.jpg" : second);
    if (tmp.has_value()) {
        files.push_back("$$tmp$$.$$$");
        EXPECT_EQ(ReadFileText(dir.File("$$tmp$$.$$$")), *tmp);
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(ListDirectory(dir.path()), files);
    EXPECT_EQ(ReadFileText(dir.File(between)), "between");
    // The converter's last run names the file it wrote: a fresh one when
    // it ran ahead.
    std::string passed = second;
    if (OnWindows()) {
        std::replace(passed.begin(), passed.end(), '/', '\\');
    }
    const std::string args = ReadFileText(dir.File("args.txt"));
    const std::string fresh = "png2pnm.exe\n" + passed + "\n$$tmp$$.";
    const std::string atItsTurn = fresh + "$$$\n";
    if (ahead) {
        EXPECT_EQ(args.substr(0, fresh.size()), fresh);
        EXPECT_NE(args, atItsTurn);
    } else {
        EXPECT_EQ(args, atItsTurn);
    }
}

}  // namespace

TEST(PngConversion, LeavesTheSheetJpegAndThePictureFileOnly)
{
    TempDir dir;
    InstallFixtureConverter(dir, kTwoByOne, "converter says hello ");
    ToolResult run = RunOnPng(dir, "pic.png");
    EXPECT_NE(run.out.find(Listing("pic.png") + "pic.png converting...converter says hello done\n"), std::string::npos)
        << run.out;
    EXPECT_EQ(run.err, "Cannot open -INDEX.OPT file\n");
    EXPECT_EQ(ReadFileText(dir.File("args.txt")), "png2pnm.exe\npic.png\n$$tmp$$.$$$\n");
    EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"$$tmp$$.$$$", "0000001f.jpg", "args.txt", "c.bin",
                                                                   "fixture.pnm", "png2pnm.exe", "says.txt"}));
    EXPECT_EQ(ReadFileText(dir.File("$$tmp$$.$$$")), kTwoByOne);
    Bytes jpeg = ReadFileBytes(dir.File("0000001f.jpg"));
    ASSERT_GE(jpeg.size(), 4u);
    EXPECT_EQ(jpeg[0], 0xff);
    EXPECT_EQ(jpeg[1], 0xd8);
}

TEST(PngConversion, HandsTheConverterTheNativePathWhole)
{
    struct Case {
        std::string name;
        std::string passed;
    };
    const Case cases[] = {
        {"my sheet.PNG", "my sheet.PNG"},
        {"sub\\walk.png", OnWindows() ? "sub\\walk.png" : "sub/walk.png"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        ASSERT_TRUE(std::filesystem::create_directory(dir.File("sub").c_str()));
        InstallFixtureConverter(dir, kTwoByOne);
        ToolResult run = RunOnPng(dir, c.name, 0xabc);
        EXPECT_NE(run.out.find(c.name + " converting...done\n"), std::string::npos) << run.out;
        EXPECT_EQ(ReadFileText(dir.File("args.txt")), "png2pnm.exe\n" + c.passed + "\n$$tmp$$.$$$\n");
        EXPECT_TRUE(FileExists(dir.File("00000abc.jpg"))) << c.name;
        EXPECT_FALSE(FileExists(dir.File(c.passed))) << c.name;
    }
}

TEST(PngConversion, RunsTheConverterFromADirectoryWhoseNameHoldsABlank)
{
    TempDir dir;
    const std::string work = dir.File("sprite work");
    ASSERT_TRUE(std::filesystem::create_directory(work));
    WriteFileText(work + "/fixture.pnm", kTwoByOne);
    std::error_code error;
    std::filesystem::copy_file(FIXTURE_CONVERTER_EXE, work + "/png2pnm.exe", error);
    ASSERT_FALSE(error) << error.message();
    Bytes bytes = ContainerHeader();
    AppendRecord(&bytes, 2, DirectoryData({{"my sheet.png", 7}}));
    AppendRecord(&bytes, 7, Bytes{0x89, 'P', 'N', 'G'});
    ASSERT_TRUE(WriteBytesToFile(work + "/c.bin", bytes));
    ToolResult run = RunExtractor(work, {"c.bin"});
    EXPECT_NE(run.out.find("my sheet.png converting...done\n"), std::string::npos) << run.out;
    EXPECT_EQ(ReadFileText(work + "/args.txt"), "png2pnm.exe\nmy sheet.png\n$$tmp$$.$$$\n");
    EXPECT_TRUE(FileExists(work + "/00000007.jpg"));
}

TEST(PngConversion, MissingConverterNeverReusesAnEarlierPicture)
{
    for (bool stale : {false, true}) {
        TempDir dir;
        if (stale) {
            WriteFileText(dir.File("$$tmp$$.$$$"), kTwoByOne);
        }
        ToolResult run = RunOnPng(dir, "pic.png");
        EXPECT_EQ(run.out.substr(run.out.size() - 26), "pic.png converting...done\n") << run.out;
        // The system's words for a missing file are Windows' own there.
        const size_t from = run.err.find(": ") + 2;
        const std::string reason = OnWindows() && from > 1 ? run.err.substr(from, run.err.find(" (copy") - from)
                                                           : "No such file or directory";
        EXPECT_EQ(run.err, CannotStart(reason) + "Cannot open file $$tmp$$.$$$\n");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"c.bin", "pic.png"})) << stale;
    }
}

TEST(PngConversion, AFailedConverterIsNamedWithItsReason)
{
    if (OnWindows()) {
        GTEST_SKIP() << "the failing converters are shell scripts";
    }
    struct Case {
        const char* what;
        std::string converter;  // the file installed as png2pnm.exe
        bool executable;
        std::string says;       // the line on stderr right after the converter ends
        std::string then;       // the rest of stderr
    };
    const Case cases[] = {
        {"not_executable", "#!/bin/sh\n", false, CannotStart("Permission denied"), "Cannot open file $$tmp$$.$$$\n"},
        {"not_a_program", "neither script nor binary\n", true, CannotStart("Exec format error"),
         "Cannot open file $$tmp$$.$$$\n"},
        {"status_3", "#!/bin/sh\nexit 3\n", true, "./png2pnm.exe ended with status 3 on pic.png\n",
         "Cannot open file $$tmp$$.$$$\n"},
        {"killed", "#!/bin/sh\nkill -KILL $$\n", true, "./png2pnm.exe ended by signal 9 (Killed) on pic.png\n",
         "Cannot open file $$tmp$$.$$$\n"},
        // Output that arrives with a failure status is still taken, as before.
        {"status_3_with_output", "#!/bin/sh\ncat fixture.pnm > \"$2\"\nexit 3\n", true,
         "./png2pnm.exe ended with status 3 on pic.png\n", "Cannot open -INDEX.OPT file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        WriteFileText(dir.File("fixture.pnm"), kTwoByOne);
        WriteFileText(dir.File("png2pnm.exe"), c.converter);
        if (c.executable) {
            MakeExecutable(dir.File("png2pnm.exe"));
        }
        ToolResult run = RunOnPng(dir, "pic.png");
        EXPECT_EQ(run.out.substr(run.out.size() - 26), "pic.png converting...done\n") << run.out;
        EXPECT_EQ(run.err, c.says + c.then);
        EXPECT_EQ(run.status, 1);
    }
}

TEST(PngConversion, MalformedPictureEndsTheRunAndKeepsThePng)
{
    TempDir dir;
    InstallFixtureConverter(dir, "P6\n2 1");
    ToolResult run = RunOnPng(dir, "pic.png");
    EXPECT_EQ(run.err, "Cannot read $$tmp$$.$$$ converted from pic.png: the header ends early\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(FileExists(dir.File("pic.png")));
    EXPECT_FALSE(FileExists(dir.File("0000001f.bmp")));
    EXPECT_FALSE(FileExists(dir.File("0000001f.jpg")));
}

// A picture the machine cannot hold is refused with the reader's message, not
// ended by an exception: the tool runs with 600 MB of address space, the
// picture of 16384 x 16384 pixels needs 1 GiB.
TEST(PngConversion, APictureThatCannotBeHeldEndsTheRunWithItsMessage)
{
    if (kSanitizedBuild) {
        GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
    }
    if (OnWindows()) {
        GTEST_SKIP() << "Wine does not enforce a job object's memory limit";
    }
    TempDir dir;
    InstallFixtureConverter(dir, "P6\n16384 16384\n255\n");
    Bytes bytes = ContainerHeader();
    AppendRecord(&bytes, 2, DirectoryData({{"pic.png", 0x1f}}));
    AppendRecord(&bytes, 0x1f, Bytes{0x89, 'P', 'N', 'G'});
    ASSERT_TRUE(WriteBytesToFile(dir.File("c.bin"), bytes));
    ToolResult run = RunExtractor(dir.path(), {"c.bin"}, ChildLimits{600u << 20});
    EXPECT_EQ(run.err, "Cannot read $$tmp$$.$$$ converted from pic.png: its picture of 16384 x 16384 pixels "
                       "cannot be held in memory\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(FileExists(dir.File("0000001f.jpg")));
}

// Whether or not the second sheet is converted ahead of its turn (not when
// its converter prints, fails or writes nothing, when it is the first sheet's
// file under another spelling, or when the file between could take the place
// of the converter's fresh output), the lines, messages and files are those
// of a run that converts each sheet at its turn, with 1 and 2 threads.  A
// converter sees at its start the files of its turn: the file between the
// sheets, and not yet the second sheet when it converts the first.
TEST(PngConversion, TheNextSheetGivesTheLinesAndFilesOfItsTurn)
{
    struct Case {
        const char* what;
        std::string between;
        std::string second;
        std::vector<std::pair<std::string, std::string>> setup;  // files that bend the converter
        bool secondEmpty;   // the second sheet's PNG file is empty
        std::string err;    // before the missing -INDEX.OPT; the run ends there otherwise
        std::optional<std::string> tmp;  // what "$$tmp$$.$$$" holds at the end; none: it is gone
        bool ahead;         // the converter's last run was the one ahead of its turn
    };
    const std::string noIndex = "Cannot open -INDEX.OPT file\n";
    const Case cases[] = {
        {"silent", "x.txt", "b.png", {}, false, noIndex, kTwoByOne, true},
        {"speaking", "x.txt", "b.png", {{"says.txt", "converter says hello "}}, false, noIndex, kTwoByOne, false},
        {"same_file", "x.txt", "./a.png", {}, false, noIndex, kTwoByOne, false},
        {"output_name_between", "$$TMP$$.abcdef", "b.png", {}, false, noIndex, kTwoByOne, false},
        {"writes_nothing", "x.txt", "b.png", {{"on_empty.txt", "nothing"}}, true, "Cannot open file $$tmp$$.$$$\n",
         std::nullopt, false},
        {"writes_an_empty_file", "x.txt", "b.png", {{"on_empty.txt", "empty"}}, true,
         "Cannot read $$tmp$$.$$$ converted from b.png: the header ends early\n", "", true},
        {"needs_the_file_between", "x.txt", "b.png", {{"needs.txt", "b.png x.txt\n"}}, false, noIndex,
         kTwoByOne, true},
        {"first_sees_no_second", "x.txt", "b.png", {{"needs.txt", "a.png !b.png\n"}}, false, noIndex,
         kTwoByOne, true},
        {"status_3", "x.txt", "b.png", {{"exit.txt", "3"}}, false,
         "./png2pnm.exe ended with status 3 on a.png\n./png2pnm.exe ended with status 3 on b.png\n" + noIndex,
         kTwoByOne, false},
    };
    for (const char* threads : {"1", "2"}) {
        SetEnvironment("MORVANE_THREADS", threads);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", threads " + threads);
            ExpectTheSecondSheetsTurn(c.between, c.second, c.setup, c.secondEmpty, c.err, c.tmp, c.ahead);
        }
    }
    UnsetEnvironment("MORVANE_THREADS");
}

// The files after a sheet may be written while that sheet's converter runs
// ahead of its turn.  Where that conversion is not taken (its converter
// speaks) and the converter runs again at its turn, it sees the files of its
// turn only: here it writes nothing when the third sheet's file exists.
TEST(PngConversion, AConverterRunAgainAtItsTurnSeesNoLaterFile)
{
    for (const char* threads : {"1", "2"}) {
        SCOPED_TRACE(std::string("threads ") + threads);
        SetEnvironment("MORVANE_THREADS", threads);
        TempDir dir;
        InstallFixtureConverter(dir, kTwoByOne, "hello ");
        WriteFileText(dir.File("needs.txt"), "b.png !c.png\n");
        Bytes bytes = ContainerHeader();
        AppendRecord(&bytes, 2,
                     DirectoryData({{"a.png", 0x1a}, {"x.txt", 0x30}, {"b.png", 0x1b}, {"y.txt", 0x31}, {"c.png", 0x1c}}));
        AppendRecord(&bytes, 0x1a, Bytes{0x89, 'P', 'N', 'G'});
        AppendRecord(&bytes, 0x30, BytesOf("x"));
        AppendRecord(&bytes, 0x1b, Bytes{0x89, 'P', 'N', 'G', 'b'});
        AppendRecord(&bytes, 0x31, BytesOf("y"));
        AppendRecord(&bytes, 0x1c, Bytes{0x89, 'P', 'N', 'G', 'c'});
        ASSERT_TRUE(WriteBytesToFile(dir.File("c.bin"), bytes));
        ToolResult run = RunExtractor(dir.path(), {"c.bin"});
        EXPECT_NE(run.out.find("b.png converting...hello done\n" + Listing("y.txt", 0x31) + Listing("c.png", 0x1c) +
                               "c.png converting...hello done\n"),
                  std::string::npos)
            << run.out;
        EXPECT_EQ(run.err, "Cannot open -INDEX.OPT file\n");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(ListDirectory(dir.path()),
                  (std::vector<std::string>{"$$tmp$$.$$$", "0000001a.jpg", "0000001b.jpg", "0000001c.jpg", "args.txt", "c.bin",
                                            "fixture.pnm", "needs.txt", "png2pnm.exe", "says.txt", "x.txt", "y.txt"}));
    }
    UnsetEnvironment("MORVANE_THREADS");
}

// A run that ends before the second sheet's turn leaves nothing of that
// sheet, though its file and its conversion may have been started ahead.
TEST(PngConversion, ARunThatEndsBeforeTheNextSheetsTurnLeavesNothingOfIt)
{
    TempDir dir;
    InstallFixtureConverter(dir, kTwoByOne);
    // The file between the sheets cannot be created: a directory has its name.
    ASSERT_TRUE(std::filesystem::create_directory(dir.File("x.txt")));
    WriteTwoSheetContainer(dir, "x.txt", "b.png");
    ToolResult run = RunExtractor(dir.path(), {"c.bin"});
    const std::string end = "a.png converting...done\n" + Listing("x.txt", 0x30);
    ASSERT_GE(run.out.size(), end.size());
    EXPECT_EQ(run.out.substr(run.out.size() - end.size()), end);
    EXPECT_EQ(run.err, "Cannot create file x.txt\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"$$tmp$$.$$$", "0000001a.jpg", "args.txt", "c.bin",
                                                                   "fixture.pnm", "png2pnm.exe", "x.txt"}));
    EXPECT_EQ(ReadFileText(dir.File("$$tmp$$.$$$")), kTwoByOne);
}
