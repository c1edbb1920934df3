// What morvane-diff writes on request: the page with its pictures and
// diff.json (-o), and the text listing of --textconv that git diff shows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "programs/diff/diff_fixture.h"
#include "support/png_read.h"

namespace {

// One pixel of the sheet changed: frames a and c show it.
void ChangeOnePixel(DiffFixture* fixture)
{
    fixture->sheet.rows[4 * 15] ^= 0x80;
}

// -o: the page, diff.json, each changed frame old, new and marked, and the
// frames of each changed animation on both sides; the lines printed stay.
TEST(DiffOutputs, ThePageShowsEveryChangedFrameAndAnimation)
{
    TempDir dir;
    WriteOldAndNew(dir, ChangeOnePixel);
    const ToolResult plain = RunDiffProgram(dir, {"old.dat", "new.dat"});
    const ToolResult run = RunDiffProgram(dir, {"-o", "page", "old.dat", "new.dat"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, plain.out);
    EXPECT_EQ(ListDirectory(dir.File("page")), (std::vector<std::string>{"anims", "diff.json", "frames", "index.html"}));
    EXPECT_EQ(ListDirectory(dir.File("page/frames")),
              (std::vector<std::string>{"00000000-00000000-mark.png", "00000000-00000000-new.png",
                                        "00000000-00000000-old.png", "00000001-00000001-mark.png",
                                        "00000001-00000001-new.png", "00000001-00000001-old.png"}));
    EXPECT_EQ(ListDirectory(dir.File("page/anims/00000001")),
              (std::vector<std::string>{"new-00000000.png", "new-00000001.png", "old-00000000.png", "old-00000001.png"}));
    // The mark: the changed pixel (1, 1) of frame c opaque magenta, the others
    // the new pixels at a quarter of their alpha.
    const Pixels mark = PngPixels(dir.File("page/frames/00000001-00000001-mark.png"), 2, 2);
    ASSERT_EQ(mark.size(), 16U);
    EXPECT_EQ(std::vector<unsigned char>(mark.begin() + 12, mark.end()), (std::vector<unsigned char>{255, 0, 255, 255}));
    EXPECT_EQ(mark[3], 63);
    const nlohmann::json json = nlohmann::json::parse(ReadFileText(dir.File("page/diff.json")));
    EXPECT_EQ(json["program"], "morvane-diff");
    EXPECT_EQ(json["changes"].size(), 5U);
    EXPECT_EQ(json["changes"][3]["frame"], "00000000/00000000");
    EXPECT_EQ(json["changes"][3]["box"], (nlohmann::json{{"x", 3}, {"y", 3}, {"width", 1}, {"height", 1}}));
    EXPECT_EQ(json["counts"]["frame-changed"], 2);
    const std::string html = ReadFileText(dir.File("page/index.html"));
    EXPECT_NE(html.find("src=\"frames/00000001-00000001-mark.png\""), std::string::npos);
    EXPECT_NE(html.find("anims/00000001/old-00000001.png"), std::string::npos);
}

// --textconv lists one container: every record, file, sheet and frame, the
// sheet and the frames with the hash of their pixels.  A sheet saved again
// with the same pixels changes the record's line alone.
TEST(DiffOutputs, TheTextListingChangesOnlyWherePixelsOrBytesDo)
{
    TempDir dir;
    WriteOldAndNew(dir, [](DiffFixture* f) {
        f->sheetBytes = WithPngChunks(PngFromLayout(f->sheet), PngChunkBytes("tEXt", std::string("Comment\0x", 9)), {});
    });
    const ToolResult before = RunDiffProgram(dir, {"--textconv", "old.dat"});
    const ToolResult after = RunDiffProgram(dir, {"--textconv", "new.dat"});
    ASSERT_EQ(before.status, 0) << before.err;
    const std::vector<std::string> heads = LineHeads(before.out);
    ASSERT_EQ(heads.size(), 16U) << before.out;
    EXPECT_EQ(heads[0].substr(0, 16), "record 00000010 ");
    EXPECT_EQ(heads[5], "file sheet.png record 00000010");
    EXPECT_EQ(heads[10].substr(0, 19), "sheet 00000010 4x4 ");
    EXPECT_EQ(heads[11], "animation 00000000 1 frames");
    EXPECT_EQ(heads[12].substr(0, 29), "frame 00000000/00000000 a 4x4");
    std::vector<std::string> changed;
    const std::vector<std::string> newHeads = LineHeads(after.out);
    ASSERT_EQ(newHeads.size(), heads.size());
    for (size_t i = 0; i < heads.size(); ++i) {
        if (heads[i] != newHeads[i]) {
            changed.push_back(newHeads[i].substr(0, 15));
        }
    }
    EXPECT_EQ(changed, (std::vector<std::string>{"record 00000010"}));
}

// git diff through the listing: the two lines of configuration that the
// README gives, and a commit of each container.
TEST(DiffOutputs, GitDiffShowsTheChangedFrameThroughTextconv)
{
    if (std::system("git --version >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "git is not installed: install the Debian package git to run this test";
    }
    TempDir dir;
    WriteOldAndNew(dir, ChangeOnePixel);
    WriteFileText(dir.File(".gitattributes"), "*.dat diff=morvane\n");
    const std::string git = "cd '" + dir.path() + "' && git -c user.name=t -c user.email=t@t ";
    const std::string script =
        git + "init -q . && " + git + "config diff.morvane.textconv '" + DIFF_EXE + " --textconv' && cp old.dat box.dat && " +
        git + "add .gitattributes box.dat && " + git + "commit -qm old && cp new.dat box.dat && " + git +
        "diff --no-color box.dat > diff.txt";
    ASSERT_EQ(std::system(script.c_str()), 0);
    std::vector<std::string> changed;
    for (const std::string& head : LineHeads(ReadFileText(dir.File("diff.txt")))) {
        if ((head[0] == '-' || head[0] == '+') && head.substr(1, 2) != "--" && head.substr(1, 2) != "++") {
            changed.push_back(head.substr(0, head.find(' ', head.find(' ') + 1)));
        }
    }
    EXPECT_EQ(changed, (std::vector<std::string>{"-record 00000010", "+record 00000010", "-sheet 00000010",
                                                 "+sheet 00000010", "-frame 00000000/00000000",
                                                 "+frame 00000000/00000000", "-frame 00000001/00000001",
                                                 "+frame 00000001/00000001"}));
}

}  // namespace
