/*
 * Builds a container in memory from one sheet and three tables that describe frames on it, and
 * runs the exporter on that container. The frames' pieces refer to places on the sheet, so its
 * size and the pieces have to be changed together.
 */
#include "support/export_fixture.h"

#include <gtest/gtest.h>

PngLayout FixtureSheet()
{
    PngLayout layout;
    layout.width = 8;
    layout.height = 4;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            const int alpha = x == 5 ? 200 : x == 6 ? 100 : x == 7 ? 0 : 255;
            // Red passes 255 in column 7: 40 * 7 + 10 = 290 is stored as 34.
            const unsigned char pixel[4] = {static_cast<unsigned char>(40 * x + 10), static_cast<unsigned char>(60 * y + 20),
                                            static_cast<unsigned char>(200 - 20 * x), static_cast<unsigned char>(alpha)};
            layout.rows.insert(layout.rows.end(), pixel, pixel + 4);
        }
    }
    return layout;
}

Bytes GifAtlasFixture::Container() const
{
    // The index names "dup" once although two frames bear that name; "dup#2" is a third frame's
    // own name.
    return BuildContainer({{"sheet.png", PngFromLayout(FixtureSheet())},
                           {"-INDEX.OPT", IndexOpt({{0x10, "walk0"}, {0x10, "walk1"}, {0x10, "walk2"},
                                                    {0x10, "dup"}, {0x10, "dup#2"}})},
                           {"-ANIMS.OPT", AnimsOpt({{"walk0", "walk1", "walk2"}})},
                           {"-IMAGES.OPT", ImagesOpt({{walk0, walk1, walk2, dupA, dupB, dup2}})}});
}

ToolResult ExportFixture(const TempDir& dir, const std::vector<std::string>& options)
{
    // A failed write is recorded but does not stop the run.
    EXPECT_TRUE(WriteBytesToFile(dir.File("c.dat"), GifAtlasFixture().Container()));
    std::vector<std::string> args{"-q", "-o", "out"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("c.dat");
    return RunExport(dir.path(), args);
}
