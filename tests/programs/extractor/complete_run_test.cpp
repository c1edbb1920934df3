// The tool run end to end through the frame assembly: a complete run on a
// container with PNG sheets and the three option tables, and the exits of the
// frame phases.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "extractor/raster/bitmap.h"
#include "support/extraction_listing.h"
#include "support/sample_sheets.h"
#include "support/tool_runner.h"
#include "writer/container_writer.h"
#include "writer/option_tables.h"
#include "writer/png_writer.h"

namespace {

// How far a block's colour may move from the PNG sheet to a stored frame,
// through the sheet's JPEG file and then the frame's.
constexpr int kTolerance = 10;

// One block is 16 x 16 pixels, so 3 x 2 blocks give a 48 x 32 sheet. The check is EXPECT because
// ASSERT cannot be used in a function that returns a value.
Bytes SheetPng(int sheet, int blocksX, int blocksY)
{
    Bytes png = PngFromRgb(16 * blocksX, 16 * blocksY, SheetRgb(sheet, blocksX, blocksY));
    EXPECT_FALSE(png.empty());
    return png;
}

// Sheets: walk.png (record 0x10, 3 x 2 blocks) and RUN.PNG (0x11, 2 x 2).
std::vector<ContainerFile> SheetsAnd(std::vector<ContainerFile> tables)
{
    // The sheets come first and the tables are appended, so the sheets keep records 0x10 and 0x11
    // whatever tables a test adds. The index tables below rely on those numbers.
    std::vector<ContainerFile> files = {{"walk.png", SheetPng(0, 3, 2)},
                                        {"RUN.PNG", SheetPng(1, 2, 2)},
                                        {"readme.txt", BytesOf("two sheets, three frames\n")}};
    files.insert(files.end(), tables.begin(), tables.end());
    return files;
}

// Each entry pairs a sheet's record number with the name of a frame cut from it. "spare" has an
// entry but no image in these tests; it is still expected among the printed index lines.
const Bytes kIndex = IndexOpt({{0x10, "walk01"}, {0x10, "walk02"}, {0x11, "run01"}, {0x11, "spare"}});
// The middle set is empty and takes a number without getting a directory: the complete run leaves
// 00000000 and 00000002, but no 00000001.
const Bytes kAnims = AnimsOpt({{"Walk01", "walk02"}, {}, {"run01"}});
const char* const kIndexLines = "walk01\nwalk02\nrun01\nspare\n";

// The directory lives as long as this object, so a test can inspect the files after the tool has
// ended.
struct ToolRun {
    TempDir dir;
    ToolResult result;
    std::string listing;
};

// The result goes through a pointer because ASSERT_TRUE needs a function returning void. The
// expected listing is made from the same file list as the container, so the two cannot drift
// apart.
void RunOn(const std::vector<ContainerFile>& files, ToolRun* run)
{
    ASSERT_TRUE(WriteBytesToFile(run->dir.File("game.dat"), BuildContainer(files)));
    InstallConverter(run->dir.path());
    run->listing = ExtractionListing(files);
    run->result = RunExtractor(run->dir.path(), {"game.dat"});
}

}  // namespace

TEST(CompleteRun, StoresEveryFrameAndEndsWithTheSummary)
{
    // A piece gives its position in the frame, its position in the sheet, then its size. The
    // second one starts at x = 16 and is 32 wide, so it would reach x = 48 in a frame 32 wide;
    // columns 32 to 47 must be dropped.
    const FrameRecord walk01{"walk01",
                             32,
                             16,
                             {
                                 {0, 0, 32, 16, 16, 16},  // sheet block (2, 1) to frame block (0, 0)
                                 {16, 0, 0, 0, 32, 16},   // (0, 0) to (1, 0), its right half outside the frame
                             }};
    // A frame without pieces is still stored and keeps its number in the set.
    const FrameRecord walk02{"walk02", 16, 16, {}};
    const FrameRecord run01{"run01", 16, 32, {{0, 0, 16, 0, 16, 32}}};
    const std::vector<ContainerFile> files = SheetsAnd(
        {{"-INDEX.OPT", kIndex}, {"-ANIMS.OPT", kAnims}, {"-IMAGES.OPT", ImagesOpt({{walk01, walk02}, {run01}})}});

    ToolRun run;
    RunOn(files, &run);
    EXPECT_EQ(run.result.err, "");
    EXPECT_EQ(run.result.status, 0);
    // Standard output is compared whole, which also fixes the order of the phases: extraction,
    // index names, frames, summary. The 6 files are the three from SheetsAnd plus the three
    // tables.
    EXPECT_EQ(run.result.out, run.listing + kIndexLines +
                                  "Converting frame: walk01\n"
                                  "Converting frame: walk02\n"
                                  "Converting frame: run01\n"
                                  "\n"
                                  "All files:         6\n"
                                  "PNG Files:         2\n"
                                  "Records processed: 7\n");

    // The exact listing also shows what must be gone: the extracted PNG sheets, the bitmaps of
    // sheets and frames, and the frame files under their own names, which now lie in the numbered
    // directories.
    EXPECT_EQ(ListDirectory(run.dir.path()),
              (std::vector<std::string>{"$$tmp$$.$$$", "-ANIMS.OPT", "-IMAGES.OPT", "-INDEX.OPT", "00000000",
                                        "00000002", "00000010.jpg", "00000011.jpg", "game.dat", "png2pnm.exe",
                                        "readme.txt"}));
    EXPECT_EQ(ListDirectory(run.dir.File("00000000")), (std::vector<std::string>{"00000000.jpg", "00000001.jpg"}));
    EXPECT_EQ(ListDirectory(run.dir.File("00000002")), std::vector<std::string>{"00000000.jpg"});

    FBitmap frame;
    ASSERT_TRUE(LoadFrame(run.dir.File("00000000/00000000.jpg"), &frame));
    ASSERT_EQ(frame.width, 32);
    ASSERT_EQ(frame.height, 16);
    ExpectBlock(frame, 0, 0, BlockColour(0, 2, 1), kTolerance);
    ExpectBlock(frame, 1, 0, BlockColour(0, 0, 0), kTolerance);

    ASSERT_TRUE(LoadFrame(run.dir.File("00000000/00000001.jpg"), &frame));
    ASSERT_EQ(frame.width, 16);
    ExpectBlock(frame, 0, 0, BlockRgb{}, kTolerance);

    ASSERT_TRUE(LoadFrame(run.dir.File("00000002/00000000.jpg"), &frame));
    ASSERT_EQ(frame.width, 16);
    ASSERT_EQ(frame.height, 32);
    // The piece starts at x = 16 in the sheet, so the frame shows column 1 of RUN.PNG, blocks (1,
    // 0) and (1, 1), one above the other.
    ExpectBlock(frame, 0, 0, BlockColour(1, 1, 0), kTolerance);
    ExpectBlock(frame, 0, 1, BlockColour(1, 1, 1), kTolerance);
}

// Every case expects the full extraction listing first, so each failure falls after the
// extraction. The message goes to standard output or standard error depending on the failure, and
// both streams are compared whole.
TEST(CompleteRun, FramePhasesEndTheRunWithTheirMessageAndStatus)
{
    const FrameRecord walk01{"walk01", 16, 16, {{0, 0, 0, 0, 16, 16}}};
    Bytes cutImages = ImagesOpt({{walk01}});
    // The table ends with the frame's only piece record, so dropping three bytes cuts that record
    // and leaves the frame's header readable.
    cutImages.resize(cutImages.size() - 3);
    struct Case {
        const char* what;
        std::vector<ContainerFile> tables;
        std::string tail;  // standard output after the extraction
        std::string err;
        int status;
    };
    // The tail shows how far a run got. Without -ANIMS.OPT no index names appear, although
    // -INDEX.OPT is there; without -IMAGES.OPT they do. "Walk01" finds no entry beside "walk01",
    // so the index lookup minds case.
    const std::vector<Case> cases = {
        {"no -INDEX.OPT", {{"-ANIMS.OPT", kAnims}}, "", "Cannot open -INDEX.OPT file\n", 1},
        {"no -ANIMS.OPT", {{"-INDEX.OPT", kIndex}}, "", "Cannot open -ANIMS.OPT file\n", 1},
        {"no -IMAGES.OPT", {{"-INDEX.OPT", kIndex}, {"-ANIMS.OPT", kAnims}}, kIndexLines,
         "Cannot open -IMAGES.OPT file\n", 1},
        {"a frame without index entry",
         {{"-INDEX.OPT", kIndex}, {"-ANIMS.OPT", kAnims}, {"-IMAGES.OPT", ImagesOpt({{{"Walk01", 8, 8, {}}}})}},
         std::string(kIndexLines) + "Converting frame: Walk01\nCannot find record for frame Walk01\n", "", 1},
        {"an unsafe frame name",
         {{"-INDEX.OPT", IndexOpt({{0x10, "..\\walk01"}})},
          {"-ANIMS.OPT", kAnims},
          {"-IMAGES.OPT", ImagesOpt({{{"..\\walk01", 16, 16, {}}}})}},
         "..\\walk01\nConverting frame: ..\\walk01\n", "Cannot create file ..\\walk01\n", 1},
        {"a cut -IMAGES.OPT",
         {{"-INDEX.OPT", kIndex}, {"-ANIMS.OPT", kAnims}, {"-IMAGES.OPT", cutImages}},
         std::string(kIndexLines) +
             "Converting frame: walk01\nMalformed -IMAGES.OPT file: the file ends inside a piece record\n",
         "", 1},
        {"a name of 256 bytes in -INDEX.OPT",
         {{"-INDEX.OPT", IndexOpt({{0x10, std::string(256, 'x')}})}, {"-ANIMS.OPT", kAnims}},
         "Malformed -INDEX.OPT file: a name longer than 255 bytes\n", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ToolRun run;
        RunOn(SheetsAnd(c.tables), &run);
        EXPECT_EQ(run.result.out, run.listing + c.tail);
        EXPECT_EQ(run.result.err, c.err);
        EXPECT_EQ(run.result.status, c.status);
        EXPECT_FALSE(FileExists(run.dir.File("walk01.jpg")));
        EXPECT_FALSE(FileExists(run.dir.File("00000000")));
        // If the backslash in "..\walk01" were taken as a separator, the frame's files would land
        // in the parent directory.
        EXPECT_FALSE(FileExists(run.dir.File("../walk01.bmp")));
        EXPECT_FALSE(FileExists(run.dir.File("../walk01.jpg")));
    }
}

// The thread count and the sheet budget change how the work is done, never
// its results: every setting leaves the same files with the same bytes and
// prints the same lines, on a complete run and on runs that fail half way (a
// frame whose directory does not exist; a sheet needed again after a frame
// named like it, "00000010", took its file away).  Frames alternate between
// the sheets.
TEST(CompleteRun, EverySettingLeavesTheSameFilesAndLines)
{
    const Bytes index = IndexOpt({{0x10, "walk01"}, {0x11, "run01"}, {0x10, "00000010"}, {0x11, "sub\\run02"}});
    const Bytes anims = AnimsOpt({{"walk01", "run01", "00000010"}, {"sub\\run02"}});
    const FrameRecord walk01{"walk01", 32, 16, {{0, 0, 32, 16, 16, 16}, {16, 0, 0, 0, 32, 16}}};
    const FrameRecord run01{"run01", 16, 32, {{0, 0, 16, 0, 16, 32}}};
    // The frame is the whole 48 x 32 sheet, and its JPEG has the same name as the JPEG of sheet
    // 0x10.
    const FrameRecord named{"00000010", 48, 32, {{0, 0, 0, 0, 48, 32}}};
    const FrameRecord run02{"sub\\run02", 16, 16, {{0, 0, 0, 0, 16, 16}}};
    struct Case {
        const char* what;
        Bytes images;
        int status;
        const char* stored;  // a frame file the run leaves
    };
    // In the complete case walk01 follows the frame "00000010" directly and still succeeds. In the
    // last case run01 switches to the other sheet in between, so walk01 needs sheet 0x10 again and
    // the run must fail, even with a budget that could have kept the sheet.
    const Case cases[] = {
        {"complete", ImagesOpt({{walk01, run01, walk01}, {run01, walk01}, {walk01, named, walk01}}), 0,
         "00000000/00000002.jpg"},
        {"no directory", ImagesOpt({{walk01, run01}, {walk01, run02, run01}}), 1, "00000000/00000001.jpg"},
        {"sheet taken away", ImagesOpt({{walk01, named, run01}, {walk01}}), 1, "00000000/00000002.jpg"},
    };
    struct Setting {
        const char* threads;
        const char* cacheMib;
    };
    // The first setting, one thread and no budget, is the baseline; the others raise the budget,
    // the threads, then both.
    const Setting settings[] = {{"1", "0"}, {"1", "256"}, {"2", "0"}, {"4", "256"}};
    for (const Case& c : cases) {
        std::map<std::string, Bytes> firstFiles;
        ToolResult first;
        for (const Setting& setting : settings) {
            SCOPED_TRACE(std::string(c.what) + ", threads " + setting.threads + ", cache " + setting.cacheMib +
                         " MiB");
            SetEnvironment("MORVANE_THREADS", setting.threads);
            SetEnvironment("MORVANE_SHEET_CACHE_MIB", setting.cacheMib);
            ToolRun run;
            RunOn(SheetsAnd({{"-INDEX.OPT", index}, {"-ANIMS.OPT", anims}, {"-IMAGES.OPT", c.images}}), &run);
            // The variables are removed right after the run, before any check, so they do not
            // reach later tests.
            UnsetEnvironment("MORVANE_THREADS");
            UnsetEnvironment("MORVANE_SHEET_CACHE_MIB");
            EXPECT_EQ(run.result.status, c.status) << run.result.err;
            const std::map<std::string, Bytes> files = SnapshotFiles(run.dir.path());
            EXPECT_EQ(files.count(c.stored), 1u);
            // An empty map marks the first setting of a case. Its files and output become the
            // reference for the other three.
            if (firstFiles.empty()) {
                firstFiles = files;
                first = run.result;
                continue;
            }
            EXPECT_EQ(run.result.out, first.out);
            EXPECT_EQ(run.result.err, first.err);
            ExpectSameFiles(files, firstFiles);
        }
    }
}
