// The tool run end to end up to and through the extraction: the exit rows of
// the driver, the scan and the extraction, and hostile names.
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/extraction_listing.h"
#include "support/tool_runner.h"
#include "writer/container_writer.h"

namespace {

const char* const kTables[] = {"-ANIMS.OPT", "-IMAGES.OPT", "-INDEX.OPT"};

// The lines that a run prints for a container of one file "a.txt" (ID 7) up
// to the end of the extraction.
const char* const kOneFileListing =
    "Records list:\n"
    "ID: 0x00000002 Offset: 0x00000038 Size: 0x00000108\n"
    "ID: 0x00000007 Offset: 0x0000015c Size: 0x00000010\n"
    "Files list:\n"
    "ID: 0x00000007 Name: a.txt\n";

Bytes OneFileContainer()
{
    Bytes bytes = ContainerHeader();
    AppendRecord(&bytes, 2, DirectoryData({{"a.txt", 7}}));
    AppendRecord(&bytes, 7, BytesOf("sixteen bytes!!\n"));
    return bytes;
}

}  // namespace

TEST(ExtractorRun, UsageWithoutArgumentLeavesTheTablesAlone)
{
    TempDir dir;
    for (const char* table : kTables) {
        WriteFileText(dir.File(table), "stale");
    }
    ToolResult run = RunExtractor(dir.path(), {});
    EXPECT_EQ(run.out, "Usage: MorvaneExtractor <filename>");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 1);
    for (const char* table : kTables) {
        EXPECT_TRUE(FileExists(dir.File(table))) << table;
    }
}

TEST(ExtractorRun, MissingContainerDeletesTheTablesAndFails)
{
    TempDir dir;
    for (const char* table : kTables) {
        WriteFileText(dir.File(table), "stale");
    }
    ToolResult run = RunExtractor(dir.path(), {"missing.bin", "ignored"});
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Cannot open file missing.bin\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(ListDirectory(dir.path()).empty());

    run = RunExtractor(dir.path(), {"."});
    EXPECT_EQ(run.err, "Cannot open file .\n");
    EXPECT_EQ(run.status, 1);
}

TEST(ExtractorRun, FormatFailuresPrintTheirMessageOnStandardOutput)
{
    struct Case {
        const char* what;
        Bytes bytes;
        std::string out;
    };
    Bytes noDirectory = ContainerHeader();
    AppendRecord(&noDirectory, 1, BytesOf("x"));
    const Case cases[] = {
        {"empty file", {}, "Unknown file format\n"},
        {"wrong magic", BytesOf("MQRC and more bytes than a header holds"), "Unknown file format\n"},
        {"magic only", BytesOf("MQDB"), "Records list:\nUnknown file format: ID0002 was not found\n"},
        {"header only", ContainerHeader(), "Records list:\nUnknown file format: ID0002 was not found\n"},
        {"no directory", noDirectory,
         "Records list:\nID: 0x00000001 Offset: 0x00000038 Size: 0x00000001\n"
         "Unknown file format: ID0002 was not found\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        ASSERT_TRUE(WriteBytesToFile(dir.File("c.bin"), c.bytes));
        ToolResult run = RunExtractor(dir.path(), {"c.bin"});
        EXPECT_EQ(run.out, c.out) << c.what;
        EXPECT_EQ(run.err, "") << c.what;
        EXPECT_EQ(run.status, 1) << c.what;
    }
}

TEST(ExtractorRun, ExtractsFilesThenNeedsTheIndexTable)
{
    TempDir dir;
    ASSERT_TRUE(WriteBytesToFile(dir.File("c.bin"), OneFileContainer()));
    ToolResult run = RunExtractor(dir.path(), {"c.bin"});
    EXPECT_EQ(run.out, kOneFileListing);
    EXPECT_EQ(run.err, "Cannot open -INDEX.OPT file\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(ReadFileText(dir.File("a.txt")), "sixteen bytes!!\n");
}

TEST(ExtractorRun, WritesEveryEntryAsTheDirectorySaysIt)
{
    TempDir dir;
    ASSERT_TRUE(std::filesystem::create_directory(dir.File("sub").c_str()));
    Bytes bytes = ContainerHeader();
    AppendRecord(&bytes, 2,
                 DirectoryData({{"empty.txt", 5},
                                {"sub\\b.txt", 6},
                                {"twice.txt", 6},
                                {"twice.txt", 9},
                                {"dir.bin", 2},
                                {"same1.txt", 9},
                                {"a.PNG.bak", 9},
                                {".PNG", 9}}));
    AppendRecord(&bytes, 5, {});
    AppendRecord(&bytes, 6, BytesOf("six"));
    AppendRecord(&bytes, 9, BytesOf("first nine"));
    AppendRecord(&bytes, 9, BytesOf("second nine"));
    ASSERT_TRUE(WriteBytesToFile(dir.File("c.bin"), bytes));
    ToolResult run = RunExtractor(dir.path(), {"c.bin"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Cannot open -INDEX.OPT file\n");
    EXPECT_NE(run.out.find("Files list:\n"
                           "ID: 0x00000005 Name: empty.txt\n"
                           "ID: 0x00000006 Name: sub\\b.txt\n"),
              std::string::npos)
        << run.out;
    EXPECT_TRUE(FileExists(dir.File("empty.txt")));
    EXPECT_EQ(ReadFileText(dir.File("empty.txt")), "");
    EXPECT_EQ(ReadFileText(dir.File("sub/b.txt")), "six");
    EXPECT_EQ(ReadFileText(dir.File("twice.txt")), "first nine");
    EXPECT_EQ(ReadFileText(dir.File("same1.txt")), "first nine");
    EXPECT_EQ(ReadFileText(dir.File("a.PNG.bak")), "first nine");
    EXPECT_EQ(ReadFileText(dir.File(".PNG")), "first nine");
    Bytes directory = ReadFileBytes(dir.File("dir.bin"));
    ASSERT_EQ(directory.size(), 4u + 8 * 260);
    EXPECT_EQ(directory[0], 8);
}

TEST(ExtractorRun, MissingRecordEndsTheRun)
{
    TempDir dir;
    Bytes bytes = ContainerHeader();
    AppendRecord(&bytes, 2, DirectoryData({{"a.txt", 7}, {"b.txt", 9}, {"c.txt", 7}}));
    AppendRecord(&bytes, 7, BytesOf("a"));
    ASSERT_TRUE(WriteBytesToFile(dir.File("c.bin"), bytes));
    ToolResult run = RunExtractor(dir.path(), {"c.bin"});
    EXPECT_EQ(run.out,
              RecordsListing({{2, 0x310}, {7, 1}}) +
              "Files list:\n"
              "ID: 0x00000007 Name: a.txt\n"
              "ID: 0x00000009 Name: b.txt\n"
              "Cannot find record for the file b.txt\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(FileExists(dir.File("a.txt")));
    EXPECT_FALSE(FileExists(dir.File("c.txt")));
}

TEST(ExtractorRun, RefusesNamesThatWouldWriteOutsideOrOverTheRunsOwnFiles)
{
    // The run works in "work"; the sentinel beside it must stay alone, and
    // the names that lead out of "work" lead there.
    TempDir top;
    const std::string work = top.File("work");
    struct Case {
        std::string name;
        std::string shown;
    };
    const std::string unterminated(256, 'n');
    std::vector<Case> cases = {
        {"../escape.txt", "../escape.txt"},
        {"..\\escape.txt", "..\\escape.txt"},
        {"sub/../../escape.txt", "sub/../../escape.txt"},
        {"C:escape.txt", "C:escape.txt"},
        {"missing/escape.txt", "missing/escape.txt"},
        {"png2pnm.exe", "png2pnm.exe"},
        {".\\PNG2PNM.EXE", ".\\PNG2PNM.EXE"},
        {"c.bin", "c.bin"},
        {"", ""},
        {unterminated, unterminated.substr(0, 255)},
    };
    for (const std::string& name : AbsoluteNamesOf(top.File("escape.txt"))) {
        ASSERT_LT(name.size(), 256u) << "the scratch directory's name is too long for a name field";
        cases.push_back({name, name});
    }
    if (OnWindows()) {
        // Names Windows would take for a device, a data stream, or another name.
        cases.insert(cases.end(), {{"NUL.txt", "NUL.txt"},
                                   {"com1", "com1"},
                                   {"first.txt:hidden", "first.txt:hidden"},
                                   {"dots.", "dots."},
                                   {"blank ", "blank "}});
    }
    for (const Case& c : cases) {
        std::filesystem::remove_all(work);
        ASSERT_TRUE(std::filesystem::create_directory(work));
        ASSERT_TRUE(std::filesystem::create_directory(work + "/sub"));
        WriteFileText(top.File("sentinel"), "keep");
        WriteFileText(work + "/png2pnm.exe", "the converter");
        Bytes bytes = ContainerHeader();
        AppendRecord(&bytes, 2, DirectoryData({{"first.txt", 7}, {c.name, 7}}));
        AppendRecord(&bytes, 7, BytesOf("hostile"));
        ASSERT_TRUE(WriteBytesToFile(work + "/c.bin", bytes));

        ToolResult run = RunExtractor(work, {"c.bin"});
        EXPECT_EQ(run.err, "Cannot create file " + c.shown + "\n") << c.name;
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_NE(run.out.find("ID: 0x00000007 Name: " + c.shown + "\n"), std::string::npos) << c.name;
        EXPECT_EQ(ListDirectory(top.path()), (std::vector<std::string>{"sentinel", "work"})) << c.name;
        EXPECT_EQ(ReadFileText(top.File("sentinel")), "keep") << c.name;
        EXPECT_EQ(ListDirectory(work), (std::vector<std::string>{"c.bin", "first.txt", "png2pnm.exe", "sub"}))
            << c.name;
        EXPECT_EQ(ListDirectory(work + "/sub"), std::vector<std::string>{}) << c.name;
        EXPECT_EQ(ReadFileText(work + "/png2pnm.exe"), "the converter") << c.name;
        EXPECT_EQ(ReadFileBytes(work + "/c.bin"), bytes) << c.name;
    }
}

TEST(ExtractorRun, RecordDataCutShortWritesWhatIsThereAndWarns)
{
    TempDir dir;
    Bytes bytes = ContainerHeader();
    AppendRecord(&bytes, 2, DirectoryData({{"short.txt", 7}}));
    AppendRecordHeader(&bytes, 7, 0xfffffff0u);
    AppendText(&bytes, "only this");
    ASSERT_TRUE(WriteBytesToFile(dir.File("c.bin"), bytes));
    ToolResult run = RunExtractor(dir.path(), {"c.bin"});
    EXPECT_EQ(run.err,
              "Warning: the data of short.txt ends at the end of the container: 9 of 4294967280 bytes written\n"
              "Cannot open -INDEX.OPT file\n");
    EXPECT_EQ(ReadFileText(dir.File("short.txt")), "only this");
}

// The directory is read by its count alone: a field that the end of the
// container cuts short reads as zero from there on, here the high half of the
// last entry's ID.
TEST(ExtractorRun, ADirectoryCutShortReadsItsMissingBytesAsZero)
{
    for (const char* threads : {"1", "2"}) {
        SetEnvironment("MORVANE_THREADS", threads);
        TempDir dir;
        Bytes bytes = ContainerHeader();
        AppendRecord(&bytes, 7, BytesOf("seven"));
        Bytes directory = DirectoryData({{"a.txt", 0x12340007u}});
        directory.resize(directory.size() - 2);
        AppendRecord(&bytes, 2, directory);
        ASSERT_TRUE(WriteBytesToFile(dir.File("c.bin"), bytes));
        ToolResult run = RunExtractor(dir.path(), {"c.bin"});
        EXPECT_EQ(run.out, RecordsListing({{7, 5}, {2, 0x106}}) + "Files list:\nID: 0x00000007 Name: a.txt\n");
        EXPECT_EQ(run.err, "Cannot open -INDEX.OPT file\n");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(ReadFileText(dir.File("a.txt")), "seven");
    }
    UnsetEnvironment("MORVANE_THREADS");
}

TEST(ExtractorRun, HostileCountsEndWithoutAllocatingOrLooping)
{
    struct Case {
        const char* what;
        uint32_t count;
        const char* err;
    };
    const Case cases[] = {
        {"negative count", 0x80000000u, "Cannot open -INDEX.OPT file\n"},
        {"huge count", 0x7fffffffu, "Cannot create file \n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        Bytes directory;
        AppendLe32(&directory, c.count);
        Bytes bytes = ContainerHeader();
        AppendRecord(&bytes, 2, directory);
        AppendRecord(&bytes, 0, BytesOf("zero"));
        ASSERT_TRUE(WriteBytesToFile(dir.File("c.bin"), bytes));
        ToolResult run = RunExtractor(dir.path(), {"c.bin"});
        EXPECT_EQ(run.err, c.err) << c.what;
        EXPECT_EQ(run.status, 1) << c.what;
    }
}
