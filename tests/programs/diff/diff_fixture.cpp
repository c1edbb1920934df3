/*
 * Builds the containers the diff tests compare, runs the program on them and cuts its output down
 * to line heads. A test changes the fields of a DiffFixture, and Container() turns their current
 * state into bytes on each call, so one fixture can give both the old and the new file.
 */
#include "programs/diff/diff_fixture.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/counting_sheet.h"

namespace {

unsigned char Opaque(int)
{
    return 255;
}

}  // namespace

DiffFixture::DiffFixture()
    : sheet(CountingSheet(4, 4, Opaque)),
      readme(BytesOf("old\n")),
      index({{0x10, "a"}, {0x10, "b"}, {0x10, "c"}}),
      anims({{"a"}, {"b", "c"}}),
      frames({{"a", 4, 4, {{0, 0, 0, 0, 4, 4}}}, {"b", 2, 2, {{0, 0, 0, 0, 2, 2}}}, {"c", 2, 2, {{0, 0, 2, 2, 2, 2}}}})
{
}

Bytes DiffFixture::Container() const
{
    Bytes images = ImagesOpt({frames});
    // Patches go into the finished table, so they can make bytes that the frame fields would not
    // give; at() throws for an offset past its end.
    for (const auto& [offset, value] : imagesPatch) {
        images.at(offset) = value;
    }
    return BuildContainer({{"sheet.png", sheetBytes.empty() ? PngFromLayout(sheet) : sheetBytes},
                           {readmeName, readme},
                           {"-INDEX.OPT", IndexOpt(index)},
                           {"-ANIMS.OPT", AnimsOpt(anims)},
                           {"-IMAGES.OPT", images}});
}

ToolResult RunDiffProgram(const TempDir& dir, const std::vector<std::string>& args)
{
    std::vector<std::string> all{"morvane-diff"};
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram(DIFF_EXE, all, dir.path());
}

void WriteOldAndNew(const TempDir& dir, const std::function<void(DiffFixture*)>& change)
{
    // The same fixture serves twice: old.dat must be on disk before `change` runs, or both files
    // would carry the change.
    DiffFixture fixture;
    ASSERT_TRUE(WriteBytesToFile(dir.File("old.dat"), fixture.Container()));
    change(&fixture);
    ASSERT_TRUE(WriteBytesToFile(dir.File("new.dat"), fixture.Container()));
}

std::vector<std::string> LineHeads(const std::string& out)
{
    std::vector<std::string> heads;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        // Without a ':' find gives npos, and substr then keeps the whole line.
        heads.push_back(line.substr(0, line.find(':')));
    }
    return heads;
}
