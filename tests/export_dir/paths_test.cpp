// The names of an export directory's files, as the export writes them and
// the page and the import find them.
#include "export_dir/paths.h"

#include <string>

#include <gtest/gtest.h>

TEST(ExportDirPaths, NamesEveryFileOfTheDirectory)
{
    struct Case {
        std::string made;
        const char* expected;
    };
    // Numbers are written as eight lower-case hex digits, padded with zeros, so 0x2a gives
    // "0000002a" and 0xffffffff just fills the width. Directories in the names are parted by "/"
    // on any platform, but a backslash inside an entry's own name is kept: EntryFile puts "files/"
    // before it and changes nothing.
    const Case cases[] = {
        {HexName(0), "00000000"},
        {HexName(0x1234abcdu), "1234abcd"},
        {HexName(0xffffffffu), "ffffffff"},
        {FrameFile(0, 0), "00000000/00000000.png"},
        {FrameFile(0xffffffffu, 0x2au), "ffffffff/0000002a.png"},
        {FrameFile(0x10u, 0xfedcba98u), "00000010/fedcba98.png"},
        {SheetFile(0x1fu), "sheets/0000001f.png"},
        {EntryFile("dir\\readme.txt"), "files/dir\\readme.txt"},
        {AnimationFile(4, AnimationFileKind::kWebp), "00000004.webp"},
        {AnimationFile(4, AnimationFileKind::kGif), "00000004.gif"},
        {AnimationFile(0xa0u, AnimationFileKind::kAtlasPicture), "000000a0.atlas.png"},
        {AnimationFile(0xa0u, AnimationFileKind::kAtlasJson), "000000a0.atlas.json"},
        {AnimationFile(0xffffffffu, AnimationFileKind::kAseprite), "ffffffff.aseprite"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.made, c.expected);
    }
}
