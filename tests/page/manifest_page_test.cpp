// The page of an export from its manifest.json: what the reader takes from a
// manifest as the export writes it, which files it takes for another
// program's, and what it refuses in an export's.
#include "page/manifest_page.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "export/output/export_page.h"
#include "export_dir/manifest_write.h"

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
    manifest.sheets = {{0x10, true, true, 4, 4, false}};
    manifest.animations = {
        {0, true, false, false, 3, 3, {{0, "walk0", 3, 3, 0x10, 1}, {2, "\xe9t\xe9 <b>&\"", 2, 2, 0, 0}}, true},
        {0xffffffff, false, false, false, 1, 1, {{0, "", 1, 1, 0x10, 1}}, false},
    };
    manifest.problems = {{"frame ghost", "no -INDEX.OPT entry holds this name"}};
    manifest.godot = manifest.godot3 = true;
    return manifest;
}

// UTF-8 text whose every character is below U+0100 as those characters'
// bytes; "?" marks a character that is not.
std::string Latin1Of(const std::string& utf8)
{
    std::string bytes;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            bytes.push_back(static_cast<char>(lead));
        } else if ((lead == 0xC2 || lead == 0xC3) && i + 1 < utf8.size()) {
            bytes.push_back(static_cast<char>(((lead & 0x03) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F)));
        } else {
            bytes.push_back('?');
        }
    }
    return bytes;
}

}  // namespace

// Names of any bytes go through the manifest and back: a container's names
// byte for byte, each byte a character; a name the user gave as it was when
// it is UTF-8 that the readers take, byte for byte otherwise.
TEST(ManifestPage, NamesOfEveryByteComeBackFromTheManifest)
{
    using namespace std::string_literals;
    struct Case {
        std::string name;
        std::string given;  // the container's file name as read back; empty: each byte a character
    };
    std::string everyByte;
    for (int byte = 0; byte < 256; ++byte) {
        everyByte.push_back(static_cast<char>(byte));
    }
    const std::vector<Case> cases = {
        {"quote\"s \\ back\\slash", "quote\"s \\ back\\slash"},
        {"nul\0\x01\b\t\n\f\r\x1f\x7f"s, "nul\0\x01\b\t\n\f\r\x1f\x7f"s},
        {"\xe9t\xe9 \xff\x80\xa0", "\xc3\xa9t\xc3\xa9 \xc3\xbf\xc2\x80\xc2\xa0"},
        {"\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
        // Not UTF-8 that a reader takes: a surrogate, an overlong form, past U+10FFFF, cut short.
        {"\xed\xa0\x80", "\xc3\xad\xc2\xa0\xc2\x80"},
        {"\xc0\xaf", "\xc3\x80\xc2\xaf"},
        {"\xf4\x90\x80\x80", "\xc3\xb4\xc2\x90\xc2\x80\xc2\x80"},
        {"\xe2\x82", "\xc3\xa2\xc2\x82"},
        {"\"}, {\"name\": \"x\"} \\u0041 /* */", "\"}, {\"name\": \"x\"} \\u0041 /* */"},
        {everyByte, ""},
    };
    for (const Case& c : cases) {
        Manifest manifest = TwoAnimations();
        manifest.container = c.name;
        manifest.animations[0].frames[1].name = c.name;
        manifest.problems = {{"frame " + c.name, c.name}};
        const std::string json = ManifestJson(manifest);
        PageContent read;
        std::string error;
        ASSERT_EQ(ReadManifestPage(json, &read, &error), ManifestRead::kRead) << error;
        if (c.given.empty()) {
            EXPECT_EQ(Latin1Of(read.container), c.name);
        } else {
            EXPECT_EQ(read.container, c.given);
        }
        EXPECT_EQ(Latin1Of(read.animations[0].frames[1].name), c.name);
        // What the page does not read comes back too, in its order.
        const nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(json);
        EXPECT_EQ(parsed.begin().key(), "container");
        EXPECT_EQ(Latin1Of(parsed["problems"][0]["message"].get<std::string>()), c.name);
        EXPECT_EQ(Latin1Of(parsed["animations"][0]["frames"][1]["name"].get<std::string>()), c.name);
        EXPECT_EQ(parsed["animations"][0]["frames"][1]["file"], "00000000/00000002.png");
    }
}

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
