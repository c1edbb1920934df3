// A frame's turn decides its checks itself: a frame handed to it as prepared
// ahead, cut and encoded, still fails every check that the same record fails
// without one, with the same lines, status and files.
#include "extractor/frames/frame_turn.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/worker_pool.h"
#include "support/tool_runner.h"

namespace {

// What one turn left behind, so that a turn with a prepared frame and one without can be compared
// field by field.
struct Turn {
    RunEnd end;
    std::string out;
    std::vector<std::string> files;
};

class FrameTurnTest : public testing::TestWithParam<int> {
protected:
    // The turns work on relative paths, so the test moves into the temporary directory. The
    // parameter counts threads with the calling one included: 1 starts no worker, 2 starts one.
    void SetUp() override
    {
        oldDir_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path());
        StartWorkers(&worker_, GetParam() > 1 ? 1 : 0);
    }
    // Runs before dir_ is destroyed, so the temporary directory is no longer the working directory
    // when it goes.
    void TearDown() override { std::filesystem::current_path(oldDir_); }

    // The record's turn in a directory of its own, with the frame that the
    // work ahead would have made of a 16 x 16 record of the same name.
    Turn TakeTurnIn(const std::string& dir, const FrameRecord& record, const IndexTable& table, bool prepared)
    {
        EXPECT_TRUE(std::filesystem::create_directory(dir));
        std::filesystem::current_path(dir);
        PreparedFrame frame;
        if (prepared) {
            // Only the name is kept from the failing record. With a small size and no fault the
            // cut and the encoding can go ahead even for the 65500 x 65500 record, so the turn
            // gets a finished frame that it has to refuse.
            FrameRecord small = record;
            small.width = 16;
            small.height = 16;
            small.fault = TableFault{};
            frame.frame = CutFrame(small, nullptr);
            frame.jpeg = EncodeJpeg(*frame.frame);
        }
        SheetStore sheets(&worker_, kDefaultSheetBudget);
        const NameIndex names = IndexNames(table);
        Turn turn;
        testing::internal::CaptureStdout();
        {
            // The inner scope ends turns before the output and the directory are read, while
            // sheets and names, which it refers to, are still alive. Without preparation the frame
            // passed on is an empty PreparedFrame.
            FrameTurns turns{names, &sheets, 0, nullptr, {}};
            turn.end = TakeTurn(record, std::move(frame), &turns);
        }
        std::fflush(stdout);
        turn.out = testing::internal::GetCapturedStdout();
        turn.files = ListDirectory(".");
        // Back to the parent, because the next call creates its directory relative to it.
        std::filesystem::current_path("..");
        return turn;
    }

    TempDir dir_;
    std::filesystem::path oldDir_;
    WorkerPool worker_;
};

FrameRecord Record(std::string_view name, int32_t width, int32_t height)
{
    FrameRecord record;
    record.name = name;
    record.width = width;
    record.height = height;
    return record;
}

TEST_P(FrameTurnTest, APreparedFrameFailsEveryCheckItsRecordFails)
{
    // "nobody" is left out on purpose: its record is the one that fails the name lookup.
    IndexTable table(4);
    const char* names[] = {"walk", "big", "cut", ".."};
    for (size_t i = 0; i < table.size(); ++i) {
        table[i].name = names[i];
        table[i].id = 0;  // no sheet: the checks alone decide
        table[i].frame = static_cast<int32_t>(i);
    }
    FrameRecord cut = Record("cut", 16, 16);
    cut.fault = FaultAfterName("-IMAGES.OPT", "the file ends inside a piece record", cut.name);
    struct Case {
        FrameRecord record;
        std::string out;
        bool fails;
    };
    // "walk" is the one case that passes. The ".." record is in the table and still fails, with
    // nothing on stdout after its first line; what goes to stderr is captured but not compared.
    const Case cases[] = {
        {Record("walk", 16, 16), "Converting frame: walk\n", false},
        {Record("nobody", 16, 16), "Converting frame: nobody\nCannot find record for frame nobody\n", true},
        {Record("big", 65500, 65500), "Converting frame: big\nFrame big is too large: 65500x65500 pixels\n", true},
        {cut, "Converting frame: cut\nMalformed -IMAGES.OPT file: the file ends inside a piece record\n", true},
        {Record("..", 16, 16), "Converting frame: ..\n", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        testing::internal::CaptureStderr();
        const Turn alone = TakeTurnIn("alone" + std::to_string(n), c.record, table, false);
        // Each turn needs a new directory: create_directory returns false for an existing one, and
        // leftover files would blur the file lists.
        const Turn prepared = TakeTurnIn("prepared" + std::to_string(n), c.record, table, true);
        testing::internal::GetCapturedStderr();
        ++n;
        EXPECT_EQ(alone.out, c.out);
        EXPECT_EQ(alone.end, c.fails ? RunEndsWith(1) : RunGoesOn());
        EXPECT_EQ(prepared.out, alone.out);
        EXPECT_EQ(prepared.end, alone.end);
        EXPECT_EQ(prepared.files, alone.files);
        // Ties files to the outcome both ways: a failed turn leaves its directory empty, and the
        // passing one must write something.
        EXPECT_EQ(alone.files.empty(), c.fails);
    }
}

INSTANTIATE_TEST_SUITE_P(Threads, FrameTurnTest, testing::Values(1, 2),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "Threads";
                         });

}  // namespace
