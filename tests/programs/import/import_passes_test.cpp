// An import whose edits all hold writes each sheet in one pass; any other
// (a problem, a sheet that changes nothing after all) starts again in two.
// Either way the run must be the one the plan describes: the same lines,
// the same problems and the same container, with 1 and 2 threads.  The dry
// run, which always plans in two passes, is the reference.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/png_read.h"
#include "support/tool_runner.h"
#include "writer/container_writer.h"
#include "writer/option_tables.h"
#include "writer/png_writer.h"

namespace {

// A 2x2 RGBA sheet whose pixel (1, 1) is transparent.
Bytes Sheet(unsigned char tint)
{
    const Bytes rows = {tint, 1, 2, 255, tint, 3, 4, 255, tint, 5, 6, 255, tint, 7, 8, 0};
    return PngFromLayout(PngLayout{2, 2, 6, 8, false, {}, {}, rows});
}

// Sheets 0x10 and 0x11, each the whole of one frame ("a", animation 0; "b",
// animation 1), and a file notes.txt in record 0x12.
Bytes TwoSheets()
{
    const FrameRecord a{"a", 2, 2, {{0, 0, 0, 0, 2, 2}}};
    const FrameRecord b{"b", 2, 2, {{0, 0, 0, 0, 2, 2}}};
    return BuildContainer({{"a.png", Sheet(40)},
                           {"b.png", Sheet(80)},
                           {"notes.txt", BytesOf("old\n")},
                           {"-INDEX.OPT", IndexOpt({{0x10, "a"}, {0x11, "b"}})},
                           {"-ANIMS.OPT", AnimsOpt({{"a"}, {"b"}})},
                           {"-IMAGES.OPT", ImagesOpt({{a, b}})}});
}

// Pixel (x, y) of the frame of animation `animation` set to `pixel`.
std::function<void(const TempDir&)> SetPixel(int animation, int x, int y, Bytes pixel)
{
    return [=](const TempDir& dir) {
        const std::string path = dir.File("exp/0000000" + std::to_string(animation) + "/00000000.png");
        Pixels pixels = PngPixels(path, 2, 2);
        std::copy(pixel.begin(), pixel.end(), pixels.begin() + 4 * (2 * y + x));
        WriteBytes(path, PngFromLayout(PngLayout{2, 2, 6, 8, false, {}, {}, pixels}));
    };
}

struct PassCase {
    const char* name;
    std::vector<std::function<void(const TempDir&)>> edits;
    std::vector<std::string> options;
    int status;
};

void PrintTo(const PassCase& c, std::ostream* out)
{
    *out << c.name;
}

class Passes : public testing::TestWithParam<PassCase> {};

TEST_P(Passes, TheRunIsThePlan)
{
    const PassCase& c = GetParam();
    Bytes written;
    for (const char* threads : {"1", "2"}) {
        TempDir dir;
        WriteBytes(dir.File("box.dat"), TwoSheets());
        ASSERT_EQ(RunExport(dir.path(), {"-q", "--no-animations", "-o", "exp", "box.dat"}).status, 0);
        for (const auto& edit : c.edits) {
            edit(dir);
        }
        std::vector<std::string> options = c.options;
        options.insert(options.end(), {"-q", "-j", threads, "box.dat", "exp"});
        std::vector<std::string> dryOptions = options;
        dryOptions.insert(dryOptions.begin(), "-n");
        const ToolResult plan = RunImport(dir.path(), dryOptions);
        const ToolResult run = RunImport(dir.path(), options);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(plan.status, c.status == 0 ? 0 : 1) << plan.err;
        std::string said = plan.out;
        const size_t verb = said.find("would write ");
        if (verb != std::string::npos) {
            said.replace(verb, 12, "wrote ");
        }
        EXPECT_EQ(run.out, said) << threads << " threads";
        EXPECT_EQ(run.err, plan.err) << threads << " threads";
        const Bytes container = ReadFileBytes(dir.File("box.imported.dat"));
        if (written.empty()) {
            written = container;
        }
        EXPECT_EQ(container, written) << threads << " threads";
    }
}

const auto kEditA = SetPixel(0, 0, 0, {200, 1, 2, 255});
const auto kEditB = SetPixel(1, 0, 0, {201, 1, 2, 255});
// The colour under a transparent pixel, as editors clear it: no edit.
const auto kClearA = SetPixel(0, 1, 1, {0, 0, 0, 0});
const auto kNotes = [](const TempDir& dir) { WriteBytes(dir.File("exp/files/notes.txt"), BytesOf("new\n")); };
const auto kBrokenA = [](const TempDir& dir) {
    WriteBytes(dir.File("exp/00000000/00000000.png"), BytesOf("not a PNG"));
};

INSTANTIATE_TEST_SUITE_P(
    Cases, Passes,
    testing::Values(PassCase{"two_sheets", {kEditA, kEditB}, {}, 0},
                    PassCase{"a_file_and_a_frame", {kNotes, kEditB}, {}, 0},
                    PassCase{"a_sheet_that_changes_nothing", {kClearA, kEditB}, {}, 0},
                    PassCase{"nothing_changes", {kClearA}, {}, 0},
                    PassCase{"a_problem_left_out", {kBrokenA, kEditB}, {"--keep-going"}, 2}),
    [](const testing::TestParamInfo<PassCase>& info) { return std::string(info.param.name); });

}  // namespace
