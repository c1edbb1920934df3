// morvane-export's statuses: every problem kind gives status 2 with the rest
// exported; a container or output directory it cannot use gives status 1;
// nothing is ever written outside the output directory.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "support/tool_runner.h"
#include "writer/container_writer.h"
#include "writer/option_tables.h"
#include "writer/png_writer.h"

namespace {

// 2 by 2 pixels of three bytes each make the 12 bytes, all of them 200.
Bytes TinySheet()
{
    return PngFromRgb(2, 2, std::vector<unsigned char>(12, 200));
}

// A container from raw records: the directory first, then each record.
Bytes RawContainer(const std::vector<DirectoryEntry>& entries, const std::vector<std::pair<uint32_t, Bytes>>& records)
{
    // Nothing here matches the entries against the records, so a case can list an ID that no
    // record has, or append a broken record after the last one.
    Bytes out = ContainerHeader();
    AppendRecord(&out, 2, DirectoryData(entries));
    for (const auto& [id, data] : records) {
        AppendRecord(&out, id, data);
    }
    return out;
}

// The tables of one frame "f" of 2x2 pixels on the sheet of record `sheet`.
std::vector<ContainerFile> OneFrameTables(uint32_t sheet)
{
    // One piece covers the whole frame. The name "f" ties the tables together: the index gives its
    // sheet, the animation lists it, and the image table holds its size and piece. A sheet ID that
    // is not in the container passes through unchecked.
    const FrameRecord frame{"f", 2, 2, {{0, 0, 0, 0, 2, 2}}};
    return {{"-INDEX.OPT", IndexOpt({{sheet, "f"}})},
            {"-ANIMS.OPT", AnimsOpt({{"f"}})},
            {"-IMAGES.OPT", ImagesOpt({{frame}})}};
}

// Every container must also hold a keep.txt with the text "k", because the test reads that file
// back to show that the rest was exported.
struct ProblemCase {
    const char* name;
    Bytes container;
    std::vector<std::string> lines;  // the problem lines on standard error, in order
};

// Problems of the container's files and records.
void AddRecordProblemCases(std::vector<ProblemCase>* cases)
{
    // One name climbs with a backslash and one starts at the root; keep.txt beside them must still
    // be written.
    cases->push_back({"refused_names",
                     BuildContainer({{"keep.txt", {'k'}}, {"..\\evil.txt", {'e'}}, {"/abs.txt", {'a'}}}),
                     {"file ..\\evil.txt: the name is refused: it could lead out of the output directory",
                      "file /abs.txt: the name is refused: it could lead out of the output directory"}});
    // The directory lists gone.txt under 0x99, but the only record that follows is 0x10.
    cases->push_back({"missing_record", RawContainer({{"keep.txt", 0x10}, {"gone.txt", 0x99}}, {{0x10, {'k'}}}),
                     {"file gone.txt: no record has its ID 0x00000099"}});
    {
        Bytes cut = RawContainer({{"keep.txt", 0x10}, {"cut.txt", 0x11}}, {{0x10, {'k'}}});
        // The header announces 100 bytes and only ten follow, hence "10 of 100". This has to be
        // the last record, or the bytes of the next would count as its data.
        AppendRecordHeader(&cut, 0x11, 100);
        AppendText(&cut, "0123456789");
        cases->push_back({"record_past_the_end", cut,
                         {"file cut.txt: its record runs past the end of the container: 10 of 100 bytes written"}});
    }
}

// Problems of the sheets and the option tables, and several in one run.
std::vector<ProblemCase> ProblemCases()
{
    std::vector<ProblemCase> cases;
    AddRecordProblemCases(&cases);
    {
        // No file of this small container gets the ID 0x77. One missing sheet gives two lines: one
        // for the sheet, then one for the frame that needed it.
        std::vector<ContainerFile> files = OneFrameTables(0x77);
        files.insert(files.begin(), {"keep.txt", {'k'}});
        cases.push_back({"missing_sheet", BuildContainer(files),
                         {"sheet 00000077: no record has this ID",
                          "frame f: left out: its sheet 00000077 is missing or cannot be decoded"}});
    }
    {
        std::vector<ContainerFile> files = OneFrameTables(0x10);
        // The order decides the IDs: the first file of a container gets 0x10, the sheet the tables
        // name. So s.png goes to the front and keep.txt to the end, where it moves nothing.
        files.insert(files.begin(), {"s.png", {'n', 'o', 't'}});
        files.push_back({"keep.txt", {'k'}});
        const std::string prefix = "sheet 00000010: cannot be decoded";
        cases.push_back({"undecodable_sheet", BuildContainer(files),
                         {prefix, "frame f: left out: its sheet 00000010 is missing or cannot be decoded"}});
    }
    {
        const FrameRecord first{"f", 2, 2, {{0, 0, 0, 0, 2, 2}}};
        Bytes images = ImagesOpt({{first, {"g", 2, 2, {{0, 0, 0, 0, 2, 2}}}}});
        // g is the last frame in the table, so taking ten bytes off the end cuts into its piece
        // record and leaves the record of f whole.
        images.resize(images.size() - 10);
        cases.push_back({"malformed_table",
                         BuildContainer({{"s.png", TinySheet()},
                                         {"keep.txt", {'k'}},
                                         {"-INDEX.OPT", IndexOpt({{0x10, "f"}, {0x10, "g"}})},
                                         {"-ANIMS.OPT", AnimsOpt({{"f", "g"}})},
                                         {"-IMAGES.OPT", images}}),
                         {"table -IMAGES.OPT: malformed: the file ends inside a piece record (in the record of g)"}});
    }
    {
        // The directory's files are written while the first frames are made:
        // their problems still come first, then the plan's, then the frames'.
        const FrameRecord first{"f", 2, 2, {{0, 0, 0, 0, 2, 2}}};
        // Three kinds of problem at once: a refused file name, a frame g that the animation lists
        // but the index does not, and a frame f whose sheet 0x77 does not exist.
        cases.push_back({"every_step_in_order",
                         BuildContainer({{"..\\evil.txt", {'e'}},
                                         {"keep.txt", {'k'}},
                                         {"-INDEX.OPT", IndexOpt({{0x77, "f"}})},
                                         {"-ANIMS.OPT", AnimsOpt({{"f", "g"}})},
                                         {"-IMAGES.OPT", ImagesOpt({{first, {"g", 2, 2, {{0, 0, 0, 0, 2, 2}}}}})}}),
                         {"file ..\\evil.txt: the name is refused: it could lead out of the output directory",
                          "frame g: no -INDEX.OPT entry holds this name", "sheet 00000077: no record has this ID",
                          "frame f: left out: its sheet 00000077 is missing or cannot be decoded"}});
    }
    // Each absent table gets a line of its own; the empty index is present and gives none.
    cases.push_back({"missing_table",
                     BuildContainer({{"keep.txt", {'k'}}, {"-INDEX.OPT", IndexOpt({})}}),
                     {"table -ANIMS.OPT: the container holds no such entry",
                      "table -IMAGES.OPT: the container holds no such entry"}});
    return cases;
}

TEST(ExportProblems, EachGivesStatusTwoWithTheRestExported)
{
    for (const ProblemCase& test : ProblemCases()) {
        // The lines must come in the same order however many threads do the work.
        for (const char* threads : {"1", "2"}) {
            SCOPED_TRACE(std::string(test.name) + " -j " + threads);
            TempDir dir;
            // Without -o the output directory takes the container's name less its extension, so
            // c.dat is exported into c.
            ASSERT_TRUE(WriteBytesToFile(dir.File("c.dat"), test.container));
            const ToolResult run = RunExport(dir.path(), {"-j", threads, "c.dat"});
            EXPECT_EQ(run.status, 2);
            // An undecodable sheet's line goes on with the decoder's reason.
            if (std::string(test.name) == "undecodable_sheet") {
                EXPECT_EQ(run.err.rfind("morvane-export: c.dat: sheet 00000010: cannot be decoded", 0), 0U) << run.err;
            } else {
                std::string lines;
                // Standard error must hold these lines and nothing more, so an additional message
                // fails the case as well.
                for (const std::string& line : test.lines) {
                    lines += "morvane-export: c.dat: " + line + "\n";
                }
                EXPECT_EQ(run.err, lines);
            }
            EXPECT_EQ(ReadFileText(dir.File("c/files/keep.txt")), "k");
            const std::string json = ReadFileText(dir.File("c/manifest.json"));
            for (const std::string& line : test.lines) {
                // The manifest's item is what stands before the first colon and blank: "file
                // gone.txt: no record has its ID 0x00000099" gives "file gone.txt". Later colons,
                // as in "malformed: the file ends", belong to the message.
                const std::string item = line.substr(0, line.find(": "));
                std::string escaped;
                for (char c : item) {
                    // The search runs on the raw JSON text, where a backslash is written twice.
                    if (c == '\\') {
                        escaped += '\\';
                    }
                    escaped += c;
                }
                EXPECT_NE(json.find("{\"item\": \"" + escaped + "\""), std::string::npos) << item << "\n" << json;
            }
        }
    }
}

// A sheet's size in the manifest is what its decode gave, or, for a sheet no
// frame needed, what a sound header says; a sheet refused, or whose header
// fails its CRC, has none, whatever its header claims.
TEST(ExportProblems, ARefusedSheetHasNoSize)
{
    Bytes claims = TinySheet();  // 8363 x 1 in an IHDR whose CRC is for 2 x 2
    // A PNG starts with 8 bytes of signature, then 4 of length and 4 of type, so the width is in
    // bytes 16 to 19 and the height in 20 to 23, high byte first: 0x20ab is 8363. The CRC after
    // them stays that of the old values.
    claims[18] = 0x20;
    claims[19] = 0xab;
    claims[23] = 1;
    Bytes brokenPixels = TinySheet();
    // The closing IEND chunk takes 12 bytes and the CRC before it 4, so the twentieth byte from
    // the end is still image data, and the header stays sound.
    brokenPixels[brokenPixels.size() - 20] ^= 0xff;  // inside the image data, its CRC then wrong
    // A default json value is null, which is what the manifest must hold as the width and height
    // of a sheet without a size.
    const nlohmann::json none;
    struct Case {
        const char* name;
        Bytes sheet;
        bool needed;  // by frame f
        nlohmann::json width;
        nlohmann::json height;
    };
    const std::vector<Case> cases = {
        {"sound", TinySheet(), true, 2, 2},
        {"sound_unneeded", TinySheet(), false, 2, 2},
        {"header_crc_wrong", claims, true, none, none},
        {"header_crc_wrong_unneeded", claims, false, none, none},
        {"pixels_broken", brokenPixels, true, none, none},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // The first two files get the IDs 0x10 and 0x11. Frame f points at s.png when the case
        // needs it and otherwise at t.png, which is sound in every case.
        std::vector<ContainerFile> files = OneFrameTables(test.needed ? 0x10 : 0x11);
        files.insert(files.begin(), {{"s.png", test.sheet}, {"t.png", TinySheet()}});
        TempDir dir;
        ASSERT_TRUE(WriteBytesToFile(dir.File("c.dat"), BuildContainer(files)));
        // A refused sheet is a problem only when a frame needs it: header_crc_wrong gives 2, while
        // the same sheet unneeded gives 0 and still has no size.
        EXPECT_EQ(RunExport(dir.path(), {"c.dat"}).status, test.width.is_null() && test.needed ? 2 : 0);
        const nlohmann::json manifest = nlohmann::json::parse(ReadFileText(dir.File("c/manifest.json")));
        ASSERT_EQ(manifest["sheets"].size(), 2U);
        const nlohmann::json& sheet = manifest["sheets"][0];
        EXPECT_EQ(sheet["id"], "00000010");
        EXPECT_EQ(sheet["file"], "sheets/00000010.png");
        EXPECT_EQ(sheet["width"], test.width);
        EXPECT_EQ(sheet["height"], test.height);
        EXPECT_EQ(manifest["sheets"][1]["width"], 2);
        // The page reads the manifest all the same.
        const ToolResult preview = RunProgram(PREVIEW_EXE, {"morvane-preview", "c"}, dir.path());
        EXPECT_EQ(preview.status, 0) << preview.err;
    }
}

TEST(ExportProblems, RecordPastTheEndKeepsTheBytesPresent)
{
    TempDir dir;
    // The directory lists cut.txt, but no whole record follows; the broken one is put on by hand
    // below.
    Bytes cut = RawContainer({{"cut.txt", 0x11}}, {});
    AppendRecordHeader(&cut, 0x11, 100);
    AppendText(&cut, "0123456789");
    ASSERT_TRUE(WriteBytesToFile(dir.File("c.dat"), cut));
    EXPECT_EQ(RunExport(dir.path(), {"-o", "out", "c.dat"}).status, 2);
    EXPECT_EQ(ReadFileText(dir.File("out/files/cut.txt")), "0123456789");
}

// The message leaves out the program's name in front and the newline at the end, which the test
// adds.
struct RefusalCase {
    const char* name;
    std::vector<std::pair<std::string, Bytes>> files;  // in the working directory
    std::vector<std::string> args;
    std::string message;
};

TEST(ExportProblems, NothingExportedGivesStatusOneWithOneMessage)
{
    // A sound header and one record, but none with the ID 2 that RawContainer gives the directory.
    Bytes noDirectory = ContainerHeader();
    AppendRecord(&noDirectory, 0x10, {'x'});
    const Bytes good = BuildContainer({{"a.txt", {'a'}}});
    // For directory_cannot_be_made a plain file named c stands where c.dat would get its
    // directory. The case directory_not_empty runs without --force, so a single old file is enough
    // for a refusal.
    const RefusalCase cases[] = {
        {"missing_container", {}, {"gone.dat"}, "gone.dat: cannot open the container"},
        {"not_a_container", {{"c.dat", {'X', 'X', 'X', 'X', 0, 0}}}, {"c.dat"}, "c.dat: not a container"},
        {"no_directory_record", {{"c.dat", noDirectory}}, {"c.dat"}, "c.dat: the container has no directory record"},
        {"directory_not_empty", {{"c.dat", good}, {"out/old.txt", {'o'}}}, {"-o", "out", "c.dat"},
         "c.dat: the output directory out is not empty (--force writes into it)"},
        {"directory_cannot_be_made", {{"c.dat", good}, {"c", {'f'}}}, {"c.dat"},
         "c.dat: cannot create the output directory c"},
    };
    for (const RefusalCase& test : cases) {
        SCOPED_TRACE(test.name);
        TempDir dir;
        // The directory out exists in every case and is empty unless the case puts a file in it.
        std::filesystem::create_directories(dir.File("out"));
        for (const auto& [name, bytes] : test.files) {
            ASSERT_TRUE(WriteBytesToFile(dir.File(name), bytes));
        }
        // Taken after the case's files are written and before the run, so any difference found
        // later comes from the export.
        const auto before = SnapshotFiles(dir.path());
        std::vector<std::string> args{"-q"};
        args.insert(args.end(), test.args.begin(), test.args.end());
        const ToolResult run = RunExport(dir.path(), args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "morvane-export: " + test.message + "\n");
        // Nothing was made, and a refused directory is left as it was.
        ExpectSameFiles(SnapshotFiles(dir.path()), before);
    }
}

TEST(ExportProblems, SeveralContainersEachGetTheirDirectoryAndTheWorstStatus)
{
    TempDir dir;
    ASSERT_TRUE(WriteBytesToFile(dir.File("a.dat"), BuildContainer({{"a.txt", {'a'}}})));
    ASSERT_TRUE(WriteBytesToFile(dir.File("b.dat"), BuildContainer({{"..\\b.txt", {'b'}}, {"b.txt", {'b'}}})));
    // With several containers, -o names the parent and each one gets a directory in it: all/a and
    // all/b. The refused name in b.dat makes the common status 2, though a.dat has no problem.
    ToolResult run = RunExport(dir.path(), {"-q", "-o", "all", "a.dat", "b.dat"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(ReadFileText(dir.File("all/a/files/a.txt")), "a");
    EXPECT_EQ(ReadFileText(dir.File("all/b/files/b.txt")), "b");
    // The three would give 0, 1 and 2 on their own, and the run gives 1: a container that cannot
    // be used weighs more than a problem within one. The missing file in the middle does not keep
    // b.dat from being exported.
    run = RunExport(dir.path(), {"-q", "-o", "more", "a.dat", "gone.dat", "b.dat"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(ReadFileText(dir.File("more/b/files/b.txt")), "b");
}

TEST(ExportProblems, HostileNamesWriteNothingOutsideTheOutputDirectory)
{
    TempDir dir;
    // The export runs one level below the directory that is compared, so a file that climbs out of
    // work shows up too. A sentinel on each level would show being overwritten.
    std::filesystem::create_directories(dir.File("work"));
    WriteFileText(dir.File("sentinel"), "untouched");
    WriteFileText(dir.File("work/sentinel"), "untouched");
    // The names climb with either slash, climb after going down a directory, start at a root or a
    // drive, or are just the parent directory. The last entry puts such a name into a table, as
    // the name of a frame.
    const std::vector<ContainerFile> files{{"..\\sentinel", {'x'}},        {"../sentinel", {'x'}},
                                           {"a\\..\\..\\sentinel", {'x'}}, {"/tmp/sentinel", {'x'}},
                                           {"C:\\sentinel", {'x'}},        {"..", {'x'}},
                                           {"sub\\..\\..\\x", {'x'}},      {"-INDEX.OPT", IndexOpt({{0, "..\\sentinel"}})}};
    ASSERT_TRUE(WriteBytesToFile(dir.File("work/c.dat"), BuildContainer(files)));
    const auto before = SnapshotFiles(dir.path());
    const ToolResult run = RunExport(dir.File("work"), {"-q", "-o", "out", "c.dat"});
    EXPECT_EQ(run.status, 2);
    auto after = SnapshotFiles(dir.path());
    for (auto it = after.begin(); it != after.end();) {
        // What the export made under work/out/ is allowed and is dropped before the comparison.
        // erase returns the next element, which is why the loop's head has no step of its own.
        it = it->first.rfind("work/out/", 0) == 0 ? after.erase(it) : std::next(it);
    }
    ExpectSameFiles(after, before);
}

TEST(ExportProblems, ForceReplacesFilesAndRemovesLeftoversOfAKilledExport)
{
    TempDir dir;
    ASSERT_TRUE(WriteBytesToFile(dir.File("c.dat"), BuildContainer({{"a.txt", {'n', 'e', 'w'}}})));
    std::filesystem::create_directories(dir.File("out/files"));
    WriteFileText(dir.File("out/files/a.txt"), "old");
    // A file is named like this, with a dot in front and .part behind, until it is complete; these
    // two stand for an export that was killed halfway. The test wants both gone but mine.txt,
    // which no export made, kept.
    WriteFileText(dir.File("out/files/.a.txt.part"), "cut sh");
    WriteFileText(dir.File("out/.manifest.json.part"), "{");
    WriteFileText(dir.File("out/mine.txt"), "kept");
    EXPECT_EQ(RunExport(dir.path(), {"-q", "--force", "-o", "out", "c.dat"}).status, 0);
    EXPECT_EQ(ReadFileText(dir.File("out/files/a.txt")), "new");
    EXPECT_EQ(ReadFileText(dir.File("out/mine.txt")), "kept");
    // The whole listing is compared, so a leftover under another name would be noticed too.
    EXPECT_EQ(ListDirectory(dir.File("out/files")), std::vector<std::string>{"a.txt"});
    EXPECT_FALSE(FileExists(dir.File("out/.manifest.json.part")));
}

// A container that lies where the export would write one of its files stays
// as it is: that file is a problem, the rest is exported.
TEST(ExportProblems, ForceNeverReplacesTheContainerItself)
{
    TempDir dir;
    const Bytes container = BuildContainer({{"c.dat", {'n', 'e', 'w'}}, {"b.txt", {'b'}}});
    std::filesystem::create_directories(dir.File("out/files"));
    // The entry c.dat would be written to out/files/c.dat, which is where the container being read
    // lies.
    ASSERT_TRUE(WriteBytesToFile(dir.File("out/files/c.dat"), container));
    const ToolResult run = RunExport(dir.path(), {"-q", "--force", "-o", "out", "out/files/c.dat"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("file c.dat: "), std::string::npos) << run.err;
    // All bytes are compared with the container as built, so a partial overwrite would show as
    // well as a full one.
    EXPECT_EQ(ReadFileBytes(dir.File("out/files/c.dat")), container);
    EXPECT_EQ(ReadFileText(dir.File("out/files/b.txt")), "b");
}

TEST(ExportProblems, AnExportCutShortLeavesOnlyCompleteFilesUnderFinalNames)
{
    if (OnWindows()) {
        GTEST_SKIP() << "the file size limit is a POSIX one";
    }
    TempDir dir;
    std::vector<ContainerFile> files;
    for (int i = 0; i < 6; ++i) {
        // The sizes are 100, 400, 700, 1000, 1300 and 1600 bytes. With the limit of 1000 below, f0
        // to f3 fit, f3 exactly, and f4 and f5 do not.
        files.push_back({"f" + std::to_string(i) + ".bin", Bytes(static_cast<size_t>(100 + 300 * i), 7)});
    }
    ASSERT_TRUE(WriteBytesToFile(dir.File("c.dat"), BuildContainer(files)));
    // The run without a limit gives the contents that the files of the limited run are compared
    // with.
    ASSERT_EQ(RunExport(dir.path(), {"-q", "-o", "full", "c.dat"}).status, 0);
    ChildLimits limits;
    limits.fileSizeBytes = 1000;
    const ToolResult run = RunExport(dir.path(), {"-q", "-o", "cut", "c.dat"}, limits);
    EXPECT_EQ(run.status, 2);
    const auto full = SnapshotFiles(dir.File("full"));
    for (const auto& [name, bytes] : SnapshotFiles(dir.File("cut"))) {
        // Directories are in the snapshot with a slash at the end and have no contents to compare.
        if (name.back() == '/') {
            continue;
        }
        EXPECT_EQ(name.find(".part"), std::string::npos) << name;
        ASSERT_EQ(full.count(name), 1U) << name;
        // The limited run has problems to list, so its manifest may differ from the full one;
        // every other file must be the same byte for byte.
        if (name != "manifest.json") {
            EXPECT_EQ(bytes, full.at(name)) << name;
        }
    }
    // At 1300 bytes f4.bin is the first file over the limit, so it must be absent and not present
    // with its first 1000 bytes.
    EXPECT_FALSE(FileExists(dir.File("cut/files/f4.bin")));
}

}  // namespace
