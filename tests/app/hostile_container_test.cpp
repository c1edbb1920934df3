// Damaged and hostile containers through the built tool: whatever the bytes
// say, the run ends with status 0 or 1, without a crash, a hang or a
// sanitizer report, and nothing beside the working directory changes.
#include <sys/stat.h>

#include <cstdint>
#include <random>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/tool_runner.h"
#include "writer/container_writer.h"
#include "writer/option_tables.h"
#include "writer/png_writer.h"

namespace {

// A complete container: one sheet, two frames of one animation, a text file.
Bytes SoundContainer()
{
    std::vector<unsigned char> rgb;
    for (int i = 0; i < 32 * 16; ++i) {
        rgb.insert(rgb.end(), {static_cast<unsigned char>(i), static_cast<unsigned char>(i * 3), 200});
    }
    const Bytes sheet = PngFromRgb(32, 16, rgb);
    const Bytes index = IndexOpt({{0x10, "a"}, {0x10, "b"}});
    const Bytes anims = AnimsOpt({{"a", "b"}});
    const Bytes images = ImagesOpt({{{"a", 16, 16, {{0, 0, 0, 0, 16, 16}}}, {"b", 16, 16, {{0, 0, 16, 0, 16, 16}}}}});
    const std::string text = "hello\n";
    return BuildContainer({{"s.png", sheet},
                           {"-INDEX.OPT", index},
                           {"-ANIMS.OPT", anims},
                           {"-IMAGES.OPT", images},
                           {"t.txt", Bytes(text.begin(), text.end())}});
}

// Hostile names written over a directory entry's name field.
const char* const kHostileNames[] = {"../up.txt",  "..\\up.txt", "/tmp/abs.txt",      "\\abs.txt",
                                     "C:drive.txt", "a/../../x",  "./png2pnm.exe",     "PNG2PNM.EXE",
                                     "c.bin",       "..",         "sub\\..\\..\\x.png"};

Bytes Mutate(const Bytes& sound, std::mt19937* random)
{
    Bytes bytes = sound;
    auto pick = [&](size_t limit) { return static_cast<size_t>((*random)() % limit); };
    switch (pick(4)) {
    case 0:  // a few bytes anywhere
        for (size_t n = 1 + pick(8); n > 0; --n) {
            bytes[pick(bytes.size())] = static_cast<unsigned char>((*random)());
        }
        break;
    case 1: {  // a 32-bit field set to an extreme value
        static const uint32_t kValues[] = {0, 1, 0x7fffffffu, 0x80000000u, 0xffffffffu, 0xfffffff0u, 65501};
        const size_t at = pick(bytes.size() - 4);
        const uint32_t value = kValues[pick(sizeof kValues / sizeof kValues[0])];
        for (int k = 0; k < 4; ++k) {
            bytes[at + k] = static_cast<unsigned char>(value >> (8 * k));
        }
        break;
    }
    case 2:  // cut short
        bytes.resize(pick(bytes.size()));
        break;
    default: {  // a hostile name in one of the directory's entries
        const size_t entry = pick(5);
        const std::string name = kHostileNames[pick(sizeof kHostileNames / sizeof kHostileNames[0])];
        const size_t field = 28 + 28 + 4 + 260 * entry;
        std::fill(bytes.begin() + field, bytes.begin() + field + 256, 0);
        std::copy(name.begin(), name.end(), bytes.begin() + field);
        break;
    }
    }
    return bytes;
}

}  // namespace

TEST(HostileContainer, EndsCleanlyAndWritesNothingOutsideTheWorkingDirectory)
{
    const Bytes sound = SoundContainer();
    std::mt19937 random(20261215);
    for (int round = 0; round < 60; ++round) {
        const Bytes bytes = round == 0 ? sound : Mutate(sound, &random);
        TempDir top;
        const std::string work = top.File("work");
        ASSERT_TRUE(std::filesystem::create_directory(work.c_str()));
        ASSERT_TRUE(std::filesystem::create_directory((work + "/sub").c_str()));
        WriteFileText(top.File("sentinel"), "keep");
        ASSERT_TRUE(WriteBytesToFile(work + "/c.bin", bytes));
        InstallConverter(work);

        ToolResult run = RunExtractor(work, {"c.bin"});
        SCOPED_TRACE("round " + std::to_string(round) + "\nout:\n" + run.out + "\nerr:\n" + run.err);
        EXPECT_TRUE(run.status == 0 || run.status == 1);
        EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos);
        EXPECT_EQ(run.err.find("runtime error"), std::string::npos);
        EXPECT_EQ(ListDirectory(top.path()), (std::vector<std::string>{"sentinel", "work"}));
        EXPECT_EQ(ReadFileText(top.File("sentinel")), "keep");
        EXPECT_EQ(ReadFileBytes(work + "/c.bin"), bytes);
        EXPECT_FALSE(FileExists("/tmp/abs.txt"));
        if (round == 0) {
            EXPECT_EQ(run.status, 0);
            EXPECT_TRUE(FileExists(work + "/00000000/00000001.jpg"));
        }
    }
}
