// The page of an export from its manifest.json: what the reader takes from a
// manifest as the export writes it, which files it takes for another
// program's, and what it refuses in an export's.
#include "page/manifest_page.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "export/output/export_page.h"
#include "export/output/manifest.h"

namespace {

// A manifest as the export writes it: two animations, the first with its
// WebP and Aseprite files and names of every kind of byte, the second
// without, and both SpriteFrames resources.
Manifest TwoAnimations()
{
    Manifest manifest;
    manifest.container = "box.dat";
    manifest.program = "morvane-export 9.9";
    manifest.fps = 24;
    manifest.sheets = {{0x10, true, true, 4, 4}};
    manifest.animations = {
        {0, true, false, false, 3, 3, {{0, "walk0", 3, 3, 0x10, 1}, {2, "\xe9t\xe9 <b>&\"", 2, 2, 0, 0}}, true},
        {0xffffffff, false, false, false, 1, 1, {{0, "", 1, 1, 0x10, 1}}, false},
    };
    manifest.problems = {{"frame ghost", "no -INDEX.OPT entry holds this name"}};
    manifest.godot = manifest.godot3 = true;
    return manifest;
}

}  // namespace

// The export makes its page from the manifest itself, morvane-preview from
// the manifest's text: the same page either way, names of every byte too.
TEST(ManifestPage, TheExportsPageIsTheOneReadFromItsManifest)
{
    for (Manifest manifest : {TwoAnimations(), Manifest{}}) {
        manifest.program = "morvane-export 9.9";
        manifest.container = "b\xf6x.dat";
        PageContent read;
        std::string error;
        ASSERT_EQ(ReadManifestPage(ManifestJson(manifest), &read, &error), ManifestRead::kRead) << error;
        EXPECT_EQ(AnimationPage(ExportPageContent(manifest)), AnimationPage(read));
    }
}

TEST(ManifestPage, ReadsTheAnimationsOfAManifestAsTheExportWritesIt)
{
    PageContent content;
    std::string error;
    ASSERT_EQ(ReadManifestPage(ManifestJson(TwoAnimations()), &content, &error), ManifestRead::kRead) << error;
    EXPECT_EQ(content.source, PageSource::kExport);
    EXPECT_EQ(content.container, "box.dat");
    EXPECT_EQ(content.fps, 24);
    ASSERT_EQ(content.animations.size(), 2U);
    const PageAnimation& walk = content.animations[0];
    EXPECT_EQ(walk.number, 0U);
    EXPECT_TRUE(walk.webp);
    ASSERT_EQ(walk.frames.size(), 2U);
    EXPECT_EQ(walk.frames[0].name, "walk0");
    EXPECT_EQ(walk.frames[0].width, 3);
    // The container's bytes, each a Latin-1 character, now UTF-8; markup
    // stays text until the page escapes it.
    EXPECT_EQ(walk.frames[1].number, 2U);
    EXPECT_EQ(walk.frames[1].name, "\xc3\xa9t\xc3\xa9 <b>&\"");
    EXPECT_EQ(walk.frames[1].height, 2);
    const PageAnimation& lost = content.animations[1];
    EXPECT_EQ(lost.number, 0xffffffffU);
    EXPECT_FALSE(lost.webp);
    ASSERT_EQ(lost.frames.size(), 1U);
    EXPECT_EQ(lost.frames[0].name, "");

    // Fields the page does not use may come and go; the rate is 10 without one.
    const std::string lean =
        R"({"program": "morvane-export 1.1.0", "container": "c.dat", "extra": [1, {"x": null}],
            "animations": [{"number": 5, "webp": null, "gif": "00000005.gif",
                            "frames": [{"number": 1, "name": "a", "width": 7, "height": 9}]}]})";
    ASSERT_EQ(ReadManifestPage(lean, &content, &error), ManifestRead::kRead) << error;
    EXPECT_EQ(content.fps, 10);
    ASSERT_EQ(content.animations.size(), 1U);
    EXPECT_EQ(content.animations[0].number, 5U);
    EXPECT_EQ(content.animations[0].frames[0].width, 7);
}

// A file named manifest.json that morvane-export did not write belongs to
// the directory's other files; an export's manifest with a wrong field is
// refused, naming the field.
TEST(ManifestPage, TellsAnotherProgramsFileFromAnExportsManifestWithAWrongField)
{
    const std::vector<std::string> notExport = {
        "", "not JSON", "[1, 2]", "{}", R"({"program": 5})", R"({"program": "other 1.0"})",
        R"({"program": "morvane-export", "animations": [)", "{\"program\": \"morvane-export\", \"container\": \"\xff\"}",
    };
    for (const std::string& text : notExport) {
        PageContent content;
        std::string error;
        EXPECT_EQ(ReadManifestPage(text, &content, &error), ManifestRead::kNotExport) << text;
    }

    const std::string head = R"({"program": "morvane-export 1.1.0", "container": "c.dat", )";
    const auto animation = [](const std::string& fields) {
        return R"("animations": [{"number": 0, "webp": null, "frames": []}, {)" + fields + "}]}";
    };
    const auto frame = [&animation](const std::string& fields) {
        return animation(R"("number": 1, "webp": "00000001.webp", "frames": [{)" + fields + "}]");
    };
    struct Case {
        std::string text;
        std::string error;
    };
    const std::vector<Case> cases = {
        {R"({"program": "morvane-export 1.1.0", "animations": []})", "\"container\" is not a string"},
        {head + R"("fps": 0, "animations": []})", "\"fps\" is not a whole number from 1 to 1000"},
        {head + R"("fps": 1001, "animations": []})", "\"fps\" is not a whole number from 1 to 1000"},
        {head + R"("fps": "10", "animations": []})", "\"fps\" is not a whole number from 1 to 1000"},
        {head + R"("animations": {}})", "\"animations\" is not a list"},
        {head + R"("animations": [0]})", "animation 0: is not an object"},
        {head + animation(R"("number": -1, "webp": null, "frames": [])"),
         "animation 1: \"number\" is not a whole number from 0 to 4294967295"},
        {head + animation(R"("number": 4294967296, "webp": null, "frames": [])"),
         "animation 1: \"number\" is not a whole number from 0 to 4294967295"},
        {head + animation(R"("number": 1, "frames": [])"), "animation 1: \"webp\" is neither a file name nor null"},
        {head + animation(R"("number": 1, "webp": true, "frames": [])"),
         "animation 1: \"webp\" is neither a file name nor null"},
        {head + animation(R"("number": 1, "webp": null)"), "animation 1: \"frames\" is not a list"},
        {head + frame(R"("number": 0, "name": "a", "width": 2.5, "height": 1)"),
         "animation 1: frame 0: \"width\" is not a whole number from 0 to 2147483647"},
        {head + frame(R"("number": 0, "name": "a", "width": 2, "height": 2147483648)"),
         "animation 1: frame 0: \"height\" is not a whole number from 0 to 2147483647"},
        {head + frame(R"("name": "a", "width": 2, "height": 2)"),
         "animation 1: frame 0: \"number\" is not a whole number from 0 to 4294967295"},
        {head + frame(R"("number": 0, "name": null, "width": 2, "height": 2)"),
         "animation 1: frame 0: \"name\" is not a string"},
    };
    for (const Case& c : cases) {
        PageContent content;
        std::string error;
        EXPECT_EQ(ReadManifestPage(c.text, &content, &error), ManifestRead::kMalformed) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}
