// morvane-preview: which name each stored frame gets from the tables, and
// what the program reads, reports and writes in a working directory and in
// an export's output directory.
#include "preview/preview.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codec/jpeg_codec.h"
#include "platform/file_ptr.h"
#include "support/tool_runner.h"
#include "writer/option_tables.h"

namespace {

void WriteJpeg(const std::string& path, int width, int height)
{
    FilePtr out(std::fopen(path.c_str(), "wb"));
    ASSERT_TRUE(out) << path;
    JpegEncoder encoder = NewJpegEncoder();
    ASSERT_TRUE(StartJpegEncode(encoder.get(), out.get(), width, height, JpegSampleOrder::kRgb));
    const std::vector<unsigned char> row(static_cast<size_t>(width) * 3, 0x80);
    for (int y = 0; y < height; ++y) {
        ASSERT_TRUE(WriteJpegRow(encoder.get(), row.data()));
    }
    ASSERT_TRUE(FinishJpegEncode(encoder.get()));
}

// Every file and directory under `dir`, relative to it, sorted.
std::vector<std::string> TreeOf(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::recursive_directory_iterator(dir)) {
        names.push_back(std::filesystem::relative(item.path(), dir).string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

ToolResult RunPreview(const std::string& workDir, const std::vector<std::string>& args)
{
    std::vector<std::string> argv{"morvane-preview"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(PREVIEW_EXE, argv, workDir);
}

size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

constexpr uint32_t kNoAnimation = 0xffffffff;

}  // namespace

// The place of each name is the one the run stores its frame under: its
// animation and position in -ANIMS.OPT (letter case aside), or
// ffffffff/00000000 for a name no animation holds.  The first index entry
// for a place names it.
TEST(PreviewNames, EachStoredFrameIsNamedByTheFirstIndexEntryForItsPlace)
{
    const Bytes anims = AnimsOpt({{"walk01", "walk02"}, {"Jump01"}});
    const Bytes index = IndexOpt({{1, "walk01"}, {1, "walk02"}, {1, "WALK01"}, {1, "lost"}, {1, "stray"}, {1, "jump01"}});
    Bytes indexCut = index;
    indexCut.resize(4 + 2 * (4 + 7 + 8) + 6);  // the count, two entries, then inside the third name

    using Names = std::map<std::pair<uint32_t, uint32_t>, std::string>;
    struct Case {
        const char* what;
        std::optional<Bytes> index;
        std::optional<Bytes> anims;
        Names names;
        std::string err;  // DIR stands for the directory
    };
    const std::vector<Case> cases = {
        {"both tables",
         index,
         anims,
         {{{0, 0}, "walk01"}, {{0, 1}, "walk02"}, {{1, 0}, "jump01"}, {{kNoAnimation, 0}, "lost"}},
         ""},
        {"-INDEX.OPT cut inside a name", indexCut, anims, {{{0, 0}, "walk01"}, {{0, 1}, "walk02"}},
         "Malformed DIR/-INDEX.OPT file: the file ends inside a name; only the names before that point are shown\n"},
        {"no -ANIMS.OPT", index, std::nullopt, {}, "Cannot open DIR/-ANIMS.OPT: the frames are shown without names\n"},
        {"no tables", std::nullopt, std::nullopt, {},
         "Cannot open DIR/-INDEX.OPT: the frames are shown without names\n"
         "Cannot open DIR/-ANIMS.OPT: the frames are shown without names\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        if (c.index) {
            ASSERT_TRUE(WriteBytesToFile(dir.File("-INDEX.OPT"), *c.index));
        }
        if (c.anims) {
            ASSERT_TRUE(WriteBytesToFile(dir.File("-ANIMS.OPT"), *c.anims));
        }
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        const FrameNames names = LoadFrameNames(dir.path());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        std::string expectedErr = c.err;
        for (size_t at = expectedErr.find("DIR"); at != std::string::npos; at = expectedErr.find("DIR")) {
            expectedErr.replace(at, 3, dir.path());
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), expectedErr);

        Names found;
        for (const auto& [place, name] : names) {
            found[{static_cast<uint32_t>(place >> 32), static_cast<uint32_t>(place)}] = name;
        }
        EXPECT_EQ(found, c.names);
    }
}

// A working directory as a run leaves it, with what a run never writes
// mixed in: an unreadable frame, a frame named in capitals, a file beside the
// frames, directories that are not animation numbers and a file named as one.
void MakeMixedRunDirectory(const TempDir& dir)
{
    for (const char* sub : {"00000000", "0000000a", "0000000c", "ffffffff", "ABCDEF01", "0000001"}) {
        ASSERT_TRUE(std::filesystem::create_directory(dir.File(sub)));
    }
    WriteJpeg(dir.File("00000000/00000000.jpg"), 8, 6);
    WriteJpeg(dir.File("00000000/00000002.jpg"), 8, 6);
    WriteFileText(dir.File("00000000/00000001.jpg"), "not a JPEG");
    WriteJpeg(dir.File("00000000/00000003.JPG"), 8, 6);
    WriteJpeg(dir.File("0000000a/00000000.jpg"), 4, 4);
    WriteJpeg(dir.File("0000000a/00000001.jpg"), 5, 3);
    WriteFileText(dir.File("0000000a/notes.txt"), "kept");
    WriteJpeg(dir.File("ffffffff/00000000.jpg"), 2, 2);
    WriteJpeg(dir.File("ABCDEF01/00000000.jpg"), 2, 2);
    WriteJpeg(dir.File("0000000b"), 2, 2);
}

// A working directory as a run leaves it, with what a run never writes mixed
// in: the page shows every animation directory by number, frames by number,
// and nothing but preview.html is written.
TEST(PreviewProgram, ShowsEveryAnimationDirectoryAndWritesOnlyThePage)
{
    TempDir dir;
    MakeMixedRunDirectory(dir);
    const std::vector<std::string> before = TreeOf(dir.path());

    ToolResult result = RunPreview(dir.path(), {});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "./preview.html\n");
    const std::string badFrame = "Cannot read frame ./00000000/00000001.jpg: ";
    EXPECT_EQ(result.err.substr(0, result.err.find(badFrame)),
              "Cannot open ./-INDEX.OPT: the frames are shown without names\n"
              "Cannot open ./-ANIMS.OPT: the frames are shown without names\n");
    EXPECT_NE(result.err.find(badFrame), std::string::npos) << result.err;
    EXPECT_TRUE(result.err.ends_with("; it is left out\n")) << result.err;
    EXPECT_EQ(CountOf(result.err, "\n"), 3u) << result.err;

    std::vector<std::string> after = TreeOf(dir.path());
    std::vector<std::string> expected = before;
    expected.push_back("preview.html");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(after, expected);

    const std::string page = ReadFileText(dir.File("preview.html"));
    EXPECT_NE(page.find("<h1>4 animations, 5 frames</h1>"), std::string::npos);
    const size_t first = page.find("data-dir=\"00000000\" data-frames=\"00000000 00000002\" style=\"--w:8;--h:6\"");
    const size_t second = page.find("data-dir=\"0000000a\" data-frames=\"00000000 00000001\" style=\"--w:5;--h:4\"");
    const size_t third = page.find("<b>0000000c</b><br><span class=\"meta\">no readable frames</span>");
    const size_t fourth = page.find("data-dir=\"ffffffff\" data-frames=\"00000000\"");
    EXPECT_NE(first, std::string::npos);
    EXPECT_NE(third, std::string::npos);
    EXPECT_NE(fourth, std::string::npos);
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    EXPECT_LT(third, fourth);
    EXPECT_NE(page.find("2 frames &middot; 8&times;6"), std::string::npos);
    EXPECT_NE(page.find("2 frames &middot; up to 5&times;4"), std::string::npos);
    EXPECT_EQ(page.find("ABCDEF01"), std::string::npos);
    EXPECT_EQ(page.find("0000000b"), std::string::npos);
    EXPECT_EQ(page.find("class=\"names\""), std::string::npos);  // no tables, no names

    // Given as an argument, the directory is where the page goes.
    TempDir elsewhere;
    result = RunPreview(elsewhere.path(), {dir.path() + "/"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, dir.path() + "/preview.html\n");
    EXPECT_EQ(ReadFileText(dir.File("preview.html")), page);
    EXPECT_TRUE(ListDirectory(elsewhere.path()).empty());
}

TEST(PreviewProgram, RefusesWhatItCannotUse)
{
    TempDir dir;
    WriteFileText(dir.File("file"), "");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{"missing"}, 1, "", "Cannot open directory missing\n"},
        {{"file"}, 1, "", "Cannot open directory file\n"},
        {{"a", "b"}, 1, "", "Usage: morvane-preview [DIR]\n"},
        {{"--version"}, 0, std::string("morvane-preview ") + MORVANE_VERSION + "\n", ""},
    };
    for (const Case& c : cases) {
        ToolResult result = RunPreview(dir.path(), c.args);
        EXPECT_EQ(result.status, c.status) << c.args[0];
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
    }
    ToolResult help = RunPreview(dir.path(), {"-h"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: morvane-preview [DIR]\nWrites DIR/preview.html")) << help.out;
    EXPECT_EQ(ListDirectory(dir.path()), std::vector<std::string>{"file"});
}

// DIR/manifest.json decides: morvane-export's makes DIR an export's output
// directory, whose page is index.html; a file of that name from another
// program leaves DIR a working directory of the tool; an export's manifest
// with a wrong field is refused and nothing is written.
TEST(PreviewProgram, TakesADirectoryForAnExportsByItsManifestAlone)
{
    struct Case {
        const char* what;
        std::string manifest;
        int status;
        std::string out;
        std::string err;
    };
    const std::string tablesMissing =
        "Cannot open ./-INDEX.OPT: the frames are shown without names\n"
        "Cannot open ./-ANIMS.OPT: the frames are shown without names\n";
    const std::vector<Case> cases = {
        {"another program's", R"({"program": "other 1.0", "animations": []})", 0, "./preview.html\n", tablesMissing},
        {"not JSON", "manifest", 0, "./preview.html\n", tablesMissing},
        {"an export's",
         R"({"program": "morvane-export 1.1.0", "container": "c.dat", "animations": [{"number": 0, "webp": null,)"
         R"( "frames": [{"number": 0, "name": "f", "width": 8, "height": 6}]}]})",
         0, "./index.html\n", ""},
        {"an export's with a wrong field", R"({"program": "morvane-export 1.1.0", "container": "c.dat", "animations": 1})",
         1, "", "Malformed ./manifest.json: \"animations\" is not a list\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ASSERT_TRUE(std::filesystem::create_directory(dir.File("00000000")));
        WriteJpeg(dir.File("00000000/00000000.jpg"), 8, 6);
        WriteFileText(dir.File("manifest.json"), c.manifest);
        const std::vector<std::string> before = TreeOf(dir.path());

        const ToolResult result = RunPreview(dir.path(), {});
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
        std::vector<std::string> expected = before;
        if (!c.out.empty()) {
            expected.push_back(c.out.substr(2, c.out.size() - 3));
            std::sort(expected.begin(), expected.end());
        }
        EXPECT_EQ(TreeOf(dir.path()), expected);
        if (c.status == 0) {
            const std::string page = ReadFileText(dir.File(c.out.substr(2, c.out.size() - 3)));
            const bool exported = c.out == "./index.html\n";
            EXPECT_NE(page.find(exported ? "<h1>c.dat: 1 animation, 1 frame</h1>" : "<h1>1 animation, 1 frame</h1>"),
                      std::string::npos);
            EXPECT_NE(page.find(exported ? "<body data-source=\"export\">" : "<body data-source=\"run\">"),
                      std::string::npos);
        }
    }
}
