// Frame assembly in a working directory of its own: sheets as "%08x.jpg",
// "-IMAGES.OPT" written in the test, the index table built in code.
#include "extractor/frames/assemble.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "extractor/convert/jpeg_steps.h"
#include "extractor/convert/sheet_store.h"
#include "extractor/raster/bitmap.h"
#include "platform/worker_pool.h"
#include "support/sample_sheets.h"
#include "support/tool_runner.h"
#include "writer/option_tables.h"

namespace {

// Writes the sample sheet "%08x.jpg": `blocksX` x `blocksY` blocks.
void WriteSheet(uint32_t id, int blocksX = 3, int blocksY = 2)
{
    FBitmap sheet(16 * blocksX, 16 * blocksY);
    ASSERT_TRUE(sheet.pixels);
    for (int y = 0; y < sheet.height; ++y) {
        for (int x = 0; x < sheet.width; ++x) {
            const BlockRgb colour = BlockColour(id, x / 16, y / 16);
            sheet.pixels[x + y * sheet.width] = FPixel{colour.blue, colour.green, colour.red, 0};
        }
    }
    char bmpName[32];
    std::snprintf(bmpName, sizeof bmpName, "%08x.bmp", id);
    ASSERT_TRUE(sheet.SaveBmp(bmpName));
    std::string jpegName;
    ASSERT_TRUE(ConvertBmpToJpeg(bmpName, &jpegName));
    std::remove(bmpName);
}

// A malformed or refused -IMAGES.OPT and what its run prints.
struct FailureCase {
    const char* what;
    Bytes images;
    std::string out;
    std::string err;
};

// How a test runs the phase: the run's memory budget for sheets and its
// thread count.
struct AssembleSettings {
    int64_t sheetCacheBytes = kDefaultSheetBudget;
    int threads = 1;
};

struct AssembleLog {
    std::vector<uint32_t> decodedSheets;
    std::vector<uint32_t> decodedEarlier;
    size_t decodesLeft = 0;  // sheets decoded in memory and never taken
    size_t keptLeft = 0;     // sheets still kept once the phase has ended
};

// The phase as the run drives it, with a worker of its own when the settings
// allow more than one thread; `beforeFrames` may have the store decode sheets
// ahead before the phase begins.
template <typename BeforeFrames>
RunEnd AssembleWith(const IndexTable& table, const AssembleSettings& settings, AssembleLog* log,
                    BeforeFrames beforeFrames)
{
    WorkerPool worker;
    StartWorkers(&worker, settings.threads > 1 ? 1 : 0);
    SheetStore sheets(&worker, settings.sheetCacheBytes);
    beforeFrames(&sheets);
    const RunEnd end = AssembleFrames(table, AssembleOptions{&sheets, &worker});
    if (log != nullptr) {
        log->decodedSheets = sheets.decodedSheets;
        log->decodedEarlier = sheets.decodedEarlier;
        log->decodesLeft = sheets.decoding.size();
        log->keptLeft = sheets.kept.slots.size();
    }
    return end;
}

RunEnd AssembleWith(const IndexTable& table, const AssembleSettings& settings, AssembleLog* log)
{
    return AssembleWith(table, settings, log, [](SheetStore*) {});
}

struct Assembly {
    RunEnd end;
    AssembleLog log;
    std::string out;
    std::string err;
};

// A working directory of its own for each test, entered for the test's
// length.  Every test runs with one thread and with a worker beside it.
class AssembleTest : public testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        char buffer[4096];
        ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
        oldDir_ = buffer;
        ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    }
    void TearDown() override { EXPECT_EQ(chdir(oldDir_.c_str()), 0); }

    Assembly Assemble(const IndexTable& table, AssembleSettings settings = AssembleSettings())
    {
        settings.threads = GetParam();
        Assembly run;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        run.end = AssembleWith(table, settings, &run.log);
        std::fflush(stdout);
        run.out = testing::internal::GetCapturedStdout();
        run.err = testing::internal::GetCapturedStderr();
        return run;
    }

    static IndexEntry Entry(uint32_t id, const std::string& name, int32_t animation, int32_t frame)
    {
        IndexEntry entry;
        entry.id = id;
        entry.name = name;
        entry.animation = animation;
        entry.frame = frame;
        return entry;
    }

    static FrameRecord Frame(const std::string& name, std::vector<PieceRecord> pieces = {{0, 0, 0, 0, 16, 16}})
    {
        return FrameRecord{name, 16, 16, std::move(pieces)};
    }

    static std::vector<FailureCase> FailureCases(const std::string& longName, const std::vector<std::string>& absolute);

    TempDir dir_;
    std::string oldDir_;
    FBitmap frame_;
};

TEST_P(AssembleTest, CutsPiecesInFileOrderAndStoresEveryFrameUnderItsNumbers)
{
    WriteSheet(0x1f);
    const IndexTable table = {Entry(0x1f, "walk01", 3, 0), Entry(0x1f, "walk02", 3, 1),
                              Entry(0x1f, "sub\\empty", 0, 7)};
    const FrameRecord walk01{"walk01",
                             32,
                             32,
                             {
                                 {0, 0, 16, 0, 16, 16},    // sheet block (1, 0) to frame block (0, 0)
                                 {16, 16, 0, 16, 16, 16},  // (0, 1) to (1, 1)
                                 {16, 0, 32, 0, 16, 16},   // (2, 0) to (1, 0) ...
                                 {16, 0, 0, 0, 16, 16},    // ... overwritten by (0, 0)
                             }};
    const FrameRecord walk02{"walk02", 16, 16, {{0, 0, 32, 16, 16, 16}}};
    const FrameRecord empty{"sub\\empty", 24, 8, {}};
    ASSERT_TRUE(WriteBytesToFile("-IMAGES.OPT", ImagesOpt({{walk01}, {walk02, empty}})));
    ASSERT_TRUE(std::filesystem::create_directory("sub"));

    Assembly run = Assemble(table);
    EXPECT_FALSE(run.end.has_value()) << run.err;
    EXPECT_EQ(run.out, "Converting frame: walk01\nConverting frame: walk02\nConverting frame: sub\\empty\n");
    EXPECT_EQ(run.err, "");

    FBitmap frame;
    ASSERT_TRUE(LoadFrame("00000003/00000000.jpg", &frame));
    ASSERT_EQ(frame.width, 32);
    ASSERT_EQ(frame.height, 32);
    ExpectBlock(frame, 0, 0, BlockColour(0x1f, 1, 0));
    ExpectBlock(frame, 1, 0, BlockColour(0x1f, 0, 0));
    ExpectBlock(frame, 1, 1, BlockColour(0x1f, 0, 1));
    ExpectBlock(frame, 0, 1, BlockRgb{});  // no piece covers it

    ASSERT_TRUE(LoadFrame("00000003/00000001.jpg", &frame));
    ExpectBlock(frame, 0, 0, BlockColour(0x1f, 2, 1));

    // A frame without pieces is black; its name reached the file system with
    // the backslash as a separator.
    ASSERT_TRUE(LoadFrame("00000000/00000007.jpg", &frame));
    ASSERT_EQ(frame.width, 24);
    ASSERT_EQ(frame.height, 8);
    for (int i = 0; i < 24 * 8; ++i) {
        ASSERT_LE(frame.pixels[i].red + frame.pixels[i].green + frame.pixels[i].blue, 6);
    }

    EXPECT_EQ(ListDirectory("."),
              (std::vector<std::string>{"-IMAGES.OPT", "00000000", "00000003", "0000001f.jpg", "sub"}));
    EXPECT_EQ(ListDirectory("sub"), std::vector<std::string>{});
    EXPECT_EQ(ListDirectory("00000003"), (std::vector<std::string>{"00000000.jpg", "00000001.jpg"}));
}

// The cache decides only how often a sheet is decoded: every budget leaves
// the same files and prints the same lines.  Without a budget each image
// entry decodes its sheets afresh; with the room of one sheet the last sheet
// serves on; the default keeps both.
TEST_P(AssembleTest, EachSheetIsDecodedOnceWithinTheBudget)
{
    const IndexTable table = {Entry(5, "a", 0, 0), Entry(5, "b", 0, 1), Entry(7, "c", 0, 2),
                              Entry(5, "d", 0, 3), Entry(5, "e", 1, 0), Entry(7, "f", 1, 1)};
    const Bytes images = ImagesOpt({
        {Frame("a"), Frame("b"), Frame("c"), Frame("d")},
        {Frame("e")},
        {Frame("f")},
    });
    const int64_t oneSheet = 48 * 32 * 4;
    struct Case {
        int64_t budget;
        std::vector<uint32_t> decoded;
    };
    const Case cases[] = {
        {0, {5, 7, 5, 5, 7}},
        {oneSheet, {5, 7, 5, 7}},
        {oneSheet * 2 - 1, {5, 7, 5, 7}},
        {kDefaultSheetBudget, {5, 7}},
    };
    std::map<std::string, Bytes> first;
    std::string firstOut;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.budget);
        const std::string dir = "budget" + std::to_string(c.budget);
        ASSERT_TRUE(std::filesystem::create_directory(dir.c_str()));
        ASSERT_EQ(chdir(dir.c_str()), 0);
        WriteSheet(5);
        WriteSheet(7);
        ASSERT_TRUE(WriteBytesToFile("-IMAGES.OPT", images));
        AssembleSettings settings;
        settings.sheetCacheBytes = c.budget;
        Assembly run = Assemble(table, settings);
        ASSERT_EQ(chdir(".."), 0);
        EXPECT_FALSE(run.end.has_value()) << run.err;
        EXPECT_EQ(run.log.decodedSheets, c.decoded);
        const std::map<std::string, Bytes> files = SnapshotFiles(dir);
        if (first.empty()) {
            first = files;
            firstOut = run.out;
            continue;
        }
        EXPECT_EQ(run.out, firstOut);
        ExpectSameFiles(files, first);
    }
    ASSERT_TRUE(LoadFrame("budget0/00000000/00000002.jpg", &frame_));
    ExpectBlock(frame_, 0, 0, BlockColour(7, 0, 0));
    // The sheets stay; their short-lived bitmaps do not.
    EXPECT_EQ(ListDirectory("budget0"),
              (std::vector<std::string>{"-IMAGES.OPT", "00000000", "00000001", "00000005.jpg", "00000007.jpg"}));
}

// A frame named like a sheet replaces the sheet's JPEG file and moves it
// away.  The sheet in use serves on for its image entry; a later entry reads
// the file again, whatever the cache holds: it takes the frame's picture when
// the move left it in place, and fails when the file has moved away.
TEST_P(AssembleTest, AFrameNamedLikeASheetMakesLaterEntriesReadItsFile)
{
    const IndexTable table = {Entry(5, "a", 0, 0), Entry(5, "00000005", 0, 1), Entry(5, "b", 0, 2),
                              Entry(5, "c", 1, 0)};
    const Bytes images = ImagesOpt({{Frame("a"), Frame("00000005"), Frame("b")}, {Frame("c")}});
    for (bool targetExists : {false, true}) {
        std::map<std::string, Bytes> first;
        std::string firstOut;
        std::string firstErr;
        for (int64_t budget : {int64_t{0}, kDefaultSheetBudget}) {
            SCOPED_TRACE(std::to_string(budget) + (targetExists ? " target exists" : ""));
            const std::string dir = std::string(targetExists ? "kept" : "moved") + std::to_string(budget);
            ASSERT_TRUE(std::filesystem::create_directory(dir.c_str()));
            ASSERT_EQ(chdir(dir.c_str()), 0);
            WriteSheet(5);
            ASSERT_TRUE(WriteBytesToFile("-IMAGES.OPT", images));
            if (targetExists) {
                ASSERT_TRUE(std::filesystem::create_directory("00000000"));
                WriteFileText("00000000/00000001.jpg", "earlier frame");
            }
            AssembleSettings settings;
            settings.sheetCacheBytes = budget;
            Assembly run = Assemble(table, settings);
            ASSERT_EQ(chdir(".."), 0);
            EXPECT_EQ(run.log.decodedSheets, (std::vector<uint32_t>{5, 5}));
            if (targetExists) {
                EXPECT_FALSE(run.end.has_value()) << run.err;
            } else {
                EXPECT_EQ(run.end, RunEndsWith(1));
                EXPECT_EQ(run.err, "JPEG decoding of 00000005.jpg failed: the file cannot be opened\n");
            }
            const std::map<std::string, Bytes> files = SnapshotFiles(dir);
            if (first.empty()) {
                first = files;
                firstOut = run.out;
                firstErr = run.err;
                continue;
            }
            EXPECT_EQ(run.out, firstOut);
            EXPECT_EQ(run.err, firstErr);
            ExpectSameFiles(files, first);
        }
        if (targetExists) {
            // Frame "c" was cut from the frame that took the sheet's name.
            FBitmap frame;
            ASSERT_TRUE(LoadFrame("kept0/00000001/00000000.jpg", &frame));
            ExpectBlock(frame, 0, 0, BlockColour(5, 0, 0));
            EXPECT_EQ(ReadFileText("kept0/00000000/00000001.jpg"), "earlier frame");
        } else {
            EXPECT_FALSE(FileExists("moved0/00000005.jpg"));
            EXPECT_TRUE(FileExists("moved0/00000000/00000001.jpg"));
            EXPECT_FALSE(FileExists("moved0/00000001"));
        }
    }
}

TEST_P(AssembleTest, SheetIdZeroCopiesNothingAndKeepsTheHeldSheet)
{
    WriteSheet(5);
    const IndexTable table = {Entry(0, "zero", 2, 0), Entry(5, "five", 2, 1), Entry(0, "zero2", 2, 2),
                              Entry(5, "five2", 2, 3)};
    ASSERT_TRUE(WriteBytesToFile("-IMAGES.OPT",
                                 ImagesOpt({{Frame("zero"), Frame("five"), Frame("zero2"), Frame("five2")}})));
    Assembly run = Assemble(table);
    EXPECT_FALSE(run.end.has_value()) << run.err;
    EXPECT_EQ(run.log.decodedSheets, std::vector<uint32_t>{5});
    FBitmap frame;
    ASSERT_TRUE(LoadFrame("00000002/00000002.jpg", &frame));
    ExpectBlock(frame, 0, 0, BlockRgb{});
    ASSERT_TRUE(LoadFrame("00000002/00000003.jpg", &frame));
    ExpectBlock(frame, 0, 0, BlockColour(5, 0, 0));
}

TEST_P(AssembleTest, ImageEntriesFollowTheIndexTableInNumberOnly)
{
    WriteSheet(5);
    // Names are looked up with their case; the first of two equal names wins;
    // a name no animation holds goes to ffffffff.
    const IndexTable table = {Entry(5, "dup", 4, 2), Entry(7, "dup", 9, 9), Entry(5, "lost", -1, 0)};
    // Image entry 1 is empty; entry 3 would fail, but only three are read.
    ASSERT_TRUE(WriteBytesToFile("-IMAGES.OPT",
                                 ImagesOpt({{Frame("dup")}, {}, {Frame("lost")}, {Frame("unknown")}})));
    Assembly run = Assemble(table);
    EXPECT_FALSE(run.end.has_value()) << run.err;
    EXPECT_EQ(run.out, "Converting frame: dup\nConverting frame: lost\n");
    EXPECT_EQ(run.log.decodedSheets, std::vector<uint32_t>{5});
    EXPECT_TRUE(FileExists("00000004/00000002.jpg"));
    EXPECT_TRUE(FileExists("ffffffff/00000000.jpg"));
    EXPECT_FALSE(FileExists("00000009"));

    // An empty index table reads no image entry at all.
    ASSERT_TRUE(WriteBytesToFile("-IMAGES.OPT", ImagesOpt({{Frame("unknown")}})));
    run = Assemble({});
    EXPECT_FALSE(run.end.has_value());
    EXPECT_EQ(run.out, "");
}

TEST_P(AssembleTest, AnExistingTargetStaysAndTheNewFrameKeepsItsName)
{
    WriteSheet(5);
    ASSERT_TRUE(std::filesystem::create_directory("00000001"));
    WriteFileText("00000001/00000000.jpg", "earlier frame");
    ASSERT_TRUE(WriteBytesToFile("-IMAGES.OPT", ImagesOpt({{Frame("walk")}})));
    Assembly run = Assemble({Entry(5, "walk", 1, 0)});
    EXPECT_FALSE(run.end.has_value()) << run.err;
    EXPECT_EQ(run.out, "Converting frame: walk\n");
    EXPECT_EQ(run.err, "Warning: 00000001/00000000.jpg already exists; frame walk stays as walk.jpg\n");
    EXPECT_EQ(ReadFileText("00000001/00000000.jpg"), "earlier frame");
    FBitmap frame;
    ASSERT_TRUE(LoadFrame("walk.jpg", &frame));
    ExpectBlock(frame, 0, 0, BlockColour(5, 0, 0));
    EXPECT_FALSE(FileExists("walk.bmp"));

    // More such frames: the first is named, the phase ends with the count.
    WriteFileText("00000001/00000001.jpg", "earlier frame");
    ASSERT_TRUE(WriteBytesToFile("-IMAGES.OPT", ImagesOpt({{Frame("walk"), Frame("jump"), Frame("run")}})));
    run = Assemble({Entry(5, "walk", 1, 0), Entry(5, "jump", 2, 0), Entry(5, "run", 1, 1)});
    EXPECT_FALSE(run.end.has_value()) << run.err;
    EXPECT_EQ(run.out, "Converting frame: walk\nConverting frame: jump\nConverting frame: run\n");
    EXPECT_EQ(run.err,
              "Warning: 00000001/00000000.jpg already exists; frame walk stays as walk.jpg\n"
              "Warning: 2 frames in all stay under their own names, as their targets already exist\n");
    EXPECT_TRUE(FileExists("00000002/00000000.jpg"));
    EXPECT_TRUE(FileExists("run.jpg"));
    EXPECT_EQ(ReadFileText("00000001/00000001.jpg"), "earlier frame");
}

// Each frame passes through a bitmap named after it, which is gone once the
// phase ends, whether it ends well or not: frames of different sizes, the
// same name twice, a name taken by an earlier file, a name in a directory.
TEST_P(AssembleTest, NoFrameBitmapOutlivesThePhase)
{
    WriteSheet(5);
    ASSERT_TRUE(std::filesystem::create_directory("sub"));
    WriteFileText("taken.bmp", "an earlier file");
    const IndexTable table = {Entry(5, "walk", 0, 0), Entry(5, "taken", 0, 2), Entry(5, "sub\\deep", 0, 3)};
    const FrameRecord big{"walk", 32, 32, {{0, 0, 16, 0, 16, 16}}};
    const std::vector<FrameRecord> frames = {big, Frame("walk"), Frame("taken"), Frame("sub\\deep")};
    const std::string lines =
        "Converting frame: walk\nConverting frame: walk\nConverting frame: taken\nConverting frame: sub\\deep\n";

    ASSERT_TRUE(WriteBytesToFile("-IMAGES.OPT", ImagesOpt({frames})));
    Assembly run = Assemble(table);
    EXPECT_FALSE(run.end.has_value()) << run.err;
    EXPECT_EQ(run.out, lines);
    EXPECT_EQ(run.err, "Warning: 00000000/00000000.jpg already exists; frame walk stays as walk.jpg\n");
    EXPECT_EQ(ListDirectory("."), (std::vector<std::string>{"-IMAGES.OPT", "00000000", "00000005.jpg", "sub",
                                                            "walk.jpg"}));
    EXPECT_EQ(ListDirectory("sub"), std::vector<std::string>{});
    FBitmap frame;
    ASSERT_TRUE(LoadFrame("00000000/00000000.jpg", &frame));
    EXPECT_EQ(frame.width, 32);
    ExpectBlock(frame, 0, 0, BlockColour(5, 1, 0));
    ASSERT_TRUE(LoadFrame("walk.jpg", &frame));
    EXPECT_EQ(frame.width, 16);
    ExpectBlock(frame, 0, 0, BlockColour(5, 0, 0));
    for (const char* stored : {"00000000/00000002.jpg", "00000000/00000003.jpg"}) {
        ASSERT_TRUE(LoadFrame(stored, &frame)) << stored;
        EXPECT_EQ(frame.height, 16);
        ExpectBlock(frame, 0, 0, BlockColour(5, 0, 0));
    }

    // A run that fails after some frames were stored.
    std::filesystem::remove_all("00000000");
    std::filesystem::remove("walk.jpg");
    std::vector<FrameRecord> failing = frames;
    failing.push_back(Frame("nobody"));
    ASSERT_TRUE(WriteBytesToFile("-IMAGES.OPT", ImagesOpt({failing})));
    run = Assemble(table);
    EXPECT_EQ(run.end, RunEndsWith(1));
    EXPECT_EQ(run.out, lines + "Converting frame: nobody\nCannot find record for frame nobody\n");
    EXPECT_EQ(ListDirectory("."), (std::vector<std::string>{"-IMAGES.OPT", "00000000", "00000005.jpg", "sub",
                                                            "walk.jpg"}));
    EXPECT_EQ(ListDirectory("sub"), std::vector<std::string>{});
}

// The failing tables of FailuresEndTheRunWithTheirMessage, over the index
// table it builds from `longName` and the `absolute` names.
std::vector<FailureCase> AssembleTest::FailureCases(const std::string& longName,
                                                   const std::vector<std::string>& absolute)
{
    Bytes cutInName = ImagesOpt({{Frame("walk")}});
    cutInName.resize(1039 + 2);
    Bytes cutInHeader = ImagesOpt({{Frame("walk")}});
    cutInHeader.resize(1039 + 5 + 6);
    Bytes cutInPiece = ImagesOpt({{Frame("walk")}});
    cutInPiece.resize(cutInPiece.size() - 1);
    Bytes morePiecesThanThere = ImagesOpt({{Frame("walk")}});
    morePiecesThanThere[1039 + 5] = 2;

    const std::string malformed = "Converting frame: walk\nMalformed -IMAGES.OPT file: ";
    std::vector<FailureCase> cases = {
        {"unknown name", ImagesOpt({{Frame("nobody")}}),
         "Converting frame: nobody\nCannot find record for frame nobody\n", ""},
        {"name differing in case", ImagesOpt({{Frame("WALK")}}),
         "Converting frame: WALK\nCannot find record for frame WALK\n", ""},
        {"name of 256 bytes", ImagesOpt({{Frame(longName)}}),
         "Malformed -IMAGES.OPT file: a name longer than 255 bytes\n", ""},
        {"ends inside a name", cutInName, "Malformed -IMAGES.OPT file: the file ends inside a frame record\n", ""},
        {"ends inside a frame header", cutInHeader, malformed + "the file ends inside a frame record\n", ""},
        {"ends inside a piece", cutInPiece, malformed + "the file ends inside a piece record\n", ""},
        {"more pieces than the file holds", morePiecesThanThere, malformed + "the file ends inside a piece record\n",
         ""},
        {"more frames than the file holds", Bytes(1035, 0), "", ""},
        {"width 0", ImagesOpt({{FrameRecord{"walk", 0, 4, {}}}}),
         malformed + "a frame width or height outside 1 to 65500\n", ""},
        {"height -1", ImagesOpt({{FrameRecord{"walk", 4, -1, {}}}}),
         malformed + "a frame width or height outside 1 to 65500\n", ""},
        {"width 65501", ImagesOpt({{FrameRecord{"walk", 65501, 1, {}}}}),
         malformed + "a frame width or height outside 1 to 65500\n", ""},
        {"too many pixels", ImagesOpt({{FrameRecord{"walk", 65500, 65500, {}}}}),
         "Converting frame: walk\nFrame walk is too large: 65500x65500 pixels\n", ""},
        // Names are printed as read; only the files opened use the native path.
        {"frame in a directory that does not exist", ImagesOpt({{Frame("nodir\\walk01")}}),
         "Converting frame: nodir\\walk01\nCannot create bitmap file nodir\\walk01.bmp!",
         "JPEG encoding of nodir\\walk01.bmp failed: the file cannot be opened\n"},
    };
    // The frame count of "more frames than the file holds".
    AppendLe32(&cases[7].images, 1);
    cases[7].out = "Malformed -IMAGES.OPT file: the file ends inside a frame record\n";
    std::vector<std::string> unsafe = absolute;
    unsafe.insert(unsafe.end(), {"C:x", "a\\..\\..\\frames-escape", ".."});
    for (const std::string& name : unsafe) {
        cases.push_back({"unsafe name", ImagesOpt({{Frame(name)}}), "Converting frame: " + name + "\n",
                         "Cannot create file " + name + "\n"});
    }

    return cases;
}

TEST_P(AssembleTest, FailuresEndTheRunWithTheirMessage)
{
    WriteSheet(5);
    const std::string longName(256, 'n');
    // Absolute names aim into the working directory, where a frame that a
    // failed guard let through would show.
    const std::vector<std::string> absolute = AbsoluteNamesOf(dir_.File("abs"));
    IndexTable table = {Entry(5, "walk", 0, 0), Entry(5, "C:x", 0, 3),
                        Entry(5, "a\\..\\..\\frames-escape", 0, 4), Entry(5, "..", 0, 5),
                        Entry(9, "nosheet", 0, 6), Entry(5, longName, 0, 7), Entry(5, "nodir\\walk01", 0, 8)};
    for (size_t i = 0; i < absolute.size(); ++i) {
        table.push_back(Entry(5, absolute[i], 1, static_cast<int32_t>(i)));
    }

    const std::vector<FailureCase> cases = FailureCases(longName, absolute);
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what + std::string(" ") + c.out);
        ASSERT_TRUE(WriteBytesToFile("-IMAGES.OPT", c.images));
        Assembly run = Assemble(table);
        EXPECT_EQ(run.end, RunEndsWith(1));
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, c.err);
        // Nothing of a failed frame is left, and nothing escaped.
        EXPECT_EQ(ListDirectory("."), (std::vector<std::string>{"-IMAGES.OPT", "00000005.jpg"}));
    }
    EXPECT_FALSE(FileExists(dir_.path() + "/../frames-escape.bmp"));
    EXPECT_FALSE(FileExists(dir_.path() + "/../frames-escape.jpg"));

    // A sheet that cannot be decoded: the JPEG step's own message.
    ASSERT_TRUE(WriteBytesToFile("-IMAGES.OPT", ImagesOpt({{Frame("nosheet")}})));
    Assembly run = Assemble(table);
    EXPECT_EQ(run.end, RunEndsWith(1));
    EXPECT_EQ(run.out, "Converting frame: nosheet\n");
    EXPECT_NE(run.err.find("00000009.jpg"), std::string::npos) << run.err;
}

// Frames read and cut ahead of a failing one are stored before its failure
// is told, and no frame after it is; the same for every thread count.
TEST_P(AssembleTest, AFailureAfterFramesReadAheadComesAfterTheirFiles)
{
    WriteSheet(5);
    // An absolute name that aims into the working directory.
    const std::string abs = AbsoluteNamesOf(dir_.File("abs")).front();
    const IndexTable table = {Entry(5, "walk", 0, 0), Entry(5, "b", 0, 1),      Entry(5, "c", 0, 2),
                              Entry(5, "big", 0, 3),  Entry(5, abs, 0, 4),      Entry(5, "nodir\\d", 0, 5),
                              Entry(5, "cut", 0, 6),  Entry(5, "after", 0, 7)};
    const std::vector<FrameRecord> stored = {Frame("walk"), Frame("b"), Frame("c")};
    const std::string storedOut = "Converting frame: walk\nConverting frame: b\nConverting frame: c\n";
    struct Case {
        FrameRecord failing;
        std::string out;
        std::string err;
    };
    const std::vector<Case> cases = {
        {Frame("nobody"), "Converting frame: nobody\nCannot find record for frame nobody\n", ""},
        {FrameRecord{"big", 65500, 65500, {}}, "Converting frame: big\nFrame big is too large: 65500x65500 pixels\n", ""},
        {Frame(abs), "Converting frame: " + abs + "\n", "Cannot create file " + abs + "\n"},
        {Frame("nodir\\d"), "Converting frame: nodir\\d\nCannot create bitmap file nodir\\d.bmp!",
         "JPEG encoding of nodir\\d.bmp failed: the file cannot be opened\n"},
        {Frame("cut"), "Converting frame: cut\nMalformed -IMAGES.OPT file: the file ends inside a piece record\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing.name);
        std::vector<FrameRecord> frames = stored;
        frames.push_back(c.failing);
        frames.push_back(Frame("after"));
        Bytes images = ImagesOpt({frames});
        if (c.failing.name == "cut") {
            // The file ends inside the failing frame's last piece.
            images.resize(images.size() - (5 + 16 + 24) - 1);
        }
        ASSERT_TRUE(WriteBytesToFile("-IMAGES.OPT", images));
        std::filesystem::remove_all("00000000");
        Assembly run = Assemble(table);
        EXPECT_EQ(run.end, RunEndsWith(1));
        EXPECT_EQ(run.out, storedOut + c.out);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(ListDirectory("00000000"),
                  (std::vector<std::string>{"00000000.jpg", "00000001.jpg", "00000002.jpg"}));
        EXPECT_EQ(ListDirectory("."), (std::vector<std::string>{"-IMAGES.OPT", "00000000", "00000005.jpg"}));
    }
}

// A sheet goes once its last frame is stored, so that its memory serves the
// sheets to come, and none is decoded twice for it.
TEST_P(AssembleTest, ASheetGoesAfterItsLastFrame)
{
    WriteSheet(5);
    WriteSheet(7);
    const IndexTable table = {Entry(5, "a", 0, 0), Entry(5, "b", 0, 1), Entry(7, "c", 0, 2), Entry(5, "d", 0, 3)};
    ASSERT_TRUE(WriteBytesToFile("-IMAGES.OPT", ImagesOpt({{Frame("a"), Frame("b")}, {Frame("c")}, {Frame("d")}})));
    Assembly run = Assemble(table);
    EXPECT_FALSE(run.end.has_value()) << run.err;
    EXPECT_EQ(run.out, "Converting frame: a\nConverting frame: b\nConverting frame: c\nConverting frame: d\n");
    EXPECT_EQ(run.log.decodedSheets, (std::vector<uint32_t>{5, 7}));
    EXPECT_EQ(run.log.keptLeft, 0u);
    EXPECT_EQ(run.log.decodesLeft, 0u);
    FBitmap frame;
    ASSERT_TRUE(LoadFrame("00000000/00000003.jpg", &frame));
    ExpectBlock(frame, 0, 0, BlockColour(5, 0, 0));
}

// A sheet decoded ahead serves its first use, through its bitmap file as
// ever, while its JPEG file holds the bytes decoded; a file written since with
// other bytes is decoded again.
TEST_P(AssembleTest, SheetsDecodedAheadServeWhileTheirFileIsUnchanged)
{
    WriteSheet(6);
    const Bytes otherSheet = ReadFileBytes("00000006.jpg");
    ASSERT_TRUE(WriteBytesToFile("-IMAGES.OPT", ImagesOpt({{Frame("a")}})));
    const IndexTable table = {Entry(5, "a", 0, 0)};
    for (bool rewritten : {false, true}) {
        SCOPED_TRACE(rewritten ? "file written since" : "file unchanged");
        std::filesystem::remove_all("00000000");
        WriteSheet(5);
        AssembleSettings settings;
        settings.threads = GetParam();
        AssembleLog log;
        testing::internal::CaptureStdout();
        const RunEnd end = AssembleWith(table, settings, &log, [&](SheetStore* sheets) {
            DecodeSheetFileAhead(sheets, 5);
            // The file is rewritten only once the decode has read it.
            if (auto decoding = sheets->decoding.find(5); decoding != sheets->decoding.end()) {
                decoding->second.job.result.wait();
            }
            if (rewritten) {
                WriteBytesToFile("00000005.jpg", otherSheet);
            }
        });
        std::fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Converting frame: a\n");
        EXPECT_FALSE(end.has_value());
        EXPECT_EQ(log.decodedSheets, (std::vector<uint32_t>{5}));
        // Only a run with a worker decodes ahead.
        const bool decodedEarlier = GetParam() > 1 && !rewritten;
        EXPECT_EQ(log.decodedEarlier, decodedEarlier ? std::vector<uint32_t>{5} : std::vector<uint32_t>{});
        EXPECT_EQ(ListDirectory("."),
                  (std::vector<std::string>{"-IMAGES.OPT", "00000000", "00000005.jpg", "00000006.jpg"}));
        FBitmap frame;
        ASSERT_TRUE(LoadFrame("00000000/00000000.jpg", &frame));
        ExpectBlock(frame, 0, 0, BlockColour(rewritten ? 6 : 5, 0, 0));
        EXPECT_EQ(log.decodesLeft, 0u);
    }
}

// Runs the assembly with 600 MB of address space, standard output going to
// "frame-out.txt", and ends the process with the run's status.
[[noreturn]] void AssembleWithLittleMemory(const IndexTable& table, const AssembleSettings& settings)
{
    LimitOwnMemory(uint64_t{600} << 20);
    std::freopen("frame-out.txt", "w", stdout);
    std::exit(AssembleWith(table, settings, nullptr).value_or(0));
}

// A frame the machine cannot hold ends the run with status 1 (and its
// message), not with an exception: 600 MB of address space, a frame of
// 16384 x 16384 pixels needs 1 GiB.
TEST_P(AssembleTest, AFrameThatCannotBeHeldEndsTheRunWithStatus1)
{
    if (kSanitizedBuild) {
        GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
    }
    if (OnWindows()) {
        GTEST_SKIP() << "Wine does not enforce a job object's memory limit";
    }
    WriteSheet(5);
    ASSERT_TRUE(WriteBytesToFile("-IMAGES.OPT", ImagesOpt({{FrameRecord{"walk", 16384, 16384, {}}}})));
    const IndexTable table = {Entry(5, "walk", 0, 0)};
    AssembleSettings settings;
    settings.threads = GetParam();
    EXPECT_EXIT(AssembleWithLittleMemory(table, settings), testing::ExitedWithCode(1), "");
    EXPECT_EQ(ReadFileText("frame-out.txt"),
              "Converting frame: walk\nFrame walk of 16384x16384 pixels cannot be held in memory\n");
}

TEST_P(AssembleTest, AMissingImagesTableEndsTheRunWithStatus1)
{
    for (const IndexTable& table : {IndexTable{}, IndexTable{Entry(5, "walk", 0, 0)}}) {
        Assembly run = Assemble(table);
        EXPECT_EQ(run.end, RunEndsWith(1));
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "Cannot open -IMAGES.OPT file\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Threads, AssembleTest, testing::Values(1, 2),
                         [](const testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

}  // namespace
