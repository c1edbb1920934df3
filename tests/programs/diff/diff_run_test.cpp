// morvane-diff on two containers that differ in one thing each: the lines it
// prints, in their order, and its status; a sheet saved again with the same
// pixels changes no frame, and a changed pixel names exactly the frames
// that show it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "programs/diff/diff_fixture.h"

namespace {

struct DiffCase {
    const char* what;
    std::function<void(DiffFixture*)> change;
    std::vector<std::string> heads;  // every line up to its first ':'
    int status;
};

// Changes of records and files, sheets and skipped table bytes.
std::vector<DiffCase> RecordCases()
{
    return {
        {"nothing", [](DiffFixture*) {}, {"summary no differences"}, 0},
        {"the sheet saved again with a text chunk",
         [](DiffFixture* f) {
             f->sheetBytes = WithPngChunks(PngFromLayout(f->sheet), PngChunkBytes("tEXt", std::string("Comment\0x", 9)), {});
         },
         {"record-changed 00000010", "file-changed sheet.png", "sheet-same-pixels 00000010",
          "summary 1 file-changed, 1 record-changed, 1 sheet-same-pixels"},
         1},
        {"one sheet pixel that frames a and c show",
         [](DiffFixture* f) { f->sheet.rows[4 * 15] ^= 0x80; },
         {"record-changed 00000010", "file-changed sheet.png", "sheet-changed 00000010",
          "frame-changed 00000000/00000000 (a)", "frame-changed 00000001/00000001 (c)",
          "summary 1 file-changed, 2 frame-changed, 1 record-changed, 1 sheet-changed"},
         1},
        {"the file renamed", [](DiffFixture* f) { f->readmeName = "notes.txt"; },
         {"file-renamed readme.txt -> notes.txt", "summary 1 file-renamed"}, 1},
        {"the file's bytes", [](DiffFixture* f) { f->readme = BytesOf("new!\n"); },
         {"record-changed 00000011", "file-changed readme.txt", "summary 1 file-changed, 1 record-changed"}, 1},
        {"a skipped byte of -IMAGES.OPT", [](DiffFixture* f) { f->imagesPatch = {{17, 1}}; },
         {"record-changed 00000014", "file-changed -IMAGES.OPT", "skipped-changed -IMAGES.OPT entry 0 offset 17",
          "summary 1 file-changed, 1 record-changed, 1 skipped-changed"},
         1},
    };
}

// Changes of frames and animations, and what the export's limits refuse.
std::vector<DiffCase> FrameCases()
{
    return {
        {"frame c renamed d",
         [](DiffFixture* f) {
             f->index[2].name = "d";
             f->anims[1][1] = "d";
             f->frames[2].name = "d";
         },
         {"record-changed 00000012", "record-changed 00000013", "record-changed 00000014", "file-changed -INDEX.OPT",
          "file-changed -ANIMS.OPT", "file-changed -IMAGES.OPT", "frame-renamed 00000001/00000001",
          "anim-list-changed -ANIMS.OPT animation 00000001",
          "summary 1 anim-list-changed, 3 file-changed, 1 frame-renamed, 3 record-changed"},
         1},
        {"frame b moved to animation 0 after a, frame e added in animation 2",
         [](DiffFixture* f) {
             f->anims = {{"a", "b"}, {"c"}, {"e"}};
             f->index.push_back({0x10, "e"});
             f->frames.push_back({"e", 1, 1, {{0, 0, 1, 1, 1, 1}}});
         },
         {"record-changed 00000012", "record-changed 00000013", "record-changed 00000014", "file-changed -INDEX.OPT",
          "file-changed -ANIMS.OPT", "file-changed -IMAGES.OPT", "frame-moved 00000001/00000000 -> 00000000/00000001 (b)",
          "frame-moved 00000001/00000001 -> 00000001/00000000 (c)", "animation-added 00000002",
          "frame-added 00000002/00000000 (e)", "anim-list-changed -ANIMS.OPT animation 00000000",
          "anim-list-changed -ANIMS.OPT animation 00000001", "anim-list-changed -ANIMS.OPT animation 00000002",
          "summary 3 anim-list-changed, 1 animation-added, 3 file-changed, 1 frame-added, 2 frame-moved, "
          "3 record-changed"},
         1},
        // The export's limits hold: a frame of more than 2^28 pixels is left
        // out of the plan, and never cut.
        {"frame c grown to 65500 x 65500", [](DiffFixture* f) { f->frames[2].width = f->frames[2].height = 65500; },
         {"record-changed 00000014", "file-changed -IMAGES.OPT", "frame-removed 00000001/00000001 (c)",
          "summary 1 file-changed, 1 frame-removed, 1 record-changed"},
         1},
        {"a sheet that does not decode", [](DiffFixture* f) { f->sheetBytes = BytesOf("not a picture"); },
         {"record-changed 00000010", "file-changed sheet.png", "problem sheet 00000010 (new)",
          "summary 1 file-changed, 1 problem, 1 record-changed"},
         2},
    };
}

const std::vector<DiffCase>& Cases()
{
    static const std::vector<DiffCase> cases = [] {
        std::vector<DiffCase> all = RecordCases();
        for (DiffCase& one : FrameCases()) {
            all.push_back(std::move(one));
        }
        return all;
    }();
    return cases;
}

TEST(DiffRun, EachChangeGivesItsLinesInOrderAndItsStatus)
{
    for (const DiffCase& one : Cases()) {
        TempDir dir;
        WriteOldAndNew(dir, one.change);
        const ToolResult run = RunDiffProgram(dir, {"old.dat", "new.dat"});
        EXPECT_EQ(LineHeads(run.out), one.heads) << one.what << "\n" << run.out;
        EXPECT_EQ(run.status, one.status) << one.what;
        EXPECT_EQ(run.err, "") << one.what;
        EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{"new.dat", "old.dat"})) << one.what;
    }
}

// A new container cut short inside its last record, -IMAGES.OPT: the record
// holds fewer bytes than it states and is compared as it is held, and the
// frame whose pieces it cuts off is left out, as the export leaves it out.
TEST(DiffRun, AContainerCutShortIsComparedAsFarAsItGoes)
{
    TempDir dir;
    WriteOldAndNew(dir, [](DiffFixture*) {});
    Bytes cut = ReadFileBytes(dir.File("new.dat"));
    cut.resize(cut.size() - 10);
    WriteBytes(dir.File("new.dat"), cut);
    const ToolResult run = RunDiffProgram(dir, {"old.dat", "new.dat"});
    EXPECT_EQ(LineHeads(run.out), (std::vector<std::string>{"record-changed 00000014", "file-changed -IMAGES.OPT",
                                                             "frame-removed 00000001/00000001 (c)",
                                                             "summary 1 file-changed, 1 frame-removed, 1 record-changed"}))
        << run.out;
    EXPECT_NE(run.out.find("record-changed 00000014: 1153 -> 1153 (1143 held) bytes, named -IMAGES.OPT\n"),
              std::string::npos);
    EXPECT_EQ(run.status, 1);
}

// The count of changed pixels and the box around them, in the sheet and in
// each frame's own coordinates.
TEST(DiffRun, AChangedPixelIsCountedAndBoxedInTheSheetAndInEachFrame)
{
    TempDir dir;
    WriteOldAndNew(dir, [](DiffFixture* f) { f->sheet.rows[4 * 15] ^= 0x80; });
    const ToolResult run = RunDiffProgram(dir, {"old.dat", "new.dat"});
    EXPECT_NE(run.out.find("sheet-changed 00000010: 1 pixels changed in 1x1 at 3,3\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("frame-changed 00000000/00000000 (a): 1 pixels changed in 1x1 at 3,3\n"), std::string::npos);
    EXPECT_NE(run.out.find("frame-changed 00000001/00000001 (c): 1 pixels changed in 1x1 at 1,1\n"), std::string::npos);
}

// The lines are those of a one-thread run with any number of threads.
TEST(DiffRun, ThreadsChangeNothing)
{
    TempDir dir;
    WriteOldAndNew(dir, [](DiffFixture* f) {
        f->sheet.rows[0] ^= 1;
        f->readme = BytesOf("other\n");
    });
    const ToolResult one = RunDiffProgram(dir, {"-j", "1", "old.dat", "new.dat"});
    const ToolResult two = RunDiffProgram(dir, {"-j", "2", "old.dat", "new.dat"});
    EXPECT_EQ(one.status, 1);
    EXPECT_EQ(two.out, one.out);
    EXPECT_EQ(two.status, one.status);
}

// --json: one JSON object per line, the same kinds in the same order as the
// text lines, and a summary object last.
TEST(DiffRun, JsonLinesCarryTheSameChanges)
{
    TempDir dir;
    WriteOldAndNew(dir, [](DiffFixture* f) { f->sheet.rows[4 * 15] ^= 0x80; });
    const ToolResult text = RunDiffProgram(dir, {"old.dat", "new.dat"});
    const ToolResult json = RunDiffProgram(dir, {"--json", "old.dat", "new.dat"});
    ASSERT_EQ(json.status, 1);
    std::vector<std::string> kinds;
    nlohmann::json last;
    size_t start = 0;
    while (start < json.out.size()) {
        const size_t end = json.out.find('\n', start);
        last = nlohmann::json::parse(json.out.substr(start, end - start));
        kinds.push_back(last["kind"]);
        start = end + 1;
    }
    std::vector<std::string> textKinds;
    for (const std::string& head : LineHeads(text.out)) {
        textKinds.push_back(head.substr(0, head.find(' ')));
    }
    EXPECT_EQ(kinds, textKinds);
    EXPECT_EQ(last["counts"]["frame-changed"], 2);
}

// Statuses as diff and cmp have them: 2 for trouble, with one line on
// standard error.
TEST(DiffRun, TroubleEndsWithStatusTwo)
{
    TempDir dir;
    WriteOldAndNew(dir, [](DiffFixture*) {});
    WriteFileText(dir.File("text.dat"), "not a container");
    const struct {
        std::vector<std::string> args;
        std::string err;
        int status;
    } rows[] = {
        {{"old.dat"}, "morvane-diff: it takes two containers, OLD and NEW (see --help)\n", 2},
        {{"--frobnicate", "old.dat", "new.dat"}, "morvane-diff: unknown option --frobnicate (see --help)\n", 2},
        {{"old.dat", "missing.dat"}, "morvane-diff: missing.dat: ", 2},
        {{"text.dat", "new.dat"}, "morvane-diff: text.dat: ", 2},
        {{"--textconv", "old.dat", "new.dat"}, "morvane-diff: --textconv takes one container (see --help)\n", 2},
        {{"--version"}, "", 0},
    };
    for (const auto& row : rows) {
        const ToolResult run = RunDiffProgram(dir, row.args);
        EXPECT_EQ(run.err.substr(0, row.err.size()), row.err) << row.args[0];
        EXPECT_EQ(run.status, row.status) << row.args[0];
    }
    EXPECT_EQ(RunDiffProgram(dir, {"--version"}).out, "morvane-diff " MORVANE_VERSION "\n");
}

}  // namespace
