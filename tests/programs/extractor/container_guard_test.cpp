// The run never harms its own container: whatever names the container's
// directory and option tables give, every file the run creates, empties,
// moves or deletes is checked against the container, which stays
// byte-identical.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/tool_runner.h"
#include "writer/container_writer.h"
#include "writer/option_tables.h"
#include "writer/png_writer.h"

namespace {

// A sheet (record 0x1f), the three option tables and one frame "walk01" cut
// out of the sheet.
std::vector<ContainerFile> OneFrameFiles()
{
    const std::vector<unsigned char> rgb(16 * 16 * 3, 0x80);
    return {{"walk.png", PngFromRgb(16, 16, rgb)},
            {"-INDEX.OPT", IndexOpt({{0x1f, "walk01"}})},
            {"-ANIMS.OPT", AnimsOpt({{"walk01"}})},
            {"-IMAGES.OPT", ImagesOpt({{FrameRecord{"walk01", 16, 16, {{0, 0, 0, 0, 16, 16}}}}})}};
}

}  // namespace

TEST(ContainerGuard, NoStepWritesOrDeletesTheContainer)
{
    struct Case {
        const char* container;
        std::string out;  // a part of standard output
        std::string err;  // all of standard error
    };
    const Case cases[] = {
        // The sheet's JPEG, after the sheet's bitmap.
        {"0000001f.jpg", "walk.png converting...done\n",
         "JPEG encoding of 0000001f.bmp failed: 0000001f.jpg is the container file\n"},
        {"0000001f.bmp", "Cannot create bitmap file 0000001f.bmp!",
         "JPEG encoding of 0000001f.bmp failed: 0000001f.bmp is the container file\n"},
        // The frame's bitmap and JPEG.
        {"walk01.bmp", "Converting frame: walk01\nCannot create bitmap file walk01.bmp!",
         "JPEG encoding of walk01.bmp failed: walk01.bmp is the container file\n"},
        {"walk01.jpg", "Converting frame: walk01\n",
         "JPEG encoding of walk01.bmp failed: walk01.jpg is the container file\n"},
        // The converter's output: the converter is never started.
        {"$$tmp$$.$$$", "walk.png converting...done\n", "Cannot open file $$tmp$$.$$$: it is the container file\n"},
        // The tables: left in place by the clearing step, then refused as
        // directory entries.
        {"-INDEX.OPT", "ID: 0x00000020 Name: -INDEX.OPT\n", "Cannot create file -INDEX.OPT\n"},
        {"-ANIMS.OPT", "ID: 0x00000021 Name: -ANIMS.OPT\n", "Cannot create file -ANIMS.OPT\n"},
        {"-IMAGES.OPT", "ID: 0x00000022 Name: -IMAGES.OPT\n", "Cannot create file -IMAGES.OPT\n"},
    };
    const Bytes container = BuildContainer(OneFrameFiles(), 0x1f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.container);
        TempDir dir;
        InstallConverter(dir.path());
        ASSERT_TRUE(WriteBytesToFile(dir.File(c.container), container));
        ToolResult run = RunExtractor(dir.path(), {c.container});
        EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(ReadFileBytes(dir.File(c.container)) == container);
    }

    // The same container under another name runs to its end.
    TempDir dir;
    InstallConverter(dir.path());
    ASSERT_TRUE(WriteBytesToFile(dir.File("game.dat"), container));
    ToolResult run = RunExtractor(dir.path(), {"game.dat"});
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(FileExists(dir.File("00000000/00000000.jpg")));
}
